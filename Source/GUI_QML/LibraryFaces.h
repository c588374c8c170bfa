#pragma once

#include "Core/Presentation/ApplicationListener.h"

class QQmlContext;

namespace core {
class Application;
}

namespace qml {

class ProjectManagerWrapper;
class TextureImportWrapper;

// The QML faces of the project library and the catalogue, as the front end sets them up:
// the "ObjectsDB" type, the one project manager wrapper (its name and area re-read after
// every engine update) and, once the scene graph is up, the context properties
// "projectManager", "projectsModel" and "textureImporter".
class LibraryFaces : public core::ApplicationListener {
public:
    // Before any QML engine exists.
    static void registerLibraryTypes();

    // After the application's managers exist; loads the catalogue when it is not loaded yet.
    explicit LibraryFaces(core::Application& application);
    ~LibraryFaces() override;
    LibraryFaces(const LibraryFaces&) = delete;
    LibraryFaces& operator=(const LibraryFaces&) = delete;

    // Once the scene graph is up.
    void publish(QQmlContext* context);

    ProjectManagerWrapper* getProjectManagerWrapper() const { return m_projectManager; }

    void update(core::EEditionModeState mode, float dt) override;

private:
    core::Application& m_application;
    ProjectManagerWrapper* m_projectManager = nullptr;
    TextureImportWrapper* m_textureImporter = nullptr;
};

} // namespace qml
