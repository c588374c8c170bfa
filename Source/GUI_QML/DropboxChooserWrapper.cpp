#include "GUI_QML/DropboxChooserWrapper.h"

#include "GUI_QML/ApplicationWrapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Core/Application/Application.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Projects/V2ProjectImporter.h"
#include "Core/core.pb.h"
#include "GUI_QML/QtText.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/ProjectArchive.h"
#include "Utilities/CloudAuthorization.h"
#include "Utilities/CloudClient.h"
#include "Utilities/CloudTokenStore.h"
#include "Utilities/ProtoFile.h"

namespace qml {

namespace {

const QString kExtension = QStringLiteral(".dmva");
const QString kArchiveDatePattern = QStringLiteral("yyyy_MM_dd_hh_mm_ss_zzz");

bool webViewAvailable()
{
    core::Application* application = ApplicationWrapper::coreApplication();
    return !application || application->isWebViewAvailable();
}

// A name the service lists becomes a file of the local folder only when it is one plain name.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains('/')
           && !name.contains(QChar(0));
}

// An archive's base name is the project's name, then the date stamp the export added:
// seven "_"-separated numbers (or five, without the year). The name may hold "_" itself, so
// the stamp is read from the end; a name without one is all project name.
bool isNumber(const QString& part)
{
    if (part.isEmpty())
        return false;
    for (const QChar c : part)
        if (!c.isDigit())
            return false;
    return true;
}

int stampParts(const QString& fullName)
{
    const QStringList parts = fullName.split('_');
    for (int count : {7, 5}) {
        if (parts.size() <= count)
            continue;
        bool numbers = true;
        for (int i = parts.size() - count; i < parts.size() && numbers; ++i)
            numbers = isNumber(parts[i]);
        if (numbers)
            return count;
    }
    return 0;
}

QString nameBeforeStamp(const QString& fullName)
{
    const int count = stampParts(fullName);
    return count == 0 ? fullName : fullName.section('_', 0, -count - 1);
}

// The stamp text ("yyyy_MM_dd_hh_mm_ss_zzz" or "MM_dd_hh_mm_ss"), or empty.
QString stampOf(const QString& fullName)
{
    const int count = stampParts(fullName);
    return count == 0 ? QString() : fullName.section('_', -count);
}

// Operations wait for the service with the event loop running: a second one must not start.
class BusyGuard {
public:
    explicit BusyGuard(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyGuard() { m_busy = false; }

private:
    bool& m_busy;
};

} // namespace

DropboxChooserWrapper::DropboxChooserWrapper(QObject* parent)
    : QObject(parent),
      m_settings(utilities::ServiceSettings::load()),
      m_authorization(new utilities::CloudAuthorization(m_settings, webViewAvailable())),
      m_tokens(utilities::CloudTokenStore::createDefault())
{
}

DropboxChooserWrapper::~DropboxChooserWrapper() = default;

QString DropboxChooserWrapper::temporaryFolder()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    return p ? fromUtf8(p->getTempPath()) : QDir::tempPath();
}

QString DropboxChooserWrapper::getTempPath() const { return temporaryFolder() + QStringLiteral("/DropboxFiles/"); }

QUrl DropboxChooserWrapper::authorizationLink() const { return m_authorization->beginAttempt(); }

QUrl DropboxChooserWrapper::getRedirectURI() const { return QUrl(m_settings.cloudRedirectUri); }

bool DropboxChooserWrapper::enter(const char* operation)
{
    if (!m_busy)
        return true;
    LOG_WARNING("Cloud %s refused: another cloud operation is under way", operation);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Account

bool DropboxChooserWrapper::requestToken(const QString& auth_code)
{
    if (!enter("authorisation"))
        return false;
    BusyGuard busy(m_busy);
    QString code;
    QString error;
    QString token;
    if (m_authorization->codeFrom(auth_code, &code, &error)) {
        LOG_INFO("Dropbox authorization code received");
        if (m_authorization->exchange(code, &token, &error)) {
            m_accessToken = token;
            LOG_INFO("Dropbox authorization process successfull");
            if (m_tokens->write(m_accessToken)) {
                m_connected = true;
                emit connectStatusChanged();
            } else {
                LOG_ERROR("DropBox Error storing authorization token to file: %s",
                          m_tokens->location().toUtf8().constData());
            }
            return true;
        }
    }
    LOG_ERROR("DropBox Exception requesting token: %s", error.toUtf8().constData());
    m_connected = false;
    emit connectStatusChanged();
    return false;
}

bool DropboxChooserWrapper::isAuthorized()
{
    QString token;
    const bool read = m_tokens->read(&token);
    if (read)
        m_accessToken = token;
    m_connected = read;
    return read;
}

void DropboxChooserWrapper::resetUser()
{
    // Logged on failure; what is read back below is what holds.
    (void)m_tokens->write(QString());
    QString token;
    if (m_tokens->read(&token))
        m_accessToken = token;
    m_accessToken.clear();
    m_tokens->remove();
    m_connected = false;
    emit connectStatusChanged();
}

// ---------------------------------------------------------------------------------------------
// Listing

QDateTime DropboxChooserWrapper::dateOf(const QString& rest)
{
    if (rest.isEmpty())
        return QDateTime();
    const QStringList parts = rest.split('_');
    std::vector<int> n;
    for (const QString& part : parts)
        n.push_back(part.toInt());
    if (parts.size() == 7)
        return QDateTime(QDate(n[0], n[1], n[2]), QTime(n[3], n[4], n[5], n[6]), Qt::LocalTime);
    if (parts.size() == 5)
        return QDateTime(QDate(QDate::currentDate().year(), n[0], n[1]), QTime(n[2], n[3], n[4], 0), Qt::LocalTime);
    return QDateTime::currentDateTime();
}

QString DropboxChooserWrapper::archiveNameFor(const QString& projectName, const QDateTime& at)
{
    // The project's name is the user's text: it must not lead out of the archive's folder.
    QString name = projectName;
    name.replace('/', '-').remove(QChar(0));
    // A file name holds 255 bytes; the date and the extension take 29 of them.
    return leftUtf8Bytes(name, 200) + '_' + at.toString(kArchiveDatePattern) + kExtension;
}

void DropboxChooserWrapper::updateFiles() { updateFiles(true); }

void DropboxChooserWrapper::updateFiles(bool emitSignal)
{
    if (!enter("listing"))
        return;
    {
        BusyGuard busy(m_busy);
        listInto(getTempPath());
    }
    if (emitSignal)
        emit filesChanged();
}

void DropboxChooserWrapper::listInto(const QString& localFolder)
{
    utilities::CloudClient client(m_accessToken, m_settings);
    // What the account holds, described by the service: nothing is fetched to list it.
    const QList<utilities::CloudClient::Entry> entries = client.listFolder(QString());
    const QString folder = QDir(localFolder).absolutePath();
    if (QFileInfo::exists(folder) && !platform::FileHelper::removeRecursively(toUtf8(folder)))
        LOG_WARNING("Can't empty %s", folder.toUtf8().constData());
    QDir().mkpath(folder);
    m_files.clear();
    for (const utilities::CloudClient::Entry& entry : entries) {
        const QString& listed = entry.name;
        LOG_INFO("Found file %s", listed.toUtf8().constData());
        if (entry.folder || !listed.endsWith(kExtension))
            continue;
        if (!isPlainFileName(listed)) {
            LOG_ERROR("Error downloading file %s", listed.toUtf8().constData());
            continue;
        }
        DropboxFile record;
        record.fileName = listed;
        record.fullName = listed.chopped(kExtension.size());
        record.name = nameBeforeStamp(record.fullName);
        record.date = dateOf(stampOf(record.fullName));
        // Only an archive small enough is fetched, for its thumbnail and its metadata, and it
        // goes again once they are out; a larger one is listed as it is.
        if (entry.size > kMaxListedArchiveBytes) {
            LOG_INFO("%s is not fetched for the listing: %lld bytes", listed.toUtf8().constData(),
                     static_cast<long long>(entry.size));
            m_files.push_back(record);
            continue;
        }
        const QString archive = localFolder + listed;
        if (!client.downloadFile('/' + listed, archive, kMaxListedArchiveBytes, progressReporter())) {
            LOG_ERROR("Error downloading file %s", listed.toUtf8().constData());
            m_files.push_back(record);
            continue;
        }
        record.isV2 = core::Application::isV2Project(toUtf8(archive));
        m_files.push_back(record);
        addThumbnailAndMetadata(m_files.back(), archive, listed);
        platform::FileHelper::deleteFile(toUtf8(archive));
    }
}

utilities::CloudClient::Progress DropboxChooserWrapper::progressReporter()
{
    return [this](qint64 received, qint64 total) { emit transferProgress(received, total); };
}

void DropboxChooserWrapper::addThumbnailAndMetadata(DropboxFile& record, const QString& archive, const QString& remoteName)
{
    const QString localFolder = QFileInfo(archive).absolutePath();
    const std::string folder = toUtf8(localFolder);
    const QString imagePath = localFolder + '/' + record.fullName + QStringLiteral(".bmp");
    if (QFile::exists(imagePath)) {
        LOG_INFO("Adding image: %s", imagePath.toUtf8().constData());
        record.image = record.fullName + QStringLiteral(".bmp");
    } else if (record.isV2) {
        QFile file(archive);
        std::string thumbnail;
        if (file.open(QIODevice::ReadOnly)
            && core::V2ProjectImporter::extractThumbnail(file.readAll(), remoteName + kExtension, thumbnail)) {
            if (core::V2ProjectImporter::saveThumbnail(thumbnail, toUtf8(imagePath))) {
                LOG_INFO("Adding image: %s", imagePath.toUtf8().constData());
                record.image = record.fullName + QStringLiteral(".bmp");
            } else {
                LOG_INFO("error writing file %s", imagePath.toUtf8().constData());
            }
        }
    } else if (platform::FileHelper::testRead(toUtf8(archive), folder, "project.proto.bmp",
                                              toUtf8(record.fullName + QStringLiteral(".bmp")))) {
        LOG_INFO("Adding image: %s", imagePath.toUtf8().constData());
        record.image = record.fullName + QStringLiteral(".bmp");
    } else {
        LOG_INFO("error extracting thumbnail, %s.bmp", record.fullName.toUtf8().constData());
    }
    // The interface shows the thumbnail as it is: one declaring too large a picture goes.
    if (!record.image.isEmpty() && !platform::FileHelper::checkImageSize(toUtf8(imagePath))) {
        QFile::remove(imagePath);
        record.image.clear();
    }
    if (record.isV2)
        return;
    const std::string metaName = toUtf8(record.fullName + QStringLiteral(".meta"));
    const std::string metaPath = folder + "/" + metaName;
    if (!platform::FileHelper::exists(metaPath)
        && !platform::FileHelper::testRead(toUtf8(archive), folder, "project.meta", metaName)) {
        LOG_INFO("error extracting proto, %s.meta", record.fullName.toUtf8().constData());
        return;
    }
    std::string bytes;
    proto::core::ProjectMetaData meta;
    if (platform::FileHelper::readFile(metaPath, bytes) && utilities::parseMessage(bytes, &meta, metaPath)
        && meta.has_protoversion() && meta.protoversion() >= 4)
        record.readable = false;
}

QStringList DropboxChooserWrapper::listed(bool v2, int what) const
{
    QStringList out;
    for (const DropboxFile& record : m_files) {
        if (record.isV2 != v2)
            continue;
        if (what == 0)
            out << (v2 ? record.name + QStringLiteral(" (v2)\n") + record.date.toString(QStringLiteral("dd/MM - hh:mm:ss"))
                       : record.name + '\n' + record.date.toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss")));
        else if (what == 1)
            out << record.fullName;
        else
            out << record.image;
    }
    return out;
}

QStringList DropboxChooserWrapper::files() const { return listed(false, 0); }
QStringList DropboxChooserWrapper::filesV2() const { return listed(true, 0); }
QStringList DropboxChooserWrapper::fullNames() const { return listed(false, 1); }
QStringList DropboxChooserWrapper::fullNamesV2() const { return listed(true, 1); }
QStringList DropboxChooserWrapper::images() const { return listed(false, 2); }
QStringList DropboxChooserWrapper::imagesV2() const { return listed(true, 2); }

const DropboxFile* DropboxChooserWrapper::findRecord(const QString& fullName) const
{
    for (const DropboxFile& record : m_files)
        if (record.fullName == fullName)
            return &record;
    return nullptr;
}

bool DropboxChooserWrapper::isReadable(const QString& name) const
{
    const DropboxFile* record = findRecord(name);
    return record && record->readable;
}

// ---------------------------------------------------------------------------------------------
// Export and import

void DropboxChooserWrapper::exportFile()
{
    if (!enter("export"))
        return;
    BusyGuard busy(m_busy);
    core::ProjectManager* library = core::ProjectManager::getInstance();
    core::Project* project = library ? library->getCurrentProject() : nullptr;
    core::Application* application = ApplicationWrapper::coreApplication();
    if (!project || !application) {
        LOG_WARNING("No project to export");
        emit exportError();
        return;
    }
    library->saveCurrentProjectMetaData();
    const QString projectName = fromUtf8(project->getName());
    const QString fileName = archiveNameFor(projectName, QDateTime::currentDateTime());
    const std::string archive = toUtf8(temporaryFolder() + '/' + fileName);
    if (platform::FileHelper::exists(archive) && !platform::FileHelper::deleteFile(archive)) {
        LOG_WARNING("Failed to delet old project file %s", archive.c_str());
        emit exportError();
        return;
    }
    if (application->exportProjectArchive(library->getCurrentProjectIndex(), archive).empty()) {
        LOG_WARNING("Failed to compress project %s", project->getBackupLocation().c_str());
        emit exportError();
        return;
    }
    const bool uploaded = utilities::CloudClient(m_accessToken, m_settings).uploadFile(fromUtf8(archive), '/' + fileName, true);
    platform::FileHelper::deleteFile(archive);
    if (uploaded) {
        LOG_INFO("Project exported %s", projectName.toUtf8().constData());
        emit projectExported(projectName);
    } else {
        LOG_ERROR("Error uploading file %s", archive.c_str());
        emit exportError();
    }
}

void DropboxChooserWrapper::importProject(const QString& fullName)
{
    if (!enter("import"))
        return;
    BusyGuard busy(m_busy);
    const DropboxFile* found = findRecord(fullName);
    if (!found) {
        LOG_WARNING("Project not found: %s", fullName.toUtf8().constData());
        emit importError(nameBeforeStamp(fullName));
        return;
    }
    // The record's own names: the argument only has to match it.
    const DropboxFile record = *found;
    LOG_INFO("Importing project %s (full name %s)", record.name.toUtf8().constData(), record.fullName.toUtf8().constData());
    const QString local = QFileInfo(temporaryFolder() + '/' + record.fileName).absoluteFilePath();
    // An archive the import would refuse for its size is not fetched whole either.
    const qint64 cap = static_cast<qint64>(platform::ProjectArchive::limits().totalBytes);
    if (!utilities::CloudClient(m_accessToken, m_settings)
             .downloadFile('/' + record.fileName, local, cap, progressReporter())) {
        LOG_ERROR("Error downloading file %s", local.toUtf8().constData());
        emit importError(record.name);
        return;
    }
    core::Application* application = ApplicationWrapper::coreApplication();
    const int position = application ? application->importProject(toUtf8(local)) : -1;
    if (position < 0) {
        LOG_ERROR("Error importing file %s", local.toUtf8().constData());
        emit importError(record.name);
        return;
    }
    if (record.isV2)
        if (core::ProjectManager* library = core::ProjectManager::getInstance())
            library->renameProject(position, toUtf8(record.name));
    LOG_INFO("Project imported %s", record.fullName.toUtf8().constData());
    emit projectImported(record.name);
}

} // namespace qml
