/*
 * Runs materials through their whole life against real GL objects: saving and loading files,
 * refusing paths that leave the resources, copying, and caching in MaterialManager. The fixture
 * gives each test a scratch resources folder; helpers fill a material or write one there, and the
 * tests read it back through Material, the manager or ResourceLoader. The managers, the program
 * cache and the engine flags are shared between tests. That is why cached names are made unique,
 * use counts are taken relative to a start value, and changed flags or project folders are put
 * back.
 */
#include "Engine3D/GLFixture.h"

#include <QDir>
#include <QImage>

#include <memory>
#include <string>

#include "Engine3D/Material.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/Mesh.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/ResourceLoader.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/Renderable.h"
#include "Platform/StringUtils.h"
#include "Engine3D/GL/Shader.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

#include <unistd.h>

using namespace engine3D;

namespace {

// A resources folder of its own: eight textures, a hand-written shader pair and the Lighting
// shaders.
class MaterialGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dir.path(), dir.path());
        QDir().mkpath(QString::fromStdString(dir.file("Textures")));
        QDir().mkpath(QString::fromStdString(dir.file("Shader")));
        QDir().mkpath(QString::fromStdString(dir.file("Materials")));
        // Each image has its own red value, 0 to 70 in steps of 10, under its own name, so eight
        // slots can hold eight different textures.
        for (int i = 0; i < 8; ++i) {
            QImage image(4, 4, QImage::Format_RGB888);
            image.fill(QColor(10 * i, 20, 30));
            // A fatal failure in SetUp keeps the test body from running, so no test works on a
            // half-filled folder.
            ASSERT_TRUE(image.save(QString::fromStdString(dir.file(textureName(i)))));
        }
        for (const char* name : {"Lighting.vsh", "Lighting.fsh", "MultiplyByColor.vsh", "MultiplyByColor.fsh"}) {
            std::string text;
            ASSERT_TRUE(platform::FileHelper::readFile(dmvtest::sourcePath(std::string("Resources/Shader/") + name), text));
            ASSERT_TRUE(platform::FileHelper::writeFile(dir.file(std::string("Shader/") + name), text));
        }
    }
    // The texture manager outlives the test, and the next folder reuses the names t0.png to
    // t7.png; without this a lookup could return a texture of the previous test.
    void TearDown() override { TextureManager::instance().clear(); }

    static std::string textureName(int i) { return "Textures/t" + std::to_string(i) + ".png"; }

    // A material file holding the message as given.
    std::string writeMessage(const proto::engine3D::Material& message, const std::string& file)
    {
        std::string bytes;
        // EXPECT rather than ASSERT, because ASSERT can only return from a void function.
        EXPECT_TRUE(message.SerializeToString(&bytes));
        EXPECT_TRUE(platform::FileHelper::writeFile(dir.file(file), bytes));
        return dir.file(file);
    }

    // Declared before resources and so destroyed after it: the folder outlives the manager that
    // points at it.
    dmvtest::ScratchDir dir;
    std::unique_ptr<platform::ResourcesManager> resources;
};

// Gives every property the round trip compares a value of its own, with different numbers per
// colour channel, so that a lost or swapped field shows. The textures come through the manager by
// relative name, which needs the fixture's folder and a GL context.
void fill(Material& m)
{
    m.setName("oak");
    Pass* p = m.getPass();
    for (int i = 0; i < 8; ++i)
        p->setTexture(i, TextureManager::instance().getRelative("Textures/t" + std::to_string(i) + ".png", 4, 0, 2));
    p->setColor(0.1f, 0.2f, 0.3f, 0.4f);
    p->setSpecularColor(0.5f, 0.6f, 0.7f);
    p->setOverlayColor(0.25f, 0.5f, 0.75f);
    p->setShininess(0.42f);
    p->setFilter(FILTER_HIGHLIGHT);
    p->setTextureTransform({1.5f, -2}, {0.6f, 0.8f}, {2, 3});
}

} // namespace

TEST_F(MaterialGLTest, MaterialFileRoundTrip)
{
    Material saved;
    fill(saved);
    saved.setShader("auto 3D");
    ASSERT_EQ(saved.getPass()->textureCount(), 8u);
    ASSERT_TRUE(saved.saveToFile(dir.file("oak.mat")));

    // The file is first parsed without Material's own loader; a mistake made alike in saving and
    // loading would otherwise cancel itself out.
    proto::engine3D::Material message;
    std::string bytes;
    ASSERT_TRUE(platform::FileHelper::readFile(dir.file("oak.mat"), bytes));
    ASSERT_TRUE(message.ParseFromString(bytes));
    ASSERT_EQ(message.passes_size(), 1);
    ASSERT_EQ(message.passes(0).texture_slots_size(), 8);
    EXPECT_EQ(message.passes(0).texture_slots(3).texture_name(), "Textures/t3.png");
    EXPECT_FALSE(message.passes(0).has_shader_program()) << "an automatic program has no paths";

    Material loaded;
    ASSERT_TRUE(loaded.loadFromFile(dir.file("oak.mat")));
    const PassData& a = saved.getPass()->data;
    const PassData& b = loaded.getPass()->data;
    EXPECT_EQ(loaded.getName(), "oak");
    EXPECT_EQ(loaded.getStoredName(), "oak");
    // Textures are compared as pointers: loading a name the manager already holds must give the
    // same texture, not a second one.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b.textures[i], a.textures[i]) << "slot " << i;
    EXPECT_EQ(b.textureCount, 8u);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(b.diffuseColor[i], a.diffuseColor[i]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(b.specularColor[i], a.specularColor[i]);
        EXPECT_FLOAT_EQ(b.overlayColor[i], a.overlayColor[i]);
    }
    EXPECT_FLOAT_EQ(b.shininess, 0.42f);
    EXPECT_EQ(b.filter, FILTER_HIGHLIGHT);
    EXPECT_TRUE(b.textureTransform == a.textureTransform);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(b.textureMatrix[i], a.textureMatrix[i]);
    // A mask of 30 marks a program chosen automatically; a program set by name has 0, as checked
    // at the end of this test.
    EXPECT_EQ(b.autoSelectionMask, 30);
    EXPECT_NE(b.program, nullptr);
    EXPECT_EQ(b.program, a.program) << "the same variant of the lighting family";

    // A program set by hand is written as paths under the resources folder, never as this
    // machine's absolute path, and read back to the same cached program.
    Material manual;
    manual.setName("tinted");
    manual.setShader("MultiplyByColor");
    ShaderProgram* program = manual.getPass()->program();
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->programId().raw(), 0u);
    ASSERT_TRUE(manual.saveToFile(dir.file("tinted.mat")));
    ASSERT_TRUE(platform::FileHelper::readFile(dir.file("tinted.mat"), bytes));
    // Searches the raw bytes, so the folder's path would be found in any field, not just in the
    // two shader paths.
    EXPECT_EQ(bytes.find(dir.path()), std::string::npos);
    // Parsing clears the message first, so nothing of oak.mat remains in it.
    ASSERT_TRUE(message.ParseFromString(bytes));
    EXPECT_EQ(message.passes(0).shader_program().vertex_shader_path(), "Shader/MultiplyByColor.vsh");
    EXPECT_EQ(message.passes(0).shader_program().fragment_shader_path(), "Shader/MultiplyByColor.fsh");
    Material reread;
    ASSERT_TRUE(reread.loadFromFile(dir.file("tinted.mat")));
    // The relative paths must lead to the very program the first material uses, not to a second
    // build of the same sources.
    EXPECT_EQ(reread.getPass()->program(), program);
    EXPECT_EQ(reread.getPass()->autoSelectionMask(), 0);
}

TEST_F(MaterialGLTest, TwoPassesLoadTheFirstAndBadFilesChangeNothing)
{
    proto::engine3D::Material message;
    Material source;
    fill(source);
    source.saveToProto(message);
    message.mutable_passes(0)->set_shininess(0.1f);
    *message.add_passes() = message.passes(0);
    // The second pass was copied after the first got 0.1, so shininess is all that tells them
    // apart: 0.1 after loading means the first pass was taken.
    message.mutable_passes(1)->set_shininess(0.9f);
    Material m;
    ASSERT_TRUE(m.loadFromFile(writeMessage(message, "two.mat")));
    EXPECT_FLOAT_EQ(m.shininess(), 0.1f);

    // Cut inside the pass, and one byte short of the end: both fail to parse.
    std::string bytes;
    ASSERT_TRUE(message.SerializeToString(&bytes));
    // Its name, shininess and empty slots all differ from what the file holds, so even a partly
    // applied load would show.
    Material kept;
    kept.setName("kept");
    kept.setShininess(0.3f);
    dmvtest::LogCapture log;
    for (size_t cut : {bytes.size() / 2, bytes.size() - 1}) {
        ASSERT_TRUE(platform::FileHelper::writeFile(dir.file("cut.mat"), bytes.substr(0, cut)));
        EXPECT_FALSE(kept.loadFromFile(dir.file("cut.mat"))) << cut;
        EXPECT_EQ(kept.getName(), "kept");
        EXPECT_FLOAT_EQ(kept.shininess(), 0.3f);
        EXPECT_EQ(kept.getPass()->textureCount(), 0u);
    }
    EXPECT_FALSE(kept.loadFromFile(dir.file("missing.mat")));
    EXPECT_EQ(kept.getName(), "kept");
    // A file of 64 MiB, as an archive may bring one: refused unread, with nothing held for it.
    ASSERT_TRUE(platform::FileHelper::writeFile(dir.file("huge.mat"), bytes + std::string(64 << 20, '\0')));
    {
        // Measuring starts after the file was written, so the 64 MiB string built for it is not
        // counted as growth.
        const dmvtest::PeakMemory memory;
        EXPECT_FALSE(kept.loadFromFile(dir.file("huge.mat")));
        // Reading the file whole would take at least 64 MiB; a quarter of that leaves room for
        // noise and still catches it.
        EXPECT_LT(memory.growthBytes(), 16LL << 20);
    }
    EXPECT_TRUE(log.contains(Logger::ERROR, "larger than 1048576 bytes"));
    EXPECT_EQ(kept.getName(), "kept");

    // No pass at all: the name is read, the pass stays.
    proto::engine3D::Material empty;
    empty.set_name("bare");
    // A file without a pass counts as loaded, although an error is logged: the name changes and
    // the shininess of 0.3 set above remains.
    ASSERT_TRUE(kept.loadFromFile(writeMessage(empty, "bare.mat")));
    EXPECT_EQ(kept.getName(), "bare");
    EXPECT_FLOAT_EQ(kept.shininess(), 0.3f);
    EXPECT_TRUE(log.contains(Logger::ERROR, "Material appear to be emty"));
}

TEST_F(MaterialGLTest, PathsFromFilesMustStayInsideTheResources)
{
    // A file outside the resources that a hostile name could reach.
    QImage outside(4, 4, QImage::Format_RGB888);
    outside.fill(Qt::red);
    dmvtest::ScratchDir elsewhere;
    ASSERT_TRUE(outside.save(QString::fromStdString(elsewhere.file("secret.png"))));
    // relativeFilePath starts at the resources folder. The extra step up in front makes the path
    // one that starts in a folder below it, such as Textures.
    const std::string up = "../" + QDir(QString::fromStdString(dir.path()))
                                        .relativeFilePath(QString::fromStdString(elsewhere.file("secret.png")))
                                        .toStdString();

    struct Case {
        const char* vertex;
        const char* fragment;
        bool accepted;
    };
    // Kept in a named string because the table stores only a pointer into it.
    const std::string absoluteVertex = dir.file("Shader/MultiplyByColor.vsh");
    // The refusals go by the text of the path. "Shader/../Shader/MultiplyByColor.vsh" would
    // resolve to the accepted file and is refused all the same. The others leave the Shader
    // folder, name no file, or use backslashes. One bad path refuses the pair, as the row with a
    // good vertex path and a bad fragment path shows.
    const Case cases[] = {
        {"Shader/MultiplyByColor.vsh", "Shader/MultiplyByColor.fsh", true},
        // Older saves wrote this machine's absolute path: it maps back to the resource file.
        {absoluteVertex.c_str(), "Shader/MultiplyByColor.fsh", true},
        {"/elsewhere/Shader/x/../MultiplyByColor.vsh", "Shader/MultiplyByColor.fsh", false},
        {"Shader/../Shader/MultiplyByColor.vsh", "Shader/MultiplyByColor.fsh", false},
        {"Shader/MultiplyByColor.vsh", "../MultiplyByColor.fsh", false},
        {"Materials/x.vsh", "Shader/MultiplyByColor.fsh", false},
        {"Shader/", "Shader/MultiplyByColor.fsh", false},
        {"Shader\\..\\x.vsh", "Shader/MultiplyByColor.fsh", false},
    };
    for (const Case& c : cases) {
        proto::engine3D::Material message;
        message.set_name("probe");
        proto::engine3D::Pass* pass = message.add_passes();
        pass->mutable_shader_program()->set_vertex_shader_path(c.vertex);
        pass->mutable_shader_program()->set_fragment_shader_path(c.fragment);
        // A new capture per case; a refusal logged for an earlier row would otherwise be found
        // again for an accepted one.
        dmvtest::LogCapture log;
        Material m;
        // Refused paths do not fail the load. The material is read and just its program is
        // replaced.
        ASSERT_TRUE(m.loadFromFile(writeMessage(message, "probe.mat")));
        // A refused program must not leave the surface invisible: it gets the standard lighting.
        ASSERT_NE(m.getPass()->program(), nullptr) << c.vertex << " " << c.fragment;
        EXPECT_EQ(m.getPass()->data.autoSelectionMask, c.accepted ? 0 : 30) << c.vertex;
        // The vertex shader's name tells which program was really taken, beyond what the mask
        // claims.
        EXPECT_EQ(m.getPass()->program()->vertexShader()->name().find("MultiplyByColor") != std::string::npos,
                  c.accepted)
            << c.vertex;
        EXPECT_EQ(log.contains(Logger::ERROR, "Refused shader paths"), !c.accepted) << c.vertex;
    }

    // Three spellings: climbing out directly, the plain absolute path, and climbing out behind a
    // valid folder name. Each leaves its slot empty while the load itself succeeds.
    for (const std::string& name : {up, std::string("/") + elsewhere.file("secret.png").substr(1),
                                    std::string("Textures/../") + up}) {
        proto::engine3D::Material message;
        message.set_name("probe");
        message.add_passes()->add_texture_slots()->set_texture_name(name);
        dmvtest::LogCapture log;
        Material m;
        ASSERT_TRUE(m.loadFromFile(writeMessage(message, "probe.mat")));
        EXPECT_EQ(m.getPass()->texture(0), nullptr) << name;
        EXPECT_TRUE(log.contains(Logger::ERROR, "Refused texture name")) << name;
    }
    // The counter-check: a proper relative name still loads, so the empty slots above come from
    // the refusal and not from a loader that finds nothing.
    proto::engine3D::Material good;
    good.set_name("good");
    good.add_passes()->add_texture_slots()->set_texture_name("Textures/t1.png");
    Material m;
    ASSERT_TRUE(m.loadFromFile(writeMessage(good, "good.mat")));
    EXPECT_NE(m.getPass()->texture(0), nullptr);
}

TEST_F(MaterialGLTest, CopyFromTakesTheProgramButNotTheTransform)
{
    Material source;
    fill(source);
    source.setShader("MultiplyByColor");
    ShaderProgram* program = source.getPass()->program();
    // Other materials may hold the same cached program, so uses are counted from here.
    const int uses = ShaderProgramCache::instance().useCount(program);
    {
        Material copy;
        // The copy starts with an automatic program, so the mask of 0 below must have come from
        // the source.
        copy.setShader("auto 3D");
        copy.copyFrom(source);
        EXPECT_EQ(copy.getPass()->program(), program);
        EXPECT_EQ(copy.getPass()->autoSelectionMask(), 0);
        // Both materials hold the program now. The block ends the copy's life, and the count has
        // to fall back to its start value.
        EXPECT_EQ(ShaderProgramCache::instance().useCount(program), uses + 1);
        EXPECT_EQ(copy.getName(), "oak");
        EXPECT_EQ(copy.getPass()->textureCount(), 8u);
        EXPECT_FLOAT_EQ(copy.getPass()->data.textureTransform.scale.x, 1.0f) << "the transform is not copied";
        EXPECT_EQ(copy.getPass()->data.filter, FILTER_NONE) << "nor the filter";
    }
    EXPECT_EQ(ShaderProgramCache::instance().useCount(program), uses) << "the copy gave its use back";
}

TEST_F(MaterialGLTest, ManagerCachesByBaseNameAndRefreshesOnNewFlags)
{
    MaterialManager& manager = MaterialManager::instance();
    // The cache lives as long as the process: each run of this test uses names of its own.
    static int run = 0;
    const std::string base = "beige_" + std::to_string(600 + run++);
    Material source;
    fill(source);
    source.setShader("auto 3D");
    // The file's stored name is "oak" while its file name is the unique base; the cache lookup
    // below goes by the latter.
    ASSERT_TRUE(source.saveToFile(dir.file("Materials/" + base + ".mat")));

    Material first, second;
    ASSERT_TRUE(manager.loadMaterial(base + ".mat", first));
    Material* cached = manager.findMaterial(base);
    ASSERT_NE(cached, nullptr);
    // With the file gone, the second load can succeed only from the cache.
    ASSERT_TRUE(platform::FileHelper::deleteFile(dir.file("Materials/" + base + ".mat")));
    ASSERT_TRUE(manager.loadMaterial(base + ".mat", second)) << "the second load copies the cache";
    EXPECT_EQ(second.getPass()->texture(0), source.getPass()->texture(0));
    EXPECT_FLOAT_EQ(second.getPass()->data.textureTransform.scale.x, 1.0f);

    dmvtest::LogCapture log;
    Material missing;
    // The name carries just the beginning of an overlay suffix. It must fail like any unknown
    // material, with the name quoted as requested.
    EXPECT_FALSE(manager.loadMaterial("beige_00_ovco.mat", missing));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't load material : \"beige_00_ovco.mat\""));

    // An overlay request loads its base and is cached under the requested name.
    Material overlay;
    // The base's file was deleted above, so the base of this overlay has to come from the cache
    // too.
    const std::string variant = base + "_ovcolff 0 0colpic01contpic02";
    ASSERT_TRUE(manager.loadMaterial(variant + ".mat", overlay));
    EXPECT_EQ(overlay.getName(), variant);
    EXPECT_NE(manager.findMaterial(variant), nullptr);

    // New engine flags give the cached material another lighting variant.
    RenderEngine* engine = RenderEngine::instance();
    const std::uint32_t flags = engine->flags();
    ShaderProgram* before = cached->getPass()->program();
    // XOR flips the cel bit whatever its state, so the flags are sure to change. The cached
    // material must follow at once, without being loaded again, and return to its first program
    // when the old flags come back.
    engine->setDebugFlags(flags ^ RenderEngine::FLAG_CEL_SHADING);
    EXPECT_NE(cached->getPass()->program(), before);
    engine->setDebugFlags(flags);
    EXPECT_EQ(cached->getPass()->program(), before);
}

namespace {

// Two project folders and an imported-materials folder of their own.
class Folders : public ProjectFolders {
public:
    // Public and changeable, so a test can switch projects between two loads while the manager
    // keeps the same object. The imported folder stays empty in these tests.
    std::string project;
    std::string imported;
    std::string currentProjectFolder() const override { return project; }
    std::string importedTexturesPath() const override { return imported; }
    std::string importedMaterialsPath() const override { return imported; }
};

// The counter is shared by all stems, so "beige" may become beige_700 and the next call with
// "nobase" nobase_701. Starting at 700 keeps clear of the names counted from 600 above.
std::string uniqueName(const char* stem)
{
    static int run = 0;
    return std::string(stem) + "_" + std::to_string(700 + run++);
}

// A project's material file is its own: a link in its place (to a file of the user's) is left as
// it is and the save fails, as with a folder there.
TEST_F(MaterialGLTest, AMaterialIsNeverWrittenThroughWhatStandsInItsPlace)
{
    Material saved;
    fill(saved);
    const std::string outside = dir.file("mine.txt");
    ASSERT_TRUE(platform::FileHelper::writeFile(outside, "the user's own file"));
    // The link points at a file outside the materials; a save that followed it would overwrite
    // that file.
    ASSERT_EQ(::symlink(outside.c_str(), dir.file("linked.mat").c_str()), 0);
    ASSERT_TRUE(platform::FileHelper::makePath(dir.file("folder.mat")));
    for (const char* name : {"linked.mat", "folder.mat"}) {
        SCOPED_TRACE(name);
        dmvtest::LogCapture log;
        // Neither obstacle may be removed to make room: the save has to fail and say so.
        EXPECT_FALSE(saved.saveToFile(dir.file(name)));
        EXPECT_TRUE(log.contains(Logger::ERROR, "Can't save material"));
    }
    std::string kept;
    ASSERT_TRUE(platform::FileHelper::readFile(outside, kept));
    EXPECT_EQ(kept, "the user's own file");
    // The link must still be a link. Replacing it with a new material file would leave the target
    // intact and yet be wrong.
    EXPECT_EQ(platform::FileHelper::entryAt(dir.file("linked.mat")), platform::FileHelper::EEntry::Link);
}

// Writes a material whose colour tells where it came from. The stored name is "coloured" for every
// file, so a test can tell it from the file name. A normal map, if given, goes to slot 1. The
// folder is made first because a scratch project has none. A failed ASSERT returns from this
// helper only; the calling test goes on.
void writeColoured(const std::string& path, float r, float g, float b, const std::string& normalMap = std::string())
{
    Material m;
    m.setName("coloured");
    m.setShader("auto 3D");
    m.setDiffuseColor(r, g, b, 1);
    if (!normalMap.empty())
        m.getPass()->setTexture(1, TextureManager::instance().getRelative(normalMap, 4, 0, 2));
    ASSERT_TRUE(platform::FileHelper::makePath(utilities::directoryOf(path)));
    ASSERT_TRUE(m.saveToFile(path));
}

} // namespace

TEST_F(MaterialGLTest, OverlayNamesLoadTheirBaseProjectFirst)
{
    MaterialManager& manager = MaterialManager::instance();
    Folders folders;
    dmvtest::ScratchDir project;
    folders.project = project.path();
    // The manager is handed a pointer to a local, so the test sets it back to null before the
    // object goes.
    MaterialManager::setProjectFolders(&folders);
    const std::string base = uniqueName("beige");
    // Same file name in both places, red in the resources and green in the project: the colour
    // channel that reads 1 names the source.
    writeColoured(dir.file("Materials/" + base + ".mat"), 1, 0, 0);
    writeColoured(project.file("Materials/" + base + ".mat"), 0, 1, 0);

    const std::string suffix = MaterialManager::overlaySuffix(255, 0, 0, 1, 2);
    EXPECT_EQ(suffix, "_ovcolff 0 0colpic01contpic02");
    Material overlay;
    ASSERT_TRUE(manager.loadMaterial(base + suffix + ".mat", overlay));
    EXPECT_EQ(overlay.getName(), base + suffix);
    EXPECT_FLOAT_EQ(overlay.getPass()->diffuseColor()[1], 1.0f) << "the project's base, not the resource's";
    // The overlay has its own cache entry, made from the same project base.
    Material* cached = manager.findMaterial(base + suffix);
    ASSERT_NE(cached, nullptr);
    EXPECT_FLOAT_EQ(cached->getPass()->diffuseColor()[1], 1.0f);

    // An ordinary load still prefers the resources.
    Material plain;
    // Still red, although the overlay load has just used the project's file of this name: that
    // base must not be handed out for the plain name.
    ASSERT_TRUE(manager.loadMaterial(base + ".mat", plain));
    EXPECT_FLOAT_EQ(plain.getPass()->diffuseColor()[0], 1.0f);

    // No base: false with a line, and nothing cached that a later request would get.
    dmvtest::LogCapture log;
    // The suffix is well formed, so the failure comes from the missing base alone.
    const std::string orphan = uniqueName("nobase") + suffix;
    Material missing;
    EXPECT_FALSE(manager.loadMaterial(orphan + ".mat", missing));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't load material : \"" + orphan + ".mat\""));
    EXPECT_EQ(manager.findMaterial(orphan), nullptr);
    EXPECT_TRUE(missing.getName().empty());
    MaterialManager::setProjectFolders(nullptr);
}

TEST_F(MaterialGLTest, OverlaySuffixesKeepTheirLengthWhateverTheValues)
{
    struct Case {
        int r, g, b, colour, content;
        const char* expected;
    };
    // Colours are clamped to 0..255 and written as two hex digits padded with a space: 300 gives
    // "ff", -5 gives " 0", 16 gives "10". Picture numbers are clamped to 0..99 and padded with a
    // zero: 100 gives "99", -1 gives "00". The length therefore stays at 29 characters.
    const Case cases[] = {
        {255, 0, 0, 1, 2, "_ovcolff 0 0colpic01contpic02"},
        {300, -5, 16, 100, -1, "_ovcolff 010colpic99contpic00"},
        {1 << 20, 1 << 30, -(1 << 30), 12345, 99, "_ovcolffff 0colpic99contpic99"},
    };
    for (const Case& c : cases) {
        const std::string s = MaterialManager::overlaySuffix(c.r, c.g, c.b, c.colour, c.content);
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(s.size(), MaterialManager::kOverlaySuffixLength);
    }
}

TEST_F(MaterialGLTest, TheCacheKeepsTheNormalMapAndProjectsKeepTheirOwnMaterials)
{
    MaterialManager& manager = MaterialManager::instance();
    RenderEngine* engine = RenderEngine::instance();
    const std::uint32_t flags = engine->flags();
    // The flag is cleared before the first load, which is the one that fills the cache.
    engine->setDebugFlags(flags & ~RenderEngine::FLAG_NORMAL_MAPS);
    const std::string bumpy = uniqueName("bumpy");
    writeColoured(dir.file("Materials/" + bumpy + ".mat"), 1, 1, 1, textureName(3));
    Material flat;
    ASSERT_TRUE(manager.loadMaterial(bumpy + ".mat", flat));
    EXPECT_EQ(flat.getPass()->texture(1), nullptr) << "normal maps are off";
    Material* cached = manager.findMaterial(bumpy);
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(cached->getPass()->texture(1), nullptr) << "the cache keeps what was read";
    engine->setDebugFlags(flags | RenderEngine::FLAG_NORMAL_MAPS);
    Material mapped;
    // The second load succeeds in bringing the map back because the cached material kept it;
    // leaving it out applies only to the copy handed to the caller.
    ASSERT_TRUE(manager.loadMaterial(bumpy + ".mat", mapped));
    EXPECT_NE(mapped.getPass()->texture(1), nullptr) << "normal maps come back with the flag";
    engine->setDebugFlags(flags);

    // Two projects with a material of the same name each get their own.
    Folders folders;
    dmvtest::ScratchDir a, b;
    const std::string shared = uniqueName("shared");
    writeColoured(a.file("Materials/" + shared + ".mat"), 0, 0, 1);
    writeColoured(b.file("Materials/" + shared + ".mat"), 1, 1, 0);
    MaterialManager::setProjectFolders(&folders);
    // Only the folder string changes between the two loads. Were the name alone enough to find a
    // project's material in the cache, project b would get a's blue instead of its own yellow.
    folders.project = a.path();
    Material first;
    ASSERT_TRUE(manager.loadMaterial(shared + ".mat", first));
    folders.project = b.path();
    Material second;
    ASSERT_TRUE(manager.loadMaterial(shared + ".mat", second));
    EXPECT_FLOAT_EQ(first.getPass()->diffuseColor()[2], 1.0f);
    EXPECT_FLOAT_EQ(second.getPass()->diffuseColor()[2], 0.0f) << "project B's own material";
    EXPECT_FLOAT_EQ(second.getPass()->diffuseColor()[0], 1.0f);
    MaterialManager::setProjectFolders(nullptr);
}

TEST_F(MaterialGLTest, RegisteringOverAnEntryDeletesTheOldMaterial)
{
    MaterialManager& manager = MaterialManager::instance();
    const std::string name = uniqueName("registered");
    // Registering hands the material over to the manager, so the test deletes neither this one nor
    // its replacement.
    auto* old = new Material();
    old->setName(name);
    manager.registerMaterial(old);
    // A group that lists the old material's pass sees it go when the material is deleted.
    RenderableQueue queue(nullptr);
    auto* group = static_cast<RenderableGroup*>(queue.createGroup(1, "OpaqueObjects"));
    Renderable renderable("r");
    // The group's entry points at the old material's pass, which makes the deletion visible
    // without touching the freed object: the entry disappears and the size falls to 0.
    group->add({&renderable, old->getPass(), 0.0f});
    auto* replacement = new Material();
    replacement->setName(name);
    manager.registerMaterial(replacement);
    EXPECT_EQ(manager.findMaterial(name), replacement);
    EXPECT_EQ(group->size(), 0u) << "the replaced material was deleted";
    // Deleting the previous entry without first comparing pointers would destroy the very material
    // being registered.
    manager.registerMaterial(replacement);
    EXPECT_EQ(manager.findMaterial(name), replacement) << "registering itself again keeps it";
}

TEST_F(MaterialGLTest, ResourceLoadsReachTheEngineManagers)
{
    // The engine registered its loader when it started.
    ASSERT_NE(ResourceLoader::current(), nullptr);
    const std::string name = uniqueName("through");
    writeColoured(dir.file("Materials/" + name + ".mat"), 0.5f, 0.25f, 1);
    Material m;
    // The name is given without ".mat" here, unlike in the calls to loadMaterial above.
    EXPECT_TRUE(ResourceLoader::loadNamedMaterial(name, m));
    // An ordinary load keeps the name stored in the file, while the cache entry goes by the file
    // name; an overlay, in contrast, takes the requested name.
    EXPECT_EQ(m.getName(), "coloured");
    EXPECT_FLOAT_EQ(m.getPass()->diffuseColor()[1], 0.25f);
    EXPECT_NE(MaterialManager::instance().findMaterial(name), nullptr);
    std::vector<Mesh*> meshes;
    dmvtest::LogCapture log;
    // The file does not exist. The manager's own error line shows that the call reached it and did
    // not merely return false on the way.
    EXPECT_FALSE(ResourceLoader::loadMesh("default", dir.file("none.mod"), meshes));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't load model in file : \"" + dir.file("none.mod") + "\""));
}
