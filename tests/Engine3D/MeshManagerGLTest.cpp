/*
 * Runs the mesh manager on real files: the model tool writes a chair and its materials library
 * into a scratch folder, and loadModel turns them into meshes, submeshes and shared materials. The
 * tests follow a mesh through the cache, the listener call, its entities and the render queue
 * until the last entity goes and takes the mesh with it. Others feed damaged, misnamed or
 * incomplete files and check the result and the logged line. The managers are shared instances, so
 * names are made unique and the listener is removed after each test.
 */
#include "Engine3D/GLFixture.h"

#include <QDir>
#include <QImage>

#include <memory>
#include <string>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/PackedFile.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Platform/StringUtils.h"
#include "Engine3D/Material.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/MaterialsLibrary.h"
#include "Engine3D/Mesh.h"
#include "Engine3D/MeshEntity.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/ModelFile.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/SubMesh.h"
#include "Engine3D/engine3D.pb.h"
#include "ObjModel.h"
#include "Platform/FileHelper.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

// Records load calls, so a test can tell a file that was read from a model served by the cache.
// The Mesh pointers are not owned and dangle once a mesh is released.
class CountingListener : public MeshManagerListener {
public:
    std::vector<std::pair<std::string, Mesh*>> loaded;
    void onModelLoaded(MeshManager* manager, const std::string& path, Mesh* mesh) override
    {
        EXPECT_EQ(manager, MeshManager::instance());
        loaded.emplace_back(path, mesh);
    }
};

// Models written by the model tool into a resources folder of their own. Library names are
// unique per test because the material manager's cache lives as long as the process.
class MeshManagerGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_TRUE(dmvtest::linkProgramShaders(dir));
        resources = std::make_unique<platform::ResourcesManager>(dir.path(), dir.path());
        manager = MeshManager::instance();
        ASSERT_NE(manager, nullptr) << "the render engine makes the mesh manager";
        manager->addListener(&listener);
    }
    void TearDown() override
    {
        // The listener is a member of the fixture, so the manager must drop its pointer before the
        // fixture is destroyed.
        manager->removeListener(&listener);
        TextureManager::instance().clear();
    }

    // The chair of the test data, written under `name` (library `name`).
    std::string writeChair(const std::string& name)
    {
        modeltool::ModelSource model;
        std::string error;
        // EXPECT is used because ASSERT can't appear in a function that returns a value. A failed
        // step is reported, and the caller still gets the path.
        EXPECT_TRUE(modeltool::readObj(dmvtest::sourcePath("tests/Engine3D/data/Chair.obj"), model, error)) << error;
        EXPECT_TRUE(modeltool::writeModel(model, dir.path(), name, {}, error)) << error;
        return dir.file(name + ".mod");
    }
    std::string writeBytes(const std::string& file, const std::vector<unsigned char>& bytes)
    {
        EXPECT_TRUE(PackedFile::write(dir.file(file), bytes));
        return dir.file(file);
    }
    static std::string uniqueName(const char* stem)
    {
        // One counter serves all stems, so a stem never gets the same name twice in a process:
        // after Chair0 the next name may be Bumpy1.
        static int run = 0;
        return std::string(stem) + std::to_string(run++);
    }

    // Declared before resources and so destroyed after it: the folder outlives the resources
    // manager that points to it.
    dmvtest::ScratchDir dir;
    std::unique_ptr<platform::ResourcesManager> resources;
    MeshManager* manager = nullptr;
    CountingListener listener;
};

} // namespace

TEST_F(MeshManagerGLTest, TheToolsChairLoadsWithItsLibraryMaterials)
{
    const std::string name = uniqueName("Chair");
    const std::string path = writeChair(name);
    ASSERT_TRUE(platform::FileHelper::exists(dir.file(name + ".matl")));

    std::vector<Mesh*> meshes;
    ASSERT_TRUE(manager->loadModel("default", path, meshes));
    ASSERT_EQ(meshes.size(), 1u);
    Mesh* chair = meshes[0];
    EXPECT_EQ(chair->getName(), "Chair");
    ASSERT_EQ(chair->getSubMeshes().size(), 3u);
    const char* names[3] = {"seat", "back", "cushion"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chair->getSubMeshes()[i]->getName(), names[i]);
    // The key is the library name in lower case, then the material name as written: library Chair0
    // gives "chair0 - Wood".
    const std::string woodKey = utilities::toLower(name) + " - Wood";
    Material* wood = MaterialManager::instance().findMaterial(woodKey);
    ASSERT_NE(wood, nullptr) << woodKey;
    EXPECT_EQ(wood->getName(), woodKey);
    EXPECT_EQ(chair->getSubMeshes()[0]->getMaterial(), wood);
    EXPECT_EQ(chair->getSubMeshes()[1]->getMaterial(), wood);
    EXPECT_EQ(chair->getSubMeshes()[2]->getMaterial(), MaterialManager::instance().findMaterial(utilities::toLower(name) + " - Fabric"));
    EXPECT_FLOAT_EQ(wood->getPass()->diffuseColor()[0], 0.55f);
    ASSERT_NE(chair->getSubMeshes()[0]->getGeometry(), nullptr);
    EXPECT_EQ(chair->getSubMeshes()[0]->getGeometry()->vertexCount(), 6u);
    EXPECT_EQ(chair->getSubMeshes()[0]->getGeometry()->format()->mask(), 2u | 4u | 16u);
    const math::AABB3<float> box = chair->computeAABB();
    EXPECT_FLOAT_EQ(box.minimum.y, 0.4f);
    EXPECT_FLOAT_EQ(box.maximum.y, 0.9f);
    ASSERT_EQ(listener.loaded.size(), 1u);
    EXPECT_EQ(listener.loaded[0].first, path);
    EXPECT_EQ(listener.loaded[0].second, chair);

    // A cached model: the same meshes appended, no file read, no listener call.
    ASSERT_TRUE(platform::FileHelper::deleteFile(path));
    // With the file gone, this load can succeed from the cache alone. The nullptr already in the
    // vector shows that meshes are appended and earlier entries stay.
    std::vector<Mesh*> again{nullptr};
    ASSERT_TRUE(manager->loadModel("default", path, again));
    EXPECT_EQ(again, (std::vector<Mesh*>{nullptr, chair}));
    EXPECT_EQ(listener.loaded.size(), 1u);
    std::vector<Mesh*> found;
    EXPECT_TRUE(manager->findLoadedModel("default", path, found));
    // The category is part of the cache key, so the same path is unknown under another one.
    EXPECT_FALSE(manager->findLoadedModel("preview", path, found));

    // Another category reads the file again into meshes of its own.
    writeChair(name);
    std::vector<Mesh*> preview;
    ASSERT_TRUE(manager->loadModel("preview", path, preview));
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_NE(preview[0], chair);
    EXPECT_EQ(preview[0]->getSubMeshes()[0]->getMaterial(), wood) << "the library's materials are reused";
    EXPECT_EQ(listener.loaded.size(), 2u);

    dmvtest::LogCapture log;
    manager->dump();
    EXPECT_TRUE(log.contains(Logger::INFO, "\t" + path));
    EXPECT_TRUE(log.contains(Logger::INFO, "\t\t Chair"));
}

TEST_F(MeshManagerGLTest, ModelMaterialsKeepTheirNormalMapsWhileNormalMapsAreOff)
{
    RenderEngine* engine = RenderEngine::instance();
    const std::uint32_t flags = engine->flags();
    // The flag is off while the model loads. The material must store its normal map regardless;
    // only the choice of program depends on the flag.
    engine->setDebugFlags(flags & ~RenderEngine::FLAG_NORMAL_MAPS);

    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("Shader"))));
    // The resources manager is rooted in the scratch folder, so the lighting shader sources must
    // be there before the materials are made sunlit below.
    for (const char* shader : {"Lighting.vsh", "Lighting.fsh"}) {
        std::string text;
        ASSERT_TRUE(platform::FileHelper::readFile(dmvtest::sourcePath(std::string("Resources/Shader/") + shader), text));
        ASSERT_TRUE(platform::FileHelper::writeFile(dir.file(std::string("Shader/") + shader), text));
    }
    const std::string name = uniqueName("Bumpy");
    const std::string path = writeChair(name);
    QImage bump(4, 4, QImage::Format_RGB888);
    // (128, 128, 255) is the usual encoding of a normal pointing straight out of the surface.
    bump.fill(QColor(128, 128, 255));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("Textures"))));
    ASSERT_TRUE(bump.save(QString::fromStdString(dir.file("Textures/bump.png"))));
    // This library replaces the one writeChair wrote under the same file name, so it has to be
    // written after that call and before loadModel.
    proto::engine3D::MaterialsLibrary library;
    library.set_name(name);
    for (const char* material : {"Wood", "Fabric"}) {
        ModelFile::MaterialSpec spec;
        spec.name = material;
        ModelFile::fillMaterial(spec, *library.add_materials());
    }
    // Wood, the first material, gets the normal map in slot 1. Indexed mutable accessors don't
    // create elements, so fillMaterial must already have made a pass with at least two slots.
    library.mutable_materials(0)->mutable_passes(0)->mutable_texture_slots(1)->set_texture_name("Textures/bump.png");
    ASSERT_TRUE(ModelFile::writeLibrary(dir.file(name + ".matl"), library));

    std::vector<Mesh*> meshes;
    ASSERT_TRUE(manager->loadModel("default", path, meshes));
    ASSERT_EQ(meshes.size(), 1u);
    Material* wood = meshes[0]->getSubMeshes()[0]->getMaterial();
    Material* fabric = meshes[0]->getSubMeshes()[2]->getMaterial();
    ASSERT_NE(wood, nullptr);
    ASSERT_NE(fabric, nullptr);
    EXPECT_NE(wood->texture(1), nullptr) << "the shared material keeps its normal map";
    // Whether the lighting program samples a normal map (sunlit, so the normal counts).
    for (Material* m : {wood, fabric})
        m->setFeatureFlag(PassData::SunLight, true);
    // GL gives -1 for a uniform the linked program doesn't use, so a location of 0 or more means
    // u_texture1 is sampled. A pass without a program counts as not sampling.
    auto samplesNormalMap = [](const Material* m) {
        return m->getPass()->program() && m->getPass()->program()->uniformLocation("u_texture1") >= 0;
    };
    // Dynamic lights stay on in the three settings below, so just the normal map flag changes
    // between the checks.
    const std::uint32_t lit = flags | RenderEngine::FLAG_DYNAMIC_LIGHTS;
    engine->setDebugFlags(lit & ~RenderEngine::FLAG_NORMAL_MAPS);
    EXPECT_FALSE(samplesNormalMap(wood));

    // Turning normal maps on gives the mapped material its normal-mapping program, and only it.
    engine->setDebugFlags(lit | RenderEngine::FLAG_NORMAL_MAPS);
    EXPECT_TRUE(samplesNormalMap(wood));
    EXPECT_FALSE(samplesNormalMap(fabric));
    engine->setDebugFlags(lit & ~RenderEngine::FLAG_NORMAL_MAPS);
    EXPECT_FALSE(samplesNormalMap(wood));
    // The fixture doesn't save the flags, so the test puts them back itself.
    engine->setDebugFlags(flags);
}

TEST_F(MeshManagerGLTest, AnUpperCaseExtensionIsRefusedWithItsLine)
{
    const std::string name = uniqueName("Upper");
    const std::string path = writeChair(name);
    const std::string upper = dir.file(name + ".MOD");
    // The renamed file is present and intact, which leaves the extension as the reason to refuse
    // it.
    ASSERT_TRUE(platform::FileHelper::renameFile(path, upper));
    dmvtest::LogCapture log;
    std::vector<Mesh*> meshes;
    EXPECT_FALSE(manager->loadModel("default", upper, meshes));
    // The text is matched as logged, spelling included, so it has to change together with the
    // message.
    EXPECT_TRUE(log.contains(Logger::ERROR, "Unreconized file extention, please notice only lower case extention is "
                                            "supported : \"MOD\""));
    EXPECT_TRUE(meshes.empty());
}

TEST_F(MeshManagerGLTest, DamagedModelFilesAreRefusedBeforeAllocating)
{
    proto::engine3D::Model model;
    ASSERT_TRUE(manager != nullptr);
    const std::string name = uniqueName("Damaged");
    writeChair(name);
    ASSERT_TRUE(MeshManager::readModelFile(dir.file(name + ".mod"), model));
    // A valid file is the starting point: 4 bytes of unpacked size, 4 bytes of packed size, both
    // little-endian, then the compressed stream from byte 8.
    const std::vector<unsigned char> good = ModelFile::packModel(model);
    ASSERT_GT(good.size(), 16u);
    // Replaces just the two sizes, lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00. The
    // stream stays good, so a refusal comes from the header.
    auto withHeader = [&](std::uint32_t unpacked, std::uint32_t packed) {
        std::vector<unsigned char> b = good;
        for (int i = 0; i < 4; ++i) {
            b[static_cast<size_t>(i)] = static_cast<unsigned char>(unpacked >> (8 * i));
            b[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(packed >> (8 * i));
        }
        return b;
    };
    std::vector<unsigned char> corrupt = good;
    // Starting at byte 10 leaves the 8-byte header true, so the file passes the size checks and
    // fails in the decompressor.
    for (size_t i = 10; i < corrupt.size(); i += 3)
        corrupt[i] ^= 0x5A;
    const std::string text = "not a model message";
    // Packed correctly around the wrong content, so it unpacks and then fails as a model message.
    const std::vector<unsigned char> notModel = PackedFile::make(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* line;
    };
    const std::uint32_t packedSize = static_cast<std::uint32_t>(good.size() - 8);
    // Each row is meant to stop at a different check. The ratio row claims 100 * 1024 * 1024 =
    // 104857600 bytes, out of proportion to the chair's packed size; 0xFFFFFFFF is the largest
    // size the header can hold.
    const Case cases[] = {
        {"huge unpacked size", withHeader(0xFFFFFFFFu, packedSize), "announces 4294967295 unpacked bytes"},
        {"packed past the end", withHeader(1000, packedSize + 1), "packed bytes but holds"},
        {"impossible ratio", withHeader(100u * 1024u * 1024u, packedSize), "claims 104857600 bytes"},
        {"corrupt stream", corrupt, "lzham uncompress failed! on file \""},
        {"short file", {1, 2, 3}, "is too short"},
        {"not a model", notModel, "Can't load model in file"},
    };
    for (const Case& c : cases) {
        const std::string path = writeBytes(uniqueName("bad") + ".mod", c.bytes);
        dmvtest::LogCapture log;
        std::vector<Mesh*> meshes;
        EXPECT_FALSE(manager->loadModel("default", path, meshes)) << c.what;
        EXPECT_TRUE(log.contains(Logger::ERROR, c.line)) << c.what;
        EXPECT_TRUE(log.contains(Logger::ERROR, "Can't load model in file : \"" + path + "\"")) << c.what;
        // The file kind is required in the header and length rows only. The corrupt stream is
        // exempted by its line starting with lzham, the foreign message by its row name.
        EXPECT_TRUE(log.contains(Logger::ERROR, "Packed model file") || std::string(c.line).find("lzham") == 0 ||
                    std::string(c.what) == "not a model")
            << c.what << ": the message names the file kind";
        EXPECT_TRUE(meshes.empty());
        EXPECT_FALSE(manager->getModel("default", path, meshes)) << c.what << ": nothing cached";
    }
}

TEST_F(MeshManagerGLTest, AModelWithoutItsLibraryLoadsWithoutMaterials)
{
    const std::string name = uniqueName("Bare");
    const std::string path = writeChair(name);
    ASSERT_TRUE(platform::FileHelper::deleteFile(dir.file(name + ".matl")));
    dmvtest::LogCapture log;
    std::vector<Mesh*> meshes;
    ASSERT_TRUE(manager->loadModel("default", path, meshes));
    ASSERT_EQ(meshes.size(), 1u);
    for (SubMesh* s : meshes[0]->getSubMeshes())
        EXPECT_EQ(s->getMaterial(), nullptr);
    // The missing library is one error for the whole model, while the materials it would have held
    // are reported at INFO. Loading still returns true, so callers have to expect null materials.
    EXPECT_EQ(log.count(Logger::ERROR), 1) << "one line for the missing library";
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't open materials library : \"" + dir.file(name + ".matl") + "\""));
    EXPECT_TRUE(log.contains(Logger::INFO, "Can't load material \"Wood\" of mesh \"Chair\""));

    // A model without meshes loads, but is not cached.
    proto::engine3D::Model empty;
    const proto::engine3D::Model meshless = [] {
        proto::engine3D::Model m;
        for (auto* v : {m.mutable_aabb()->mutable_minimum(), m.mutable_aabb()->mutable_maximum()}) {
            v->set_x(0);
            v->set_y(0);
            v->set_z(0);
        }
        return m;
    }();
    ASSERT_TRUE(ModelFile::writeModel(dir.file("Empty.mod"), meshless));
    std::vector<Mesh*> none;
    // True means the file was read, not that there is a mesh. Nothing enters the cache, so
    // getModel still fails afterwards.
    EXPECT_TRUE(manager->loadModel("default", dir.file("Empty.mod"), none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(manager->getModel("default", dir.file("Empty.mod"), none));
}

TEST_F(MeshManagerGLTest, LibrariesRegisterOncePerKeyAndTheFirstEntryWins)
{
    const std::string library = uniqueName("Shelf");
    proto::engine3D::MaterialsLibrary message;
    message.set_name(library);
    // Both entries are called Oak and so map to the same key. The different reds, 0.25 and 0.75,
    // reveal which one was kept.
    for (float red : {0.25f, 0.75f}) {
        ModelFile::MaterialSpec spec;
        spec.name = "Oak";
        spec.diffuse[0] = red;
        ModelFile::fillMaterial(spec, *message.add_materials());
    }
    ASSERT_TRUE(ModelFile::writeLibrary(dir.file("shelf.matl"), message));
    MaterialManager& materials = MaterialManager::instance();
    // The material cache is shared with other tests, so the checks compare its growth, not an
    // absolute size.
    const std::size_t before = materials.cacheSize();
    MaterialsLibrary first;
    ASSERT_TRUE(first.loadFromFile(dir.file("shelf.matl")));
    EXPECT_EQ(first.getName(), library);
    const std::string key = utilities::toLower(library) + " - Oak";
    ASSERT_EQ(first.materials().size(), 1u);
    Material* oak = first.findMaterial(key);
    ASSERT_NE(oak, nullptr);
    EXPECT_FLOAT_EQ(oak->getPass()->diffuseColor()[0], 0.25f) << "the first entry wins";
    EXPECT_EQ(oak->getStoredName(), "Oak");
    EXPECT_EQ(materials.cacheSize(), before + 1);

    MaterialsLibrary second;
    // Another library object reading the same file finds the key registered already and hands out
    // the existing Material.
    ASSERT_TRUE(second.loadFromFile(dir.file("shelf.matl")));
    EXPECT_EQ(second.findMaterial(key), oak) << "a second load creates nothing new";
    EXPECT_EQ(materials.cacheSize(), before + 1);

    struct Bad {
        std::string file;
        const char* line;
    };
    ASSERT_TRUE(platform::FileHelper::writeFile(dir.file("junk.matl"), "\xff\xff\xff junk"));
    proto::engine3D::MaterialsLibrary emptyLibrary;
    emptyLibrary.set_name("Nothing");
    ASSERT_TRUE(ModelFile::writeLibrary(dir.file("empty.matl"), emptyLibrary));
    for (const Bad& b : {Bad{dir.file("missing.matl"), "Can't open materials library"},
                         Bad{dir.file("junk.matl"), "Can't parse materials library"}}) {
        dmvtest::LogCapture log;
        MaterialsLibrary broken;
        EXPECT_FALSE(broken.loadFromFile(b.file));
        EXPECT_TRUE(log.contains(Logger::ERROR, b.line)) << b.file;
        EXPECT_TRUE(broken.materials().empty());
    }
    dmvtest::LogCapture log;
    MaterialsLibrary nothing;
    // An empty library still counts as loaded: the result is true even though an error is logged.
    EXPECT_TRUE(nothing.loadFromFile(dir.file("empty.matl")));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Materials library appear to be emty"));
}

TEST_F(MeshManagerGLTest, MeshEntitiesShareTheMeshAndTheLastOneReleasesIt)
{
    const std::string name = uniqueName("Entity");
    const std::string path = writeChair(name);
    std::vector<Mesh*> meshes;
    ASSERT_TRUE(manager->loadModel("default", path, meshes));
    Mesh* mesh = meshes[0];

    MeshEntity* a = mesh->createEntity();
    MeshEntity* b = mesh->createEntity();
    ASSERT_EQ(a->getSubMeshEntities().size(), 3u);
    const char* names[3] = {"seat", "back", "cushion"};
    for (int i = 0; i < 3; ++i) {
        SubMeshEntity* sa = a->getSubMeshEntities()[i];
        SubMeshEntity* sb = b->getSubMeshEntities()[i];
        EXPECT_EQ(sa->getRenderable()->getName(), names[i]);
        EXPECT_EQ(sa->getParent(), a);
        EXPECT_EQ(sa->getGeometry(), sb->getGeometry()) << "one geometry for both";
        EXPECT_EQ(sa->getGeometry(), mesh->getSubMeshes()[i]->getGeometry());
        EXPECT_EQ(sa->getMaterial(), sb->getMaterial()) << "one material for both";
    }
    // A change of the shared material shows in both entities.
    a->getSubMeshEntities()[0]->getMaterial()->setDiffuseColor(0, 1, 0, 1);
    // Part 0 is the seat and part 1 the back. Both use Wood, so green set through the first
    // entity's seat shows on the second entity's back.
    EXPECT_FLOAT_EQ(b->getSubMeshEntities()[1]->getMaterial()->getPass()->diffuseColor()[1], 1.0f);
    EXPECT_FLOAT_EQ(a->getLocalAABB().maximum.y, 0.9f);

    // Hidden entities queue nothing; shown ones queue every part.
    SceneNode cameraNode("camera");
    Camera camera;
    camera.setSceneNode(&cameraNode);
    SceneNode place("chair");
    // The camera node stays at the origin and looks along -z, so z = -5 is in view.
    place.setPosition({0, 0, -5});
    a->setSceneNode(&place);
    RenderableQueue queue(nullptr);
    queue.setCamera(&camera);
    auto* opaque = static_cast<RenderableGroup*>(queue.createGroup(1, "OpaqueObjects"));
    a->setVisible(false);
    a->updateRenderQueue(&queue, RENDER_PASS_DRAW, ~0u);
    EXPECT_EQ(opaque->size(), 0u);
    a->setVisible(true);
    a->updateRenderQueue(&queue, RENDER_PASS_DRAW, ~0u);
    EXPECT_EQ(opaque->size(), 3u);
    opaque->clear();
    // The parts follow the entity's node.
    const math::AABB3<float>& world = a->getSubMeshEntities()[0]->getWorldAABB();
    // The seat starts at z = -0.2 in the entity's own space, and the node adds -5.
    EXPECT_FLOAT_EQ(world.minimum.z, -5.2f);

    // A disabled part is left out; the parts queued together skip the cull.
    a->getSubMeshEntities()[2]->setEnabled(false);
    a->updateRenderQueue(&queue, RENDER_PASS_DRAW, ~0u);
    EXPECT_EQ(opaque->size(), 2u);
    opaque->clear();
    place.setPosition({0, 0, 50}); // behind the camera
    std::vector<RenderableEntity*> parts(a->getSubMeshEntities().begin(), a->getSubMeshEntities().end());
    // All three parts arrive, although the cushion is still disabled and the chair is out of view:
    // a caller of this function has to check both beforehand.
    RenderableQueue::addRenderableEntities(&queue, RENDER_PASS_DRAW, 1, a->getWorldAABB(), parts);
    EXPECT_EQ(opaque->size(), 3u);
    // Element 14 is the z translation of a column-major matrix.
    EXPECT_FLOAT_EQ(parts[0]->getRenderable()->getWorldMatrix()[14], 50.0f) << "the parts' transforms were pushed";
    // Both nodes are locals of this test, so they are detached while the entity and the camera are
    // still alive.
    a->setSceneNode(nullptr);
    camera.setSceneNode(nullptr);

    // Destroying one entity keeps the mesh; the last one removes it from the cache.
    mesh->destroyEntity(a);
    EXPECT_EQ(mesh->getEntities(), (std::vector<MeshEntity*>{b}));
    std::vector<Mesh*> cached;
    EXPECT_TRUE(manager->getModel("default", path, cached));
    // Taking its parts away one by one from outside destroys the entity with the last.
    delete b->getSubMeshEntities()[0];
    delete b->getSubMeshEntities()[0];
    EXPECT_EQ(mesh->getEntities().size(), 1u);
    delete b->getSubMeshEntities()[0]; // the last part: entity and mesh go
    // Entity and mesh must not be touched any more, and cached still holds the mesh's old pointer.
    // The check therefore goes through the manager with an emptied vector.
    cached.clear();
    EXPECT_FALSE(manager->getModel("default", path, cached));
}

TEST_F(MeshManagerGLTest, AMeshWithoutSubMeshesHasTheEmptyBox)
{
    Mesh mesh("empty");
    const math::AABB3<float> box = mesh.computeAABB();
    // The box is inverted, its minimum at the largest float and its maximum at the lowest, so it
    // can't be taken for a real box of size zero at the origin.
    EXPECT_FALSE(box.isValid());
    EXPECT_EQ(box.minimum.x, 3.4028235e38f);
    EXPECT_EQ(box.maximum.z, -3.4028235e38f);
}
