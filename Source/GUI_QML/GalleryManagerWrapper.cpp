/*
 * Lets the interface log a user in to the photo gallery and send images. client() fetches the one
 * GalleryManager and, if it has no project source yet, hands it g_openProject, through which it
 * can ask for the project's name, gallery id, room count, area and screenshots. Calls go down to
 * that manager, and its signals come back through the slots, which emit this object's own. Without
 * a manager the calls do nothing, and isUserRegistered answers false.
 */
#include "GUI_QML/GalleryManagerWrapper.h"

#include "Architecture/Architecture.h"
#include "Architecture/Storey.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/QtText.h"
#include "Utilities/GalleryManager.h"

namespace qml {

namespace {

// What a publication takes of the open project, its site and the screenshots.
class OpenProjectSource : public utilities::GalleryProjectSource {
public:
    bool hasCurrentProject() const override { return project() != nullptr; }
    QString currentProjectName() const override { return project() ? fromUtf8(project()->getName()) : QString(); }
    QString currentProjectGalleryId() const override
    {
        return project() ? fromUtf8(project()->getGalleryId()) : QString();
    }
    void setCurrentProjectGalleryId(const QString& id) override
    {
        // With no project open the id is dropped silently.
        if (core::Project* p = project())
            p->setGalleryId(toUtf8(id));
    }
    int currentRoomCount() const override
    {
        // A missing link anywhere in this chain gives a count of 0. Only the active storey's rooms
        // are counted, whereas currentAreaSize asks the architecture as a whole.
        core::ArchitectureSite* s = site();
        core::StoreyNode* node = s ? s->getActiveStoreyNode() : nullptr;
        arch::Storey* storey = node ? node->getStorey() : nullptr;
        return storey ? static_cast<int>(storey->getRooms().size()) : 0;
    }
    double currentAreaSize() const override
    {
        core::ArchitectureSite* s = site();
        arch::Architecture* architecture = s ? s->getArchitecture() : nullptr;
        return architecture ? architecture->getAreaSize() : 0.0;
    }
    QStringList screenshots() const override
    {
        ApplicationWrapper* wrapper = ApplicationWrapper::getInstance();
        return wrapper ? wrapper->screenshots() : QStringList();
    }

private:
    // Looked up anew for every question, so the source follows a change of project and holds no
    // pointer to the one before.
    static core::Project* project()
    {
        core::ProjectManager* library = core::ProjectManager::getInstance();
        return library ? library->getCurrentProject() : nullptr;
    }
    static core::ArchitectureSite* site()
    {
        core::Application* application = ApplicationWrapper::coreApplication();
        return application ? application->getCurrentSite() : nullptr;
    }
};

// The gallery is given this object's address. With static lifetime it does not end with any one
// wrapper, and having no state of its own it can serve them all.
OpenProjectSource g_openProject;

utilities::GalleryManager* client()
{
    utilities::GalleryManager* gallery = utilities::GalleryManager::getInstance();
    // A source that is already set is left in place.
    if (gallery && !gallery->getProjectSource())
        gallery->setProjectSource(&g_openProject);
    return gallery;
}

} // namespace

GalleryManagerWrapper::GalleryManagerWrapper(QObject* parent) : QObject(parent) {}

void GalleryManagerWrapper::userRegisteredSlot(bool result) { emit userRegistered(result); }
void GalleryManagerWrapper::imagesSentSlot(bool result) { emit imagesSent(result); }
void GalleryManagerWrapper::requestTimeoutSlot() { emit requestTimeout(); }
void GalleryManagerWrapper::requestErrorSlot(int error) { emit requestError(error); }

void GalleryManagerWrapper::logUser(const QString& login, const QString& password)
{
    utilities::GalleryManager* gallery = client();
    if (!gallery)
        return;
    // Connected before the request, so that an answer given while logUser still runs is not
    // missed.
    connect(gallery, &utilities::GalleryManager::userRegistered, this, &GalleryManagerWrapper::userRegisteredSlot);
    connect(gallery, &utilities::GalleryManager::requestTimeout, this, &GalleryManagerWrapper::requestTimeoutSlot);
    connect(gallery, &utilities::GalleryManager::requestError, this, &GalleryManagerWrapper::requestErrorSlot);
    gallery->logUser(login, password);
}

void GalleryManagerWrapper::sendImages()
{
    utilities::GalleryManager* gallery = client();
    if (!gallery)
        return;
    connect(gallery, &utilities::GalleryManager::imagesSent, this, &GalleryManagerWrapper::imagesSentSlot);
    connect(gallery, &utilities::GalleryManager::requestTimeout, this, &GalleryManagerWrapper::requestTimeoutSlot);
    connect(gallery, &utilities::GalleryManager::requestError, this, &GalleryManagerWrapper::requestErrorSlot);
    gallery->sendImages();
}

bool GalleryManagerWrapper::isUserRegistered()
{
    utilities::GalleryManager* gallery = client();
    return gallery && gallery->isUserRegistered();
}

void GalleryManagerWrapper::resetUser()
{
    if (utilities::GalleryManager* gallery = client())
        gallery->resetUser();
}

} // namespace qml
