/*
 * Tests textures against a real GL context, in two groups. TextureGLTest builds Texture objects
 * from memory, then asks GL for sizes and parameters or draws with them and reads a pixel back.
 * TextureManagerGLTest writes image and container files into a scratch directory and checks which
 * one the cache loads, what it keeps and what it deletes. The query helpers read the texture
 * currently bound, so they rely on create leaving its texture bound.
 */
#include "Engine3D/GLFixture.h"

#include <QImage>

#include "Engine3D/GL/RenderDriver.h"
#include "Platform/ResourcesManager.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/TextureFile.h"
#include "Engine3D/GL/TextureManager.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

class TextureGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // The tests change bindings freely; the matching pop in TearDown puts the state back for
        // the next test.
        RenderDriver::pushState();
    }
    void TearDown() override { RenderDriver::popState(); }

    // Gives 0 for a level that was never defined, which is how a test sees that no mipmaps were
    // made.
    static GLint levelWidth(int level)
    {
        GLint w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        return w;
    }
    static GLint compressedSize(int level)
    {
        GLint s = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &s);
        return s;
    }
    static GLint parameter(GLenum name)
    {
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
        return v;
    }
    // The green of an 8 x 8 target covered with the texture under its own filter, the level
    // the sampler chooses pushed down by `bias` (16: the last of its chain).
    static int sampledGreen(const Texture& texture, float bias)
    {
        // The quad's corners run from -1 to 1, so st runs from 0 to 1 and the whole texture covers
        // the target. The bias is added to the level the sampler would pick: for a 64 pixel
        // texture on 8 pixels that is level 3, as 64 / 8 = 2^3.
        const char* vs = "#version 120\nattribute vec3 in_position3D;varying vec2 st;"
                         "void main(){st=in_position3D.xy*0.5+0.5;gl_Position=vec4(in_position3D,1.0);}";
        const char* fs = "#version 120\nuniform sampler2D tex;uniform float bias;varying vec2 st;"
                         "void main(){gl_FragColor=texture2D(tex,st,bias);}";
        // Linked once and kept for later calls. A failed link is kept too, so each call then
        // returns -1, which no colour check accepts.
        static const GLuint program = dmvtest::linkProgram(vs, fs);
        if (!program)
            return -1;
        const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
        // Its constructor pushes the state and binds the 8 x 8 framebuffer; its destructor undoes
        // both, so the pixel must be read before this function returns.
        dmvtest::SmallTarget target;
        // Starting from black means that green can only come from the draw.
        target.fill(0, 0, 0);
        RenderDriver::useProgram(ProgramHandle(program));
        // Must follow the construction of the target, which binds its own colour texture to unit
        // 0.
        RenderDriver::bindTexture(0, texture.glName());
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
        glUniform1f(glGetUniformLocation(program, "bias"), bias);
        // With no buffer bound, the pointer given to glVertexAttribPointer is read as an address
        // in client memory, here the quad array. A buffer left bound would turn it into an offset.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindVertexArray(0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glDisableVertexAttribArray(0);
        RenderDriver::useProgram(ProgramHandle());
        return target.green();
    }
    // Opaque green pixels.
    static std::vector<unsigned char> green(int width, int height)
    {
        std::vector<unsigned char> rgba(static_cast<size_t>(width * height * 4));
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = 0;
            rgba[i + 1] = 255;
            rgba[i + 2] = 0;
            rgba[i + 3] = 255;
        }
        return rgba;
    }
};

// Gives each test an empty scratch directory as its resource root, so a key such as "/leaf.png"
// names a file the test wrote itself.
class TextureManagerGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // Created after the base set-up, which makes a manager for the program's own resources
        // when there is none.
        resources = std::make_unique<platform::ResourcesManager>(dir.path(), dir.path());
    }
    // The cache is shared by the whole process. Without this, a later test asking for the same key
    // would get the texture of an earlier one.
    void TearDown() override { TextureManager::instance().clear(); }

    // Without a format Qt goes by the file suffix. The assertion ends only this helper, not the
    // calling test. The alpha flag selects the pixel format, which later decides whether the
    // loaded texture reports alpha.
    void writeImage(const std::string& name, int w, int h, bool alpha, const char* format = nullptr)
    {
        QImage image(w, h, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        image.fill(alpha ? QColor(10, 200, 30, 128) : QColor(10, 200, 30));
        ASSERT_TRUE(image.save(QString::fromStdString(dir.file(name)), format));
    }
    // The caller must give a name that suits the packed flag: ".dxtc" for a plain container,
    // ".dxtc.lzham" for a packed one. In the tests below, alpha leads to DXT5 and its absence to
    // DXT1.
    void writeDXT(const std::string& name, int side, bool packed, bool alpha = false)
    {
        std::vector<unsigned char> rgba(static_cast<size_t>(side * side * 4), 200);
        const auto container = TextureFile::makeDXTContainer(rgba.data(), side, side, alpha);
        ASSERT_TRUE(TextureFile::writeFile(dir.file(name), packed ? TextureFile::makePackedFile(container) : container));
    }

    dmvtest::ScratchDir dir;
    std::unique_ptr<platform::ResourcesManager> resources;
};

// Filler for tests that look at sizes and parameters and not at colours.
std::vector<unsigned char> bytes(size_t n) { return std::vector<unsigned char>(n, 0x5A); }

} // namespace

TEST_F(TextureGLTest, PlainPicturesOfAnySizeGetMipmaps)
{
    Texture square;
    // Sized for the largest picture here, 300 x 256 at four bytes a pixel; the other two read less
    // of it.
    const auto data = bytes(300 * 256 * 4);
    square.create("pot", 256, 128, false, false, PIXEL_FORMAT_RGB, 0, data.data(), true);
    EXPECT_TRUE(square.powerOfTwo());
    EXPECT_EQ(levelWidth(1), 128);
    EXPECT_EQ(square.minFilter(), 5);
    EXPECT_TRUE(square.ownsGLName());

    Texture odd;
    odd.create("npot", 300, 256, true, false, PIXEL_FORMAT_RGBA, 0, data.data(), true);
    EXPECT_FALSE(odd.powerOfTwo());
    EXPECT_EQ(levelWidth(0), 300);
    EXPECT_EQ(levelWidth(1), 150);
    // Each level halves and rounds down: 300, 150, 75, 37, 18, 9, 4, 2, 1, so level 8 is the last.
    EXPECT_EQ(levelWidth(8), 1);

    Texture plain;
    plain.create("none asked", 300, 256, false, false, PIXEL_FORMAT_RGB, 0, data.data(), false);
    // GL treats a texture as incomplete when a mipmap filter is set and levels up to its maximum
    // are missing. A maximum level of 0 keeps this one usable.
    EXPECT_EQ(levelWidth(1), 0);
    EXPECT_EQ(parameter(GL_TEXTURE_MAX_LEVEL), 0) << "the base level is all it has";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A texture asked for with a mipmap filter whose chain the data cannot fill draws its colour,
// at its finest level and at the last one it has.
TEST_F(TextureGLTest, TexturesWithoutAFullChainDrawTheirColourUnderAMipmapFilter)
{
    struct Case {
        const char* what;
        int width, height;
        bool compressed;
        int storedLevels; // of a compressed chain
        bool askMipmaps;
    };
    // The cases cover plain pictures with and without mipmaps, and compressed chains that stop
    // early. 64 x 64 has seven levels, of which the first such case stores 64, 32 and 16.
    const Case cases[] = {{"300 x 200 picture", 300, 200, false, 0, true},
                          {"640 x 480 picture", 640, 480, false, 0, true},
                          {"picture without mipmaps", 64, 64, false, 0, false},
                          {"DXT1 with 3 of 7 levels", 64, 64, true, 3, true},
                          {"DXT1 with its base level only", 64, 32, true, 1, false},
                          {"DXT1 of 100 x 60", 100, 60, true, 1, true}};
    for (const Case& c : cases) {
        const auto rgba = green(c.width, c.height);
        Texture t;
        std::vector<unsigned char> blocks;
        if (c.compressed) {
            const auto chain = TextureFile::encodeDXTChain(rgba.data(), c.width, c.height, false);
            // Guards the indexing below, which would run past the chain if it were shorter than
            // the levels wanted.
            ASSERT_GE(static_cast<int>(chain.size()), c.storedLevels) << c.what;
            // The levels are joined largest first with nothing between them. create gets a pointer
            // and a level count but no size, so the buffer must hold all of them: for three levels
            // of 64 x 64 that is 2048 + 512 + 128 = 2688 bytes.
            for (int level = 0; level < c.storedLevels; ++level)
                blocks.insert(blocks.end(), chain[static_cast<size_t>(level)].begin(), chain[static_cast<size_t>(level)].end());
            t.create(c.what, c.width, c.height, false, false, PIXEL_FORMAT_DXT1, c.storedLevels, blocks.data(), c.askMipmaps);
        } else {
            t.create(c.what, c.width, c.height, true, false, PIXEL_FORMAT_RGBA, 0, rgba.data(), c.askMipmaps);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
        // Set by hand so that textures created without mipmaps also meet a mipmap filter. An
        // incomplete texture would sample as black and fail the check on green.
        t.setMinFilter(FILTER_LINEAR_MIPMAP_LINEAR);
        for (float bias : {0.0f, 16.0f})
            EXPECT_GT(sampledGreen(t, bias), 240) << c.what << " bias " << bias;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureGLTest, StoredCompressedLevelsAreUploadedAsTheyAre)
{
    const auto sizes = TextureFile::levelSizes(PIXEL_FORMAT_DXT5, 64, 64, 7);
    // The seven sizes add up to 4096 + 1024 + 256 + 64 + 3 * 16 = 5488 bytes, exactly what create
    // will read.
    std::size_t total = 0;
    for (std::size_t s : sizes)
        total += s;
    const auto data = bytes(total);
    Texture dxt5;
    dxt5.create("dxt5", 64, 64, true, false, PIXEL_FORMAT_DXT5, 7, data.data(), true);
    const GLint expected[] = {4096, 1024, 256, 64, 16, 16, 16};
    for (int level = 0; level < 7; ++level)
        EXPECT_EQ(compressedSize(level), expected[level]) << "level " << level;
    EXPECT_EQ(levelWidth(6), 1);

    Texture dxt1;
    // The temporary buffer lives until the end of this statement, long enough for the upload. Its
    // parts are 2 * 2 blocks of 8 bytes, then one block for each of the 4, 2 and 1 pixel levels.
    dxt1.create("dxt1", 8, 8, false, false, PIXEL_FORMAT_DXT1, 4, bytes(32 + 8 + 8 + 8).data(), false);
    EXPECT_EQ(compressedSize(0), 32);
    EXPECT_EQ(compressedSize(2), 8);
    EXPECT_EQ(compressedSize(3), 8);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureGLTest, WrittenBlocksDecodeToTheirSourceColours)
{
    // 8 x 8, first four rows red, the rest blue, alpha 255 then 0.
    std::vector<unsigned char> rgba(8 * 8 * 4);
    for (int i = 0; i < 64; ++i) {
        // 32 pixels are four rows of eight, so the colour changes on a block border. With one
        // colour in each 4 x 4 block, compression loses nothing and the checks can ask for exact
        // values.
        const bool first = i < 32;
        rgba[static_cast<size_t>(4 * i)] = first ? 255 : 0;
        rgba[static_cast<size_t>(4 * i + 1)] = 0;
        rgba[static_cast<size_t>(4 * i + 2)] = first ? 0 : 255;
        rgba[static_cast<size_t>(4 * i + 3)] = first ? 255 : 0;
    }
    // The blue half has alpha 0 in the source. Without alpha it must still come back blue, so the
    // encoder may not treat those pixels as empty.
    for (bool alpha : {false, true}) {
        const auto container = TextureFile::makeDXTContainer(rgba.data(), 8, 8, alpha);
        PackedTextureInfo info;
        ASSERT_TRUE(TextureFile::parseContainer(container.data(), container.size(), info, "memory"));
        Texture t;
        t.create("dxt", 8, 8, alpha, false, info.pixelFormat, info.mipCount, info.data.data(), false);
        std::vector<unsigned char> back(8 * 8 * 4);
        // GL decodes the blocks while reading them back as RGBA. Index 0 is the first pixel, red,
        // and 63 * 4 = 252 starts the last one, blue.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
        EXPECT_EQ(back[0], 255);
        EXPECT_EQ(back[2], 0);
        EXPECT_EQ(back[63 * 4 + 0], 0);
        EXPECT_EQ(back[63 * 4 + 2], 255);
        if (alpha) {
            EXPECT_EQ(back[3], 255);
            EXPECT_EQ(back[63 * 4 + 3], 0);
        }
        EXPECT_EQ(info.mipCount, 4);
    }
}

TEST_F(TextureGLTest, FiltersAndWrapsOutOfRangeAreRefusedByGL)
{
    Texture t;
    t.create("w", 4, 4, false, false, PIXEL_FORMAT_RGB, 0, bytes(64).data(), false);
    t.setWrapS(1);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // GL rejects the value and keeps the old wrap, while the object remembers the 7 it was given.
    // The two can therefore differ after a bad value.
    t.setWrapS(7);
    // Clears the error raised by the refused value.
    glGetError();
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(t.wrapS(), 7);
    t.setMinFilter(1);
    t.setMagFilter(1);
    t.setWrapT(3);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    t.reset();
    EXPECT_EQ(t.glName().raw(), 0u);
    EXPECT_EQ(t.minFilter(), 4);
}

TEST_F(TextureGLTest, WrappedTextureLeavesTheGLTextureAlive)
{
    GLuint atlas = 0;
    glGenTextures(1, &atlas);
    // A generated name counts as a texture for glIsTexture only once it has been bound, so the
    // check at the end needs this bind.
    glBindTexture(GL_TEXTURE_2D, atlas);
    {
        // Built from an existing handle, the object does not own the name, and its destructor at
        // the end of this block must leave the texture alone.
        Texture wrapper("atlas", 512, 512, true, false, PIXEL_FORMAT_RGBA, 0, TextureHandle(atlas));
        EXPECT_FALSE(wrapper.ownsGLName());
    }
    EXPECT_TRUE(glIsTexture(atlas));
    glDeleteTextures(1, &atlas);
}

TEST_F(TextureManagerGLTest, CachedByPathWithTheFiltersOfTheFirstRequest)
{
    writeImage("leaf.png", 64, 32, true);
    TextureManager& cache = TextureManager::instance();
    Texture* first = cache.get("/leaf.png", 5, 0, 2);
    ASSERT_NE(first, nullptr);
    // Other filters and wraps for the same path change nothing: the cached object comes back with
    // the 5 and the 2 of the first request.
    Texture* second = cache.get("/leaf.png", 0, 1, 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->minFilter(), 5);
    EXPECT_EQ(first->wrapS(), 2);
    EXPECT_TRUE(first->hasAlpha());
    EXPECT_EQ(first->pixelFormat(), PIXEL_FORMAT_RGBA);
    EXPECT_EQ(first->width(), 64u);
    // Loading must pop whatever state it pushed.
    EXPECT_EQ(RenderDriver::stackDepth(), 0);
    // Mesa's rasteriser here: a texture seen edge-on would hold a frame for minutes with it.
    ASSERT_TRUE(RenderDriver::softwareRasterizer());
    glBindTexture(GL_TEXTURE_2D, first->glName().raw());
    // Starts at 0, so the expected 1 can only come from GL.
    GLfloat anisotropy = 0.0f;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    EXPECT_EQ(anisotropy, 1.0f);
    EXPECT_EQ(cache.anisotropy(), 1.0f);
    // The relative form takes the name without its leading slash and must reach the same cache
    // entry.
    EXPECT_EQ(cache.getRelative("leaf.png", 0, 0, 0), first);
}

TEST_F(TextureManagerGLTest, FailedLoadIsNotCachedAndIsRetried)
{
    TextureManager& cache = TextureManager::instance();
    dmvtest::LogCapture log;
    // The null result must not be stored, or the second request would return it although the file
    // exists by then.
    EXPECT_EQ(cache.get("/late.jpg", 4, 0, 2), nullptr);
    EXPECT_FALSE(cache.contains("/late.jpg"));
    // The key brings its own slash and is joined to the directory with another, hence the double
    // slash in the message.
    EXPECT_TRUE(log.contains(Logger::ERROR, "Failed to load image with Qt : \"" + dir.path() + "//late.jpg\""));
    writeImage("late.jpg", 16, 16, false, "JPEG");
    Texture* t = cache.get("/late.jpg", 4, 0, 2);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->hasAlpha());
    EXPECT_EQ(t->pixelFormat(), PIXEL_FORMAT_RGB);
}

TEST_F(TextureManagerGLTest, WebPAndAlphaTestedNames)
{
    writeImage("FEUILLES.WEBP", 32, 32, true, "WEBP");
    Texture* t = TextureManager::instance().get("/FEUILLES.WEBP", 4, 0, 2);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->alphaTested());
    EXPECT_EQ(t->width(), 32u);
}

TEST_F(TextureManagerGLTest, PreCompressedFilesComeFirst)
{
    // Plain DXT1 with all ten levels of 512 x 512: no mipmaps are generated on top.
    writeImage("sky.webp", 8, 8, false, "WEBP");
    // The image is 8 pixels wide and the container 512, so the width shows which file was used.
    // 512 halves nine times to reach 1, which makes ten levels.
    writeDXT("sky.webp.dxtc", 512, false);
    Texture* sky = TextureManager::instance().get("/sky.webp", 5, 0, 2);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->pixelFormat(), PIXEL_FORMAT_DXT1);
    EXPECT_EQ(sky->levelCount(), 10);
    EXPECT_EQ(sky->width(), 512u);

    // A packed file that does not unpack sends the cache to the image, not to the plain file.
    writeImage("bark.png", 16, 16, true);
    writeDXT("bark.png.dxtc", 64, false, true);
    // The lengths read 256 unpacked and 4 packed, lowest byte first, and four bytes follow as
    // promised. Only the stream itself is junk.
    std::vector<unsigned char> junk = {0, 1, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4};
    ASSERT_TRUE(TextureFile::writeFile(dir.file("bark.png.dxtc.lzham"), junk));
    Texture* bark = TextureManager::instance().get("/bark.png", 5, 0, 2);
    ASSERT_NE(bark, nullptr);
    EXPECT_EQ(bark->pixelFormat(), PIXEL_FORMAT_RGBA);
    EXPECT_EQ(bark->width(), 16u);

    // No image and no plain container exist under this name, so the packed file is the only
    // possible source.
    writeDXT("stone.png.dxtc.lzham", 64, true, true);
    Texture* stone = TextureManager::instance().get("/stone.png", 5, 0, 2);
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->pixelFormat(), PIXEL_FORMAT_DXT5);
    EXPECT_TRUE(stone->hasAlpha());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureManagerGLTest, NonPowerOfTwoPicturesKeepTheMipmapFilterAndGetMipmaps)
{
    writeImage("wide.png", 300, 256, false);
    Texture* t = TextureManager::instance().get("/wide.png", 3, 0, 2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->minFilter(), 3);
    // bind changes the current texture, so it is wrapped in a push and a pop.
    RenderDriver::pushState();
    t->bind();
    GLint level1 = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(level1, 150);
    RenderDriver::popState();
}

TEST_F(TextureManagerGLTest, ReleaseDeletesOnlyWhatTheCacheHolds)
{
    TextureManager& cache = TextureManager::instance();
    Texture outsider;
    // The cache does not know this object, and it lives on the stack, so releasing it must not
    // delete it.
    cache.release(&outsider);
    EXPECT_EQ(outsider.glName().raw(), 0u);
    writeImage("gone.png", 8, 8, false);
    Texture* t = cache.get("/gone.png", 0, 0, 2);
    ASSERT_NE(t, nullptr);
    // Saved now because t must not be used once the cache has released it.
    const GLuint name = t->glName().raw();
    cache.release(t);
    EXPECT_FALSE(cache.contains("/gone.png"));
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureGLTest, NonSquareMipChainsAreCompleteAndSample)
{
    // Each chain goes down to 1 x 1: the short side stays at 1 while the long one halves on.
    struct Case {
        int width, height, levels;
    };
    // 16 x 4 goes 16 x 4, 8 x 2, 4 x 1, 2 x 1, 1 x 1, which is five levels.
    for (const Case& c : {Case{16, 4, 5}, Case{64, 8, 7}, Case{4, 32, 6}}) {
        const auto rgba = green(c.width, c.height);
        const auto chain = TextureFile::encodeDXTChain(rgba.data(), c.width, c.height, false);
        ASSERT_EQ(static_cast<int>(chain.size()), c.levels);
        const auto container = TextureFile::makeContainer(7, c.width, c.height, chain);
        PackedTextureInfo info;
        ASSERT_TRUE(TextureFile::parseContainer(container.data(), container.size(), info, "memory"));
        Texture t;
        // No mipmaps are asked for, so the sampler has just the stored levels to work with, and
        // one missing or misplaced level would show in the colour.
        t.create("chain", c.width, c.height, false, false, info.pixelFormat, info.mipCount, info.data.data(), false);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.width << " x " << c.height;
        t.setMinFilter(FILTER_LINEAR_MIPMAP_LINEAR);
        GLint last = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, c.levels - 1, GL_TEXTURE_WIDTH, &last);
        EXPECT_EQ(last, 1);
        for (float bias : {0.0f, 16.0f}) // the finest level, then the 1 x 1 one
            EXPECT_GT(sampledGreen(t, bias), 240) << c.width << " x " << c.height << " bias " << bias;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
