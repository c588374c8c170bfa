/*
 * Holds one GLSL source and turns it into a GL shader object. The constructor or setSource fixes
 * the text, and nothing reaches GL until compile(). compile() only returns its result: the caller
 * stores it with setCompiled, and setSource clears that flag so that the next link compiles again.
 */
#include <GL/glew.h>

#include "Engine3D/GL/Shader.h"

#include <vector>

#include "Engine3D/GL/ResourcePaths.h"
#include "Platform/Logger.h"

namespace engine3D {

// GLSL wants #version ahead of all other code; the empty defines erase precision qualifiers from
// the source.
const char* const Shader::kPreamble = "#version 120\n\n#define lowp\n#define mediump\n#define highp\n";

namespace {

// Empty text stays empty, so compile() can still recognise and reject it.
std::string withPreamble(const std::string& text) { return text.empty() ? text : Shader::kPreamble + text; }

} // namespace

Shader::Shader(std::uint32_t type, const std::string& text, bool fromFile, const std::string& name)
    : m_type(type), m_fromFile(fromFile)
{
    if (fromFile) {
        m_name = text;
        m_source = withPreamble(readWholeFile(text));
    } else {
        m_name = name + (type == GL_VERTEX_SHADER ? ".vsh" : ".fsh");
        m_source = withPreamble(text);
    }
}

Shader::~Shader()
{
    if (m_shaderId != 0)
        glDeleteShader(m_shaderId);
    m_shaderId = 0;
}

void Shader::setSource(const std::string& text)
{
    m_compiled = false;
    m_source = withPreamble(text);
}

bool Shader::compile()
{
    if (m_source.empty())
        return false;
    // The object is reused on a recompile, so the id stays valid in program keys.
    if (m_shaderId == 0)
        m_shaderId = glCreateShader(m_type);
    if (m_shaderId == 0) {
        LOG_ERROR("Shader \"%s\": no GL shader object", m_name.c_str());
        return false;
    }
    const GLchar* text = m_source.c_str();
    glShaderSource(m_shaderId, 1, &text, nullptr);
    glCompileShader(m_shaderId);
    GLint status = GL_FALSE;
    glGetShaderiv(m_shaderId, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(m_shaderId, GL_INFO_LOG_LENGTH, &length);
        std::vector<GLchar> log(static_cast<size_t>(length > 0 ? length : 1) + 1, 0);
        glGetShaderInfoLog(m_shaderId, static_cast<GLsizei>(log.size()), nullptr, log.data());
        LOG_ERROR("Shader \"%s\" failed to compile: %s", m_name.c_str(), log.data());
    }
    return status == GL_TRUE;
}

} // namespace engine3D
