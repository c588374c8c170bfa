#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace proto {
namespace engine3D {
class Model;
}
} // namespace proto

namespace engine3D {

class Mesh;
class MeshManager;

class MeshManagerListener {
public:
    virtual ~MeshManagerListener() = default;
    // Once per mesh of a model read from its file (not for a cached model).
    virtual void onModelLoaded(MeshManager*, const std::string& /*path*/, Mesh*) {}
    virtual void onModelReleased() {}
};

// Loads model files (".mod") into meshes, cached by category and path; owns the meshes. The
// render engine makes the one instance.
class MeshManager {
public:
    // The largest unpacked model we accept (any of ours is far smaller).
    static constexpr std::uint32_t kMaxUnpackedModelSize = 128u * 1024u * 1024u;

    MeshManager();
    ~MeshManager();
    MeshManager(const MeshManager&) = delete;
    MeshManager& operator=(const MeshManager&) = delete;

    static MeshManager* instance();

    // Appends the model's meshes to `meshes`; false (logged) when the file cannot be used.
    bool loadModel(const std::string& category, const std::string& path, std::vector<Mesh*>& meshes, int options = 0);
    // Appends the cached meshes; never reads a file.
    bool getModel(const std::string& category, const std::string& path, std::vector<Mesh*>& meshes) const;
    bool findLoadedModel(const std::string& category, const std::string& path, std::vector<Mesh*>& meshes) const
    {
        return getModel(category, path, meshes);
    }
    void releaseMesh(Mesh* mesh);

    void addListener(MeshManagerListener* listener);
    void removeListener(MeshManagerListener* listener);
    void dump() const;

    // Reads and unpacks a model file (size-capped, logged).
    static bool readModelFile(const std::string& path, proto::engine3D::Model& model);

private:
    std::map<std::string, std::map<std::string, std::vector<Mesh*>>> m_models;
    std::vector<MeshManagerListener*> m_listeners;
    int m_broadcasting = 0;
};

} // namespace engine3D
