/*
 * Makes project archives and pictures and hands them to the platform object, which shares them or
 * attaches them to a mail. Exports of one project to share or mail meet in projectArchive(), which
 * works by the project's position in the library; exporting all projects runs its own loop because
 * names must also differ from each other. Failure travels as an empty path, and the callers then
 * leave that file out or stop. A small listener lets the desktop bridge ask for a fresh thumbnail
 * before it shares.
 */
#include "GUI_QML/SharingWrapper.h"

#include <QFile>
#include <QFileInfo>

#include <set>

#include "Core/Application/Application.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Projects/ProjectManagerDelegate.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/CrashReportWrapper.h"
#include "GUI_QML/QtText.h"
#include "Platform/Logger.h"
#include "Platform/MacOSSpecifications.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Utilities/ServiceSettings.h"

namespace qml {

namespace {

const char* const kArchiveMimeType = "application/octet-stream";
const char* const kPictureMimeType = "image/jpg";
const char* const kShareTitleKey = "SHARE_EXPORT_DMVA";
const char* const kSupportSubject = "Crash report";
const char* const kSupportBody = "Please explain your problem ( english or french ).";
// File names are at most 255 bytes: room for a " (n)" and ".dmva".
const int kMaxArchiveNameBytes = 200;

// May be null, so each use is checked first.
platform::PlatformSpecifications* platformObject() { return platform::PlatformSpecifications::instance(); }

std::string shareTitle()
{
    core::Localizer* localizer = core::Localizer::instance();
    // Without a localizer the key itself serves as the title.
    return localizer ? localizer->translate(kShareTitleKey) : std::string(kShareTitleKey);
}

// Empty without a platform object; projectArchive() takes that as a failure.
std::string tempFolder() { return platformObject() ? platformObject()->getTempPath() : std::string(); }

} // namespace

// Saves the open project's thumbnail before anything is shared.
class ShareHook : public platform::MacOSSpecificationsListener {
public:
    // The wrapper owns the hook, so the reference stays valid for the hook's whole life.
    explicit ShareHook(SharingWrapper& sharing) : m_sharing(sharing) {}
    void onBeforeShareFiles() override { m_sharing.saveThumbnailOfCurrentProject(); }

private:
    SharingWrapper& m_sharing;
};

SharingWrapper::SharingWrapper(core::Application& core, CrashReportWrapper& crashReport)
    : QObject(nullptr), m_core(core), m_crashReport(crashReport)
{
    // If any of the three is absent no hook is made, and the destructor then leaves the bridge's
    // listener alone.
    platform::MacOSSpecifications* bridge = platform::MacOSSpecifications::getInstance();
    if (!bridge || !platformObject() || !m_core.getProjectManager())
        return;
    m_shareHook = std::make_unique<ShareHook>(*this);
    bridge->setListener(m_shareHook.get());
}

SharingWrapper::~SharingWrapper()
{
    platform::MacOSSpecifications* bridge = platform::MacOSSpecifications::getInstance();
    // A hook exists only if this wrapper registered it. The bridge must let go of it here, before
    // the member is destroyed after this body, or it would keep a dangling pointer.
    if (bridge && m_shareHook)
        bridge->setListener(nullptr);
}

// Refused characters go first and the ends are trimmed afterwards, since a removal can bring a dot
// to the front: "/.Villa" becomes ".Villa", then "Villa". Likewise "..Villa: 2/3. " ends as "Villa
// 23".
QString SharingWrapper::cleanedArchiveName(const QString& name)
{
    static const QString kRefused = QStringLiteral("/\\%*|\"<>:~?");
    QString cleaned;
    for (const QChar c : name)
        if (!kRefused.contains(c) && c.unicode() >= 0x20 && c.unicode() != 0x7f)
            cleaned += c;
    // Leading dots would hide the file, trailing dots and blanks are lost by some systems.
    while (!cleaned.isEmpty() && (cleaned.at(0) == '.' || cleaned.at(0).isSpace()))
        cleaned.remove(0, 1);
    while (!cleaned.isEmpty() && (cleaned.at(cleaned.size() - 1) == '.' || cleaned.at(cleaned.size() - 1).isSpace()))
        cleaned.chop(1);
    // The limit counts UTF-8 bytes, not characters: a name of 150 "é" takes 300 bytes and is cut.
    return leftUtf8Bytes(cleaned, kMaxArchiveNameBytes);
}

QString SharingWrapper::archiveBaseName(const QString& name, int id)
{
    const QString cleaned = cleanedArchiveName(name);
    return cleaned.isEmpty() ? fromUtf8(core::Project::folderNameOfId(id)) : cleaned;
}

// Does nothing when no project is open or the library has no delegate to draw the picture.
void SharingWrapper::saveThumbnailOfCurrentProject()
{
    core::ProjectManager* library = m_core.getProjectManager();
    core::Project* project = library ? library->getCurrentProject() : nullptr;
    if (project && library->getDelegate())
        library->getDelegate()->captureProjectThumbnail(project->getThumbnailPath());
}

// For a project marked as on the cloud, the mark is cleared and saved before the export, then set
// and saved again after it. Do not add a return between the two steps: the user's own project
// would stay unmarked. The result of the export is therefore kept in a variable and returned last,
// also when it is empty.
std::string SharingWrapper::projectArchive(int position, const QString& baseName)
{
    core::ProjectManager* library = m_core.getProjectManager();
    core::Project* project = library ? library->getProject(position) : nullptr;
    if (!project || tempFolder().empty())
        return std::string();
    const std::string path = tempFolder() + "/" + toUtf8(baseName);
    // The archive is a copy to hand on: whoever imports it has never had it in their sync.
    const bool onCloud = project->isOnCloud();
    if (onCloud) {
        project->setOnCloud(false);
        project->saveMetaData(false);
    }
    const std::string archive = m_core.exportProjectArchive(position, path);
    if (onCloud) {
        project->setOnCloud(true);
        project->saveMetaData(false);
    }
    return archive;
}

std::string SharingWrapper::currentProjectArchive()
{
    core::ProjectManager* library = m_core.getProjectManager();
    core::Project* project = library ? library->getCurrentProject() : nullptr;
    if (!project) {
        LOG_INFO("No active project to archive");
        return std::string();
    }
    // The export wants a position, so the open project's place in the library is looked up by its
    // id.
    return projectArchive(library->getProjectIndex(project->getId()), archiveBaseName(fromUtf8(project->getName()), project->getId()));
}

void SharingWrapper::exportDMVAProject()
{
    // Taken before the archive is made, so that the thumbnail is up to date by then.
    saveThumbnailOfCurrentProject();
    const std::string archive = currentProjectArchive();
    if (!archive.empty() && platformObject())
        platformObject()->shareFiles({archive}, kArchiveMimeType, shareTitle(), std::string(), true);
}

// Fills projectName only when the index leads to a project; otherwise the caller's string is left
// as it was.
std::string SharingWrapper::projectArchiveAt(int projectIndex, std::string& projectName)
{
    core::ProjectManager* library = m_core.getProjectManager();
    core::Project* project = library ? library->getProject(projectIndex) : nullptr;
    if (!project)
        return std::string();
    // Only the open project can be drawn again; the others keep the thumbnail they have.
    if (project == library->getCurrentProject())
        saveThumbnailOfCurrentProject();
    projectName = project->getName();
    return projectArchive(projectIndex, archiveBaseName(fromUtf8(project->getName()), project->getId()));
}

// True means that an archive was made and handed over; what the desktop did with it is not known
// here.
bool SharingWrapper::shareProjectArchive(int projectIndex)
{
    std::string name;
    const std::string archive = projectArchiveAt(projectIndex, name);
    if (archive.empty() || !platformObject())
        return false;
    platformObject()->shareFiles({archive}, kArchiveMimeType, shareTitle(), std::string(), true);
    return true;
}

bool SharingWrapper::mailProjectArchive(int projectIndex)
{
    std::string name;
    const std::string archive = projectArchiveAt(projectIndex, name);
    if (archive.empty() || !platformObject())
        return false;
    // The project's name becomes the subject; the recipient and the text are left for the user to
    // fill in.
    platformObject()->sendMail(name, {}, std::string(), {archive}, true);
    return true;
}

void SharingWrapper::exportDMVAAllProjects()
{
    saveThumbnailOfCurrentProject();
    core::ProjectManager* library = m_core.getProjectManager();
    if (!library)
        return;
    // The projects are gathered before the first export, and each position is looked up by id just
    // before use. A change of order in between thus cannot lead to the wrong project.
    std::vector<core::Project*> projects;
    for (int i = 0; i < library->getProjectsCount(); ++i)
        projects.push_back(library->getProject(i));
    std::vector<std::string> archives;
    std::set<QString> taken; // file names, without case: two names differing only so clash on some disks
    const int count = static_cast<int>(projects.size());
    for (int i = 0; i < count; ++i) {
        core::Project* project = projects[static_cast<std::size_t>(i)];
        if (!project) {
            LOG_INFO("Null project %d/%d", i + 1, count);
            continue;
        }
        const QString base = archiveBaseName(fromUtf8(project->getName()), project->getId());
        // Equal cleaned names would write one archive over the other.
        QString name = base;
        // Numbers start at 2 and rise until the name is free: "Villa", "villa" and "VILLA" become
        // "Villa", "villa (2)" and "VILLA (3)".
        for (int n = 2; taken.count(name.toLower()); ++n)
            name = base + QStringLiteral(" (%1)").arg(n);
        // Reserved before the export, so a project whose export fails still uses up its name.
        taken.insert(name.toLower());
        const int position = library->getProjectIndex(project->getId());
        // A negative position means the library no longer finds the project; it is left out like a
        // failed export.
        const std::string archive = position >= 0 ? m_core.exportProjectArchive(position, tempFolder() + "/" + toUtf8(name))
                                                  : std::string();
        LOG_INFO("Compressed project %d/%d - %s", i + 1, count, toUtf8(name).c_str());
        if (!archive.empty())
            archives.push_back(archive);
    }
    // One failed project does not hold back the rest; nothing is shared only when every export
    // failed.
    if (!archives.empty() && platformObject())
        platformObject()->shareFiles(archives, kArchiveMimeType, shareTitle(), std::string(), true);
}

QString SharingWrapper::compressProject(const QString& filePath, int projectIndex)
{
    // The caller picks the whole path, which is not cleaned here, and gets the core's answer
    // unchanged.
    return fromUtf8(m_core.exportProjectArchive(projectIndex, toUtf8(filePath)));
}

void SharingWrapper::sendMailToSupport(bool joinCurrentProjectToMail)
{
    // Both attachments are optional: without a crash log or an archive the mail is still prepared
    // with what there is.
    std::vector<std::string> attachments;
    const QString crash = CrashReportWrapper::newestLoggedCrash();
    if (!crash.isEmpty())
        attachments.push_back(toUtf8(crash));
    if (joinCurrentProjectToMail) {
        const std::string archive = currentProjectArchive();
        if (!archive.empty())
            attachments.push_back(archive);
    }
    const std::string recipient = toUtf8(utilities::ServiceSettings::load().supportAddress);
    if (platformObject())
        platformObject()->sendMail(kSupportSubject, {recipient}, kSupportBody, attachments, true);
    // Comes last, once the crash log has been looked up and the mail handed over.
    m_crashReport.dismissCrashReport();
}

void SharingWrapper::sendScreenshotsAndPlanByMail()
{
    // Despite its name this mails nothing: the screenshots alone go to the desktop's share, as
    // a project tile's archive does, even when there are none.
    std::vector<std::string> files;
    for (const QString& path : ApplicationWrapper::screenshotFiles())
        files.push_back(toUtf8(path));
    // The list is not checked for being empty, unlike the archives above.
    if (platformObject())
        platformObject()->shareFiles(files, kPictureMimeType, shareTitle(), std::string(), false);
}

void SharingWrapper::savePrintImage(const QString&, bool)
{
    platform::PlatformSpecifications* p = platformObject();
    core::ThumbnailManager* thumbnails = m_core.getThumbnailManager();
    if (!p || !thumbnails)
        return;
    // Never the given address: the picture goes to the program's own temporary folder.
    const std::string path = p->getTempPath() + "/DMVAPrint.jpg";
    // An older picture must go first: the check after the capture only asks whether the file
    // exists, so a leftover would pass for the new one.
    QFile::remove(fromUtf8(path));
    thumbnails->captureProjectThumbnail(path, true);
    if (!QFileInfo::exists(fromUtf8(path))) {
        LOG_WARNING("The print picture could not be drawn: nothing shared");
        return;
    }
    p->shareFiles({path}, kPictureMimeType, shareTitle(), std::string(), false);
}

} // namespace qml
