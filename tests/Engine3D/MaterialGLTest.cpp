#include "Engine3D/GLFixture.h"

#include <QDir>
#include <QImage>

#include <memory>
#include <string>

#include "Engine3D/Material.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/GL/Shader.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

// A resources folder of its own: eight textures, a hand-written shader pair and the Lighting
// shaders.
class MaterialGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<core::ResourcesManager>(dir.path(), dir.path());
        QDir().mkpath(QString::fromStdString(dir.file("Textures")));
        QDir().mkpath(QString::fromStdString(dir.file("Shader")));
        QDir().mkpath(QString::fromStdString(dir.file("Materials")));
        for (int i = 0; i < 8; ++i) {
            QImage image(4, 4, QImage::Format_RGB888);
            image.fill(QColor(10 * i, 20, 30));
            ASSERT_TRUE(image.save(QString::fromStdString(dir.file(textureName(i)))));
        }
        for (const char* name : {"Lighting.vsh", "Lighting.fsh", "MultiplyByColor.vsh", "MultiplyByColor.fsh"}) {
            std::string text;
            ASSERT_TRUE(platform::FileHelper::readFile(dmvtest::sourcePath(std::string("Resources/Shader/") + name), text));
            ASSERT_TRUE(platform::FileHelper::writeFile(dir.file(std::string("Shader/") + name), text));
        }
    }
    void TearDown() override { TextureManager::instance().clear(); }

    static std::string textureName(int i) { return "Textures/t" + std::to_string(i) + ".png"; }

    // A material file holding the message as given.
    std::string writeMessage(const proto::engine3D::Material& message, const std::string& file)
    {
        std::string bytes;
        EXPECT_TRUE(message.SerializeToString(&bytes));
        EXPECT_TRUE(platform::FileHelper::writeFile(dir.file(file), bytes));
        return dir.file(file);
    }

    dmvtest::ScratchDir dir;
    std::unique_ptr<core::ResourcesManager> resources;
};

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
    saved.saveToFile(dir.file("oak.mat"));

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
    ASSERT_NE(program->programId(), 0u);
    manual.saveToFile(dir.file("tinted.mat"));
    ASSERT_TRUE(platform::FileHelper::readFile(dir.file("tinted.mat"), bytes));
    EXPECT_EQ(bytes.find(dir.path()), std::string::npos);
    ASSERT_TRUE(message.ParseFromString(bytes));
    EXPECT_EQ(message.passes(0).shader_program().vertex_shader_path(), "Shader/MultiplyByColor.vsh");
    EXPECT_EQ(message.passes(0).shader_program().fragment_shader_path(), "Shader/MultiplyByColor.fsh");
    Material reread;
    ASSERT_TRUE(reread.loadFromFile(dir.file("tinted.mat")));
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
    message.mutable_passes(1)->set_shininess(0.9f);
    Material m;
    ASSERT_TRUE(m.loadFromFile(writeMessage(message, "two.mat")));
    EXPECT_FLOAT_EQ(m.shininess(), 0.1f);

    // Cut inside the pass, and one byte short of the end: both fail to parse.
    std::string bytes;
    ASSERT_TRUE(message.SerializeToString(&bytes));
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

    // No pass at all: the name is read, the pass stays.
    proto::engine3D::Material empty;
    empty.set_name("bare");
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
    const std::string up = "../" + QDir(QString::fromStdString(dir.path()))
                                        .relativeFilePath(QString::fromStdString(elsewhere.file("secret.png")))
                                        .toStdString();

    struct Case {
        const char* vertex;
        const char* fragment;
        bool accepted;
    };
    const std::string absoluteVertex = dir.file("Shader/MultiplyByColor.vsh");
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
        dmvtest::LogCapture log;
        Material m;
        ASSERT_TRUE(m.loadFromFile(writeMessage(message, "probe.mat")));
        // A refused program must not leave the surface invisible: it gets the standard lighting.
        ASSERT_NE(m.getPass()->program(), nullptr) << c.vertex << " " << c.fragment;
        EXPECT_EQ(m.getPass()->data.autoSelectionMask, c.accepted ? 0 : 30) << c.vertex;
        EXPECT_EQ(m.getPass()->program()->vertexShader()->name().find("MultiplyByColor") != std::string::npos,
                  c.accepted)
            << c.vertex;
        EXPECT_EQ(log.contains(Logger::ERROR, "Refused shader paths"), !c.accepted) << c.vertex;
    }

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
    const int uses = ShaderProgramCache::instance().useCount(program);
    {
        Material copy;
        copy.setShader("auto 3D");
        copy.copyFrom(source);
        EXPECT_EQ(copy.getPass()->program(), program);
        EXPECT_EQ(copy.getPass()->autoSelectionMask(), 0);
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
    source.saveToFile(dir.file("Materials/" + base + ".mat"));

    Material first, second;
    ASSERT_TRUE(manager.loadMaterial(base + ".mat", first));
    Material* cached = manager.findMaterial(base);
    ASSERT_NE(cached, nullptr);
    ASSERT_TRUE(platform::FileHelper::deleteFile(dir.file("Materials/" + base + ".mat")));
    ASSERT_TRUE(manager.loadMaterial(base + ".mat", second)) << "the second load copies the cache";
    EXPECT_EQ(second.getPass()->texture(0), source.getPass()->texture(0));
    EXPECT_FLOAT_EQ(second.getPass()->data.textureTransform.scale.x, 1.0f);

    dmvtest::LogCapture log;
    Material missing;
    EXPECT_FALSE(manager.loadMaterial("beige_00_ovco.mat", missing));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't load material : \"beige_00_ovco.mat\""));

    // An overlay request loads its base and is cached under the requested name.
    Material overlay;
    const std::string variant = base + "_ovcolff 0 0colpic01contpic02";
    ASSERT_TRUE(manager.loadMaterial(variant + ".mat", overlay));
    EXPECT_EQ(overlay.getName(), variant);
    EXPECT_NE(manager.findMaterial(variant), nullptr);

    // New engine flags give the cached material another lighting variant.
    RenderEngine* engine = RenderEngine::instance();
    const std::uint32_t flags = engine->flags();
    ShaderProgram* before = cached->getPass()->program();
    engine->setDebugFlags(flags ^ RenderEngine::FLAG_CEL_SHADING);
    EXPECT_NE(cached->getPass()->program(), before);
    engine->setDebugFlags(flags);
    EXPECT_EQ(cached->getPass()->program(), before);
}
