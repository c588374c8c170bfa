/*
 * Writes small triangle models to a scratch directory with the model tool, loads them back and
 * checks what the engine makes of them. Loaded sub-meshes become named parts of an entity, cut
 * volumes for the boolean manager, or hidden parts, depending on the mesh name. The fixture owns
 * the directory and the resources manager, while meshes and textures live in managers reached
 * through static instances. Files therefore get a new name on every write, and textures are
 * cleared after each test.
 */
#include "Engine3D/GLFixture.h"

#include <memory>
#include <string>
#include <vector>

#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/SubEntity.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/MeshManager.h"
#include "ObjModel.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"
#include "support/EditorFixture.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

namespace {

class PlainEntity : public core::Entity {
public:
    PlainEntity() : core::Entity(KindElement, nullptr) {}
};

// Models written by the model tool: meshes of triangle sub-meshes, one material.
class ModelPartsGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), dir.path());
        // The tests call through this pointer without checking it; a fatal failure in SetUp keeps
        // the test body from running.
        ASSERT_NE(engine3D::MeshManager::instance(), nullptr);
    }
    void TearDown() override { engine3D::TextureManager::instance().clear(); }

    // Each mesh with its sub-mesh names; every sub-mesh is one triangle (none when empty).
    std::string write(const std::string& stem,
                      const std::vector<std::pair<std::string, std::vector<std::string>>>& meshes,
                      bool emptyGeometry = false)
    {
        // Counts across all tests of the process, so two writes with the same stem still differ in
        // path and a mesh manager lookup by path can't meet an earlier model.
        static int run = 0;
        const std::string name = stem + std::to_string(run++);
        modeltool::ModelSource model;
        engine3D::ModelFile::MaterialSpec wood;
        wood.name = "Wood" + name;
        model.materials.push_back(wood);
        float x = 0.0f;
        for (const auto& mesh : meshes) {
            modeltool::MeshSource source;
            source.name = mesh.first;
            for (const std::string& subName : mesh.second) {
                modeltool::SubMeshSource sub;
                sub.name = subName;
                sub.material = wood.name;
                if (!emptyGeometry)
                    sub.mesh.appendTriangles({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
                // Advances across meshes too: the n-th sub-mesh, counted from 0, spans x from n to
                // n + 1. The bounds check on the two-part lamp relies on this.
                x += 1.0f;
                source.subMeshes.push_back(sub);
            }
            model.meshes.push_back(source);
        }
        std::string error;
        // A fatal assertion can't be used here, since gtest allows those only in functions
        // returning void.
        EXPECT_TRUE(modeltool::writeModel(model, dir.path(), name, {}, error)) << error;
        return dir.file(name + ".mod");
    }

    static std::vector<std::string> names(const std::vector<core::SubEntity*>& parts)
    {
        std::vector<std::string> result;
        for (const core::SubEntity* part : parts)
            result.push_back(part->getName());
        return result;
    }

    // Declared before the resources manager, so it is destroyed after it and the manager's
    // directory outlives it.
    dmvtest::ScratchDir dir;
    std::unique_ptr<platform::ResourcesManager> resources;
};

// A mesh with several sub-meshes gives parts named mesh_submesh, such as chair_a. With a single
// sub-mesh the suffix is dropped, so chair holding only seat becomes plain chair.
TEST_F(ModelPartsGLTest, EverySubMeshBecomesAPartNamedAfterItsMesh)
{
    PlainEntity entity;
    std::vector<core::SubEntity*> parts;
    ASSERT_TRUE(entity.createSubEntitiesFromModel("default", write("Chair", {{"chair", {"a", "b", "c"}}}), true,
                                                  &parts));
    EXPECT_EQ(names(parts), (std::vector<std::string>{"chair_a", "chair_b", "chair_c"}));
    for (core::SubEntity* part : parts) {
        EXPECT_EQ(part->getRenderableCount(), 1u);
        EXPECT_TRUE(part->hasProperty(core::SubEntity::PropertyMeshPart));
        ASSERT_NE(part->getDefaultMaterial(), nullptr);
    }

    PlainEntity stool;
    ASSERT_TRUE(stool.createSubEntitiesFromModel("default", write("Stool", {{"chair", {"seat"}}}), false));
    EXPECT_NE(stool.getSubEntity("chair"), nullptr);
    EXPECT_EQ(stool.getSubEntities().size(), 1u);
}

// Three fates by mesh name: frame is reported as drawn, b_o as a volume, and i_glass appears in
// neither list but still exists as an invisible part of the entity.
TEST_F(ModelPartsGLTest, VolumesAndHiddenMeshesAreSortedOut)
{
    PlainEntity entity;
    std::vector<core::SubEntity*> drawn;
    std::vector<core::SubEntity*> volumes;
    const std::string path = write("Door", {{"frame", {"wood"}}, {"b_o", {"x"}}, {"i_glass", {"pane"}}});
    ASSERT_TRUE(entity.createSubEntitiesFromModel("default", path, true, &drawn, &volumes));
    EXPECT_EQ(names(drawn), (std::vector<std::string>{"frame"}));
    EXPECT_EQ(names(volumes), (std::vector<std::string>{"b_o"}));
    ASSERT_NE(entity.getSubEntity("i_glass"), nullptr);
    EXPECT_FALSE(entity.getSubEntity("i_glass")->isVisible());
}

TEST_F(ModelPartsGLTest, AMissingOrCorruptModelGivesNoPartsAndOneLogLine)
{
    ASSERT_TRUE(platform::FileHelper::writeFile(dir.file("broken.mod"), "not a model"));
    for (const std::string& path : {dir.file("missing.mod"), dir.file("broken.mod")}) {
        // Made anew for each path, so the error found must come from this load and must name this
        // file.
        dmvtest::LogCapture log;
        PlainEntity entity;
        EXPECT_FALSE(entity.createSubEntitiesFromModel("default", path, true));
        EXPECT_TRUE(entity.getSubEntities().empty());
        EXPECT_GE(log.count(Logger::ERROR), 1);
        EXPECT_TRUE(log.contains(Logger::ERROR, path)) << path;
    }
}

TEST_F(ModelPartsGLTest, CutVolumesAreBuiltOncePerModelFile)
{
    // Has to exist before the loads: nothing here hands it volumes directly, they reach it while
    // loadModel runs.
    core::ObjectBooleanManager booleans;
    const std::string path = write("Window", {{"frame", {"wood"}}, {"b_o", {"x", "y"}}, {"b_floor", {"z"}}});
    std::vector<engine3D::Mesh*> meshes;
    ASSERT_TRUE(engine3D::MeshManager::instance()->loadModel("default", path, meshes));
    ASSERT_TRUE(engine3D::MeshManager::instance()->loadModel("default", path, meshes));
    const core::ObjectBooleanManager::VolumeList& volumes = booleans.getVolumes(path);
    // b_o gives two volumes and b_floor one, while frame gives none. The second load must not add
    // to them, which would make six.
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0]->getKind(), core::Boolean3D::KindWalls);
    EXPECT_EQ(volumes[0]->getPoints().size(), 3u);
    EXPECT_EQ(volumes[2]->getKind(), core::Boolean3D::KindFloors);

    // A cut sub-mesh without geometry is an empty volume.
    const std::string hollow = write("Hollow", {{"b_o", {"x"}}}, true);
    ASSERT_TRUE(engine3D::MeshManager::instance()->loadModel("default", hollow, meshes));
    ASSERT_EQ(booleans.getVolumes(hollow).size(), 1u);
    EXPECT_TRUE(booleans.getVolumes(hollow)[0]->getPoints().empty());
}

TEST_F(ModelPartsGLTest, AnObjectIsMadeOnlyWhenItsModelLoads)
{
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    core::StoreyNode node(&house.storey(), nullptr, editor.context);
    arch::ShallowObject snapshot;
    // The snapshot is given no bounds of its own, so the 2 by 1 extent checked below comes from
    // the model's two triangles.
    snapshot.typeName = write("Lamp", {{"lamp", {"foot", "shade"}}});
    arch::Object* object = node.createObject(snapshot, false);
    ASSERT_NE(object, nullptr);
    // Two triangles side by side: x from 0 to 2, y from 0 to 1.
    EXPECT_EQ(object->bounds().maximum.x, 2.0f);
    EXPECT_EQ(object->bounds().maximum.y, 1.0f);
    ASSERT_EQ(node.getEntities().size(), 1u);

    snapshot.typeName = dir.file("nothing.mod");
    // Taken before the failing call to show that a model that can't be loaded leaves neither an
    // object in the storey nor an entity in the node.
    const std::size_t objects = house.storey().getObjects().size();
    EXPECT_EQ(node.createObject(snapshot, false), nullptr);
    EXPECT_EQ(house.storey().getObjects().size(), objects);
    EXPECT_EQ(node.getEntities().size(), 1u);
}

} // namespace
