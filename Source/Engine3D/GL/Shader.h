#pragma once

#include <cstdint>
#include <string>

namespace engine3D {

// One GLSL 1.20 shader; every non-empty source gets the common preamble in front.
class Shader {
public:
    static const char* const kPreamble;

    // `type` is GL_VERTEX_SHADER or GL_FRAGMENT_SHADER. From a file, `text` is the path.
    Shader(std::uint32_t type, const std::string& text, bool fromFile, const std::string& name);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    void setSource(const std::string& text);
    // Compiles the source; false for an empty source. A failure logs the GL info log.
    bool compile();

    const std::string& name() const { return m_name; }
    const std::string& source() const { return m_source; }
    std::uint32_t shaderId() const { return m_shaderId; }
    std::uint32_t type() const { return m_type; }
    bool compiled() const { return m_compiled; }
    void setCompiled(bool compiled) { m_compiled = compiled; }
    bool fromFile() const { return m_fromFile; }

private:
    std::string m_name;
    std::string m_source;
    std::uint32_t m_shaderId = 0;
    std::uint32_t m_type = 0;
    bool m_compiled = false;
    bool m_fromFile = false;
};

} // namespace engine3D
