/*
 * Puts the project library and the object catalogue within reach of QML. The constructor makes
 * sure a catalogue is loaded, builds the project wrapper and subscribes to the application's
 * updates. Publishing then hands the wrappers to a QML context, and each update refreshes the
 * project wrapper while the project manager still exists. Both wrappers are held by raw pointer
 * and deleted in the destructor.
 */
#include "GUI_QML/LibraryFaces.h"

#include <QQmlContext>
#include <QtQml>

#include "Core/Application/Application.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "GUI_QML/ObjectsDBWrapper.h"
#include "GUI_QML/ProjectManagerWrapper.h"
#include "GUI_QML/TextureImportWrapper.h"
#include "Platform/Logger.h"

namespace qml {

void LibraryFaces::registerLibraryTypes() { qmlRegisterType<ObjectsDBWrapper>("ObjectsDB", 1, 0, "ObjectsDB"); }

LibraryFaces::LibraryFaces(core::Application& application) : m_application(application)
{
    if (!core::DatabaseManager::getInstance())
        m_application.reloadObjectDatabase();
    if (!m_application.getProjectManager())
        LOG_ERROR("The project library does not exist: the projects menu stays empty");
    // Built even when there is no project manager, so publish() and update() can use the pointer
    // without a check.
    m_projectManager = new ProjectManagerWrapper(m_application.getProjectManager(), &m_application);
    m_application.addListener(this);
}

LibraryFaces::~LibraryFaces()
{
    // Unsubscribing comes first, so that no update can reach a deleted wrapper.
    m_application.removeListener(this);
    delete m_textureImporter;
    delete m_projectManager;
}

void LibraryFaces::publish(QQmlContext* context)
{
    if (!context)
        return;
    // A context property does not pass ownership to QML, so the wrappers must live as long as the
    // context uses them.
    context->setContextProperty("projectManager", m_projectManager);
    context->setContextProperty("projectsModel", m_projectManager->projects());
    // The importer loads textures: it comes with the scene graph's context.
    if (!m_textureImporter)
        m_textureImporter = new TextureImportWrapper();
    context->setContextProperty("textureImporter", m_textureImporter);
}

void LibraryFaces::update(core::EEditionModeState /*mode*/, float /*dt*/)
{
    // After the managers are gone the wrapper's library is too.
    if (m_application.getProjectManager())
        m_projectManager->updateProperties();
}

} // namespace qml
