/*
 * Links a vertex shader and an optional fragment shader into a GL program and records where its
 * inputs ended up. Constructors and setShaders all lead to link(), which compiles what is not yet
 * compiled, fixes the attribute locations, links, and then fills the uniform table and attribute
 * mask. A program id of 0 means that nothing is linked. The uniform uploads are static and act on
 * whichever program is bound, so use() has to come first.
 */
#include <GL/glew.h>

#include "Engine3D/GL/ShaderProgram.h"

#include <vector>

#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/Shader.h"
#include "Platform/Logger.h"

namespace engine3D {

namespace {

// The position in this table is the index taken by attributeName and attributeLocation and the bit
// number in the attribute mask, so the order must not change.
const char* const kAttributeNames[ShaderProgram::kAttributeCount] = {
    "in_position2D", "in_position3D", "in_normal",    "in_tangent",   "in_texCoord0",
    "in_texCoord1",  "in_texCoord2",  "in_texCoord3", "in_texCoord4", "in_texCoord5",
    "in_texCoord6",  "in_texCoord7",  "in_texCoord3D",
};

// The order must match EUniform: "u_lights" stands at position 8, which is U_LIGHTS, and
// "u_viewProjectionMatrix" at 21.
const char* const kUniformNames[ShaderProgram::kUniformCount] = {
    "u_texture0", "u_texture1", "u_texture2", "u_customTexture0", "u_customTexture1", "u_customTexture2",
    "u_customTexture3", "u_customTexture4", "u_lights", "u_lightCount", "u_eyePosition", "u_custom0",
    "u_custom1", "u_custom2", "u_custom3", "u_custom4", "u_custom5", "u_custom6", "u_custom7", "u_custom8",
    "u_custom9", "u_viewProjectionMatrix", "u_normalMatrix", "u_ambientColor", "u_diffuseColor",
    "u_texCoordTransform", "u_modelMatrix", "u_eyeAt", "u_shininess", "u_specularColor", "u_shadowMaps",
    "u_shadowIntensities", "u_shadowDepthCorrections", "u_shadowCastingLightWorldPos",
    "u_CPS_to_LPS_matrices", "u_shadowCastingLightNears", "u_shadowCastingLightFars",
    "u_shadowAttenuations", "u_sunLightColor", "u_sunLightDirection", "u_sunLightIntensity", "u_fogColor",
    "u_shadowIndirectionCubeMaps", "u_highlight",
};

std::string programInfoLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // The reported length may be 0; the buffer then still has two zeroed chars, so the log reads
    // as an empty string.
    std::vector<GLchar> log(static_cast<size_t>(length > 0 ? length : 1) + 1, 0);
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return std::string(log.data());
}

} // namespace

const char* ShaderProgram::attributeName(int index)
{
    return (index >= 0 && index < kAttributeCount) ? kAttributeNames[index] : "";
}

// The 2D and 3D positions share location 0, so a shader should read just one of them; location 1
// stays unused and the other indices map to themselves.
int ShaderProgram::attributeLocation(int index) { return index == 1 ? 0 : index; }

const char* ShaderProgram::uniformName(int index)
{
    return (index >= 0 && index < kUniformCount) ? kUniformNames[index] : "";
}

ShaderProgram::ShaderProgram()
{
    // GL silently ignores an upload to location -1, so the table is usable before the first link.
    for (std::int32_t& l : m_uniformLocations)
        l = -1;
    resetPassUniformCache();
}

// The shaders are borrowed: they must outlive every later link() of this program.
ShaderProgram::ShaderProgram(Shader* vertexShader, Shader* fragmentShader) : ShaderProgram()
{
    m_vertexShader = vertexShader;
    m_fragmentShader = fragmentShader;
    link();
}

ShaderProgram::ShaderProgram(const std::string& vertexText, const std::string& fragmentText, bool fromFile,
                             const std::string& name)
    : ShaderProgram()
{
    m_vertexShader = new Shader(GL_VERTEX_SHADER, vertexText, fromFile, name);
    m_fragmentShader = new Shader(GL_FRAGMENT_SHADER, fragmentText, fromFile, name);
    m_ownsShaders = true;
    link();
}

ShaderProgram::~ShaderProgram()
{
    release();
    if (m_ownsShaders) {
        delete m_vertexShader;
        delete m_fragmentShader;
    }
}

// Pass uniform locations belong to one link result, so link() and release() both mark them for a
// new lookup.
void ShaderProgram::resetPassUniformCache()
{
    for (std::int32_t& l : m_passUniformCache)
        l = kNotLookedUp;
}

void ShaderProgram::release()
{
    if (m_programId != 0) {
        // The driver hears of it before the id is deleted, because GL may hand the same number to
        // a later program.
        RenderDriver::forgetProgram(ProgramHandle(m_programId));
        glDeleteProgram(m_programId);
    }
    m_programId = 0;
    resetPassUniformCache();
}

void ShaderProgram::deleteProgram() { release(); }

void ShaderProgram::setShaders(Shader* vertexShader, Shader* fragmentShader)
{
    // The same pair is a no-op, even if a shader's source has changed since; call link() for that.
    if (vertexShader == m_vertexShader && fragmentShader == m_fragmentShader)
        return;
    if (m_programId != 0)
        deleteProgram();
    m_vertexShader = vertexShader;
    m_fragmentShader = fragmentShader;
    link();
}

bool ShaderProgram::link()
{
    // The push pairs with the pop after the loop, since use() below changes the bound program.
    // That is why failures break out instead of returning.
    RenderDriver::pushState();
    bool ok = false;
    resetPassUniformCache();
    do {
        // On a relink the old attachments must go first: GL reports an error when a shader is
        // attached twice.
        if (m_programId != 0) {
            if (m_vertexShader && m_vertexShader->shaderId() != 0)
                glDetachShader(m_programId, m_vertexShader->shaderId());
            if (m_fragmentShader && m_fragmentShader->shaderId() != 0)
                glDetachShader(m_programId, m_fragmentShader->shaderId());
        }
        if (!m_vertexShader)
            break;
        if (!m_vertexShader->compiled())
            m_vertexShader->setCompiled(m_vertexShader->compile());
        // A fragment shader with neither name nor source counts as absent, and the program links
        // with the vertex shader alone. An inline shader always has a name ending in ".fsh", so
        // with empty text it fails the link instead.
        const bool hasFragment =
            m_fragmentShader && (!m_fragmentShader->name().empty() || !m_fragmentShader->source().empty());
        if (hasFragment) {
            if (!m_fragmentShader->compiled())
                m_fragmentShader->setCompiled(m_fragmentShader->compile());
            if (!m_fragmentShader->compiled())
                break;
        }
        // Tested after the fragment shader has been compiled, so a single attempt logs the errors
        // of both.
        if (!m_vertexShader->compiled())
            break;
        if (m_programId == 0)
            m_programId = glCreateProgram();
        if (m_programId == 0) {
            LOG_ERROR("Program of \"%s\": no GL program object", m_vertexShader->name().c_str());
            break;
        }
        glAttachShader(m_programId, m_vertexShader->shaderId());
        if (hasFragment)
            glAttachShader(m_programId, m_fragmentShader->shaderId());
        // Bindings take effect only at the next glLinkProgram, so they must precede it. Names the
        // shader does not use do no harm.
        for (int i = 0; i < kAttributeCount; ++i)
            glBindAttribLocation(m_programId, static_cast<GLuint>(attributeLocation(i)), kAttributeNames[i]);
        glLinkProgram(m_programId);
        GLint status = GL_FALSE;
        glGetProgramiv(m_programId, GL_LINK_STATUS, &status);
        if (status != GL_TRUE) {
            LOG_ERROR("Program of \"%s\" and \"%s\" failed to link: %s", m_vertexShader->name().c_str(),
                      hasFragment ? m_fragmentShader->name().c_str() : "", programInfoLog(m_programId).c_str());
            // Resets the id to 0, so a later link() starts with a new program object.
            deleteProgram();
            break;
        }
        for (int i = 0; i < kUniformCount; ++i)
            m_uniformLocations[i] = glGetUniformLocation(m_programId, kUniformNames[i]);
        m_attributeMask = 0;
        for (int i = 0; i < kAttributeCount; ++i) {
            // The bit is the table index, not the location: a shader reading in_position3D and
            // in_normal gives 2 | 4 = 6, though in_position3D sits at location 0.
            if (glGetAttribLocation(m_programId, kAttributeNames[i]) != -1)
                m_attributeMask |= 1u << i;
        }
        // glUniform1i writes to the bound program, so the bind comes before the two sampler
        // settings.
        use();
        glUniform1i(m_uniformLocations[U_TEXTURE0], 0);
        glUniform1i(m_uniformLocations[U_TEXTURE1], 1);
        ok = true;
    } while (false);
    RenderDriver::popState();
    return ok;
}

void ShaderProgram::use() { RenderDriver::useProgram(ProgramHandle(m_programId)); }

std::int32_t ShaderProgram::uniformLocation(const char* name) const
{
    if (m_programId == 0)
        return kAbsent;
    const GLint l = glGetUniformLocation(m_programId, name);
    // GL's -1 becomes -2 because -1 already means "not looked up" in the pass cache. GL ignores
    // only -1, so test for kAbsent before uploading.
    return l == -1 ? kAbsent : l;
}

void ShaderProgram::setUniform1i(std::int32_t location, std::int32_t value) { glUniform1i(location, value); }

void ShaderProgram::setUniform1f(std::int32_t location, float value) { glUniform1f(location, value); }

void ShaderProgram::setUniform2f(std::int32_t location, float x, float y) { glUniform2f(location, x, y); }

void ShaderProgram::setUniform2i(std::int32_t location, std::int32_t x, std::int32_t y) { glUniform2i(location, x, y); }

void ShaderProgram::setUniform3f(std::int32_t location, float x, float y, float z) { glUniform3f(location, x, y, z); }

void ShaderProgram::setUniform4f(std::int32_t location, float x, float y, float z, float w)
{
    glUniform4f(location, x, y, z, w);
}

void ShaderProgram::setUniform1iv(std::int32_t location, int count, const std::int32_t* values)
{
    glUniform1iv(location, count, values);
}

void ShaderProgram::setUniform1fv(std::int32_t location, int count, const float* values)
{
    glUniform1fv(location, count, values);
}

void ShaderProgram::setUniform3fv(std::int32_t location, int count, const float* values)
{
    glUniform3fv(location, count, values);
}

// Each element is four floats: a count of 2 reads 8 values.
void ShaderProgram::setUniform4fv(std::int32_t location, int count, const float* values)
{
    glUniform4fv(location, count, values);
}

// Each matrix is nine tightly packed floats, without padding between columns.
void ShaderProgram::setUniformMatrix3fv(std::int32_t location, int count, const float* values)
{
    glUniformMatrix3fv(location, count, GL_FALSE, values);
}

void ShaderProgram::setUniformMatrix4fv(std::int32_t location, int count, const float* values)
{
    glUniformMatrix4fv(location, count, GL_FALSE, values);
}

} // namespace engine3D
