#pragma once

#include <cstdint>
#include <string>

#include "Engine3D/GL/GLHandle.h"

namespace engine3D {

class Shader;

// A linked vertex + fragment pair with the engine's fixed attribute locations and the
// standard uniform table, plus a lazily filled table for the material drawing code.
class ShaderProgram {
public:
    static constexpr int kAttributeCount = 13;
    static constexpr int kUniformCount = 44;
    static constexpr int kPassUniformCount = 36;
    static constexpr std::int32_t kNotLookedUp = -1;
    static constexpr std::int32_t kAbsent = -2;

    // Standard uniform indices (a few that callers name).
    enum EUniform {
        U_TEXTURE0 = 0,
        U_TEXTURE1 = 1,
        U_TEXTURE2 = 2,
        U_LIGHTS = 8,
        U_LIGHT_COUNT = 9,
        U_EYE_POSITION = 10,
        U_CUSTOM0 = 11,
        U_VIEW_PROJECTION_MATRIX = 21,
        U_NORMAL_MATRIX = 22,
        U_AMBIENT_COLOR = 23,
        U_DIFFUSE_COLOR = 24,
        U_TEX_COORD_TRANSFORM = 25,
        U_MODEL_MATRIX = 26,
        U_EYE_AT = 27,
        U_SHININESS = 28,
        U_SPECULAR_COLOR = 29,
        U_SHADOW_MAPS = 30,
        U_SHADOW_INTENSITIES = 31,
        U_CPS_TO_LPS_MATRICES = 34,
        U_SUN_LIGHT_COLOR = 38,
        U_SUN_LIGHT_DIRECTION = 39,
        U_SUN_LIGHT_INTENSITY = 40,
        U_FOG_COLOR = 41,
        U_HIGHLIGHT = 43
    };

    static const char* attributeName(int index);
    static int attributeLocation(int index);
    static const char* uniformName(int index);

    ShaderProgram();
    // Does not own the shaders; links.
    ShaderProgram(Shader* vertexShader, Shader* fragmentShader);
    // Owns two shaders made from the texts; links.
    ShaderProgram(const std::string& vertexText, const std::string& fragmentText, bool fromFile,
                  const std::string& name);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void setShaders(Shader* vertexShader, Shader* fragmentShader);
    bool link();
    void use();
    void deleteProgram();
    // Location of any uniform, -2 when the program lacks it.
    std::int32_t uniformLocation(const char* name) const;

    ProgramHandle programId() const { return ProgramHandle(m_programId); }
    Shader* vertexShader() const { return m_vertexShader; }
    Shader* fragmentShader() const { return m_fragmentShader; }
    std::int32_t standardUniform(int index) const { return m_uniformLocations[index]; }
    std::uint32_t attributeMask() const { return m_attributeMask; }
    bool ownsShaders() const { return m_ownsShaders; }
    std::int32_t* passUniformCache() { return m_passUniformCache; }
    const std::int32_t* passUniformCache() const { return m_passUniformCache; }

    // Uniform uploads to the program in use, at a location it gave. `count` counts array
    // elements (vectors, matrices); matrices are column-major.
    static void setUniform1i(std::int32_t location, std::int32_t value);
    static void setUniform1f(std::int32_t location, float value);
    static void setUniform2f(std::int32_t location, float x, float y);
    static void setUniform2i(std::int32_t location, std::int32_t x, std::int32_t y);
    static void setUniform3f(std::int32_t location, float x, float y, float z);
    static void setUniform4f(std::int32_t location, float x, float y, float z, float w);
    static void setUniform1iv(std::int32_t location, int count, const std::int32_t* values);
    static void setUniform1fv(std::int32_t location, int count, const float* values);
    static void setUniform3fv(std::int32_t location, int count, const float* values);
    static void setUniform4fv(std::int32_t location, int count, const float* values);
    static void setUniformMatrix3fv(std::int32_t location, int count, const float* values);
    static void setUniformMatrix4fv(std::int32_t location, int count, const float* values);

private:
    void resetPassUniformCache();
    void release();

    std::uint32_t m_programId = 0;
    Shader* m_vertexShader = nullptr;
    Shader* m_fragmentShader = nullptr;
    std::int32_t m_uniformLocations[kUniformCount];
    std::uint32_t m_attributeMask = 0;
    bool m_ownsShaders = false;
    std::int32_t m_passUniformCache[kPassUniformCount];
};

} // namespace engine3D
