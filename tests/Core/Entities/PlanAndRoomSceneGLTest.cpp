/*
 * Runs the editor on a real house and checks that plan pictures and rooms stay in step across the
 * model, the scene entities, the undo stack and the pixels drawn. A test changes the model through
 * a session transaction or an entity's drag handlers, lets the application update where the scene
 * has to follow, then compares values or captured frames. The fixture owns the services and the
 * application; the site and storey node are borrowed from the loaded project and must be fetched
 * again after a reload.
 */
#include "Core/Session/EditSession.h"
#include "DefaultHouse.h"
#include "Engine3D/GLFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/PlanEntity.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/FramebufferTarget.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/Material.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/ResourcesManager.h"
#include "Utilities/UndoStack.h"
#include "support/TestSupport.h"

using core::PlanEntity;
using core::RoomEntity;

namespace {

// Reads go to the target's own framebuffer, so a grab returns what was drawn there.
struct Target : dmvtest::FramebufferTarget<engine3D::RenderTarget, 640, 480> {
    engine3D::FramebufferHandle readFramebuffer() override { return framebuffer(); }
};

// The catalogue's default house (two rooms) opened in the editor, with a plan picture added.
class PlanAndRoomSceneGLTest : public dmvtest::GLFixture {
protected:
    // The managers are made before the application and the house is opened last. The closing
    // update runs once with no elapsed time, so a test starts from a scene that has already been
    // through a frame.
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        booleans = std::make_unique<core::ObjectBooleanManager>();
        settings = std::make_unique<core::Settings>();
        settings->setSkin("AllterranThemeMilli");
        skins = std::make_unique<core::SkinManager>();
        application = std::make_unique<core::Application>();
        target = std::make_unique<Target>();
        target->setSize(640, 480);
        node = dmvtest::openDefaultHouse(*application, *target, scratch);
        ASSERT_NE(node, nullptr);
        site = application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
        application->update(0.0f);
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp failed part-way, so the application may not
        // exist. It goes before the target and the managers, which it may still use while
        // terminating.
        if (application)
            application->terminate();
        application.reset();
        target.reset();
        booleans.reset();
        skins.reset();
        settings.reset();
    }

    // Takes the same path as an edit in the program: the plan is created in the model inside a
    // transaction, and its entity is looked up only after an update. The result may be null, so
    // callers assert on it before use.
    PlanEntity* addPlan(float width, float height)
    {
        arch::ShallowPlan shallow;
        shallow.echelle = {width, height};
        shallow.opacity = 0.5f;
        core::Transaction edit = application->getSession().begin("Edit");
        arch::Plan* plan = node->getStorey()->createPlan(shallow);
        edit.end(true);
        application->update(0.0f);
        auto* entity = core::ElementEntity::of(plan);
        return entity ? entity->asPlanEntity() : nullptr;
    }
    std::vector<RoomEntity*> rooms() const
    {
        // Rooms without an entity, or whose entity is not a room entity, are left out, so the list
        // can be shorter than the storey's. The pointers are borrowed from the scene.
        std::vector<RoomEntity*> out;
        for (arch::Room* room : node->getStorey()->getRooms())
            if (auto* entity = core::ElementEntity::of(room))
                if (RoomEntity* r = entity->asRoomEntity())
                    out.push_back(r);
        return out;
    }
    // The frame as the window shows it (a capture would hide the editing decorations).
    QImage shoot(const std::string& name)
    {
        const std::string path = scratch.file(name);
        EXPECT_FALSE(target->grab(path).isNull());
        // Setting DMV_KEEP_SHOTS to an existing folder keeps a copy of the shot after the scratch
        // folder is gone. QFile::copy does not overwrite, so a shot left there by an earlier run
        // stays as it was.
        if (const char* keep = std::getenv("DMV_KEEP_SHOTS"))
            QFile::copy(QString::fromStdString(path), QString::fromStdString(std::string(keep) + "/" + name));
        return QImage(QString::fromStdString(path));
    }

    // Members are destroyed in reverse order, so the scratch folder, declared first, outlasts the
    // resources manager that was given its path.
    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::ObjectBooleanManager> booleans;
    std::unique_ptr<core::Settings> settings;
    std::unique_ptr<core::SkinManager> skins;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<Target> target;
    core::ArchitectureSite* site = nullptr;
    core::StoreyNode* node = nullptr;
};

TEST_F(PlanAndRoomSceneGLTest, ThePlanPictureIsAQuadOfItsOwnSize)
{
    struct Case {
        bool retina;
        float along;
        float across;
    };
    // The high-density case must come first, because the other one takes the skin manager out of
    // the context for the rest of the test. A 400 x 300 plan then measures 200 x 150 on the first
    // pass and its full 400 x 300 on the second.
    for (const Case& c : {Case{true, 200.0f, 150.0f}, Case{false, 400.0f, 300.0f}}) {
        // A skin manager without a device reports a high-density screen; without one handed,
        // the entities take a plain screen. It stays alive: the scene left listening to it.
        if (!c.retina)
            application->getContext().services().skins = nullptr;
        const core::SkinManager* handed = application->getContext().getServices().skins;
        ASSERT_EQ(handed && handed->isRetina(), c.retina);
        PlanEntity* entity = addPlan(400, 300);
        ASSERT_NE(entity, nullptr);
        const engine3D::RenderableEntity* quad = entity->getSubEntity("Plan")->getRenderableEntity(0);
        ASSERT_NE(quad, nullptr);
        const math::AABB3<float>& box = quad->getGeometryAABB();
        // Engine z runs along the plan's x, engine x along its y.
        EXPECT_NEAR(box.maximum.z - box.minimum.z, c.along, 1e-3f) << c.retina;
        EXPECT_NEAR(box.maximum.x - box.minimum.x, c.across, 1e-3f) << c.retina;
        EXPECT_NEAR(box.minimum.y, PlanEntity::kLift, 1e-6f);
        // Opposite ends that add up to zero mean the quad is centred on its node along z.
        EXPECT_NEAR(box.maximum.z + box.minimum.z, 0.0f, 1e-3f);
    }
}

TEST_F(PlanAndRoomSceneGLTest, OpacityIsClampedAndNonFiniteIgnored)
{
    PlanEntity* entity = addPlan(4, 3);
    ASSERT_NE(entity, nullptr);
    struct Case {
        float set;
        float stored;
    };
    // The order matters: NaN and infinity must leave the stored value alone, and 0.25 is what the
    // case before them stored. Clamping infinity to 1 would fail here.
    for (const Case& c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0.25f},
                          Case{std::numeric_limits<float>::infinity(), 0.25f}}) {
        entity->setOpacity(c.set);
        EXPECT_EQ(entity->getPlan()->opacity(), c.stored) << c.set;
        // The setter changes the model; the drawn part is compared after the entity's update.
        entity->update();
        EXPECT_EQ(entity->getSubEntity("Plan")->getOpacity(), c.stored) << c.set;
    }
}

TEST_F(PlanAndRoomSceneGLTest, ADragIsOneUndoStepAndResetReturnsHome)
{
    PlanEntity* entity = addPlan(4, 3);
    ASSERT_NE(entity, nullptr);
    entity->setSelectable(true);
    // The index is compared with this one after the drag: three moves, one rejected move and the
    // end must add a single step between them.
    const std::int32_t steps = application->getUndoStack()->getIndex();
    entity->onDragBegin(nullptr, {0, 0, 0}, false);
    EXPECT_TRUE(entity->isDragging());
    for (float d : {0.5f, 1.0f, 2.0f})
        EXPECT_EQ(entity->onDragMove(nullptr, {d, 0, 2 * d}, false), 1);
    // A pointer that left the plane moves nothing.
    entity->onDragMove(nullptr, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, false);
    // The drag ends at engine (2, 0, 4). Engine z becomes the plan's x and engine x its y, so the
    // plan lands at (4, 2).
    EXPECT_EQ(entity->onDragEnd(nullptr, {2, 0, 4}, false), 1);
    EXPECT_FALSE(entity->isDragging());
    EXPECT_EQ(application->getUndoStack()->getIndex(), steps + 1);
    // Plan (x, y) = engine (z, x).
    EXPECT_NEAR(entity->getPlan()->transform().position.x, 4.0f, 1e-5f);
    EXPECT_NEAR(entity->getPlan()->transform().position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(entity->getSceneNode()->getTransform().position.z, 4.0f, 1e-5f);

    // Undo has to move the scene node as well as the model: both are read straight away, with no
    // update in between.
    application->undo();
    EXPECT_NEAR(entity->getPlan()->transform().position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(entity->getSceneNode()->getTransform().position.x, 0.0f, 1e-5f);
    application->redo();
    EXPECT_NEAR(entity->getPlan()->transform().position.x, 4.0f, 1e-5f);

    // The drag started from the origin: reset goes back there, unrotated.
    core::Transaction edit2 = application->getSession().begin("Edit");
    entity->resetTransform();
    edit2.end(true);
    EXPECT_NEAR(entity->getPlan()->transform().position.x, 0.0f, 1e-5f);
    EXPECT_EQ(entity->getPlan()->transform().orientation.w, 1.0f);
}

namespace {

// The pixels that differ between two frames, as (grey level, count) over those that changed.
struct Changed {
    // count is the number of changed pixels, dark how many of them have a new grey level below 60,
    // and meanGrey the average of the new levels. Two changed pixels of grey 40 and 200 give 2, 1
    // and 120.
    int count = 0;
    int dark = 0;
    double meanGrey = 0;
};

Changed changedPixels(const QImage& before, const QImage& after)
{
    // Only the area common to both images is compared, and only the later image's colours are
    // measured. With no changed pixel the mean stays 0 instead of dividing by zero.
    Changed c;
    double sum = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
            if (a == b)
                continue;
            ++c.count;
            sum += qGray(b);
            c.dark += qGray(b) < 60;
        }
    c.meanGrey = c.count ? sum / c.count : 0;
    return c;
}

} // namespace

// The plan picture lives beside the scene file: a reopened project finds it there (a
// greyscale file as well as any), shows a pale stand-in when it cannot be read, and the 3D
// view never shows it.
TEST_F(PlanAndRoomSceneGLTest, ThePlanPictureComesBackFromTheProjectFolderOnlyInThePlan)
{
    const std::string scene = application->getCurrentProjectScenePath();
    ASSERT_FALSE(scene.empty());
    const QString folder = QFileInfo(QString::fromStdString(scene)).absolutePath();
    // At 64 x 48 the picture has the 4 to 3 shape of the plan made below. Its even grey of 128 is
    // the level the changed pixels must average.
    QImage grey(64, 48, QImage::Format_Grayscale8);
    grey.fill(128);
    ASSERT_TRUE(grey.save(folder + "/plan.png", "PNG"));
    application->setEditionModeState(core::EditionModeStateEditionMode2D);
    // Three rounds of update and render come before the shot, so that a mode change or a freshly
    // loaded project has frames in which to reach the screen.
    const auto frame = [&](const std::string& name) {
        for (int i = 0; i < 3; ++i) {
            application->update(0.016f);
            application->render();
        }
        return shoot(name);
    };
    // This is the reference for both comparisons below, so it has to be taken before the plan
    // exists.
    const QImage empty = frame("plan-none.png");
    arch::ShallowPlan shallow;
    shallow.echelle = {4, 3};
    // Full opacity keeps the house beneath from mixing into the grey that is measured.
    shallow.opacity = 1.0f;
    core::Transaction edit3 = application->getSession().begin("Edit");
    node->getStorey()->createPlan(shallow);
    edit3.end(true);
    ASSERT_TRUE(application->saveProject(scene, false));

    // Loading replaces the scene, so the site, the node and the plan's entity are all looked up
    // again; pointers from before the call must not be used. Null means that the storey, its plan
    // or the entity did not come back.
    const auto reopened = [&]() -> PlanEntity* {
        EXPECT_TRUE(application->loadProject(scene));
        site = application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
        node = site ? site->getActiveStoreyNode() : nullptr;
        if (!node || !node->getStorey()->getPlan())
            return nullptr;
        application->update(0.0f);
        core::ElementEntity* entity = core::ElementEntity::of(node->getStorey()->getPlan());
        return entity ? entity->asPlanEntity() : nullptr;
    };
    PlanEntity* entity = reopened();
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->hasPicture());
    // Showing the picture must change more than 500 pixels, and their mean must lie within 12 of
    // 128. The first check keeps the second from resting on a handful of pixels.
    const Changed laid = changedPixels(empty, frame("plan-grey.png"));
    EXPECT_GT(laid.count, 500);
    EXPECT_NEAR(laid.meanGrey, 128, 12) << "the grey picture does not show as it is";

    application->setEditionModeState(core::EditionModeStateEditionMode3D);
    frame("plan-3d.png");
    EXPECT_FALSE(entity->getSubEntity("Plan")->isVisible()) << "the plan picture shows in 3D";
    application->setEditionModeState(core::EditionModeStateEditionMode2D);
    frame("plan-back-2d.png");
    EXPECT_TRUE(entity->getSubEntity("Plan")->isVisible());

    // The file is replaced rather than just removed, so the reload finds a plan.png that exists
    // but cannot be decoded.
    ASSERT_TRUE(QFile::remove(folder + "/plan.png"));
    QFile broken(folder + "/plan.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    entity = reopened();
    ASSERT_NE(entity, nullptr);
    EXPECT_FALSE(entity->hasPicture());
    const Changed missing = changedPixels(empty, frame("plan-missing.png"));
    EXPECT_GT(missing.count, 500) << "the plan without its picture cannot be seen to select it";
    EXPECT_EQ(missing.dark, 0) << "a picture that cannot be read shows as a black slab";
}

TEST_F(PlanAndRoomSceneGLTest, TheFrameChangeRoundTrips)
{
    math::Transform3f model;
    // Three different values show where each axis goes: engine x, y, z take the model's y, z, x,
    // so (1, 2, 3) becomes (2, 3, 1). This cyclic shift keeps the handedness, so positions need no
    // change of sign.
    model.position = {1, 2, 3};
    model.orientation = math::Quaternion<float>(0.5f, 0.5f, -0.5f, 0.5f);
    model.scale = {4, 5, 6};
    const math::Transform3<float> engine = PlanEntity::toEngine(model);
    EXPECT_EQ(engine.position, math::Vector3<float>(2, 3, 1));
    EXPECT_EQ(engine.scale, math::Vector3<float>(5, 6, 4));
    EXPECT_EQ(engine.orientation.x, -0.5f);
    const math::Transform3f back = PlanEntity::toModel(engine);
    EXPECT_EQ(back.position, model.position);
    EXPECT_EQ(back.scale, model.scale);
    EXPECT_EQ(back.orientation.x, model.orientation.x);
    EXPECT_EQ(back.orientation.y, model.orientation.y);
    EXPECT_EQ(back.orientation.z, model.orientation.z);
}

TEST_F(PlanAndRoomSceneGLTest, AMaterialDragOnAFloorIsOneUndoStep)
{
    const std::vector<RoomEntity*> entities = rooms();
    ASSERT_FALSE(entities.empty());
    RoomEntity* entity = entities.front();
    arch::Room* room = entity->getRoom();
    const std::string before = room->floorMaterial();
    const std::int32_t steps = application->getUndoStack()->getIndex();

    // Hovering over and leaving again changes nothing.
    entity->beginMaterialDrag(entity->getSubEntity("floor"), "floor_walnut");
    // The hovered material is written to the model at once as a preview. Ending with false must
    // put the old name back and leave the undo index where it was.
    EXPECT_EQ(room->floorMaterial(), "floor_walnut");
    entity->endMaterialDrag(false);
    EXPECT_EQ(room->floorMaterial(), before);
    EXPECT_EQ(application->getUndoStack()->getIndex(), steps);

    entity->beginMaterialDrag(entity->getSubEntity("floor"), "floor_walnut");
    entity->endMaterialDrag(true);
    EXPECT_EQ(application->getUndoStack()->getIndex(), steps + 1);
    // The floor's drawn material follows the model at the update, so its name is read only
    // afterwards.
    application->update(0.0f);
    EXPECT_EQ(entity->getSubEntity("floor")->getMaterial()->getName(), "floor_walnut");
    application->undo();
    EXPECT_EQ(room->floorMaterial(), before);
}

// A floor keeps the dragged material's own name: a tinted colour's overlay variant, and a
// user's picture by its material rather than its file, each of which loads again on a reopen.
TEST_F(PlanAndRoomSceneGLTest, AFloorIsNamedByTheDraggedMaterialNotItsTexture)
{
    const std::vector<RoomEntity*> entities = rooms();
    ASSERT_FALSE(entities.empty());
    RoomEntity* entity = entities.front();
    arch::Room* room = entity->getRoom();
    core::SubEntity* floor = entity->getSubEntity("floor");
    const struct {
        const char* material;
        const char* texture;
    } cases[] = {{"paint_white_ovcole61e1ecolpic03contpic07", "/Textures/Materials/paint_white.webp"},
                 {"checker", "/home/user/projects/ImportedTextures/checker.png"}};
    for (const auto& c : cases) {
        // The texture's path differs from the material's name in both cases, so a floor named
        // after its picture would fail the comparison below.
        engine3D::Texture picture(c.texture, 1, 1, false, false, 0, 1, engine3D::TextureHandle());
        engine3D::Material dragged(c.material);
        dragged.setName(c.material);
        dragged.getPass()->data.textures[0] = &picture;
        EXPECT_TRUE(entity->onMaterialDragEnter(floor, nullptr, &dragged, false));
        entity->onMaterialDrop(floor, nullptr, &dragged, false);
        EXPECT_EQ(room->floorMaterial(), c.material);
        // The pass holds a plain pointer to the local picture, so it is cleared before the picture
        // goes at the end of the round.
        dragged.getPass()->data.textures[0] = nullptr;
    }
}

TEST_F(PlanAndRoomSceneGLTest, TwoRoomsShowInThePlanAndInThreeD)
{
    settings->setRoomNameDisplayed(true);
    // The interface's own room colours.
    skins->roomNameColor.set({0.176f, 0.216f, 0.282f, 1.0f});
    skins->roomFillColor.set({0.968f, 0.953f, 0.918f, 1.0f});
    const std::vector<RoomEntity*> entities = rooms();
    ASSERT_GE(entities.size(), 2u);
    application->setEditionModeState(core::EditionModeStateEditionMode2D);
    for (int i = 0; i < 3; ++i) {
        application->update(0.016f);
        application->render();
    }
    for (RoomEntity* room : entities) {
        EXPECT_TRUE(room->getSubEntity("fill")->isVisible());
        EXPECT_TRUE(room->getLabel()->isVisible());
        // No 3D geometry may be built while only the plan is shown. The count of exactly 1 after
        // three frames in 3D shows that it is built on demand and then kept.
        EXPECT_EQ(room->getThreeDRebuildCount(), 0u);
    }
    const QImage plan = shoot("rooms-2d.png");
    ASSERT_FALSE(plan.isNull());
    // Every second pixel is sampled in both directions, so 1000 hits stand for roughly 4000
    // pixels. The colour looked for is the fill set above in bytes: 0.968 x 255 = 246.8, which
    // rounds to 247, and likewise 243 and 234.
    int filled = 0;
    for (int y = 0; y < plan.height(); y += 2)
        for (int x = 0; x < plan.width(); x += 2)
            filled += plan.pixelColor(x, y) == QColor(247, 243, 234);
    EXPECT_GT(filled, 1000);

    application->setEditionModeState(core::EditionModeStateEditionMode3D);
    for (int i = 0; i < 3; ++i) {
        application->update(0.016f);
        application->render();
    }
    for (RoomEntity* room : entities) {
        EXPECT_TRUE(room->getSubEntity("floor")->isVisible());
        EXPECT_EQ(room->getThreeDRebuildCount(), 1u);
        EXPECT_FALSE(room->getLabel()->isVisible());
    }
    const QImage view = shoot("rooms-3d.png");
    ASSERT_FALSE(view.isNull());
    EXPECT_NE(plan, view);
}

} // namespace

namespace {

TEST_F(PlanAndRoomSceneGLTest, TheNextDefaultNameSkipsTakenOnesOfTheSameKind)
{
    const std::vector<RoomEntity*> entities = rooms();
    ASSERT_GE(entities.size(), 2u);
    arch::Room* first = entities[0]->getRoom();
    arch::Room* second = entities[1]->getRoom();
    // Both rooms start as plain rooms with names unlike a default one, so numbering has to begin
    // at 1.
    first->setTerrainWithoutCommand(false);
    second->setTerrainWithoutCommand(false);
    first->setNameWithoutCommand("a");
    second->setNameWithoutCommand("b");
    const std::string one = RoomEntity::formatRoomLabel(application->getContext().getServices(), false);
    // The size is asserted first because size() - 2 is unsigned and would wrap round on a shorter
    // string.
    ASSERT_GE(one.size(), 2u);
    EXPECT_EQ(one.substr(one.size() - 2), " 1");
    // The word before the number is taken from the result itself, so the test does not depend on
    // the interface language.
    const std::string word = one.substr(0, one.size() - 2);

    // With number 1 taken by a room, the next free number is 2.
    first->setNameWithoutCommand(one);
    EXPECT_EQ(RoomEntity::formatRoomLabel(application->getContext().getServices(), false), word + " 2");
    // A terrain bearing the next name does not take it from rooms.
    second->setTerrainWithoutCommand(true);
    second->setNameWithoutCommand(word + " 2");
    EXPECT_EQ(RoomEntity::formatRoomLabel(application->getContext().getServices(), false), word + " 2");
    // Terrains are counted apart: the name now borne by one is still free for a room, but must not
    // be offered to another terrain.
    EXPECT_NE(RoomEntity::formatRoomLabel(application->getContext().getServices(), true), word + " 2");
}

} // namespace
