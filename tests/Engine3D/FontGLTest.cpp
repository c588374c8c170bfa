/*
 * Runs Font against a live GL context, from layout of text into MeshData quads to the glyph atlas,
 * the caches and a drawn image read back as pixels. The fixture builds one font of size 24 at
 * scale 1 for each test, and expected positions come from glyph metrics rather than from fixed
 * pixel numbers. layoutText takes a horizontal and a vertical code after the mesh and reports the
 * block's width and height through pointers that may be null or left out. Tests whose font file is
 * absent skip instead of failing.
 */
#include "Engine3D/GLFixture.h"

#include <QImage>

#include <cstdlib>
#include <memory>

#include "Engine3D/Font.h"
#include "Engine3D/FontCache.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/GlyphAtlas.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/Material.h"
#include "Engine3D/MeshData.h"
#include "Platform/FileHelper.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

// Relative to the source tree, so it goes through dmvtest::sourcePath before use; kDejaVu is
// absolute and is used as it stands.
const std::string kNoto = "Resources/Fonts/NotoSans-Regular.ttf";
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontGLTest : public dmvtest::GLFixture {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, so the bodies can use font
    // without a null check.
    void SetUp() override
    {
        GLFixture::SetUp();
        if (!platform::FileHelper::exists(dmvtest::sourcePath(kNoto)))
            GTEST_SKIP() << "fonts are linked by the build from fonts-noto-core";
        font = std::make_unique<Font>(dmvtest::sourcePath(kNoto), 24, 1);
        ASSERT_TRUE(font->hasFace());
    }

    // The pen position a quad was emitted at: its left edge less the glyph's offset.
    struct Quad {
        float left, top;
    };
    // Quad n owns positions 4n to 4n + 3, so quad 1 is read from positions[7]. There is no bounds
    // check: the mesh must hold that many quads.
    static Quad quad(const MeshData& mesh, std::size_t index)
    {
        // Corners (x1, y0), (x1, y1), (x0, y1), (x0, y0).
        const auto& p = mesh.positions[4 * index + 3];
        return {p.x, p.y};
    }
    // c must be the character that produced the quad, since the offset subtracted is that glyph's
    // own. Line breaks emit no quad, so in "A\nB" the B is quad 1. glyph(c) is dereferenced
    // unchecked and taken from the fixture's font, not from another one.
    float penX(const MeshData& mesh, std::size_t index, std::uint32_t c) { return quad(mesh, index).left - font->glyph(c)->offsetX; }
    float penY(const MeshData& mesh, std::size_t index, std::uint32_t c) { return quad(mesh, index).top - font->glyph(c)->offsetY; }
    // The distance from one baseline to the next. A block of n lines that hold text is n *
    // lineHeight() - descender() high, which for one line comes to height().
    float lineHeight() const { return font->height() + font->descender(); }

    // Built anew for each test, because gtest creates a new fixture object every time.
    std::unique_ptr<Font> font;
};

} // namespace

TEST_F(FontGLTest, OneLineAdvancesByGlyphAndKerning)
{
    MeshData mesh;
    // Starting at -1 shows that layoutText writes both values.
    float w = -1, h = -1;
    font->layoutText("AB", mesh, 0, 0, &w, &h);
    // Two quads of four corners each; the 12 indices are two triangles of three for each quad.
    ASSERT_EQ(mesh.positions.size(), 8u);
    EXPECT_EQ(mesh.indices.size(), 12u);
    EXPECT_EQ(mesh.uvs.size(), 8u);
    const Font::Glyph* a = font->glyph('A');
    const Font::Glyph* b = font->glyph('B');
    ASSERT_TRUE(a && b);
    // If the advance were zero, several of the equalities below would hold without proving
    // anything.
    EXPECT_GT(a->advanceX, 10.0f);
    EXPECT_FLOAT_EQ(penX(mesh, 0, 'A'), 0.0f);
    // Kerning shifts the pen before the second glyph, so it counts in the total width as well.
    EXPECT_FLOAT_EQ(penX(mesh, 1, 'B'), a->advanceX + font->kerning('A', 'B'));
    EXPECT_FLOAT_EQ(w, a->advanceX + font->kerning('A', 'B') + b->advanceX);
    EXPECT_FLOAT_EQ(h, lineHeight() - font->descender());
    // Vertical code 0 hangs the first line below y = 0.
    EXPECT_FLOAT_EQ(penY(mesh, 0, 'A'), -lineHeight());
    // The quad's texture coordinates cut the glyph's bitmap out of the atlas.
    EXPECT_FLOAT_EQ(mesh.uvs[3].x, a->s0);
    EXPECT_FLOAT_EQ(mesh.uvs[3].y, a->t0);
    // Corner 0 lies on the right edge and corner 3 on the left, so their distance is the bitmap's
    // width, one unit for each texel.
    EXPECT_FLOAT_EQ(mesh.positions[0].x - mesh.positions[3].x, static_cast<float>(a->width));

    // An invalid byte after AB lays out AB only.
    MeshData cut;
    float cutWidth = 0;
    // The literal is split because a hex escape takes every hex digit that follows, and C and D
    // are hex digits.
    font->layoutText("AB\xFF" "CD", cut, 0, 0, &cutWidth);
    EXPECT_EQ(cut.positions.size(), 8u);
    EXPECT_FLOAT_EQ(cutWidth, w);

    // An empty text: no quads, zero width, height minus the descender.
    MeshData none;
    font->layoutText("", none, 0, 0, &w, &h);
    EXPECT_TRUE(none.positions.empty());
    EXPECT_EQ(w, 0.0f);
    EXPECT_FLOAT_EQ(h, -font->descender());
}

TEST_F(FontGLTest, KerningPairsMoveTheSecondGlyph)
{
    if (!platform::FileHelper::exists(kDejaVu))
        GTEST_SKIP() << "no face with a kerning table";
    Font dejavu(kDejaVu, 32, 1);
    const float kern = dejavu.kerning('A', 'V');
    // With a kerning of zero the two equalities below would pass even if layoutText ignored
    // kerning.
    EXPECT_LT(kern, -0.5f) << "A and V move together";
    MeshData mesh;
    float w = 0;
    dejavu.layoutText("AV", mesh, 0, 0, &w);
    // Corner 3 of the second quad. penX can't serve here, as it reads offsets from the fixture's
    // font.
    const float secondPen = mesh.positions[7].x - static_cast<float>(dejavu.glyph('V')->offsetX);
    EXPECT_FLOAT_EQ(secondPen, dejavu.glyph('A')->advanceX + kern);
    EXPECT_FLOAT_EQ(w, dejavu.glyph('A')->advanceX + kern + dejavu.glyph('V')->advanceX);
}

TEST_F(FontGLTest, LinesStackByTheirHeightAndEmptyLinesTakeNone)
{
    MeshData two, three;
    float h2 = 0, h3 = 0;
    font->layoutText("A\nB", two, 0, 0, nullptr, &h2);
    font->layoutText("A\n\nB", three, 0, 0, nullptr, &h3);
    // Two lines: 2 * lineHeight() - descender() equals lineHeight() + height(). The blank line in
    // the second text adds nothing, so h3 is the same.
    EXPECT_FLOAT_EQ(h2, lineHeight() + font->height());
    EXPECT_FLOAT_EQ(h3, h2);
    EXPECT_FLOAT_EQ(penY(two, 0, 'A') - penY(two, 1, 'B'), lineHeight());
    EXPECT_FLOAT_EQ(penY(three, 1, 'B'), penY(two, 1, 'B'));
    EXPECT_FLOAT_EQ(penX(two, 1, 'B'), 0.0f);

    // Vertical codes: 1 ends the block at y = 0, 2 centres it, others start the baseline at 0.
    struct Case {
        int vertical;
        float firstPen;
    };
    // Code 0 puts the first pen at -lineHeight(); code 1 raises that by the whole block and code 2
    // by half of it. For code 1 the first pen is h2 - lineHeight() = height(), and the second is
    // one line lower at -descender(), so the part below the last baseline ends at 0.
    for (const Case& c : {Case{1, h2 - lineHeight()}, Case{2, h2 * 0.5f - lineHeight()}, Case{7, 0.0f}}) {
        MeshData m;
        font->layoutText("A\nB", m, 0, c.vertical);
        EXPECT_FLOAT_EQ(penY(m, 0, 'A'), c.firstPen) << "vertical " << c.vertical;
    }
}

TEST_F(FontGLTest, HorizontalAlignmentUsesEachLineOrTheWidestOne)
{
    float wide = 0, narrow = 0, block = 0;
    MeshData probe;
    font->layoutText("WWW", probe, 0, 0, &wide);
    font->layoutText("i", probe, 0, 0, &narrow);
    ASSERT_GT(wide, narrow);
    struct Case {
        int horizontal;
        float firstLine, secondLine;
    };
    // Code 1 moves every line by the widest line's width, while code 2 moves each by half its own.
    // With widths of 60 and 6, code 1 starts both lines at -60, and code 2 starts them at -30 and
    // -3.
    const Case cases[] = {
        {0, 0.0f, 0.0f}, {3, 0.0f, 0.0f}, {1, -wide, -wide}, {2, -0.5f * wide, -0.5f * narrow},
    };
    for (const Case& c : cases) {
        MeshData m;
        font->layoutText("WWW\ni", m, c.horizontal, 0, &block);
        EXPECT_FLOAT_EQ(block, wide);
        EXPECT_FLOAT_EQ(penX(m, 0, 'W'), c.firstLine) << "horizontal " << c.horizontal;
        // The three W's are quads 0 to 2 and the line break emits none, so the i is quad 3.
        EXPECT_FLOAT_EQ(penX(m, 3, 'i'), c.secondLine) << "horizontal " << c.horizontal;
    }
    // A carriage return goes back to the start of the current line.
    // Both stand on one line, whose whole width the return goes back by.
    MeshData back;
    float line = 0;
    font->layoutText("WWW\ri", back, 1, 0, &line);
    // The i still adds to the width, although it is drawn over the first W.
    EXPECT_GT(line, wide);
    EXPECT_FLOAT_EQ(penX(back, 3, 'i'), -line + font->kerning('\r', 'i'));
    MeshData centred;
    font->layoutText("WWW\ri", centred, 2, 0, &line);
    EXPECT_FLOAT_EQ(penX(centred, 3, 'i'), -0.5f * line + font->kerning('\r', 'i'));
}

TEST_F(FontGLTest, TheAtlasTextureIsCachedUnderPathAndSize)
{
    const std::string path = dmvtest::sourcePath(kNoto);
    // The fixture's font has the same path and size as the 24 case, hence the same name. Resetting
    // the probe takes the entry away even while that font lives.
    for (float size : {24.0f, 13.5f}) {
        const std::string name = path + "." + Font::sizeText(size);
        auto probe = std::make_unique<Font>(path, size, 2);
        ASSERT_NE(probe->atlasTexture(), nullptr);
        EXPECT_EQ(probe->atlasTexture()->name(), name);
        EXPECT_EQ(probe->atlasTexture()->width(), 1024u);
        // The texture only borrows the atlas's GL name, so it must not delete that name when it
        // goes.
        EXPECT_FALSE(probe->atlasTexture()->ownsGLName());
        EXPECT_EQ(probe->atlasTexture()->glName(), probe->atlas()->glName());
        EXPECT_TRUE(TextureManager::instance().contains(name));
        EXPECT_GT(probe->height(), font->height()) << "scale 2 rasterises larger";
        // Destroyed by hand, because the check below has to run after the font's end but within
        // this pass of the loop.
        probe.reset();
        EXPECT_FALSE(TextureManager::instance().contains(name)) << "erased with the font";
    }
    // Glyphs land in the atlas pixels and reach the GL texture.
    MeshData mesh;
    font->layoutText("Hg", mesh, 0, 0);
    const Font::Glyph* g = font->glyph('H');
    // s0 and t0 are fractions of the 1024-texel atlas. An s0 of 0.125 with a width of 16 gives x =
    // 128 + 8 = 136, the middle of the bitmap, where the crossbar of the H leaves ink.
    const int x = static_cast<int>(g->s0 * 1024) + g->width / 2, y = static_cast<int>(g->t0 * 1024) + g->height / 2;
    EXPECT_GT(font->atlas()->pixels()[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)], 200);
    // layoutText has already uploaded the new glyphs, so the texture read back below must match
    // the CPU pixels.
    EXPECT_FALSE(font->atlas()->dirty());
    RenderDriver::pushState();
    RenderDriver::bindTexture(0, font->atlas()->glName());
    std::vector<unsigned char> texels(1024 * 1024);
    // Rows without padding, so texel (x, y) sits at y * 1024 + x as in pixels().
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    RenderDriver::popState();
    EXPECT_EQ(texels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)],
              font->atlas()->pixels()[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)]);
}

TEST_F(FontGLTest, UnreadableFontsGiveNothingWithOneWarning)
{
    dmvtest::ScratchDir dir;
    std::string noise(4096, '\0');
    // A fixed seed gives the same bytes on every run. The unsigned product wraps by definition,
    // and the top byte is taken because the low bits of such a generator repeat quickly.
    unsigned state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    ASSERT_TRUE(platform::FileHelper::writeFile(dir.file("noise.ttf"), noise));
    for (const std::string& path : {dir.file("missing.ttf"), dir.file("noise.ttf")}) {
        // Opened before the font, so it sees the constructor's message. Since the count is read
        // after layoutText, it also shows that layout adds no second warning.
        dmvtest::LogCapture log;
        Font broken(path, 24, 1);
        EXPECT_FALSE(broken.hasFace());
        EXPECT_EQ(broken.atlasTexture(), nullptr);
        MeshData mesh;
        float w = -1, h = -1;
        broken.layoutText("AB\nC", mesh, 2, 2, &w, &h);
        EXPECT_EQ(w, 0.0f);
        EXPECT_EQ(h, 0.0f);
        EXPECT_TRUE(mesh.positions.empty());
        EXPECT_EQ(log.count(Logger::WARNING), 1) << path;
        EXPECT_EQ(log.count(Logger::ERROR), 0) << path;
        EXPECT_FALSE(TextureManager::instance().contains(path + ".24"));
    }
}

TEST_F(FontGLTest, TheCacheKeysByPathAndSizeAndMaterialsTakeTheAtlas)
{
    dmvtest::ScratchDir dir;
    platform::ResourcesManager resources(dmvtest::sourcePath("Resources"), dir.path());
    FontCache& cache = FontCache::instance();
    Font* a = cache.getResourceFont("Fonts/NotoSans-Regular.ttf", 18, 1);
    // The double slash stays in the path. Reusing a->path() as the key below keeps the spelling
    // identical.
    EXPECT_EQ(a->path(), dmvtest::sourcePath("Resources") + "//Fonts/NotoSans-Regular.ttf");
    EXPECT_EQ(cache.getFont(a->path(), 18, 3), a) << "the scale is not part of the key";
    EXPECT_NE(cache.getFont(a->path(), 19, 1), a);
    Font* missing = cache.getFont(dir.file("none.ttf"), 18, 1);
    EXPECT_EQ(cache.getFont(dir.file("none.ttf"), 18, 1), missing) << "a missing font is cached too";

    Material m;
    m.setFontTexture("NotoSans-Regular.ttf", 18, 1);
    // The bare file name reaches the same atlas as "Fonts/NotoSans-Regular.ttf" did, so the
    // material looks in the Fonts directory and shares the cached font.
    EXPECT_EQ(m.texture(0), a->atlasTexture());
    m.setFontTexture("", 18, 1);
    EXPECT_FALSE(m.hasTexture(0));
}

TEST_F(FontGLTest, ATextMeshDrawsReadably)
{
    MeshData mesh;
    float w = 0, h = 0;
    // Codes 2 and 2 centre the block on the origin, which the shader maps to the middle of the
    // image; the ink check at the end relies on this.
    font->layoutText("Domovia 3D\nЖ №5 – ok", mesh, 2, 2, &w, &h);
    std::unique_ptr<GeometryBuffer> buffer = buildGeometryBuffer(mesh, false, EBufferUsage::StaticDraw);
    ASSERT_NE(buffer, nullptr);
    const int side = 256, tall = 96;
    // Dividing by halfSize makes one layout unit one pixel: with a half width of 128, x = 64
    // becomes 0.5 in clip space, which is pixel 192 of 256.
    const char* vs = "#version 120\nattribute vec3 in_position3D;attribute vec2 in_texCoord0;varying vec2 st;"
                     "uniform vec2 halfSize;void main(){st=in_texCoord0;gl_Position=vec4(in_position3D.xy/halfSize,0.0,1.0);}";
    // Turns coverage into dark ink on white, matching the white clear colour.
    const char* fs = "#version 120\nuniform sampler2D atlas;varying vec2 st;"
                     "void main(){gl_FragColor=vec4(vec3(1.0-texture2D(atlas,st).a),1.0);}";
    const GLuint program = dmvtest::linkProgram(vs, fs);
    ASSERT_NE(program, 0u);

    GLuint color = 0, fbo = 0;
    glGenTextures(1, &color);
    RenderDriver::pushState();
    RenderDriver::bindTexture(0, TextureHandle(color));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, tall, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    RenderDriver::bindFramebuffer(FramebufferHandle(fbo));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glViewport(0, 0, side, tall);
    RenderDriver::setClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    RenderDriver::useProgram(ProgramHandle(program));
    glUniform2f(glGetUniformLocation(program, "halfSize"), side / 2.0f, tall / 2.0f);
    glUniform1i(glGetUniformLocation(program, "atlas"), 0);
    // Unit 0 still holds the colour texture being drawn into. The atlas has to replace it before
    // the draw, or the shader would sample its own target.
    RenderDriver::bindTexture(0, font->atlas()->glName());
    buffer->draw();
    std::vector<unsigned char> rgba(static_cast<size_t>(side * tall * 4));
    // Must come before popState, while the test's framebuffer is still the bound one.
    glReadPixels(0, 0, side, tall, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    dmvtest::ScratchDir dir;
    // Setting DMV_KEEP_TEXT to a path writes the image there for a look by eye.
    const std::string png = std::getenv("DMV_KEEP_TEXT") ? std::getenv("DMV_KEEP_TEXT") : dir.file("text.png");
    EXPECT_TRUE(
        RenderDriver::saveFramebufferToImage(FramebufferHandle(fbo), 0, 0, side, tall, png, side, tall));
    // GL delays the deletion of a program that is in use, so it is unbound first.
    RenderDriver::useProgram(ProgramHandle());
    RenderDriver::popState();
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteProgram(program);

    // Ink inside the centred block, none outside it.
    int inside = 0, outside = 0;
    for (int y = 0; y < tall; ++y)
        for (int x = 0; x < side; ++x) {
            const bool dark = rgba[static_cast<size_t>((y * side + x) * 4)] < 128;
            // Two pixels of slack allow for rounding and soft edges. glReadPixels returns the
            // bottom row first, but the block is symmetric about the centre, so no flip is needed.
            const bool inBlock = std::abs(x - side / 2) <= w / 2 + 2 && std::abs(y - tall / 2) <= h / 2 + 2;
            (inBlock ? inside : outside) += dark;
        }
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FontGLTest, AFullAtlasLeavesOutWhatNoLongerFits)
{
    // Glyphs of about 300 pixels: a handful fill the atlas.
    Font huge(dmvtest::sourcePath(kNoto), 300, 1);
    MeshData first, second;
    float w1 = 0, w2 = 0;
    huge.layoutText("ABCDEFGHIJKLMNOPQRSTUVWXYZ", first, 0, 0, &w1);
    const std::size_t quads = first.positions.size() / 4;
    EXPECT_GT(quads, 2u);
    EXPECT_LT(quads, 26u) << "the later letters did not fit";
    // The second pass must agree with the first: letters already in the atlas are found again, and
    // those left out stay out, adding neither a quad nor width.
    huge.layoutText("ABCDEFGHIJKLMNOPQRSTUVWXYZ", second, 0, 0, &w2);
    EXPECT_EQ(second.positions.size(), first.positions.size());
    EXPECT_FLOAT_EQ(w2, w1);
    // glyph() gives null for a letter that did not fit, so callers have to check it.
    EXPECT_EQ(huge.glyph('Z'), nullptr);
}

TEST_F(FontGLTest, TheCjkFaceUnderItsResourceNameHasJapaneseAndLatinGlyphs)
{
    const std::string cjk = dmvtest::sourcePath("Resources/Fonts/NotoSansCJKjp-Regular.otf");
    if (!platform::FileHelper::exists(cjk))
        GTEST_SKIP() << "the CJK face is linked by the build from fonts-noto-cjk";
    Font face(cjk, 24, 1);
    ASSERT_TRUE(face.hasFace());
    // The first three are the characters of the text laid out below.
    for (std::uint32_t c : {0x65E5u, 0x672Cu, 0x8A9Eu, 0x3042u, static_cast<std::uint32_t>('A')}) {
        const Font::Glyph* g = face.glyph(c);
        ASSERT_NE(g, nullptr) << c;
        EXPECT_NE(g->index, 0u) << "a real glyph, not the missing-glyph box: " << c;
        EXPECT_GT(g->advanceX, 0.0f) << c;
    }
    MeshData mesh;
    float w = 0, h = 0;
    face.layoutText("日本語 A", mesh, 0, 0, &w, &h);
    // The space gets a quad too, which makes five.
    EXPECT_EQ(mesh.positions.size(), 5u * 4u) << "one quad per character";
    EXPECT_GT(w, 3 * 20.0f) << "full-width characters";
    // The Latin face has no such glyph.
    const Font::Glyph* latin = font->glyph(0x65E5u);
    // Either answer means the face lacks the character: index 0 is the font's missing-glyph box.
    EXPECT_TRUE(latin == nullptr || latin->index == 0u);
}
