// Arbitrary bytes as a model file and the materials library beside it: whatever the loader
// accepts must load, make an entity and release without crashing, hanging or leaking.
// Input: a 16-bit little-endian length L, L bytes of ".matl", the rest the ".mod" file.
#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Engine3D/Mesh.h"
#include "Engine3D/MeshEntity.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/RenderEngine.h"
#include "Platform/Logger.h"

namespace {

class QuietLog : public LogObserver {
public:
    void onLogEntry(int, const char*, int, const std::string&) override {}
};

// A surfaceless EGL context: the loader uploads geometry, and fuzzing runs without a display.
bool makeContext()
{
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay)
        return false;
    EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
        return false;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        config = nullptr; // EGL_KHR_no_config_context: surfaceless drivers offer none
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    return context != EGL_NO_CONTEXT && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

std::string g_folder;

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QuietLog quiet;
    Logger::addObserver(&quiet);
    if (!makeContext()) {
        std::fprintf(stderr, "fuzz_Model: no EGL context\n");
        std::abort();
    }
    static engine3D::RenderEngine* engine = new engine3D::RenderEngine();
    engine->initialize();
    char pattern[] = "/tmp/fuzz-model-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_folder = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t libraryLength = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
    writeFile(g_folder + "/Fuzz.matl", data + 2, libraryLength);
    writeFile(g_folder + "/Fuzz.mod", data + 2 + libraryLength, size - 2 - libraryLength);
    engine3D::MeshManager* manager = engine3D::MeshManager::instance();
    std::vector<engine3D::Mesh*> meshes;
    if (!manager->loadModel("fuzz", g_folder + "/Fuzz.mod", meshes))
        return 0;
    // Every mesh goes through an entity; the last one releases it from the cache.
    for (engine3D::Mesh* mesh : meshes) {
        engine3D::MeshEntity* entity = mesh->createEntity();
        (void)mesh->computeAABB();
        mesh->destroyEntity(entity);
    }
    std::vector<engine3D::Mesh*> left;
    if (manager->getModel("fuzz", g_folder + "/Fuzz.mod", left))
        std::abort();
    return 0;
}
