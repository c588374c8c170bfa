/*
 * Checks entities and their parts under a live GL context: draw order, selection, skin changes,
 * mesh name classes, opacity, lights, ownership of renderables and pixel-perfect scaling. The
 * tests make parts through an entity, change them, and read the result back from the render list,
 * the part's material or the renderable. A new skin or a changed element validity reaches the
 * entity through its update, so those tests call update before they look.
 */
#include "Engine3D/GLFixture.h"

#include <memory>
#include <string>
#include <vector>

#include "Architecture/Comment.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ResourcePaths.h"
#include "Engine3D/Light.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/ResourcesManager.h"
#include "support/EditorFixture.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

namespace {

// Counts the hooks the base calls.
class CountingEntity : public core::Entity {
public:
    explicit CountingEntity(core::EditorContext* context = nullptr) : core::Entity(KindElement, context) {}
    void onSelected() override { ++selected; }
    void onDeselected() override { ++deselected; }
    void onSkinDirtyChanged() override
    {
        ++skinChanges;
        // The override replaces the base's hook, so it forwards the call to keep the base's own
        // reaction to a new skin.
        core::Entity::onSkinDirtyChanged();
    }
    int selected = 0;
    int deselected = 0;
    int skinChanges = 0;
};

// Materials pick their GL programs as they are made: every entity test needs the context.
using EntityGLTest = dmvtest::GLFixture;
using SubEntityGLTest = dmvtest::GLFixture;

// Keeps the order of the render list, so one comparison covers both which parts are drawn and in
// what sequence.
std::vector<std::string> renderNames(const core::Entity& entity)
{
    std::vector<std::string> names;
    for (const core::SubEntity* part : entity.getRenderList())
        names.push_back(part->getName());
    return names;
}

TEST_F(EntityGLTest, APartShownAgainIsDrawnLast)
{
    CountingEntity entity;
    core::SubEntity* a = entity.createSubEntity("a");
    entity.createSubEntity("b");
    entity.createSubEntity("c");
    // Hiding takes the part out of the list and showing it appends it, so a, b, c becomes b, c and
    // then b, c, a.
    a->setVisible(false);
    EXPECT_EQ(renderNames(entity), (std::vector<std::string>{"b", "c"}));
    a->setVisible(true);
    EXPECT_EQ(renderNames(entity), (std::vector<std::string>{"b", "c", "a"}));
    // Showing a shown part does not draw it twice.
    a->setVisible(true);
    EXPECT_EQ(entity.getRenderList().size(), 3u);
}

TEST_F(EntityGLTest, SelectionOnlyReachesSelectableEntities)
{
    CountingEntity entity;
    // A new entity is not selectable, so this request changes no state and fires neither hook.
    entity.setSelected(true);
    EXPECT_FALSE(entity.isSelected());
    EXPECT_EQ(entity.selected + entity.deselected, 0);

    entity.setSelectable(true);
    entity.setSelected(true);
    // Selecting an entity that is already selected fires the hook again, which is why the count
    // below is 2 and not 1.
    entity.setSelected(true);
    EXPECT_TRUE(entity.isSelected());
    EXPECT_EQ(entity.selected, 2);
    entity.setSelected(false);
    EXPECT_FALSE(entity.isSelected());
    EXPECT_EQ(entity.deselected, 1);
}

TEST_F(EntityGLTest, ASkinChangeReachesTheEntityOnceAtItsNextUpdate)
{
    core::Settings settings;
    settings.setSkin("First");
    dmvtest::Editor editor;
    // The entity finds the settings through its context. They are declared before the editor and
    // the entity, so they outlive both.
    editor.context.services().settings = &settings;
    CountingEntity entity(&editor.context);
    // The first update may bring a skin notice of its own, so the later checks compare with this
    // baseline instead of zero.
    entity.update();
    const int before = entity.skinChanges;

    settings.setSkin("Second");
    EXPECT_EQ(entity.skinChanges, before);
    entity.update();
    EXPECT_EQ(entity.skinChanges, before + 1);
    // With no new skin since the last update, the hook must stay quiet.
    entity.update();
    EXPECT_EQ(entity.skinChanges, before + 1);
}

TEST_F(EntityGLTest, ATakenPartNameReplacesTheOldPart)
{
    CountingEntity entity;
    core::SubEntity* first = entity.createSubEntity("x");
    // Gives the old part some content, so that the replacement is tried on a part that is not
    // empty. After the next creation the name leads to the second part, and the first pointer is
    // not used again.
    first->addRenderable(new engine3D::RenderableEntity("r"));
    core::SubEntity* second = entity.createSubEntity("x");
    EXPECT_EQ(entity.getSubEntity("x"), second);
    EXPECT_EQ(entity.getSubEntities().size(), 1u);
    EXPECT_EQ(entity.getRenderList(), (std::vector<core::SubEntity*>{second}));
}

TEST_F(EntityGLTest, MeshNamesFallIntoTheirClasses)
{
    // Classes 1 to 4 are boolean volumes, 5 is hidden and 0 is neither. Where there is a colon,
    // the text after it decides: "door:i_frame" counts as "i_frame". The letter must open the name
    // and stand alone or be followed by an underscore, so "bin" and "xb_" fall to 0.
    const struct {
        const char* name;
        int meshClass;
    } cases[] = {
        {"b_o", 1},         {"b_i", 2},      {"b_ceiling_2", 3}, {"b_ceiling", 3}, {"b_x", 4},
        {"part:b", 4},      {"part:b_x", 4}, {"b", 4},           {"i_glass", 5},   {"i", 5},
        {"door:i_frame", 5}, {"bin", 0},      {"xb_", 0},         {"chair", 0},     {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::Entity::classifyMeshName(c.name), c.meshClass) << c.name;
        EXPECT_EQ(core::Entity::isBooleanVolume(c.name), c.meshClass >= 1 && c.meshClass <= 4) << c.name;
        EXPECT_EQ(core::Entity::isHiddenMesh(c.name), c.meshClass == 5) << c.name;
    }
}

TEST_F(EntityGLTest, APartWithoutTextureHasNoTextureSize)
{
    CountingEntity entity;
    core::SubEntity* part = entity.createSubEntity("p");
    // Starts at 0 so that the -1 seen below can only have been written by the call, which sets
    // both sizes even though it returns false.
    float width = 0.0f;
    float height = 0.0f;
    EXPECT_FALSE(entity.getTextureSize(part, width, height));
    EXPECT_EQ(width, -1.0f);
    EXPECT_EQ(height, -1.0f);
    EXPECT_EQ(core::Entity::droppedMaterialName(part->getMaterial()), "p");
}

// ---------------------------------------------------------------------------------------------

TEST_F(SubEntityGLTest, ANewPartIsPlainAndAnUntexturedPixelPerfectPartKeepsItsSize)
{
    CountingEntity entity;
    core::SubEntity* part = entity.createSubEntity("icon");
    EXPECT_TRUE(part->isVisible());
    EXPECT_FALSE(part->hasProperty(core::SubEntity::PropertyPickable));
    EXPECT_FALSE(part->hasProperty(core::SubEntity::PropertyCastsShadows));
    EXPECT_FALSE(part->hasProperty(core::SubEntity::PropertyPixelPerfect));
    // The scale comes from the texture's size. With no texture there is nothing to scale by, so
    // the transform stays neutral even with the flag set.
    part->setPixelPerfect(true);
    const math::Transform3<float> transform = part->getPixelPerfectTransform();
    EXPECT_EQ(transform.scale, (math::Vector3<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(transform.position, (math::Vector3<float>{0.0f, 0.0f, 0.0f}));
}

TEST_F(SubEntityGLTest, SunAndTintSwitchThePassFeatures)
{
    CountingEntity entity;
    core::SubEntity* part = entity.createSubEntity("p");
    // Fetched once and read after each switch: the flags have to change on this same material, not
    // on a replacement.
    const engine3D::Material* material = part->getMaterial();
    part->setSunLit(true);
    EXPECT_TRUE(material->hasFeatureFlags(core::SubEntity::kFeatureSunLight));
    EXPECT_FALSE(material->hasFeatureFlags(core::SubEntity::kFeatureTinted));
    entity.setSubEntitiesTinted(true);
    EXPECT_TRUE(material->hasFeatureFlags(core::SubEntity::kFeatureTinted));
    // The two features are independent, so turning the sun light off must leave the tint on.
    part->setSunLit(false);
    EXPECT_FALSE(material->hasFeatureFlags(core::SubEntity::kFeatureSunLight));
    EXPECT_TRUE(material->hasFeatureFlags(core::SubEntity::kFeatureTinted));
}

TEST_F(SubEntityGLTest, OpacityIsTheProductOfValueAndFactor)
{
    CountingEntity entity;
    core::SubEntity* part = entity.createSubEntity("p");
    part->setOpacity(0.5f);
    part->setOpacityFactor(0.5f);
    EXPECT_FLOAT_EQ(part->getMaterial()->getPass()->opacity(), 0.25f);
    // The entity-wide call replaces the part's factor and does not multiply onto it: 0.5 x 0.5
    // gave 0.25, and 0.5 x 1.0 now gives 0.5.
    entity.setSubEntitiesOpacityFactor(1.0f);
    EXPECT_FLOAT_EQ(part->getMaterial()->getPass()->opacity(), 0.5f);
}

TEST_F(SubEntityGLTest, ARenderableTakesThePartsLightsAndClearingEmptiesBoth)
{
    CountingEntity entity;
    core::SubEntity* part = entity.createSubEntity("p");
    engine3D::Light point1;
    engine3D::Light point2;
    engine3D::Light shadow;
    // The lights are on the part before the renderable arrives, so the renderable has to receive
    // them at the moment it is added.
    part->addPointLight(&point1);
    part->addPointLight(&point2);
    part->addShadowLight(&shadow);

    auto* renderable = new engine3D::RenderableEntity("r");
    part->addRenderable(renderable);
    EXPECT_EQ(renderable->getRenderable()->getPointLights(),
              (std::vector<engine3D::Light*>{&point1, &point2}));
    EXPECT_EQ(renderable->getRenderable()->getShadowLights(), (std::vector<engine3D::Light*>{&shadow}));
    EXPECT_EQ(renderable->getMaterial(), part->getMaterial());
    EXPECT_EQ(renderable->getPickTag(), static_cast<int>(core::SubEntity::kPickFlags));

    // Must reach the renderables already added as well as the part's own lists. The lights
    // themselves are locals of the test and are only let go.
    entity.clearLights();
    EXPECT_TRUE(part->getPointLights().empty());
    EXPECT_TRUE(part->getShadowLights().empty());
    EXPECT_TRUE(renderable->getRenderable()->getPointLights().empty());
    EXPECT_TRUE(renderable->getRenderable()->getShadowLights().empty());
}

TEST_F(SubEntityGLTest, RemovedRenderablesAreLetGoAndTheRestDeletedWithThePart)
{
    CountingEntity entity;
    core::SubEntity* part = entity.createSubEntity("p");
    engine3D::Light point;
    part->addPointLight(&point);
    // The test owns this one, while the part deletes whatever it still holds. It therefore has to
    // be removed from the part before both go, or it would be deleted twice.
    auto kept = std::make_unique<engine3D::RenderableEntity>("kept");
    part->addRenderable(kept.get());
    part->addRenderable(new engine3D::RenderableEntity("owned"));
    part->removeRenderable(kept.get());
    EXPECT_EQ(part->getRenderableCount(), 1u);
    EXPECT_TRUE(kept->getRenderable()->getPointLights().empty());
    // "owned" is still on the part, so no part counts as empty until the last renderable goes.
    EXPECT_EQ(entity.findEmptySubEntity(), nullptr);
    part->removeAllRenderables();
    EXPECT_EQ(entity.findEmptySubEntity(), part);
}

// A part placed on a node, whose picture is 2 x 4 texels.
class PicturedEntity : public core::Entity {
public:
    explicit PicturedEntity(core::EditorContext* context) : core::Entity(KindElement, context), node(std::string())
    {
        // Placed away from zero, so that a renderable which missed the node's transform would show
        // up in the position checks.
        node.setPosition({3.0f, 0.0f, 0.0f});
        node.attachObject(this);
    }
    // The node is a member and is destroyed after this body, so the entity has to leave it here.
    ~PicturedEntity() override { node.detachObject(this); }
    // Answers for any part without a real texture, which gives the pixel-perfect calculation a
    // size to work with.
    bool getTextureSize(core::SubEntity*, float& width, float& height) override
    {
        width = 2.0f;
        height = 4.0f;
        return true;
    }
    engine3D::SceneNode node;
};

// A renderable reads its part's placement before the part was ever moved or made
// pixel-perfect: what the part takes on later must still reach it.
TEST_F(SubEntityGLTest, ARenderableFollowsWhatItsPartTakesOnAfterTheFirstRead)
{
    dmvtest::Editor editor;
    core::CameraManager camera(editor.context);
    // The pixel-perfect scale depends on how far the node is from the camera, so the context needs
    // a camera manager before the scale is read.
    editor.context.setCameraManager(&camera);
    PicturedEntity entity(&editor.context);
    core::SubEntity* part = entity.createSubEntity("p");
    auto* renderable = new engine3D::RenderableEntity("r");
    part->addRenderable(renderable);
    const math::Vector3<float> origin = entity.node.getWorldTransform().position;
    ASSERT_EQ(renderable->getTransform().position, origin);
    EXPECT_EQ(renderable->getTransform().scale, (math::Vector3<float>{1.0f, 1.0f, 1.0f}));

    math::Transform3<float> moved;
    moved.position = {0.0f, 1.5f, 0.0f};
    part->setTransform(moved);
    EXPECT_EQ(renderable->getTransform().position, origin + moved.position);
    part->setTransform(math::Transform3<float>());
    EXPECT_EQ(renderable->getTransform().position, origin);

    // The size of one screen pixel where the node stands, times the picture's texels.
    const math::Vector3<float> pixel =
        camera.projectLength((entity.node.getWorldTransform().position - camera.getCameraPosition()).length());
    // The height of 4 scales x and the width of 2 scales z. An upright part also scales y by 2,
    // while a flat one keeps y at one pixel. A hidden or plain part has unit scale. The rows run
    // in order on one part, so each one also tests the change from the row before.
    struct Case {
        const char* what;
        bool pixelPerfect, visible, vertical;
        math::Vector3<float> scale;
    } cases[] = {
        {"pixel-perfect", true, true, true, {pixel.x * 4.0f, pixel.y * 2.0f, pixel.z * 2.0f}},
        {"flat", true, true, false, {pixel.x * 4.0f, pixel.y, pixel.z * 2.0f}},
        {"hidden", true, false, true, {1.0f, 1.0f, 1.0f}},
        {"plain again", false, true, true, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        part->setPixelPerfect(c.pixelPerfect);
        part->setPixelPerfectVertical(c.vertical);
        part->setVisible(c.visible);
        // The renderable is read first, so it has to notice the change without the part's
        // transform having been asked for.
        EXPECT_EQ(renderable->getTransform().scale, c.scale) << c.what;
        EXPECT_EQ(part->getPixelPerfectTransform().scale, c.scale) << c.what;
    }
}

} // namespace

namespace {

// The programs entities and grips ask for by name.
TEST_F(EntityGLTest, TheEntityShadersCompileAndLink)
{
    platform::ResourcesManager resources(dmvtest::sourcePath("Resources"), std::string());
    for (const char* name : {"DiffuseColor", "DiffuseTexture", "DiffuseColorTexture", "Background", "Text",
                             "MultiplyByColor"}) {
        const std::string base = std::string("/Shader/") + name;
        const std::string vertex = engine3D::readWholeFile(engine3D::resourcePath(base + ".vsh"));
        const std::string fragment = engine3D::readWholeFile(engine3D::resourcePath(base + ".fsh"));
        // An empty source ends the test here, before a program is built from it.
        ASSERT_FALSE(vertex.empty()) << name;
        ASSERT_FALSE(fragment.empty()) << name;
        engine3D::ShaderProgram program(vertex, fragment, false, name);
        // GL does not use 0 as the name of a program object, so any other value means that one was
        // created.
        EXPECT_NE(program.programId().raw(), 0u) << name;
    }
}

} // namespace

namespace {

TEST_F(EntityGLTest, AnInvalidElementHidesEveryPartAndAValidOneShowsThemAgain)
{
    dmvtest::HouseFixture house;
    arch::Comment* comment = house.addComment({0, 0, 0}, "c");
    core::ElementEntity entity(comment, nullptr);
    core::SubEntity* a = entity.createSubEntity("a");
    core::SubEntity* b = entity.createSubEntity("b");
    entity.update();
    EXPECT_TRUE(a->isVisible() && b->isVisible());

    // The next update carries this flag over to both parts. Hidden parts also leave the render
    // list, which is checked along with their visibility.
    comment->setValidWithoutCommand(false);
    entity.update();
    EXPECT_FALSE(a->isVisible() || b->isVisible());
    EXPECT_TRUE(entity.getRenderList().empty());

    comment->setValidWithoutCommand(true);
    entity.update();
    EXPECT_TRUE(a->isVisible() && b->isVisible());
}

} // namespace
