/*
 * Runs RenderDriver in a live GL context and compares its records with what glGet reports.
 * pushState and popState bracket the engine's work: in between, setters compare a value with the
 * top record and call GL only on a change, while outside a push they go straight to GL. Raw GL
 * calls bypass the records, so the tests use them to set up foreign state, to read results and to
 * clean up once the stack is empty.
 */
#include "Engine3D/GLFixture.h"

#include <QImage>

#include <cmath>
#include <vector>

#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

// What GL itself says, read independently of the driver's records.
struct GLSnapshot {
    std::vector<GLint> textures2D, texturesCube;
    GLint activeTexture = 0, framebuffer = 0, program = 0, depthFunc = 0, cullMode = 0;
    GLboolean depthTest = 0, cullFace = 0, scissor = 0, depthMask = 0;
    GLfloat clear[4] = {0, 0, 0, 0}, lineWidth = 0, offsetFactor = 0;

    // Visits each texture unit to read its 2D and cube bindings, which GL reports for the active
    // unit only. The rest of the state is read once.
    static GLSnapshot take()
    {
        GLSnapshot s;
        // Has to come before the loop, which moves the active unit.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
        for (std::uint32_t u = 0; u < RenderDriver::textureUnitCount(); ++u) {
            glActiveTexture(GL_TEXTURE0 + u);
            GLint t2 = 0, tc = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &t2);
            glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &tc);
            s.textures2D.push_back(t2);
            s.texturesCube.push_back(tc);
        }
        // Puts the active unit back, so that taking a snapshot does not alter the state under
        // test.
        glActiveTexture(static_cast<GLenum>(s.activeTexture));
        // GL_FRAMEBUFFER_BINDING reports the draw binding; a different read binding would not show
        // up in a snapshot.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
        glGetIntegerv(GL_CULL_FACE_MODE, &s.cullMode);
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        s.cullFace = glIsEnabled(GL_CULL_FACE);
        s.scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear);
        glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
        glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.offsetFactor);
        return s;
    }

    // Uses EXPECT throughout, so one run reports every field that differs and not just the first.
    void expectEqual(const GLSnapshot& o) const
    {
        EXPECT_EQ(textures2D, o.textures2D);
        EXPECT_EQ(texturesCube, o.texturesCube);
        EXPECT_EQ(activeTexture, o.activeTexture);
        EXPECT_EQ(framebuffer, o.framebuffer);
        EXPECT_EQ(program, o.program);
        EXPECT_EQ(depthFunc, o.depthFunc);
        EXPECT_EQ(cullMode, o.cullMode);
        EXPECT_EQ(depthTest, o.depthTest);
        EXPECT_EQ(cullFace, o.cullFace);
        EXPECT_EQ(scissor, o.scissor);
        EXPECT_EQ(depthMask, o.depthMask);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(clear[i], o.clear[i]);
        EXPECT_EQ(lineWidth, o.lineWidth);
        EXPECT_EQ(offsetFactor, o.offsetFactor);
    }
};

// Leaves the new texture bound on whichever unit is active, which the caller relies on. The first
// bind also fixes the target of the name, so a 2D and a cube texture need separate names.
GLuint makeTexture(GLenum target)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(target, t);
    return t;
}

class RenderDriverGLTest : public dmvtest::GLFixture {};

} // namespace

TEST_F(RenderDriverGLTest, NestedPushPopLeavesTheContextAsCaptured)
{
    ASSERT_GT(RenderDriver::textureUnitCount(), 4u);
    // A state unlike the defaults, as another renderer could leave it.
    std::vector<GLuint> textures;
    // Units 0, 3, 6 and so on get a 2D texture, and the even ones among them a cube map too: unit
    // 0 has both, unit 3 only the 2D one. A restore that mixes up units or targets then shows as a
    // difference.
    for (std::uint32_t u = 0; u < RenderDriver::textureUnitCount(); u += 3) {
        glActiveTexture(GL_TEXTURE0 + u);
        textures.push_back(makeTexture(GL_TEXTURE_2D));
        if (u % 2 == 0)
            textures.push_back(makeTexture(GL_TEXTURE_CUBE_MAP));
    }
    glActiveTexture(GL_TEXTURE3);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    const GLuint program = dmvtest::rawProgram();
    glUseProgram(program);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glDepthFunc(GL_GEQUAL);
    glCullFace(GL_FRONT);
    glDepthMask(GL_FALSE);
    // These components are exact in binary floating point, so expectEqual can compare them without
    // a tolerance.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glLineWidth(2.0f);
    glPolygonOffset(1.5f, 3.0f);
    const GLSnapshot before = GLSnapshot::take();

    GLuint mine[3];
    glGenTextures(3, mine);
    RenderDriver::pushState();
    // The outermost push makes two records, not one, and its pop drops both: the depth is 2 here
    // and 0 after the last popState.
    EXPECT_EQ(RenderDriver::stackDepth(), 2);
    // The engine starts from its own defaults.
    const GLSnapshot inside = GLSnapshot::take();
    EXPECT_EQ(inside.framebuffer, 0);
    EXPECT_EQ(inside.textures2D[0], 0);
    EXPECT_FALSE(inside.depthTest);
    RenderDriver::enable(GL_CULL_FACE);
    RenderDriver::setActiveTextureUnit(5);
    // The first argument is not the texture unit: with unit 5 active, 0 sets the 2D binding of
    // unit 5, as the read-back below shows.
    RenderDriver::bindTexture(0, TextureHandle(mine[0]));
    RenderDriver::bindTexture(1, TextureHandle(mine[1]));
    RenderDriver::setDepthFunc(GL_ALWAYS);
    RenderDriver::useProgram(ProgramHandle(program));
    RenderDriver::pushState();
    // The inner step moves away from the outer one's active unit, program and framebuffer, so a
    // value that popState missed would stay visible.
    RenderDriver::setActiveTextureUnit(0);
    RenderDriver::bindTexture(0, TextureHandle(mine[2]));
    RenderDriver::bindFramebuffer(FramebufferHandle(fbo));
    RenderDriver::useProgram(ProgramHandle());
    RenderDriver::setClearColor(1, 0, 0, 1);
    RenderDriver::setLineWidth(3.0f);
    RenderDriver::popState();
    // The inner pop gives back the outer step's values.
    GLint unit5 = 0;
    // A raw call, but it names the unit the outer step had set, so the driver's record still
    // agrees with GL.
    glActiveTexture(GL_TEXTURE5);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit5);
    EXPECT_EQ(static_cast<GLuint>(unit5), mine[0]);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program);
    RenderDriver::popState();
    EXPECT_EQ(RenderDriver::stackDepth(), 0);
    // There are no counters without a record, so they may be indexed only between a push and its
    // pop.
    EXPECT_EQ(RenderDriver::counters(), nullptr);

    // Must run before the cleanup below, which changes the very state being compared.
    GLSnapshot::take().expectEqual(before);
    // GL holds an error until it is read, so this also catches one raised much earlier in the
    // sequence.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The program is released first, because GL only marks a program for deletion while it is in
    // use. Textures need no such step: deleting one resets its bindings to 0 in the current
    // context.
    glUseProgram(0);
    glDeleteProgram(program);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(3, mine);
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    glLineWidth(1.0f);
    glPolygonOffset(0, 0);
    glActiveTexture(GL_TEXTURE0);
}

// Each check measures the difference in issued calls from a fresh starting value, so calls made
// earlier do not matter.
TEST_F(RenderDriverGLTest, CachedSettersSkipValuesInForce)
{
    RenderDriver::pushState();
    const auto calls = [] { return RenderDriver::issuedCallCount(); };
    std::uint64_t n = calls();
    RenderDriver::enable(GL_DEPTH_TEST);
    RenderDriver::enable(GL_DEPTH_TEST);
    EXPECT_EQ(calls() - n, 1u);
    // Asks GL directly, to show that the single counted call took effect.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    // A capability the record does not list is sent once and then remembered.
    n = calls();
    ASSERT_EQ(RenderDriver::top()->enables.count(GL_PRIMITIVE_RESTART), 0u);
    RenderDriver::enable(GL_PRIMITIVE_RESTART);
    RenderDriver::enable(GL_PRIMITIVE_RESTART);
    EXPECT_EQ(calls() - n, 1u);
    EXPECT_EQ(RenderDriver::top()->enables.at(GL_PRIMITIVE_RESTART), 1u);
    RenderDriver::disable(GL_PRIMITIVE_RESTART);

    // NaN never equals what is in force, so it is sent every time.
    n = calls();
    const float nan = std::nanf("");
    RenderDriver::setClearColor(nan, 0, 0, 1);
    RenderDriver::setClearColor(nan, 0, 0, 1);
    EXPECT_EQ(calls() - n, 2u);

    // Texture binds: asked counts every call, made only the changes.
    GLuint t = 0;
    glGenTextures(1, &t);
    RenderDriver::setActiveTextureUnit(2);
    // The counters are one flat array with a block for each kind, indexed by texture unit within
    // the block: base + 2 belongs to unit 2, made active just above.
    const std::uint64_t asked = RenderDriver::counters()[RenderDriver::kTextureRequestsBase + 2];
    const std::uint64_t made = RenderDriver::counters()[RenderDriver::kTextureBindsBase + 2];
    RenderDriver::bindTexture(0, TextureHandle(t));
    RenderDriver::bindTexture(0, TextureHandle(t));
    EXPECT_EQ(RenderDriver::counters()[RenderDriver::kTextureRequestsBase + 2] - asked, 2u);
    EXPECT_EQ(RenderDriver::counters()[RenderDriver::kTextureBindsBase + 2] - made, 1u);
    RenderDriver::popState();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glDeleteTextures(1, &t);
}

// Follows setters from outside a push into one, then covers values made of several fields and a
// framebuffer bind that the record does not track.
TEST_F(RenderDriverGLTest, GroupedFieldsAreComparedTogetherAndUncachedCallsLeaveTheRecord)
{
    const auto calls = [] { return RenderDriver::issuedCallCount(); };
    // Outside a push every call goes to GL and nothing is counted.
    std::uint64_t n = calls();
    // This changes the context itself and happens before the push, so popState brings GL_GREATER
    // back and the last line of the test has to undo it.
    RenderDriver::setDepthFunc(ECompareFunc::Greater);
    EXPECT_EQ(calls(), n);
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_GREATER);

    RenderDriver::pushState();
    n = calls();
    const auto blend = [] {
        RenderDriver::setBlendFuncSeparate(GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    };
    blend();
    blend();
    EXPECT_EQ(calls() - n, 1u);
    // One changed field of the four is a new value.
    RenderDriver::setBlendFuncSeparate(GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_ONE);
    // The starting value n was not reset, so this counts all three calls: one sent, one skipped,
    // one sent.
    EXPECT_EQ(calls() - n, 2u);
    GLint dstAlpha = 0;
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    EXPECT_EQ(dstAlpha, GL_ONE);

    // Both faces at once, then one face to what it already has.
    n = calls();
    // FrontAndBack fills both entries of polygonMode. The call for Back then finds Line in its own
    // entry and is skipped, leaving one issued call.
    RenderDriver::setPolygonMode(EFace::FrontAndBack, EPolygonMode::Line);
    RenderDriver::setPolygonMode(EFace::Back, EPolygonMode::Line);
    EXPECT_EQ(calls() - n, 1u);
    EXPECT_EQ(RenderDriver::top()->polygonMode[0], rawValue(EPolygonMode::Line));
    EXPECT_EQ(RenderDriver::top()->polygonMode[1], rawValue(EPolygonMode::Line));

    // The draw binding alone moves; the read binding and the record stay.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    RenderDriver::bindDrawFramebuffer(FramebufferHandle(fbo));
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ(draw, static_cast<GLint>(fbo));
    EXPECT_EQ(read, 0);
    EXPECT_EQ(RenderDriver::top()->framebuffer, 0u);
    // The record still says 0 while GL has the new framebuffer bound for drawing, so this is
    // undone by hand and not left to the pop.
    RenderDriver::bindDrawFramebuffer(FramebufferHandle());
    RenderDriver::popState();
    glDeleteFramebuffers(1, &fbo);
    glDepthFunc(GL_LESS);
}

// A program in use may be named by several records at once. If one kept the id after deletion, a
// later pop could ask GL to use a name that no longer exists.
TEST_F(RenderDriverGLTest, DeletingTheProgramInUseClearsItFromEveryRecord)
{
    ShaderProgram program("attribute vec3 in_position3D;void main(){gl_Position=vec4(in_position3D,1.0);}",
                          "void main(){gl_FragColor=vec4(1.0);}", false, "probe");
    ASSERT_NE(program.programId().raw(), 0u);
    RenderDriver::pushState();
    program.use();
    RenderDriver::pushState();
    RenderDriver::pushState();
    // Copied before deleteProgram, so that the loop below still has the old id to look for.
    const std::uint32_t id = program.programId().raw();
    // The program was set two pushes ago, so this shows that a nested push inherits the value from
    // the record beneath it.
    ASSERT_EQ(RenderDriver::top()->program, id);
    program.deleteProgram();
    for (int i = 0; i < RenderDriver::stackDepth(); ++i)
        EXPECT_NE(RenderDriver::record(i)->program, id) << "record " << i;
    // Starts at -1, so a query that wrote nothing could not pass for 0.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // GL keeps a deleted program current until another is set, so 0 here means that it was also
    // taken out of use.
    EXPECT_EQ(current, 0);
    RenderDriver::popState();
    RenderDriver::popState();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    RenderDriver::popState();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderDriverGLTest, DepthTextureFormatIsProbedOnceAndReused)
{
    dmvtest::LogCapture log;
    // The bit count stays 0 until a format has been found. An earlier test may already have done
    // the probing, so whether the log line is expected depends on this.
    const bool probedBefore = RenderDriver::depthBufferBits() != 0;
    RenderDriver::pushState();
    GLuint t[2];
    glGenTextures(2, t);
    RenderDriver::bindTexture(0, TextureHandle(t[0]));
    GLEnumValue format = 0, type = 0;
    // Works on the 2D texture bound to the active unit, so the bind above has to come first.
    ASSERT_TRUE(RenderDriver::detectAndAttachDepthTexture(64, 32, &format, &type));
    EXPECT_GT(RenderDriver::depthBufferBits(), 0);
    EXPECT_EQ(log.contains(Logger::INFO, "[RenderTarget::detectAndAttachDepthTexture] format : "), !probedBefore);
    // Drops the lines of the first call, so the check below sees only what the second one writes.
    log.clear();
    RenderDriver::bindTexture(0, TextureHandle(t[1]));
    GLEnumValue format2 = 0, type2 = 0;
    ASSERT_TRUE(RenderDriver::detectAndAttachDepthTexture(16, 16, &format2, &type2));
    EXPECT_EQ(format2, format);
    EXPECT_EQ(type2, type);
    EXPECT_FALSE(log.contains(Logger::INFO, "detectAndAttachDepthTexture"));
    GLint w = 0;
    // Reusing the format must not skip the allocation: the second texture still gets storage of
    // its own size, 16 wide.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 16);
    RenderDriver::popState();
    glDeleteTextures(2, t);
}

TEST_F(RenderDriverGLTest, ClearedTargetSavesAnUprightImage)
{
    dmvtest::ScratchDir dir;
    // A render target: colour texture on a framebuffer, top half red, bottom half blue.
    GLuint color = 0, fbo = 0;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    RenderDriver::pushState();
    RenderDriver::bindFramebuffer(FramebufferHandle(fbo));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 64, 32);
    RenderDriver::setClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear obeys the scissor box but not the viewport, so the scissor is what confines the
    // second clear. GL counts rows from the bottom, so rows 0 to 15 turn blue and 16 to 31 stay
    // red.
    RenderDriver::enable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 16);
    RenderDriver::setClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    RenderDriver::disable(GL_SCISSOR_TEST);
    RenderDriver::popState();

    const std::string path = dir.file("target.png");
    ASSERT_TRUE(RenderDriver::saveFramebufferToImage(FramebufferHandle(fbo), 0, 0, 64, 32, path, 64, 32));
    EXPECT_EQ(RenderDriver::stackDepth(), 0);
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(64, 32));
    // QImage counts rows from the top, so its row 0 is GL row 31, which is red. Without the
    // vertical flip this pixel and the next one checked would swap colours.
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(63, 31), qRgb(0, 0, 255));
    // Setting DMV_KEEP_READBACK to a path also saves the image there, for looking at by eye.
    if (const char* keep = std::getenv("DMV_KEEP_READBACK"))
        image.save(QString::fromUtf8(keep));

    // Scaled output.
    ASSERT_TRUE(
        RenderDriver::saveFramebufferToImage(FramebufferHandle(fbo), 0, 0, 64, 32, dir.file("half.png"), 32, 16));
    QImage half(QString::fromStdString(dir.file("half.png")));
    EXPECT_EQ(half.size(), QSize(32, 16));
    EXPECT_EQ(half.pixel(0, 0), qRgb(255, 0, 0));

    // A framebuffer name that does not exist fails and leaves the stack balanced.
    EXPECT_FALSE(
        RenderDriver::saveFramebufferToImage(FramebufferHandle(987654), 0, 0, 8, 8, dir.file("bad.png"), 8, 8));
    EXPECT_EQ(RenderDriver::stackDepth(), 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
}
