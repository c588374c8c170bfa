#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace engine3D {

class Shader;
class ShaderProgram;

// What a material pass tells the cache to choose its "Lighting" variant.
struct LightingPassFeatures {
    std::uint64_t textureMask = 0;     // texture-presence mask of the pass
    bool slotOccupied[4] = {false, false, false, false};
    std::uint32_t filter = 0;          // 0 FILTER_NONE, 1 FILTER_HIGHLIGHT
    std::uint32_t featureMask = 0;     // bit value 4: sun light
    std::int32_t pointLightCount = 0;
    std::int32_t shadowMapCount = 0;
    float overlayColor0 = -1.0f;       // first overlay component; -1 means none
    int transparency = 0;
};

// The process-wide owner of shaders (shared by text or path) and programs (shared by shader
// pair, counted by use), and of the generated variants of the material lighting shader.
class ShaderProgramCache {
public:
    struct LightingKey {
        std::uint32_t selectionMask = 0;
        std::uint64_t textureMask = 0;
        std::uint32_t firstSlotsMask = 0;
        std::uint32_t filter = 0;
        std::uint32_t featureMask = 0;
        std::uint32_t engineFlags = 0;
        std::int32_t pointLightCount = 0;
        std::int32_t shadowMapCount = 0;
        bool hasOverlayColor = false;
        bool transparent = false;

        bool operator<(const LightingKey& o) const
        {
            return std::tie(selectionMask, textureMask, firstSlotsMask, filter, featureMask, engineFlags,
                            pointLightCount, shadowMapCount, hasOverlayColor, transparent) <
                   std::tie(o.selectionMask, o.textureMask, o.firstSlotsMask, o.filter, o.featureMask,
                            o.engineFlags, o.pointLightCount, o.shadowMapCount, o.hasOverlayColor, o.transparent);
        }
    };

    static ShaderProgramCache& instance();

    // The render engine's flags (shadows, lights...) choose lighting variants; the engine,
    // which sits above this floor, registers where to read them. Without it they are 0.
    using EngineFlags = std::uint32_t (*)();
    static void setEngineFlagsSource(EngineFlags source);

    ShaderProgram* getProgram(const std::string& vertexText, const std::string& fragmentText, bool fromFile,
                              const std::string& name);
    ShaderProgram* loadProgramFiles(const std::string& vertexFile, const std::string& fragmentFile);
    ShaderProgram* retainProgram(ShaderProgram* program);
    void releaseProgram(ShaderProgram* program);
    ShaderProgram* getLightingProgram(const LightingPassFeatures& pass, std::uint32_t selectionMask);

    static LightingKey makeLightingKey(const LightingPassFeatures& pass, std::uint32_t selectionMask,
                                       std::uint32_t engineFlags);
    // The defines put in front of both Lighting sources.
    static std::string lightingDefines(const LightingPassFeatures& pass, std::uint32_t engineFlags);
    static std::uint64_t programKey(const ShaderProgram* program);

    int useCount(const ShaderProgram* program) const;
    bool holds(const ShaderProgram* program) const;
    int lightingUseCount(const LightingKey& key) const;
    // Programs linked: passes whose keys differ in what the source ignores share one.
    std::size_t lightingVariantCount() const { return m_lightingBySource.size(); }

private:
    ShaderProgramCache() = default;
    Shader* shaderFor(std::map<std::string, Shader*>& shaders, std::uint32_t type, const std::string& text,
                      bool fromFile, const std::string& name);

    std::map<std::uint64_t, ShaderProgram*> m_programs;
    std::map<std::uint64_t, std::int32_t> m_programUses;
    std::map<LightingKey, ShaderProgram*> m_lightingPrograms;
    std::map<std::string, ShaderProgram*> m_lightingBySource;
    std::map<LightingKey, std::int32_t> m_lightingUses;
    std::map<std::string, Shader*> m_vertexShaders;
    std::map<std::string, Shader*> m_fragmentShaders;
};

} // namespace engine3D
