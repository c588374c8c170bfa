/*
 * Reads model files into Mesh objects and keeps them in a map from category to path to mesh list.
 * loadModel answers from that map when it can; otherwise it loads the material library beside the
 * file, parses the model, and announces each new mesh to the listeners. The meshes handed out are
 * raw pointers that stay owned here until releaseMesh or the destructor deletes them.
 */
#include "Engine3D/MeshManager.h"

#include <algorithm>

#include "Engine3D/GL/PackedFile.h"
#include "Engine3D/MaterialsLibrary.h"
#include "Engine3D/Mesh.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/Logger.h"
#include "Platform/StringUtils.h"

namespace engine3D {

namespace {
MeshManager* g_manager = nullptr;
} // namespace

MeshManager::MeshManager() { g_manager = this; }

MeshManager::~MeshManager()
{
    // Clears the global pointer only if it still refers to this object, so a later instance stays
    // registered.
    if (g_manager == this)
        g_manager = nullptr;
    for (auto& category : m_models)
        for (auto& model : category.second)
            for (Mesh* mesh : model.second)
                delete mesh;
}

MeshManager* MeshManager::instance() { return g_manager; }

bool MeshManager::readModelFile(const std::string& path, proto::engine3D::Model& model)
{
    std::vector<unsigned char> bytes;
    // The cap of 134,217,728 bytes also keeps the size within int for the parse call below.
    if (!PackedFile::read(path, "model", bytes, kMaxUnpackedModelSize))
        return false;
    return model.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
}

bool MeshManager::loadModel(const std::string& category, const std::string& path, std::vector<Mesh*>& meshes, int)
{
    // The cache is keyed by category first, so one path loaded under two categories yields two
    // separate sets of meshes.
    auto& models = m_models[category];
    auto cached = models.find(path);
    if (cached != models.end()) {
        meshes.insert(meshes.end(), cached->second.begin(), cached->second.end());
        return true;
    }
    const std::string extension = utilities::fileExtension(path);
    const std::string base = utilities::baseName(path);
    if (extension != "mod") {
        LOG_ERROR("Unreconized file extention, please notice only lower case extention is supported : \"%s\"",
                  extension.c_str());
        return false;
    }
    MaterialsLibrary library;
    library.loadFromFile(utilities::directoryOf(path) + "/" + base + ".matl");
    proto::engine3D::Model model;
    DMV_CHECK(readModelFile(path, model), false, "Can't load model in file : \"%s\"", path.c_str());
    for (const proto::engine3D::Mesh& entry : model.meshes()) {
        auto* mesh = new Mesh();
        mesh->loadFromProto(entry, base, library);
        meshes.push_back(mesh);
        models[path].push_back(mesh);
        // While this count is above zero, removeListener blanks an entry instead of erasing it, so
        // positions in the list do not shift under the loop.
        ++m_broadcasting;
        // Loops by index and reads the size afresh, because a callback may add listeners and make
        // the vector reallocate; one added this way hears of this same mesh.
        for (std::size_t i = 0; i < m_listeners.size(); ++i)
            if (MeshManagerListener* listener = m_listeners[i])
                listener->onModelLoaded(this, path, mesh);
        // Only the outermost broadcast sweeps out blanked entries, since a callback may itself
        // load a model and an outer loop could still be running.
        if (--m_broadcasting == 0)
            m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
    }
    return true;
}

bool MeshManager::getModel(const std::string& category, const std::string& path, std::vector<Mesh*>& meshes) const
{
    auto c = m_models.find(category);
    if (c == m_models.end())
        return false;
    auto m = c->second.find(path);
    if (m == c->second.end())
        return false;
    meshes.insert(meshes.end(), m->second.begin(), m->second.end());
    return true;
}

// Pointers obtained from loadModel or getModel for this mesh are dangling afterwards. A mesh not
// found in the map is left alone.
void MeshManager::releaseMesh(Mesh* mesh)
{
    for (auto& category : m_models) {
        for (auto model = category.second.begin(); model != category.second.end(); ++model) {
            auto& list = model->second;
            auto it = std::find(list.begin(), list.end(), mesh);
            if (it == list.end())
                continue;
            list.erase(it);
            // An empty list must not stay behind: loadModel would take it for a cached model and
            // return no meshes instead of reading the file. The iterator is invalid after the
            // erase, but the function returns without using it.
            if (list.empty())
                category.second.erase(model);
            delete mesh;
            return;
        }
    }
}

void MeshManager::addListener(MeshManagerListener* listener) { m_listeners.push_back(listener); }

void MeshManager::removeListener(MeshManagerListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return;
    if (m_broadcasting > 0)
        *it = nullptr;
    else
        m_listeners.erase(it);
}

void MeshManager::dump() const
{
    for (const auto& category : m_models) {
        LOG_INFO("%s", category.first.c_str());
        for (const auto& model : category.second) {
            LOG_INFO("\t%s", model.first.c_str());
            for (const Mesh* mesh : model.second)
                LOG_INFO("\t\t %s", mesh->getName().c_str());
        }
    }
}

} // namespace engine3D
