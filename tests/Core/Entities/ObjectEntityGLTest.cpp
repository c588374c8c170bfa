/*
 * Follows placed objects from catalogue model to scene entity: naming and colouring their parts,
 * converting axes, drawing them in the plan, dragging them and cutting walls with them. The first
 * tests call static functions with plain values; the rest write models under a scratch resources
 * directory, create objects in a storey and reach their entities through the storey node. Changes
 * to an object show in its parts once the entity's update() has run, so most tests change, update
 * and then read. The drag tests use a full application site, because they count undo steps and
 * open command groups. The last fixture loads the shipped catalogue window instead.
 */
#include "Engine3D/GLFixture.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "EditorSite.h"
#include "Core/Catalogue/JoinedMaterialTable.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Architecture/Shallow.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Interaction/DragAndDrop.h"
#include "Core/Interaction/DragPayload.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GUI/GUIEvent.h"
#include "Platform/FileHelper.h"
#include "Core/Entities/SubEntity.h"
#include "Engine3D/PassData.h"
#include "Utilities/UndoStack.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/Mesh.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/SubMesh.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Scene/Renderable.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "ObjModel.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"
#include "support/HouseFixture.h"
#include "support/EditorFixture.h"
#include "support/TestSupport.h"

using core::ObjectEntity;

namespace {

TEST(ObjectEntityPartKeyTest, KeysMatchInFourPassesEachNeedingOneKey)
{
    const core::JoinedMaterialTable none{core::JoinedMaterialTable::Table()};
    struct Case {
        ObjectEntity::MaterialNames names;
        const char* part;
        const char* key;
    };
    // An exact key wins before looser matches are tried, so Seat finds Seat although seat also
    // equals it without case. LegFront answers for leg because it contains it once lower-cased,
    // and arm shares nothing with seat, so the result is an empty string.
    const std::vector<Case> cases = {
        {{{"Seat", "red"}, {"seat", "blue"}}, "Seat", "Seat"},
        // Two keys equal Seat once lower-cased, and both contain it: no key.
        {{{"Seat", "red"}, {"seat", "blue"}}, "SEAT", ""},
        {{{"wood:Frame", "oak"}}, "frame", "wood:Frame"},
        {{{"LegFront", "oak"}}, "leg", "LegFront"},
        {{{"arm", "oak"}}, "seat", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectEntity::resolvePartKey(none, "chair", c.names, c.part), c.key) << c.part;

    // Parts the model's slotNames do not name go through the joined table; the later entry wins.
    const core::JoinedMaterialTable joined{core::JoinedMaterialTable::Table{
        {"chair", {{"Fabric", {"cushion"}}, {"Wood", {"cushion", "leg"}}}}}};
    // Neither slot name resembles cushion or leg, so the joined table decides. It lists cushion
    // under both Fabric and Wood, and Wood comes later. A model the table doesn't know, here
    // table, gets no key even for a part name listed elsewhere.
    const ObjectEntity::MaterialNames slotNames = {{"Fabric", "red"}, {"Wood", "oak"}};
    EXPECT_EQ(ObjectEntity::resolvePartKey(joined, "chair", slotNames, "cushion"), "Wood");
    EXPECT_EQ(ObjectEntity::resolvePartKey(joined, "chair", slotNames, "leg"), "Wood");
    EXPECT_EQ(ObjectEntity::resolvePartKey(joined, "table", slotNames, "cushion"), "");
}

// The conversion is a cyclic shift: scene (x, y, z) is model (y, z, x). Such a shift keeps
// handedness, so a quaternion's vector part moves exactly like a position, without sign changes,
// and w stays where it is.
TEST(ObjectEntityTransformTest, ModelAxesBecomeSceneAxes)
{
    math::Transform3f model;
    model.position = {1, 2, 3};
    model.scale = {4, 5, 6};
    // The four components differ so that any swap shows. The length is not 1, which doesn't matter
    // here because components are only moved, not used to rotate.
    model.orientation = math::Quaternion<float>(0.5f, 0.1f, 0.2f, 0.3f);
    const math::Transform3<float> scene = ObjectEntity::toSceneTransform(model);
    EXPECT_EQ(scene.position, (math::Vector3<float>{2, 3, 1}));
    EXPECT_EQ(scene.scale, (math::Vector3<float>{5, 6, 4}));
    EXPECT_EQ(scene.orientation, (math::Quaternion<float>(0.5f, 0.2f, 0.3f, 0.1f)));

    // Model points turn with the parts: the model's up (z) is the scene's (y).
    for (const math::Vector3<float>& p : {math::Vector3<float>{1, 0, 0}, math::Vector3<float>{0, 1, 0},
                                          math::Vector3<float>{0, 0, 1}, math::Vector3<float>{1, 2, 3}}) {
        // The same shift expressed as a rotation has to agree with toSceneAxes, or parts and
        // points would be turned differently. The tolerance covers the rounding of the quaternion
        // product.
        const math::Vector3<float> turned = math::Quaternion<float>::rotatePoint(ObjectEntity::modelToSceneAxes(), p);
        const math::Vector3<float> expected = ObjectEntity::toSceneAxes(p);
        EXPECT_NEAR(turned.x, expected.x, 1e-5f);
        EXPECT_NEAR(turned.y, expected.y, 1e-5f);
        EXPECT_NEAR(turned.z, expected.z, 1e-5f);
    }
    // A model file holds the object's own axes, as its bounds do: its points take the transform's.
    EXPECT_EQ(ObjectEntity::toSceneAxes({1, 2, 3}), (math::Vector3<float>{2, 3, 1}));
}

TEST(ObjectEntityPlacementTest, OnlyObjectsHeldByAWallOrCeilingLeaveTheFloorsSurface)
{
    struct Case {
        int kind;
        float altitude;
        float drawn;
    };
    // Objects standing on the floor are drawn no lower than 0.02: 0.01 and -1 both become 0.02,
    // while 0.5 is left alone. Openings and ceiling fixtures keep 0.01 exactly, since the floor
    // doesn't carry them.
    const std::vector<Case> cases = {
        {arch::Object::FreeStanding, 0.01f, 0.02f}, {arch::Object::FloorFixture, -1.0f, 0.02f},
        {1, 0.5f, 0.5f},
        {arch::Object::Opening, 0.01f, 0.01f}, {arch::Object::CeilingFixture, 0.01f, 0.01f},
        {arch::Object::WallOpening, 0.01f, 0.01f},
    };
    for (const Case& c : cases) {
        math::Transform3f model;
        model.position = {1.0f, 2.0f, c.altitude};
        const math::Transform3<float> scene = ObjectEntity::placedSceneTransform(model, c.kind);
        // Model altitude is z, which is the scene's y; plan x and y end up in scene z and x.
        EXPECT_FLOAT_EQ(scene.position.y, c.drawn) << c.kind;
        EXPECT_EQ(scene.position.x, 2.0f);
        EXPECT_EQ(scene.position.z, 1.0f);
    }
    math::Transform3f unknown;
    // Comparisons with NaN are false, so a plain maximum could turn an unknown altitude into 0.02
    // depending on the order of its arguments. The NaN has to come through instead.
    unknown.position.z = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(ObjectEntity::placedSceneTransform(unknown, 0).position.y));
}

TEST(ObjectEntityPlacementTest, TheSideSeenIsTheOneTheCameraStandsOn)
{
    // Plan (x, y) is scene (y, z, x); the wall runs along plan x, its left normal is plan +y.
    const math::Segment2f wall({0, 0}, {4, 0});
    const math::Vector3<float> window(0.0f, 1.0f, 2.0f);
    struct Case {
        math::Segment2f wall;
        math::Vector3<float> camera;
        int side;
    };
    // The window lies at plan (2, 0). A camera at scene x 5, z 2 is at plan (2, 5), on the side of
    // the left normal, which gives 4; x of -5 gives 1. The slanted camera is at plan (-6, 0.1),
    // still 0.1 on the normal's side, so 4. Reversing the wall flips its normal and turns the
    // first answer into 1.
    const std::vector<Case> cases = {
        {wall, {5.0f, 1.5f, 2.0f}, 4},
        {wall, {-5.0f, 1.5f, 2.0f}, 1},
        // Seen aslant or from high above, only the plan direction counts.
        {wall, {0.1f, 30.0f, -6.0f}, 4},
        {math::Segment2f({4, 0}, {0, 0}), {5.0f, 1.5f, 2.0f}, 1},
        // A wall of no length has no normal to stand beside.
        {math::Segment2f({1, 1}, {1, 1}), {5.0f, 1.5f, 2.0f}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectEntity::wallSideSeen(c.wall, c.camera, window), c.side)
            << c.camera.x << " " << c.camera.y << " " << c.camera.z;
}

// Objects whose models the model tool wrote under the resources' "Database/Models".
class ObjectEntityGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // Shaders have to be in the scratch root before a resources manager is made on it, because
        // this root takes the place of the shipped resources directory.
        ASSERT_TRUE(dmvtest::linkProgramShaders(root));
        resources = std::make_unique<platform::ResourcesManager>(root.path(), scratch.path());
        // The node is tied to the house's storey before any object is added; the tests add objects
        // through the storey alone and then expect to find an entity for them.
        node = std::make_unique<core::StoreyNode>(&house.storey(), nullptr, editor.context);
    }
    void TearDown() override
    {
        // Entities go first, while the resources manager they were loaded with is still there.
        // Textures are cleared last, when no part of this node can draw with them any more.
        node.reset();
        resources.reset();
        engine3D::TextureManager::instance().clear();
    }

    // A model of one mesh per part, each one triangle; its catalogue id is returned.
    std::string writeModel(const std::vector<std::string>& parts, float size = 1.0f)
    {
        // The id doubles as the file name and is never reused in the process, so a test can't pick
        // up a model of an earlier one that is still loaded.
        static int run = 0;
        const std::string id = "piece" + std::to_string(run++);
        modeltool::ModelSource model;
        engine3D::ModelFile::MaterialSpec wood;
        wood.name = "Wood" + id;
        model.materials.push_back(wood);
        float x = 0.0f;
        // With one sub-mesh per mesh each part carries the bare mesh name, which is why tests can
        // ask for seat or frame directly.
        for (const std::string& part : parts) {
            modeltool::MeshSource source;
            source.name = part;
            modeltool::SubMeshSource sub;
            sub.name = "s";
            sub.material = wood.name;
            // The third corner rises in z as well as y, so the triangle has extent along all three
            // axes and a wrong axis or scale shows up in every direction.
            sub.mesh.appendTriangles({{x, 0, 0}, {x + size, 0, 0}, {x, size, size}});
            x += size;
            source.subMeshes.push_back(sub);
            model.meshes.push_back(source);
        }
        std::string error;
        // The id is written below Database/Models without a path in the returned value, as a
        // catalogue record would name it; modelPath turns it back into a file.
        EXPECT_TRUE(modeltool::writeModel(model, root.file("Database/Models"), id, {}, error)) << error;
        return id;
    }
    // Creates the object without a command, so setting up a test leaves the undo stack alone. Plan
    // position (1, 2) becomes scene z 1 and x 2, which the position checks rely on.
    arch::Object* addObject(const std::string& typeName, float altitude = 0.0f, int kind = 1)
    {
        arch::ShallowObject snapshot;
        snapshot.transform.position = {1.0f, 2.0f, altitude};
        // The box is set by hand, 1 by 1 and 1 high, so it doesn't depend on the model and is
        // there for an object whose model can't be found.
        snapshot.bounds = math::AABB3f({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
        snapshot.constraintKind = kind;
        snapshot.typeName = typeName;
        return house.storey().createObjectWithoutCommand(snapshot);
    }
    static ObjectEntity* entityOf(arch::Object* object)
    {
        // Gives null both for an object without an entity and for an entity that is not an
        // object's, so callers check the result before using it.
        auto* entity = core::ElementEntity::of(object);
        return entity ? entity->asObjectEntity() : nullptr;
    }

    // Members are destroyed in reverse order, so both directories outlive the house, the managers
    // and the node declared after them.
    dmvtest::ScratchDir root;
    dmvtest::ScratchDir scratch;
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::StoreyNode> node;
};

TEST_F(ObjectEntityGLTest, ConstructionNamesEveryPartWithoutAnUndoStep)
{
    const std::string id = writeModel({"seat", "frame"});
    arch::Object* object = addObject(id);
    ASSERT_NE(object, nullptr);
    const std::int32_t steps = house.undoStack().getIndex();
    ObjectEntity* entity = entityOf(object);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->getMaterialParts().size(), 2u);
    // Nobody has assigned a material, yet both part names are present with an empty value, which
    // stands for the model's default material.
    EXPECT_EQ(object->getMaterials(), (arch::Object::Materials{{"frame", ""}, {"seat", ""}}));
    EXPECT_EQ(house.undoStack().getIndex(), steps);
    // The scene node stands where the object does, in scene axes.
    ASSERT_NE(entity->getSceneNode(), nullptr);
    // Position (1, 2, 0) becomes scene (2, 0, 1), and the altitude of 0 is then lifted to 0.02.
    EXPECT_EQ(entity->getSceneNode()->getTransform().position, (math::Vector3<float>{2.0f, 0.02f, 1.0f}));
}

TEST_F(ObjectEntityGLTest, InstancesOfAModelDrawItsBuffersAndKeepTheirOwnMaterials)
{
    const std::string id = writeModel({"seat", "frame"});
    const std::string path = ObjectEntity::modelPath(id);
    arch::Object* tinted = addObject(id);
    arch::Object* plain = addObject(id);
    ObjectEntity* a = entityOf(tinted);
    ObjectEntity* b = entityOf(plain);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::vector<engine3D::Mesh*> meshes;
    // getModel only reports what is already loaded. It succeeds because the two instances hold the
    // model, and the same call has to fail once both are gone.
    ASSERT_TRUE(engine3D::MeshManager::instance()->getModel("default", path, meshes));
    ASSERT_EQ(meshes.size(), 2u);
    for (const engine3D::Mesh* mesh : meshes) {
        // One part per instance and nothing else made around them.
        EXPECT_EQ(mesh->partCount(), 2u) << mesh->getName();
        EXPECT_TRUE(mesh->getEntities().empty()) << mesh->getName();
        core::SubEntity* partA = a->getSubEntity(mesh->getName());
        core::SubEntity* partB = b->getSubEntity(mesh->getName());
        ASSERT_NE(partA, nullptr);
        ASSERT_NE(partB, nullptr);
        ASSERT_NE(partA->getRenderable(0)->getGeometry(), nullptr);
        // Geometry and default material are shared between the instances, so their pointers must
        // be equal. The material a part draws with is its own, so those pointers must differ;
        // otherwise colouring one armchair would colour all of them.
        EXPECT_EQ(partA->getRenderable(0)->getGeometry(), partB->getRenderable(0)->getGeometry());
        EXPECT_EQ(partA->getRenderable(0)->getGeometry(), mesh->getSubMeshes().front()->getGeometry());
        ASSERT_NE(partA->getDefaultMaterial(), nullptr);
        EXPECT_EQ(partA->getDefaultMaterial(), partB->getDefaultMaterial());
        EXPECT_NE(partA->getMaterial(), partB->getMaterial());
    }

    // A material on one armchair's seat leaves the other's seat and the shared default as they were.
    static int run = 0;
    // Numbered so that a repeated run in the same process can't meet a material of that name that
    // was loaded before.
    const std::string red = "red_" + std::to_string(run++);
    engine3D::Material source(red);
    source.setName(red);
    source.setDiffuseColor(1.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(platform::FileHelper::makePath(root.file("Materials")));
    // The file name, the material's name and the name given to the part must agree, because the
    // object refers to its material by name only.
    ASSERT_TRUE(source.saveToFile(root.file("Materials/" + red + ".mat")));
    core::SubEntity* seatA = a->getSubEntity("seat");
    core::SubEntity* seatB = b->getSubEntity("seat");
    const std::string wood = seatB->getDefaultMaterial()->getName();
    // Remembered before the change, so that a write into the shared default would be noticed even
    // if the name stayed the same.
    const float woodRed = seatB->getDefaultMaterial()->getPass()->data.diffuseColor[0];
    tinted->setMaterialsWithoutCommand({{"seat", red}, {"frame", ""}});
    a->update();
    // The untouched instance is updated as well; if the red had leaked into shared data, this is
    // when it would reach the other seat.
    b->update();
    EXPECT_EQ(seatA->getMaterial()->getName(), red);
    EXPECT_FLOAT_EQ(seatA->getMaterial()->getPass()->data.diffuseColor[0], 1.0f);
    EXPECT_EQ(seatB->getMaterial()->getName(), wood);
    EXPECT_EQ(seatB->getDefaultMaterial()->getName(), wood);
    EXPECT_FLOAT_EQ(seatB->getDefaultMaterial()->getPass()->data.diffuseColor[0], woodRed);
    // Back to the default: the copy of the shared one, not the shared one itself.
    tinted->setMaterialsWithoutCommand({{"seat", ""}, {"frame", ""}});
    a->update();
    EXPECT_EQ(seatA->getMaterial()->getName(), wood);
    // Returning to the default must not put the shared material itself on the part, or the next
    // change to this seat would alter the default of every instance.
    EXPECT_NE(seatA->getMaterial(), seatA->getDefaultMaterial());

    // The first one deleted, the other still draws the model; the last one takes the model along.
    house.storey().destroyObjectWithoutCommand(tinted);
    EXPECT_EQ(entityOf(plain), b);
    // The count falls from two to one with the first object, so the mesh knows that one user is
    // left and keeps its buffers.
    for (const engine3D::Mesh* mesh : meshes)
        EXPECT_EQ(mesh->partCount(), 1u);
    const engine3D::GeometryBuffer* seat = seatB->getRenderable(0)->getGeometry();
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->indexCount(), 3u);
    EXPECT_EQ(seatB->getRenderableEntity(0)->getSubEntity(), seatB);
    house.storey().destroyObjectWithoutCommand(plain);
    // A fresh list, because the pointers collected in the earlier one belonged to the model that
    // has just been released.
    std::vector<engine3D::Mesh*> left;
    EXPECT_FALSE(engine3D::MeshManager::instance()->getModel("default", path, left));
}

TEST_F(ObjectEntityGLTest, AnUnloadableMaterialKeepsTheDefaultWithOneInfoLine)
{
    const std::string id = writeModel({"seat"});
    arch::Object* object = addObject(id);
    ObjectEntity* entity = entityOf(object);
    ASSERT_NE(entity, nullptr);
    core::SubEntity* seat = entity->getSubEntity("seat");
    ASSERT_NE(seat, nullptr);
    ASSERT_NE(seat->getDefaultMaterial(), nullptr);
    object->setMaterialsWithoutCommand({{"seat", "nosuchmaterial"}});
    // Capturing starts after the name is set, so the line checked below comes from update(), where
    // the loading is attempted.
    dmvtest::LogCapture log;
    entity->update();
    EXPECT_TRUE(log.contains(Logger::INFO, "Can't load material \"nosuchmaterial\" of sub entity \"seat\""));
    // A failed load isn't fatal: the part goes on drawing with a material named like its default.
    EXPECT_EQ(seat->getMaterial()->getName(), seat->getDefaultMaterial()->getName());
    // An empty name goes back to the default and says nothing.
    log.clear();
    // The log was just emptied, so a repeated complaint about the earlier name would be caught
    // here.
    object->setMaterialsWithoutCommand({{"seat", ""}});
    entity->update();
    EXPECT_FALSE(log.contains(Logger::INFO, "Can't load material"));
    EXPECT_EQ(seat->getMaterial()->getName(), seat->getDefaultMaterial()->getName());
}

TEST_F(ObjectEntityGLTest, LoadedObjectsCloseAboveTheFloorAreSetOnIt)
{
    struct Case {
        float altitude;
        float expected;
    };
    // Altitudes up to somewhere between 0.02 and 0.03 count as standing on the floor and become 0,
    // as does anything below it. From 0.03 upwards the height is kept as it is.
    for (const Case& c : {Case{0.02f, 0.0f}, Case{0.03f, 0.03f}, Case{-0.5f, 0.0f}, Case{1.0f, 1.0f}}) {
        // The type name has no model file, which shows that the clamp works on the object's
        // transform alone and needs no parts.
        arch::Object* object = addObject("absent", c.altitude);
        ObjectEntity* entity = entityOf(object);
        ASSERT_NE(entity, nullptr);
        const std::int32_t steps = house.undoStack().getIndex();
        entity->clampAltitudeAfterLoad();
        EXPECT_FLOAT_EQ(object->getTransform().position.z, c.expected) << c.altitude;
        // Correcting heights after loading must not look like an edit the user could undo.
        EXPECT_EQ(house.undoStack().getIndex(), steps);
    }
}

TEST_F(ObjectEntityGLTest, DimensionsTextOfAModelWithoutMeshesIsEmpty)
{
    EXPECT_EQ(ObjectEntity::modelDimensionsText(editor.context.getServices(), "absent"), "");
    // A model without parts has no object entity parts either, and nothing dereferences them.
    arch::Object* object = addObject("absent");
    ObjectEntity* entity = entityOf(object);
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->getMaterialParts().empty());
    entity->update();
    // With no parts there is nothing to highlight, yet entering still answers true, and leaving
    // must cope with the same null arguments.
    EXPECT_TRUE(entity->onMaterialDragEnter(nullptr, nullptr, nullptr, false));
    entity->onMaterialDragLeave(nullptr, nullptr, nullptr, false);
}

TEST_F(ObjectEntityGLTest, ThePrintableModelStandsBesideTheDrawnOneInItsMaterials)
{
    const std::string id = writeModel({"seat", "frame"});
    ObjectEntity* entity = entityOf(addObject(id));
    ASSERT_NE(entity, nullptr);
    // Building the entity loads only the drawn model; the printable one appears on request.
    EXPECT_FALSE(entity->hasPrintableModel());
    // The drawn model's own file serves as the printable one. The _printable suffix keeps the new
    // parts apart from seat and frame, which already belong to the same entity.
    ASSERT_TRUE(entity->loadPrintableModel("default", ObjectEntity::modelPath(id)));
    ASSERT_TRUE(entity->hasPrintableModel());
    std::vector<std::string> names;
    for (const core::SubEntity* part : entity->getPrintableParts())
        names.push_back(part->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"seat_printable", "frame_printable"}));
    core::SubEntity* printable = entity->getSubEntity("seat_printable");
    // The printable part takes over the material of the drawn part with the same base name,
    // compared by name because the instances may differ.
    EXPECT_EQ(printable->getMaterial()->getName(), entity->getSubEntity("seat")->getMaterial()->getName());
    entity->setPrintableVisible(false);
    EXPECT_FALSE(printable->isVisible());
    // Loading again adds nothing: the names are taken.
    ASSERT_TRUE(entity->loadPrintableModel("default", ObjectEntity::modelPath(id)));
    EXPECT_EQ(entity->getPrintableParts().size(), 2u);

    // For a ceiling fixture the call reports success without adding a model: being not applicable
    // is not a failure. The missing file in the last line does return false.
    ObjectEntity* hung = entityOf(addObject(id, 2.0f, arch::Object::CeilingFixture));
    ASSERT_NE(hung, nullptr);
    EXPECT_TRUE(hung->loadPrintableModel("default", ObjectEntity::modelPath(id)));
    EXPECT_FALSE(hung->hasPrintableModel());
    EXPECT_FALSE(entityOf(addObject("absent"))->loadPrintableModel("default", ObjectEntity::modelPath("absent")));
}

TEST_F(ObjectEntityGLTest, AnOpeningIsDrawnInThePlanByItsBayOnlyFromBoundsAndPicturesThatHoldUp)
{
    const std::string id = writeModel({"frame"});
    // A top picture that does not decode gives no part rather than a quad without a texture.
    ASSERT_TRUE(platform::FileHelper::makePath(root.file("Database/Topview")));
    ASSERT_TRUE(platform::FileHelper::writeFile(root.file("Database/Topview/" + id + "_top.webp"), "not a picture"));
    // An opening at 0.9 is neither lifted nor set on the floor, so this height can be followed
    // into the bay's box and the scene node.
    ObjectEntity* window = entityOf(addObject(id, 0.9f, arch::Object::Opening));
    ASSERT_NE(window, nullptr);
    window->update();
    core::SubEntity* bay = window->getSubEntity("bayView");
    ASSERT_NE(bay, nullptr);
    EXPECT_EQ(window->getSubEntity("topView"), nullptr);
    EXPECT_EQ(window->getSubEntity("bayTopView"), nullptr);
    EXPECT_TRUE(bay->isVisible());
    // In the plan the bay stands for the model, half the width across and the default
    // thickness deep, above the opening.
    EXPECT_FALSE(window->getSubEntity("frame")->isVisible());
    ASSERT_EQ(bay->getRenderableCount(), 1u);
    // The object's box is 1 wide, so x starts at -0.5. The top is the altitude 0.9 plus the height
    // 1.0 plus a margin of 0.01, making 1.91.
    const math::AABB3<float>& box = bay->getRenderableEntity(0)->getGeometryAABB();
    EXPECT_FLOAT_EQ(box.minimum.x, -0.5f);
    EXPECT_FLOAT_EQ(box.maximum.z, 0.1f);
    EXPECT_FLOAT_EQ(box.maximum.y, 0.9f + 1.0f + 0.01f);
    // Scene position keeps the opening's own altitude.
    EXPECT_FLOAT_EQ(window->getSceneNode()->getTransform().position.y, 0.9f);

    // No bounds are set on this one. The bayView part must still be created, but with no
    // renderable, as there is no usable width to draw.
    arch::ShallowObject hollow;
    hollow.constraintKind = arch::Object::Opening;
    hollow.typeName = id;
    ObjectEntity* empty = entityOf(house.storey().createObjectWithoutCommand(hollow));
    ASSERT_NE(empty, nullptr);
    empty->update();
    ASSERT_NE(empty->getSubEntity("bayView"), nullptr);
    EXPECT_EQ(empty->getSubEntity("bayView")->getRenderableCount(), 0u);
}

TEST_F(ObjectEntityGLTest, WithoutARoomOrWallLightTheModelIsLitByTheSun)
{
    const std::string id = writeModel({"seat"});
    ObjectEntity* entity = entityOf(addObject(id));
    ASSERT_NE(entity, nullptr);
    core::SubEntity* seat = entity->getSubEntity("seat");
    // Switched off first, so that the property found afterwards can only have been set by
    // update().
    seat->setSunLit(false);
    entity->update();
    EXPECT_TRUE(seat->hasProperty(core::SubEntity::PropertySunLit));
}

// A resized or mirrored object draws its model as the plan shows it: each point of the model
// lands where the object's transform puts it, whatever scale, mirror and turn it carries, and a
// printable part swapped in later lands there too.
TEST_F(ObjectEntityGLTest, TheModelTakesTheObjectsScaleAlongTheObjectsOwnAxes)
{
    const std::string id = writeModel({"seat"});
    // Above the floor, which a placed object never sinks under.
    arch::Object* object = addObject(id, 0.5f);
    ObjectEntity* entity = entityOf(object);
    ASSERT_NE(entity, nullptr);
    // These are the three corners of the triangle writeModel makes for a single part of size 1, in
    // the model file's own axes.
    const math::Vector3<float> corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
    // Each axis is scaled alone at least once, and two entries mirror y with a negative factor.
    // Uniform scales would hide an exchange of axes.
    const math::Vector3<float> scales[] = {{1, 1, 1}, {1, -1, 1}, {1, 1.5f, 1}, {0.5f, 1, 1}, {1, 1, 2}, {2, -0.5f, 3}};
    for (float turn : {0.0f, 0.7f})
        for (const math::Vector3<float>& scale : scales) {
            math::Transform3f t = object->getTransform();
            t.scale = scale;
            // A turn about the vertical: w is the cosine and z the sine of half the angle, so 0.7
            // radians uses 0.35.
            t.orientation = math::Quaternion<float>(std::cos(turn / 2), 0, 0, std::sin(turn / 2));
            object->setTransformWithoutCommand(t, true);
            entity->update();
            const core::SubEntity* seat = entity->getSubEntity("seat");
            ASSERT_NE(seat, nullptr);
            // This transform includes the change of axes, so raw model points go in below and
            // scene points come out.
            const math::Transform3<float> world = seat->getRenderableEntity(0)->getTransform();
            for (const math::Vector3<float>& p : corners) {
                // The reference path: the object's transform first, the change of axes after it.
                // For scale (1, -1, 1) without a turn, corner (0, 1, 1) goes to (1, 1, 1.5) in the
                // model and to (1, 1.5, 1) in the scene.
                const math::Vector3<float> expected = ObjectEntity::toSceneAxes(t.transformPoint(p));
                const math::Vector3<float> drawn = world.transformPoint(p);
                EXPECT_NEAR(drawn.x, expected.x, 1e-4f) << "scale " << scale.x << "," << scale.y << "," << scale.z;
                EXPECT_NEAR(drawn.y, expected.y, 1e-4f) << "scale " << scale.x << "," << scale.y << "," << scale.z;
                EXPECT_NEAR(drawn.z, expected.z, 1e-4f) << "scale " << scale.x << "," << scale.y << "," << scale.z;
            }
        }
}

// Objects dragged in the application's site, whose command groups reach its history.
class ObjectEntityDragGLTest : public ObjectEntityGLTest {
protected:
    void SetUp() override
    {
        // The base comes first, because the models and the resources manager it sets up must be
        // there before the site is built.
        ObjectEntityGLTest::SetUp();
        editor = std::make_unique<dmvtest::EditorSite>();
        application = editor->application.get();
        site = editor->site;
    }
    void TearDown() override
    {
        // The site and its objects go before the base releases the resources manager they were
        // loaded with.
        editor.reset();
        ObjectEntityGLTest::TearDown();
    }
    // The counterpart of addObject for the application's active storey. The constraint kind is
    // left at its default, and no command is recorded, so only the drag itself can add an undo
    // step.
    arch::Object* addSiteObject(const std::string& typeName)
    {
        arch::ShallowObject snapshot;
        snapshot.transform.position = {1.0f, 2.0f, 0.0f};
        snapshot.bounds = math::AABB3f({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
        snapshot.typeName = typeName;
        return site->getActiveStorey()->createObjectWithoutCommand(snapshot);
    }

    // Hides the base fixture's member of the same name, which stays alive and keeps serving the
    // base's node. In this class and its tests the name means the full site.
    std::unique_ptr<dmvtest::EditorSite> editor;
    // Borrowed from the editor site, like the pointer below it: both are valid only until TearDown
    // resets that site.
    core::Application* application = nullptr;
    core::ArchitectureSite* site = nullptr;
};

TEST_F(ObjectEntityDragGLTest, AValidDragIsOneUndoStepAnInvalidOneGoesBack)
{
    const std::string id = writeModel({"seat"});
    for (const bool valid : {true, false}) {
        arch::Object* object = addSiteObject(id);
        ObjectEntity* entity = entityOf(object);
        ASSERT_NE(entity, nullptr);
        // Only a selected object can be dragged; the end of the loop checks that deselecting takes
        // this away again.
        entity->setSelected(true);
        EXPECT_TRUE(entity->isDraggable());
        // Read anew in each round, since the previous round has already changed the history.
        const std::size_t steps = application->getUndoStack()->size();
        // Grabbed 0.25 off its centre, moved 1 along scene x (plan y) and 0.5 along scene z.
        const math::Vector3<float> grab(2.25f, 0.4f, 1.0f);
        entity->onDragBegin(nullptr, grab, false);
        EXPECT_TRUE(entity->isDragging());
        // The grab point keeps its offset from the centre: scene x becomes 2.25 + 1 - 0.25 = 3,
        // which is plan y, and z becomes 1.5, which is plan x. The 3 along scene y is ignored.
        entity->onDragMove(nullptr, grab + math::Vector3<float>(1.0f, 3.0f, 0.5f), false);
        EXPECT_FLOAT_EQ(object->getTransform().position.x, 1.5f);
        EXPECT_FLOAT_EQ(object->getTransform().position.y, 3.0f);
        // The altitude stays the drag start's.
        EXPECT_FLOAT_EQ(object->getTransform().position.z, 0.0f);
        if (!valid)
            object->setValidWithoutCommand(false);
        // The point passed is the original grab, yet a valid object stays at 1.5 and 3: the last
        // move decides the place, not the end point. The result is nonzero only when the drag is
        // kept.
        EXPECT_EQ(entity->onDragEnd(nullptr, grab, false) != 0, valid);
        EXPECT_FALSE(entity->isDragging());
        EXPECT_EQ(application->getUndoStack()->size(), steps + (valid ? 1u : 0u)) << valid;
        EXPECT_FLOAT_EQ(object->getTransform().position.x, valid ? 1.5f : 1.0f) << valid;
        EXPECT_FLOAT_EQ(object->getTransform().position.y, valid ? 3.0f : 2.0f) << valid;
        if (valid) {
            // One undo has to bring back the position from before the drag, not an intermediate
            // one.
            application->undo();
            EXPECT_FLOAT_EQ(object->getTransform().position.y, 2.0f);
        }
        entity->setSelected(false);
        EXPECT_FALSE(entity->isDraggable());
    }
}

TEST_F(ObjectEntityDragGLTest, SelectionHighlightsTheModelAndDeselectionEndsScaling)
{
    const std::string id = writeModel({"seat"});
    arch::Object* object = addSiteObject(id);
    ObjectEntity* entity = entityOf(object);
    ASSERT_NE(entity, nullptr);
    core::SubEntity* seat = entity->getSubEntity("seat");
    ASSERT_NE(seat, nullptr);
    entity->update();
    EXPECT_EQ(seat->getMaterial()->getPass()->data.filter, engine3D::FILTER_NONE);
    entity->setSelected(true);
    // Scaling is switched on only so that the deselection below has something to end.
    entity->setScaling(true);
    entity->update();
    // The filter follows selection at the next update(), which is why each change here is followed
    // by one before the material is read.
    EXPECT_EQ(seat->getMaterial()->getPass()->data.filter, engine3D::FILTER_HIGHLIGHT);
    entity->setSelected(false);
    EXPECT_FALSE(entity->isScaling());
    entity->update();
    EXPECT_EQ(seat->getMaterial()->getPass()->data.filter, engine3D::FILTER_NONE);
    // An invalid object shows so though nothing selects it.
    object->setValidWithoutCommand(false);
    entity->update();
    EXPECT_EQ(seat->getMaterial()->getPass()->data.filter, engine3D::FILTER_HIGHLIGHT);
}

// A drag event carrying the catalogue record (none for null) as the input item hands it on.
engine3D::GUIDragAndDropEvent dragEvent(std::int32_t type, const char* dataType,
                                        const core::DatabaseManager::ObjectInformation* record)
{
    // The same position serves every event, so the tests that use it depend on the event type and
    // payload, not on where the pointer is.
    const engine3D::GUIPositions at = engine3D::GUIPositions::unrelocated({10, 10}, {0.5f, 0.5f}, {10.0f, 10.0f});
    std::any payload;
    // std::any gives its content back only to a request for the exact stored type, hence the
    // explicit SharedDragPayload. Without a record the payload stays empty, which stands for a
    // drag that brings no data.
    if (record)
        payload = core::SharedDragPayload(std::make_shared<const core::DragPayload>(core::ObjectDrag{*record}));
    return engine3D::GUIDragAndDropEvent(type, at, dataType, payload);
}

// A catalogue record carried in, moved once and dropped.
void dropIn(core::DragAndDrop& drop, core::DatabaseManager::ObjectInformation& record)
{
    // Entering already creates the object in the storey; the move shifts it and the drop completes
    // it. The handlers are called in the order a real drag would send them.
    auto enter = dragEvent(engine3D::DragEnter, "Object", &record);
    drop.onDragEnter(enter);
    auto move = dragEvent(engine3D::DragMove, "Object", &record);
    drop.onDragMove(move);
    auto dropped = dragEvent(engine3D::Drop, "Object", &record);
    drop.onDrop(dropped);
}

TEST_F(ObjectEntityDragGLTest, ACatalogueObjectDraggedOutLeavesNothingAndADropIsOneUndoStep)
{
    core::DatabaseManager::ObjectInformation record;
    record.id = writeModel({"seat"});
    record.constraintType = arch::Object::FreeStanding;
    arch::Storey* storey = site->getActiveStorey();
    const std::size_t steps = application->getUndoStack()->size();
    {
        core::DragAndDrop drop(application->getContext());
        auto enter = dragEvent(engine3D::DragEnter, "Object", &record);
        drop.onDragEnter(enter);
        ASSERT_NE(drop.getDraggedEntity(), nullptr);
        // The dragged object is a real member of the storey during the drag, so leaving has to
        // remove it again, not just forget it.
        EXPECT_EQ(storey->getObjects().size(), 1u);
        auto exit = dragEvent(engine3D::DragExit, "Object", &record);
        drop.onDragExit(exit);
        EXPECT_TRUE(storey->getObjects().empty());
        // A group left open would swallow later commands into this step, so both ways out must
        // close it.
        EXPECT_FALSE(application->hasCommandGroup());
        EXPECT_EQ(application->getUndoStack()->size(), steps);
    }
    {
        core::DragAndDrop drop(application->getContext());
        // A new drag handler on the same site, with steps still valid because the abandoned drag
        // added nothing.
        dropIn(drop, record);
        EXPECT_EQ(drop.getDraggedEntity(), nullptr);
        ASSERT_EQ(storey->getObjects().size(), 1u);
        EXPECT_EQ(storey->getObjects().front()->typeName(), record.id);
        EXPECT_FALSE(application->hasCommandGroup());
        // Creation, movement and completion are gathered into a single step, so one undo removes
        // the object entirely.
        EXPECT_EQ(application->getUndoStack()->size(), steps + 1);
        application->undo();
        EXPECT_TRUE(storey->getObjects().empty());
    }
}

TEST_F(ObjectEntityDragGLTest, ADroppedOpeningStandsAtItsRecordsSillHeight)
{
    // A window's model stands from 0: without its sill it would sit at the foot of the wall.
    struct Case {
        std::int32_t constraint;
        std::int32_t sillCentimetres;
        // The sill is given in centimetres and the altitude in metres: 90 becomes 0.9. It applies
        // to openings only; the free-standing object with the same 90 stays on the floor.
        float altitude;
    } const cases[] = {{arch::Object::Opening, 90, 0.9f}, {arch::Object::Opening, 0, 0.0f},
                       {arch::Object::FreeStanding, 90, 0.0f}};
    for (const Case& c : cases) {
        core::DatabaseManager::ObjectInformation record;
        record.id = writeModel({"frame"});
        record.constraintType = c.constraint;
        record.number13 = c.sillCentimetres;
        core::DragAndDrop drop(application->getContext());
        dropIn(drop, record);
        const auto& objects = site->getActiveStorey()->getObjects();
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_NEAR(objects.front()->getTransform().position.z, c.altitude, 0.03f)
            << c.constraint << " " << c.sillCentimetres;
        // Takes the object away again, so the next case also finds exactly one in the storey.
        application->undo();
    }
}

TEST_F(ObjectEntityDragGLTest, ADropWithoutAModelOrRecordMakesNothingAndClosesItsGroup)
{
    core::DatabaseManager::ObjectInformation absent;
    absent.id = "nosuchmodel";
    const std::size_t steps = application->getUndoStack()->size();
    // Two payloads, a record whose model can't be loaded and no record, are each ended by a drop
    // and by an exit. The cast gives both list entries the same pointer type, which the loop's
    // initializer list needs.
    for (const core::DatabaseManager::ObjectInformation* payload : {&absent, static_cast<decltype(&absent)>(nullptr)}) {
        for (const std::int32_t end : {std::int32_t(engine3D::Drop), std::int32_t(engine3D::DragExit)}) {
            core::DragAndDrop drop(application->getContext());
            auto enter = dragEvent(engine3D::DragEnter, "Object", payload);
            drop.onDragEnter(enter);
            EXPECT_EQ(drop.getDraggedEntity(), nullptr);
            auto move = dragEvent(engine3D::DragMove, "Object", payload);
            // A move has to be harmless although entering produced no entity to move.
            drop.onDragMove(move);
            auto last = dragEvent(end, "Object", payload);
            if (end == engine3D::Drop)
                drop.onDrop(last);
            else
                drop.onDragExit(last);
            EXPECT_TRUE(site->getActiveStorey()->getObjects().empty());
            // Checked after both endings, because a group opened on entering must be closed even
            // when nothing was made.
            EXPECT_FALSE(application->hasCommandGroup());
            EXPECT_EQ(application->getUndoStack()->size(), steps);
        }
    }
    // An abort with nothing dragged ends nothing and leaves no group open.
    core::DragAndDrop idle(application->getContext());
    auto enter = dragEvent(engine3D::DragEnter, "Object", &absent);
    idle.onDragEnter(enter);
    idle.abortDrag();
    EXPECT_FALSE(application->hasCommandGroup());
}

// The context menu's copy of an object is placed like a catalogue object, with the part
// materials it had, as one undo step; the drop leaves nothing selected, whatever was before.
TEST_F(ObjectEntityDragGLTest, ACopyDroppedIsANewObjectWithTheCopiedMaterialsInOneStep)
{
    const std::string id = writeModel({"seat"});
    arch::Object* original = addSiteObject(id);
    ASSERT_NE(original, nullptr);
    original->setMaterialsWithoutCommand({{"seat", "oak_12"}});
    ObjectEntity* originalEntity = entityOf(original);
    ASSERT_NE(originalEntity, nullptr);
    // The original is selected beforehand so that the empty selection after the drop is a real
    // change.
    application->getContext().getSelection().select(originalEntity, true);
    // Taken from the object after its materials were set, so the snapshot carries them along; the
    // later comparison of materials depends on this order.
    arch::ShallowObject copy(*original);
    std::any payload = core::SharedDragPayload(std::make_shared<const core::DragPayload>(core::ObjectCopyDrag{copy}));
    const engine3D::GUIPositions at = engine3D::GUIPositions::unrelocated({10, 10}, {0.5f, 0.5f}, {10.0f, 10.0f});
    arch::Storey* storey = site->getActiveStorey();
    const std::size_t steps = application->getUndoStack()->size();

    core::DragAndDrop drop(application->getContext());
    engine3D::GUIDragAndDropEvent enter(engine3D::DragEnter, at, "ObjectCopy", payload);
    drop.onDragEnter(enter);
    ASSERT_NE(drop.getDraggedEntity(), nullptr);
    ASSERT_EQ(storey->getObjects().size(), 2u);
    // The drop follows the entry directly, without a move in between, and still has to complete
    // the copy.
    engine3D::GUIDragAndDropEvent dropped(engine3D::Drop, at, "ObjectCopy", payload);
    drop.onDrop(dropped);
    EXPECT_FALSE(application->hasCommandGroup());
    EXPECT_EQ(application->getUndoStack()->size(), steps + 1);
    EXPECT_TRUE(application->getContext().getSelection().isEmpty());
    EXPECT_FALSE(originalEntity->isSelected());
    // The order of objects in the storey isn't assumed: whichever end does not hold the original
    // is the copy.
    const arch::Object* placed = storey->getObjects().back() == original ? storey->getObjects().front()
                                                                           : storey->getObjects().back();
    // A new id makes the copy an object of its own, while type name and materials are those of the
    // source.
    EXPECT_NE(placed->getId(), original->getId());
    EXPECT_EQ(placed->typeName(), id);
    EXPECT_EQ(placed->getMaterials(), original->getMaterials());
    application->undo();
    ASSERT_EQ(storey->getObjects().size(), 1u);
    EXPECT_EQ(storey->getObjects().front(), original);
}

TEST_F(ObjectEntityDragGLTest, AnAbortedObjectDragEndsTheObjectsDragOnce)
{
    core::DatabaseManager::ObjectInformation record;
    record.id = writeModel({"seat"});
    core::DragAndDrop drop(application->getContext());
    auto enter = dragEvent(engine3D::DragEnter, "Object", &record);
    drop.onDragEnter(enter);
    // The dragged entity is handed out as a more general type. The cast is sound because an Object
    // payload was dropped in, and a null pointer stays null for the check that follows.
    auto* entity = static_cast<ObjectEntity*>(drop.getDraggedEntity());
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->isDragging());
    // Aborting ends the entity's drag and removes its object from the storey, so the entity
    // pointer must not be used after this line.
    drop.abortDrag();
    EXPECT_EQ(drop.getDragGrip(), nullptr);
    EXPECT_TRUE(site->getActiveStorey()->getObjects().empty());
    EXPECT_FALSE(application->hasCommandGroup());
}

TEST(DragAndDropTest, DragPointsStayOnTheGroundWithinThePlan)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        math::Vector3<float> in, out;
    };
    // Height is always set to 0, and x and z are limited to 50 either way, so (80, 0.5, -120)
    // becomes (50, 0, -50). NaN turns into 0 rather than passing through a comparison unnoticed,
    // and a huge z stops at 50.
    const std::vector<Case> cases = {
        {{1.0f, 2.0f, -3.0f}, {1.0f, 0.0f, -3.0f}},
        {{80.0f, 0.5f, -120.0f}, {50.0f, 0.0f, -50.0f}},
        {{-50.0f, 0.0f, 50.0f}, {-50.0f, 0.0f, 50.0f}},
        {{nan, nan, 1e30f}, {0.0f, 0.0f, 50.0f}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::DragAndDrop::clampToPlan(c.in), c.out) << c.in.x << " " << c.in.z;
}

TEST(DragAndDropTest, AnOverlayMaterialIsNamedByItsColourAndIndexes)
{
    core::DatabaseManager::MaterialInformation record;
    record.id = "Material";
    // Without an overlay colour the record keeps its plain id.
    EXPECT_EQ(core::DragAndDrop::overlayName(record), "Material");
    record.overlayColor[0] = 255.0f;
    record.overlayColor[1] = 128.0f;
    record.overlayColor[2] = 5.0f;
    record.overlayColorIndexes[0] = 3.0f;
    record.overlayColorIndexes[1] = 12.0f;
    // Colours are written in hexadecimal, two places each and filled with a space: 255 is ff, 128
    // is 80 and 5 is a space and 5. The indexes 3 and 12 are decimal and filled with a zero,
    // giving 03 and 12.
    EXPECT_EQ(core::DragAndDrop::overlayName(record), "Material_ovcolff80 5colpic03contpic12");
}

TEST_F(ObjectEntityGLTest, AProjectTakesTheDraggedMaterialAndOnlyTheUsersTexture)
{
    dmvtest::ScratchDir project;
    dmvtest::ScratchDir imported;
    const std::string id = "Material_ovcolff80 5colpic03contpic12";
    const float tint[3] = {255.0f, 128.0f, 5.0f};
    engine3D::Material material("Material");
    material.setName("Material");

    // Without a project the material stays loaded but nothing is written.
    {
        dmvtest::LogCapture log;
        // An empty project path means that no project is open: the call returns false and leaves a
        // warning.
        EXPECT_FALSE(core::DragAndDrop::copyIntoProject(material, id, "Material", tint, true, "", imported.path()));
        EXPECT_TRUE(log.contains(Logger::WARNING, "no project is open"));
    }
    // The path lies below the shipped resources, which marks the picture as not the user's. It
    // must be left out of the project, as the check for wood.webp shows.
    engine3D::Texture shipped("Resources/Database/Textures/wood.webp", 1, 1, false, false, 0, 1,
                              engine3D::TextureHandle());
    material.getPass()->data.textures[0] = &shipped;
    ASSERT_TRUE(core::DragAndDrop::copyIntoProject(material, id, "Material", tint, true, project.path(),
                                                   imported.path()));
    EXPECT_TRUE(platform::FileHelper::exists(project.path() + "/Materials/" + id + ".mat"));
    EXPECT_FALSE(platform::FileHelper::exists(project.path() + "/wood.webp"));
    // The tint comes in on a scale of 0 to 255 and is stored from 0 to 1, so 128 becomes about
    // 0.502.
    EXPECT_NEAR(material.getPass()->data.overlayColor[1], 128.0f / 255.0f, 1e-5f);

    // A user's picture is copied once and never overwritten.
    ASSERT_TRUE(platform::FileHelper::writeFile(imported.file("photo.webp"), "picture"));
    // This picture lies in the import directory, so it belongs to the user and has to travel with
    // the project.
    engine3D::Texture photo(imported.file("photo.webp"), 1, 1, false, false, 0, 1, engine3D::TextureHandle());
    material.getPass()->data.textures[0] = &photo;
    ASSERT_TRUE(platform::FileHelper::writeFile(imported.file("Material.mat"), "imported"));
    EXPECT_TRUE(core::DragAndDrop::copyIntoProject(material, id, "Material", nullptr, false, project.path(),
                                                   imported.path()));
    std::string text;
    ASSERT_TRUE(platform::FileHelper::readFile(project.path() + "/photo.webp", text));
    EXPECT_EQ(text, "picture");
    // The renamed material's imported original follows it into the project.
    EXPECT_TRUE(platform::FileHelper::exists(project.path() + "/Materials/Material.mat"));
    // The source now differs from the project's copy. After another call the project must still
    // hold the first content, since its file is never replaced.
    ASSERT_TRUE(platform::FileHelper::writeFile(imported.file("photo.webp"), "changed"));
    core::DragAndDrop::copyIntoProject(material, id, "Material", nullptr, false, project.path(), imported.path());
    ASSERT_TRUE(platform::FileHelper::readFile(project.path() + "/photo.webp", text));
    EXPECT_EQ(text, "picture");
    // The material is declared before both textures and so outlives them at the end of the test;
    // the pointer is cleared so that it doesn't refer to a destroyed one.
    material.getPass()->data.textures[0] = nullptr;
}

} // namespace

namespace {

// The catalogue's own window set into walls of every direction, from either side.
class OpeningPlacementGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        // Has to exist before a window's model is loaded, because the cut volumes are collected
        // while loading. The node that creates the entities follows later for the same reason.
        booleans = std::make_unique<core::ObjectBooleanManager>();
        dmvtest::handOverTestManagers(editor.context);
        node = std::make_unique<core::StoreyNode>(&house.storey(), nullptr, editor.context);
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp: entities first, then the volumes, then the
        // resources, and the textures at the very end.
        node.reset();
        booleans.reset();
        resources.reset();
        engine3D::TextureManager::instance().clear();
    }

    // Extents of plan points along the wall direction and across it, from the wall's start.
    struct Span {
        // Starts with the limits crossed, so the first point sets all four. A span that received
        // no points has a negative extent and fails any check for a least width.
        float alongMin = 3.4e38f, alongMax = -3.4e38f, acrossMin = 3.4e38f, acrossMax = -3.4e38f;
        void add(const math::Vector2f& p, const math::Vector2f& start, const math::Vector2f& w)
        {
            const math::Vector2f d = p - start;
            // Both are projections: along the wall direction and onto its left normal (-w.y, w.x).
            // The direction must have length 1 for the results to be real distances.
            const float along = d.dot(w), across = d.x * -w.y + d.y * w.x;
            alongMin = std::min(alongMin, along), alongMax = std::max(alongMax, along);
            acrossMin = std::min(acrossMin, across), acrossMax = std::max(acrossMax, across);
        }
        float along() const { return alongMax - alongMin; }
        float across() const { return acrossMax - acrossMin; }
    };
    // What the parts draw, in the plan: the corners of each renderable's box placed by the
    // part's and the entity's transforms.
    static Span drawn(const ObjectEntity& entity, const std::vector<core::SubEntity*>& parts,
                      const math::Vector2f& start, const math::Vector2f& w)
    {
        Span span;
        const math::Transform3<float> scene = entity.getTransform();
        // Null parts are skipped by the inner loop's condition, so a caller may pass the result of
        // a lookup that found nothing.
        for (const core::SubEntity* part : parts)
            for (std::size_t i = 0; part && i < part->getRenderableCount(); ++i) {
                const math::AABB3<float>& box = part->getRenderableEntity(i)->getGeometryAABB();
                // The three lowest bits of c choose the minimum or maximum of x, y and z. For c =
                // 5 that is maximum x, minimum y and maximum z.
                for (int c = 0; c < 8; ++c) {
                    const math::Vector3<float> local(c & 1 ? box.maximum.x : box.minimum.x,
                                                     c & 2 ? box.maximum.y : box.minimum.y,
                                                     c & 4 ? box.maximum.z : box.minimum.z);
                    // The part's transform applies first, then the entity's. All corners are
                    // needed because a turned box no longer has its extremes at the original two.
                    const math::Vector3<float> at = scene.transformPoint(part->getTransform().transformPoint(local));
                    span.add({at.z, at.x}, start, w);
                }
            }
        return span;
    }

    static ObjectEntity* entityOf(arch::Object* object)
    {
        auto* entity = core::ElementEntity::of(object);
        return entity ? entity->asObjectEntity() : nullptr;
    }

    dmvtest::ScratchDir scratch;
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::ObjectBooleanManager> booleans;
    std::unique_ptr<core::StoreyNode> node;
};

TEST_F(OpeningPlacementGLTest, AWindowLiesAlongItsWallAndCutsItWhereItIsDrawn)
{
    const math::AABB3f bounds = core::StoreyNode::modelBounds("window_double");
    ASSERT_TRUE(bounds.isValid());
    // The catalogue's window is 1.2 wide; its cut volume runs through walls up to 0.6 thick.
    const float width = 1.2f;
    const float length = 4.0f;
    // Sets each wall 20 further along plan x than the last. With a length of 4 they can't touch,
    // so each window can only belong to its own wall.
    int wallIndex = 0;
    for (float degrees : {0.0f, 90.0f, 45.0f, 180.0f})
        for (float side : {1.0f, -1.0f}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, side " + std::to_string(side));
            const float a = degrees * 3.14159265f / 180.0f;
            const math::Vector2f w(std::cos(a), std::sin(a));
            const math::Vector2f start(20.0f * static_cast<float>(wallIndex++), 3.0f);
            arch::Wall* wall = house.addFreeWall(start, start + w * length);
            ASSERT_NE(wall, nullptr);
            // Dropped a little off the wall's line on one face or the other.
            const math::Vector2f at = start + w * (length / 2) + math::Vector2f(-w.y, w.x) * (0.05f * side);
            arch::ShallowObject snapshot;
            // The wall's middle, moved 0.05 to one face. The checks below expect the opening on
            // the wall's centre line, so the constraint has to correct this offset.
            snapshot.transform.position = {at.x, at.y, 0.9f};
            snapshot.bounds = bounds;
            snapshot.constraintKind = arch::Object::Opening;
            snapshot.typeName = "window_double";
            arch::Object* object = house.storey().createObjectWithoutCommand(snapshot);
            ASSERT_NE(object, nullptr);
            // Attaches the opening to the wall and aligns it. It runs inside a command group,
            // unlike the creation above, which records no command.
            house.inGroup([&] { object->updateConstraint(true, true); });
            ASSERT_TRUE(object->isValid());
            ObjectEntity* entity = entityOf(object);
            ASSERT_NE(entity, nullptr);
            entity->update();

            // The model, in 3D: its width along the wall, only its depth across.
            const Span model = drawn(*entity, entity->getMaterialParts(), start, w);
            // The drawn frame is about 0.03 wider than the nominal window on each side, so 1.26 is
            // expected instead of 1.2.
            EXPECT_NEAR(model.along(), width + 0.06f, 0.02f);
            EXPECT_LT(model.across(), 0.4f);
            // The middle of the wall is at 2, where the window was dropped; turning or mirroring
            // it must not shift it along the wall.
            EXPECT_NEAR(0.5f * (model.alongMin + model.alongMax), length / 2, 0.01f);

            // The plan pictures lie on the wall as the model stands in it.
            for (const char* name : {"bayView", "topView"}) {
                SCOPED_TRACE(name);
                core::SubEntity* part = entity->getSubEntity(name);
                ASSERT_NE(part, nullptr);
                // Measured with the same function as the 3D model, so both spans share one origin
                // and direction and can be held to the same middle.
                const Span plan = drawn(*entity, {part}, start, w);
                EXPECT_GT(plan.along(), width - 0.01f);
                EXPECT_LT(plan.along(), width + 0.1f);
                EXPECT_LT(plan.across(), 0.61f);
                EXPECT_NEAR(0.5f * (plan.alongMin + plan.alongMax), length / 2, 0.01f);
            }

            // The hole the wall gets, placed as the wall's faces place it: the window's width
            // along the wall, through the wall's whole thickness, centred on it.
            const std::vector<core::Boolean3D>& volumes = entity->getBooleanVolumes()[0];
            ASSERT_FALSE(volumes.empty());
            std::vector<math::Vector3<float>> placed;
            // Uses the entity's transform alone. The points are appended, so the list has to start
            // empty.
            volumes.front().transformPoints(entity->getTransform(), placed);
            Span hole;
            for (const math::Vector3<float>& p : placed)
                hole.add({p.z, p.x}, start, w);
            // The hole runs from 2 - 0.6 = 1.4 to 2 + 0.6 = 2.6 along the wall, the nominal width
            // without the frame's overlap.
            EXPECT_NEAR(hole.alongMin, length / 2 - width / 2, 0.01f);
            EXPECT_NEAR(hole.alongMax, length / 2 + width / 2, 0.01f);
            EXPECT_LT(hole.acrossMin, -0.1f);
            EXPECT_GT(hole.acrossMax, 0.1f);
            // Equal distances on both sides add up to 0, which shows the hole centred on the wall
            // although the window was dropped off its line.
            EXPECT_NEAR(hole.acrossMin + hole.acrossMax, 0.0f, 0.01f);
            // The object's own box, which the wall solver, the grips and the selection read.
            Span box;
            const math::Transform3f& t = object->getTransform();
            // Four corners are enough, because the height doesn't affect the plan; bit 0 chooses x
            // and bit 1 chooses y.
            for (int c = 0; c < 4; ++c) {
                const math::Vector3f corner(c & 1 ? bounds.maximum.x : bounds.minimum.x,
                                            c & 2 ? bounds.maximum.y : bounds.minimum.y, 0.0f);
                const math::Vector3f p = t.transformPoint(corner);
                box.add({p.x, p.y}, start, w);
            }
            EXPECT_GT(box.along(), width);
            EXPECT_LT(box.across(), 0.61f);
        }
}

} // namespace
