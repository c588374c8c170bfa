/*
 * Shares shaders and programs so that equal requests compile and link once. Plain programs are
 * found by the ids of their shader pair and counted: getProgram and retainProgram add a use, and
 * releaseProgram deletes the program when the count reaches zero. Lighting programs follow a
 * separate path: pass features and engine flags form a key, the key's defines form the source, and
 * programs are shared first by key and then by defines. Shaders stay in their maps after their
 * programs are gone.
 */
#include <GL/glew.h>

#include "Engine3D/GL/ShaderProgramCache.h"

#include <cstdio>

#include "Engine3D/GL/ResourcePaths.h"
#include "Engine3D/GL/Shader.h"
#include "Engine3D/GL/ShaderProgram.h"

namespace engine3D {

namespace {

// These bits are tested in the engine flags, while kFeatureSunLight is tested in the pass's
// feature mask; the value 4 thus means cel shading in one and sun light in the other.
constexpr std::uint32_t kFlagShadows = 1, kFlagNormalMaps = 2, kFlagCelShading = 4, kFlagDynamicLights = 8;
constexpr std::uint32_t kFeatureSunLight = 4;

ShaderProgramCache::EngineFlags g_engineFlags = nullptr;

std::uint32_t currentEngineFlags() { return g_engineFlags ? g_engineFlags() : 0u; }

} // namespace

void ShaderProgramCache::setEngineFlagsSource(EngineFlags source) { g_engineFlags = source; }

ShaderProgramCache& ShaderProgramCache::instance()
{
    // Allocated once and never deleted, so no destructor makes GL calls at process exit, when the
    // context may be gone.
    static ShaderProgramCache* cache = new ShaderProgramCache();
    return *cache;
}

Shader* ShaderProgramCache::shaderFor(std::map<std::string, Shader*>& shaders, std::uint32_t type,
                                      const std::string& text, bool fromFile, const std::string& name)
{
    // Only the text or path is the key: on a hit, fromFile and name are ignored and the first
    // shader's values stay. A file is therefore read once, and later changes on disk are not seen.
    auto it = shaders.find(text);
    if (it != shaders.end())
        return it->second;
    Shader* shader = new Shader(type, text, fromFile, name);
    shaders[text] = shader;
    return shader;
}

std::uint64_t ShaderProgramCache::programKey(const ShaderProgram* program)
{
    if (!program)
        return 0;
    const std::uint64_t v = program->vertexShader() ? program->vertexShader()->shaderId() : 0u;
    const std::uint64_t f = program->fragmentShader() ? program->fragmentShader()->shaderId() : 0u;
    // The fragment id fills the high 32 bits and the vertex id the low ones: fragment 7 and vertex
    // 3 give 7 * 2^32 + 3 = 30064771075.
    return f << 32 | v;
}

ShaderProgram* ShaderProgramCache::getProgram(const std::string& vertexText, const std::string& fragmentText,
                                              bool fromFile, const std::string& name)
{
    Shader* vertex = shaderFor(m_vertexShaders, GL_VERTEX_SHADER, vertexText, fromFile, name);
    Shader* fragment = shaderFor(m_fragmentShaders, GL_FRAGMENT_SHADER, fragmentText, fromFile, name);
    // Compilation must come before the key is built, because a shader's id is 0 until compile()
    // has created its object.
    if (!vertex->compiled())
        vertex->setCompiled(vertex->compile());
    if (!fragment->compiled())
        fragment->setCompiled(fragment->compile());
    const std::uint64_t key = static_cast<std::uint64_t>(fragment->shaderId()) << 32 | vertex->shaderId();
    // Counted on hits as well as misses, so each call needs its own releaseProgram.
    m_programUses[key] += 1;
    auto it = m_programs.find(key);
    if (it != m_programs.end())
        return it->second;
    ShaderProgram* program = new ShaderProgram(vertex, fragment);
    m_programs[key] = program;
    return program;
}

ShaderProgram* ShaderProgramCache::loadProgramFiles(const std::string& vertexFile, const std::string& fragmentFile)
{
    // The full path serves as both the map key and the shader's name, so the name argument stays
    // empty.
    return getProgram(resourcePath("/" + vertexFile),
                      resourcePath("/" + fragmentFile), true, std::string());
}

// Adds a use for the program's shader pair. If the cache has no program for that pair, it links
// its own from the same shaders, so the caller must go on with the returned pointer, which may
// differ from the argument. The shaders are borrowed and must outlive that program.
ShaderProgram* ShaderProgramCache::retainProgram(ShaderProgram* program)
{
    if (!program)
        return nullptr;
    const std::uint64_t key = programKey(program);
    m_programUses[key] += 1;
    auto it = m_programs.find(key);
    if (it != m_programs.end())
        return it->second;
    ShaderProgram* copy = new ShaderProgram(program->vertexShader(), program->fragmentShader());
    m_programs[key] = copy;
    return copy;
}

void ShaderProgramCache::releaseProgram(ShaderProgram* program)
{
    if (!program)
        return;
    // The key is taken while the program still exists; it is needed after the count reaches zero
    // to find the entry to delete.
    const std::uint64_t key = programKey(program);
    std::int32_t& uses = m_programUses[key];
    uses -= 1;
    if (uses != 0)
        return;
    // Erasing the entry ends the life of the reference `uses`, so it must not be read below this
    // point.
    m_programUses.erase(key);
    auto it = m_programs.find(key);
    if (it != m_programs.end()) {
        delete it->second;
        m_programs.erase(it);
    }
}

int ShaderProgramCache::useCount(const ShaderProgram* program) const
{
    // Uses find, because operator[] would insert an entry on a mere query.
    auto it = m_programUses.find(programKey(program));
    return it == m_programUses.end() ? 0 : it->second;
}

bool ShaderProgramCache::holds(const ShaderProgram* program) const
{
    auto it = m_programs.find(programKey(program));
    // The pointer is compared too, since a program linked elsewhere from the same two shaders has
    // the same key.
    return it != m_programs.end() && it->second == program;
}

int ShaderProgramCache::lightingUseCount(const LightingKey& key) const
{
    auto it = m_lightingUses.find(key);
    return it == m_lightingUses.end() ? 0 : it->second;
}

ShaderProgramCache::LightingKey ShaderProgramCache::makeLightingKey(const LightingPassFeatures& pass,
                                                                    std::uint32_t selectionMask,
                                                                    std::uint32_t engineFlags)
{
    LightingKey key;
    key.selectionMask = selectionMask;
    // Selection bit 4 is folded in as bit 27: a texture mask of 1 then becomes 134217729.
    key.textureMask = pass.textureMask | ((selectionMask & 4u) ? (1ull << 27) : 0ull);
    for (int i = 0; i < 4; ++i) {
        // Slots 0 and 2 occupied give 1 | 4 = 5.
        if (pass.slotOccupied[i])
            key.firstSlotsMask |= 1u << i;
    }
    key.filter = pass.filter;
    key.featureMask = pass.featureMask;
    key.engineFlags = engineFlags;
    key.pointLightCount = pass.pointLightCount;
    key.shadowMapCount = pass.shadowMapCount;
    // -1 is an exact marker, so any other value, 0 included, turns the overlay on.
    key.hasOverlayColor = pass.overlayColor0 != -1.0f;
    key.transparent = pass.transparency == 1;
    return key;
}

std::string ShaderProgramCache::lightingDefines(const LightingPassFeatures& pass, std::uint32_t engineFlags)
{
    char buffer[8192];
    int n = 0;
    // snprintf returns the length it wanted to write, so after a cut n reaches or passes the
    // buffer size and further calls do nothing.
    auto add = [&](const char* format, auto... args) {
        if (n >= 0 && static_cast<size_t>(n) < sizeof(buffer)) {
            const int w = std::snprintf(buffer + n, sizeof(buffer) - static_cast<size_t>(n), format, args...);
            if (w > 0)
                n += w;
        }
    };
    add("%s", "\n");
    add("#define %s %d\n", "FILTER_NONE", 0);
    add("#define %s %d\n", "FILTER_HIGHLIGHT", 1);
    add("%s", "\n");
    add("#define %s %d\n", "LIGHT_TYPE_DIRECTIONAL", 0);
    add("#define %s %d\n", "LIGHT_TYPE_POINT", 1);
    add("#define %s %d\n", "LIGHT_TYPE_SPOT", 2);
    add("\n#define USE_FILTER\t%s\n", pass.filter == 1 ? "FILTER_HIGHLIGHT" : "FILTER_NONE");
    if (pass.overlayColor0 != -1.0f)
        add("%s", "#define OVERLAY_COLOR\n");
    // Sun light needs both the engine's dynamic lights and the pass's own feature bit.
    if ((engineFlags & kFlagDynamicLights) && (pass.featureMask & kFeatureSunLight))
        add("%s", "#define SUN_LIGHT\n");
    if (pass.slotOccupied[0])
        add("%s", "#define DIFFUSE_TEXTURE\n");
    if (pass.transparency != 1)
        add("%s", "#define NO_TRANSPARENCY\n");
    if (pass.slotOccupied[1] && (engineFlags & kFlagNormalMaps))
        add("%s", "#define NORMALMAP\n");
    if (engineFlags & kFlagCelShading)
        add("%s", "#define CELSHADING\n");
    // With shadows off the pass's count is dropped, so counts 0 and 3 give the same text and hence
    // share one program.
    if (engineFlags & kFlagShadows)
        add("#define SHADOW_MAP_COUNT %d\n", pass.shadowMapCount);
    else
        add("%s", "#define SHADOW_MAP_COUNT 0\n");
    add("#define POINT_LIGHT_COUNT %d\n", (engineFlags & kFlagDynamicLights) ? pass.pointLightCount : 0);
    // After a cut n can exceed the buffer, so the length is held to 8191, leaving out the
    // terminator.
    const size_t length = static_cast<size_t>(n) < sizeof(buffer) ? static_cast<size_t>(n) : sizeof(buffer) - 1;
    return std::string(buffer, length);
}

ShaderProgram* ShaderProgramCache::getLightingProgram(const LightingPassFeatures& pass, std::uint32_t selectionMask)
{
    // Read once, so the key and the defines are built from the same flags even if the source
    // changes in between.
    const std::uint32_t flags = currentEngineFlags();
    const LightingKey key = makeLightingKey(pass, selectionMask, flags);
    m_lightingUses[key] += 1;
    auto it = m_lightingPrograms.find(key);
    if (it != m_lightingPrograms.end())
        return it->second;
    const std::string defines = lightingDefines(pass, flags);
    // Keys that differ only in what the defines leave out (a shadow count with shadows off,
    // say) name the same source: it is compiled and linked once.
    const auto same = m_lightingBySource.find(defines);
    if (same != m_lightingBySource.end()) {
        // Records the new key as an alias, so the next request with it skips building the defines.
        m_lightingPrograms[key] = same->second;
        return same->second;
    }
    const std::string vertex = readWholeFile(resourcePath("/Shader/Lighting.vsh"));
    const std::string fragment = readWholeFile(resourcePath("/Shader/Lighting.fsh"));
    ShaderProgram* program = nullptr;
    // An unreadable fragment file leads to the variant without defines. Either way the program
    // owns its two shaders, which stay out of the shared shader maps.
    if (!defines.empty() && !fragment.empty())
        program = new ShaderProgram(defines + vertex, defines + fragment, false, "Lighting");
    else
        program = new ShaderProgram(vertex, fragment, false, "Source_Lighting");
    // Both maps point to the same program, and several keys may do so too; anything that deletes
    // it must clear all of those entries.
    m_lightingPrograms[key] = program;
    m_lightingBySource[defines] = program;
    return program;
}

} // namespace engine3D
