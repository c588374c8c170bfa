/*
 * Keeps the project library and a sync folder of archives in step, matching the two sides by uuid.
 * updateProjects fetches what changed in the folder, drops projects removed there and uploads the
 * rest; uploadProject exports on the calling thread, copies on a worker and ends in finishUpload,
 * queued back to the context's thread. The memory of the last sync, written to a state file,
 * decides each case: a revision other than the known one means another computer saved, and a
 * fingerprint other than the known one means the project was edited here. When both happened the
 * user chooses, by takeCloudVersion or by another upload.
 */
#include "Core/Projects/ProjectSync.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <chrono>

#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace core {

namespace {

using Record = platform::SyncFolderStore::Record;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Splits at every tab and keeps empty fields, so the result has at least one entry. A line
// "known", uuid, revision, empty date, fingerprint still gives 5 parts, and loadState can go by
// the count alone.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> parts(1);
    for (char c : line) {
        if (c == '\t')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The state file separates fields by tabs and entries by line ends, so a text holding either would
// be read back as something else.
bool plainText(const std::string& text) { return text.find_first_of("\t\r\n") == std::string::npos; }

std::string quoted(const std::string& name) { return "\u201c" + name + "\u201d"; }

std::string joined(const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries)
        text += (text.empty() ? "" : ", ") + entry;
    return text;
}

} // namespace

// The context lives in the thread that constructs this object, and queued upload answers run
// there. The library should hold its projects by now: showConflict passes over a uuid it can't
// find.
ProjectSync::ProjectSync(ProjectManager& library, Archiver archiver, Options options)
    : m_library(library), m_archiver(std::move(archiver)), m_options(std::move(options)), m_context(new QObject()),
      m_storeMutex(std::make_shared<std::mutex>())
{
    loadState();
    // A conflict left unsettled when the program last ended is asked again.
    for (const auto& entry : m_known)
        if (entry.second.conflict)
            showConflict(entry.first, entry.second);
}

// The workers must be joined before the context goes, because each posts its answer to the raw
// context pointer and counts down a member of this object.
ProjectSync::~ProjectSync()
{
    // The copies finish; their answers, posted to the context, go with it.
    for (std::thread& worker : m_workers)
        if (worker.joinable())
            worker.join();
    m_context.reset();
}

// The steady clock doesn't jump when the system time is set, so a quiet period can't be stretched
// or cut short by that. Its values mean nothing after a restart and are not written to the state
// file.
std::int64_t ProjectSync::now() const
{
    if (m_options.clock)
        return m_options.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Each call moves the end of the period to kQuietPeriodMs from now, so a run of uploads holds
// updateProjects back until that long after the last of them.
void ProjectSync::restartQuietPeriod()
{
    m_quietUntil = now() + kQuietPeriodMs;
    m_quietSet = true;
}

// m_quietSet is needed because a clock's zero is arbitrary: before the first restart no value of
// m_quietUntil would reliably mean "not quiet".
bool ProjectSync::isQuiet() const { return m_quietSet && now() < m_quietUntil; }

// Problems are also remembered in m_lastProblem, which updateProjects clears when it starts its
// work; inform leaves that field alone. The flag passed to the notice tells the two kinds apart.
void ProjectSync::tell(const std::string& text)
{
    m_lastProblem = text;
    LOG_WARNING("Sync: %s", text.c_str());
    if (m_options.notice)
        m_options.notice(text, true);
}

void ProjectSync::inform(const std::string& text)
{
    LOG_INFO("Sync: %s", text.c_str());
    if (m_options.notice)
        m_options.notice(text, false);
}

// Falls back to the uuid, since messages are also made for projects that have already left the
// library.
std::string ProjectSync::nameOf(const std::string& uuid) const
{
    const Project* project = m_library.getProjectByUUID(uuid);
    return quoted(project ? project->getName() : uuid);
}

// A missing or unreadable file leaves everything empty, as at a first start. Lines of an unknown
// kind, with another number of fields or with an invalid uuid are passed over, and the rest still
// counts.
void ProjectSync::loadState()
{
    std::string text;
    if (m_options.stateFile.empty() || !platform::FileHelper::exists(m_options.stateFile)
        || !platform::FileHelper::readFile(m_options.stateFile, text))
        return;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::vector<std::string> parts = fields(text.substr(at, end - at));
        // A last line without a line end sets end to the size of the text, so this steps one past
        // it and the loop stops.
        at = end + 1;
        if (parts.size() == 2 && parts[0] == "folder")
            m_folder = parts[1];
        else if (parts.size() == 5 && parts[0] == "known" && platform::SyncFolderStore::isValidName(parts[1]))
            m_known[parts[1]] = {parts[2], parts[3], parts[4]};
        else if (parts.size() == 4 && (parts[0] == "own" || parts[0] == "importing")
                 && platform::SyncFolderStore::isValidName(parts[1]))
            (parts[0] == "own" ? m_ownWrites : m_imports)[parts[1]] = {parts[2], parts[3]};
        else if (parts.size() == 4 && parts[0] == "conflict" && m_known.count(parts[1])) {
            // A conflict is taken up only after its "known" line was read; saveState writes the
            // two directly after one another in that order.
            Known& known = m_known[parts[1]];
            known.conflict = true;
            known.conflictDevice = parts[2];
            known.localModified = parts[3];
        }
    }
}

// Rewrites the whole file from memory, so it has to be called after each change that must survive
// a sudden end. An empty folder gives "folder" and a tab, which loadState splits into 2 parts and
// reads back as empty.
void ProjectSync::saveState() const
{
    if (m_options.stateFile.empty())
        return;
    std::string text = "folder\t" + m_folder + "\n";
    for (const auto& entry : m_known) {
        const Known& known = entry.second;
        // An entry that would break the line format is left out, together with its conflict, and
        // counts as never synced at the next start.
        if (!plainText(known.revision) || !plainText(known.modified))
            continue;
        text += "known\t" + entry.first + "\t" + known.revision + "\t" + known.modified + "\t" + known.fingerprint + "\n";
        if (known.conflict && plainText(known.conflictDevice) && plainText(known.localModified))
            text += "conflict\t" + entry.first + "\t" + known.conflictDevice + "\t" + known.localModified + "\n";
    }
    for (const auto& kind : {std::make_pair("own", &m_ownWrites), std::make_pair("importing", &m_imports)})
        for (const auto& entry : *kind.second)
            text += std::string(kind.first) + "\t" + entry.first + "\t" + entry.second.revision + "\t"
                    + entry.second.fingerprint + "\n";
    platform::FileHelper::makePath(QFileInfo(q(m_options.stateFile)).absolutePath().toStdString());
    if (!platform::FileHelper::writeFile(m_options.stateFile, text))
        LOG_ERROR("Can't keep the sync state in \"%s\"", m_options.stateFile.c_str());
}

bool ProjectSync::setFolder(const std::string& folder)
{
    if (!folder.empty() && (!QFileInfo(q(folder)).isDir() || !plainText(folder))) {
        LOG_WARNING("Not a folder to sync with: \"%s\"", folder.c_str());
        return false;
    }
    // Made absolute so that the comparison with m_folder, and the path in the state file, don't
    // depend on the working directory. Setting the same folder again therefore keeps what is
    // known.
    const std::string absolute = folder.empty() ? std::string() : QFileInfo(q(folder)).absoluteFilePath().toStdString();
    if (absolute != m_folder) {
        // What was known belongs to the other folder: nothing of it may count here, or
        // projects synced there would look removed from this one.
        m_known.clear();
        m_ownWrites.clear();
        m_imports.clear();
        m_folder = absolute;
        saveState();
    }
    if (isEnabled())
        giveUuids();
    return true;
}

// uploadProject and the last pass of updateProjects both skip a project without a uuid, so the
// metadata of such projects is saved here before any syncing.
void ProjectSync::giveUuids()
{
    for (int i = 0; i < m_library.getProjectsCount(); ++i) {
        Project* project = m_library.getProject(i);
        if (project && project->getUuid().empty() && project->saveMetaData(true))
            LOG_INFO("Sync: \"%s\" syncs from now on", project->getName().c_str());
    }
}

// Built from the scene file's size, its time and the project's name, not from its contents. A
// scene of 2048 bytes changed at 1000 ms and named Hill gives the hash of "2048:1000:Hill", and
// "-1:0:Hill" when the file is missing. A rename thus counts as an edit, as does writing the same
// scene again. The hash is plain hex, so a name with a tab can't harm the state file.
std::string ProjectSync::fingerprint(const Project& project) const
{
    const QFileInfo scene(q(project.getProjectFilePath()));
    const std::string text = std::to_string(scene.exists() ? scene.size() : -1) + ":"
                             + std::to_string(scene.exists() ? scene.lastModified().toMSecsSinceEpoch() : 0) + ":"
                             + project.getName();
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

// One fixed path per uuid: the copy fetched for a conflict is found here again by cloudThumbnail,
// takeCloudVersion and, after a restart, resumeImport.
std::string ProjectSync::cloudCopyPath(const std::string& uuid) const { return m_options.tempFolder + "/" + uuid + ".dmva"; }

// An unreadable date gives an empty text, which also covers the empty date resumeImport stores.
std::string ProjectSync::shortDate(const std::string& isoDate)
{
    const QDateTime date = QDateTime::fromString(q(isoDate), Qt::ISODateWithMs);
    return date.isValid() ? QLocale().toString(date.toLocalTime(), QLocale::ShortFormat).toStdString() : std::string();
}

// Noting the other side's revision is what lets the user keep their own version: once the conflict
// has left the library's list, uploadProject finds the known and the current revision equal and
// goes through. The conflict flag, still set, then makes it save the other version in the trash
// first.
void ProjectSync::addConflict(const std::string& uuid, const Record& record)
{
    // For a project never synced from here this creates an empty entry. The fingerprint is
    // deliberately not touched: an empty or older one differs from the project's present one, so a
    // further version from outside is again seen as meeting an edited project.
    Known& entry = m_known[uuid];
    // The local side's date stays the one of its last sync while the conflict waits.
    if (!entry.conflict)
        entry.localModified = entry.modified;
    // Seen: the same version is not reported again.
    entry.revision = record.revision;
    entry.modified = record.modified;
    entry.conflict = true;
    entry.conflictDevice = record.device;
    saveState();
    showConflict(uuid, entry);
}

// By now `modified` holds the date of the other side's version and `localModified` that of the
// last sync here, hence the order of the two dates.
void ProjectSync::showConflict(const std::string& uuid, const Known& known)
{
    if (m_library.getProjectByUUID(uuid))
        m_library.addCloudConflict(uuid, known.conflictDevice, shortDate(known.modified), shortDate(known.localModified));
}

// Covers an upload whose copy was finished but whose answer never arrived, as when the program
// ended in between. The folder then shows the very revision noted beforehand, and it becomes the
// known one. The fingerprint is the one taken at export, so edits made since still show.
void ProjectSync::adoptOwnWrite(const Record& record)
{
    const auto own = m_ownWrites.find(record.uuid);
    if (own == m_ownWrites.end() || own->second.revision != record.revision)
        return;
    m_known[record.uuid] = {record.revision, record.modified, own->second.fingerprint};
    m_ownWrites.erase(own);
    saveState();
}

void ProjectSync::resumeImport(Project& local)
{
    const std::string uuid = local.getUuid();
    const auto cut = m_imports.find(uuid);
    if (cut == m_imports.end())
        return;
    // An import cut off before it was noted: the project is as it was before it, or holds the
    // version it took in, whose copy is still here. Either way it was not edited.
    const std::string now = fingerprint(local);
    if (now == cut->second.fingerprint) {
        Known& known = m_known[uuid];
        known.fingerprint = now;
    } else if (holdsScene(local, cloudCopyPath(uuid))) {
        LOG_INFO("Sync: %s had been taken in when the program was cut off", uuid.c_str());
        // With this revision known, updateProjects passes over the record instead of importing it
        // a second time. The record's date wasn't noted with the import, so it stays empty.
        m_known[uuid] = {cut->second.revision, std::string(), now};
    }
    m_imports.erase(cut);
    saveState();
}

// Unpacks the archive's scene into a scratch folder and compares the two files byte by byte. A
// failure at any step counts as "not the same", and the scratch folder is removed in either case.
bool ProjectSync::holdsScene(const Project& project, const std::string& archive) const
{
    const std::string folder = m_options.tempFolder + "/" + project.getUuid() + "_scene";
    std::string theirs;
    std::string ours;
    const bool same = platform::FileHelper::makePath(folder)
                      && platform::FileHelper::testRead(archive, folder, "project.proto", std::string())
                      && platform::FileHelper::readFile(folder + "/project.proto", theirs)
                      && platform::FileHelper::readFile(project.getProjectFilePath(), ours) && theirs == ours;
    platform::FileHelper::removeRecursively(folder);
    return same;
}

// The library's list tells whether the user still has to answer. Known::conflict can't serve for
// that, as it stays set after the answer until the chosen side is in place.
bool ProjectSync::isListedConflict(const std::string& uuid) const
{
    const std::vector<std::string>& conflicts = m_library.getCloudConflictProjects();
    return std::find(conflicts.begin(), conflicts.end(), uuid) != conflicts.end();
}

// Must run on the library's thread: the checks, the export and the fingerprint happen here, and
// just the copying to the folder is handed to a worker. Returning without an error message doesn't
// mean the project is synced; that is settled in finishUpload.
void ProjectSync::uploadProject(const std::string& uuid)
{
    if (!isEnabled() || uuid.empty())
        return;
    Project* project = m_library.getProjectByUUID(uuid);
    if (!project || project->getUuid().empty() || !platform::SyncFolderStore::isValidName(uuid))
        return;
    if (isListedConflict(uuid)) {
        LOG_INFO("Sync: %s waits for the user's choice between the two versions", uuid.c_str());
        return;
    }
    platform::SyncFolderStore store(m_folder);
    if (!store.isAvailable()) {
        tell("The sync folder " + m_folder + " cannot be reached: \"" + project->getName() + "\" was not synced.");
        return;
    }
    Record current;
    std::vector<std::string> refused;
    const bool present = store.read(uuid, current, &refused);
    if (!refused.empty())
        tell("Not read from the sync folder: " + joined(refused) + ".");
    // Has to come before the comparison below, or this computer's own version from an interrupted
    // upload would be taken for a foreign one.
    if (present)
        adoptOwnWrite(current);
    // With r1 known: r1 in the folder leads to an upload, r2 to a conflict, and no record at all
    // to an upload. A record present with nothing known is a conflict too, so past this test a
    // present record has a valid `known`.
    const auto known = m_known.find(uuid);
    if (present && (known == m_known.end() || known->second.revision != current.revision)) {
        // Another home saved a version this one never fetched: writing over it would lose it.
        LOG_INFO("Sync: %s changed in the sync folder since it was last fetched here: a conflict, not an upload",
                 uuid.c_str());
        // A record whose archive hasn't arrived is still noted as a conflict; takeCloudVersion
        // fetches the archive when it is needed.
        if (current.hasData)
            store.fetch(current, cloudCopyPath(uuid));
        addConflict(uuid, current);
        return;
    }
    // The user kept their side of a conflict: the other side stays whole in the trash.
    const bool keepOther = present && current.hasData && known->second.conflict;

    // Two counts for two moments: m_inFlight falls when the worker has done its copying,
    // m_unfinished when finishUpload has run on the context's thread. Every early return after
    // this point must lower both, or waitForUploads would run into its timeout.
    ++m_inFlight;
    ++m_unfinished;
    restartQuietPeriod();
    const int index = m_library.getProjectIndex(project->getId());
    const bool wasOnCloud = project->isOnCloud();
    platform::FileHelper::makePath(m_options.tempFolder);
    // The running number gives each upload its own archive, so a second upload of the same project
    // can't overwrite or delete the file a worker is still reading.
    const std::string temp =
        m_options.tempFolder + "/" + uuid + "_sync_upload_" + std::to_string(++m_uploadCount) + ".dmva";
    const std::string archive = m_archiver.exportArchive ? m_archiver.exportArchive(index, temp) : std::string();
    if (archive.empty()) {
        --m_inFlight;
        --m_unfinished;
        QFile::remove(q(temp));
        tell("\"" + project->getName() + "\" could not be archived for the sync folder.");
        return;
    }
    // Taken right after the export, so it describes what is in the archive. An edit made while the
    // copy runs gives another fingerprint and is later recognised as one.
    const std::string print = fingerprint(*project);
    // Noted before the copy: a cut during it must not make this home's own version look foreign.
    const std::string revision = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    m_ownWrites[uuid] = {revision, print};
    saveState();
    // The worker gets copies, because setFolder may change m_folder while it runs.
    const std::string folder = m_folder;
    const std::string device = m_options.deviceName;
    std::shared_ptr<std::mutex> storeMutex = m_storeMutex;
    QObject* context = m_context.get();
    // The copy may take long on a slow or network folder: it leaves the main thread.
    m_workers.emplace_back([this, uuid, archive, folder, device, storeMutex, context, print, wasOnCloud, keepOther,
                            current, revision]() {
        Record written;
        bool saved = false;
        std::string kept;
        {
            std::lock_guard<std::mutex> lock(*storeMutex);
            platform::SyncFolderStore target(folder);
            // The order matters: when the other version can't be put in the trash, save isn't
            // called and that version stays where it is.
            saved = (!keepOther || target.copyToTrash(current, kept))
                    && target.save(uuid, archive, device, written, revision);
        }
        QFile::remove(q(archive));
        // Here, not in the answer: a caller may hold the main thread while it waits on the flag.
        --m_inFlight;
        // Queued, so that m_known and the library are touched on the context's thread and need no
        // lock.
        QMetaObject::invokeMethod(
            context,
            [this, uuid, saved, written, print, wasOnCloud, kept]() {
                finishUpload(uuid, saved, written, print, wasOnCloud, kept);
            },
            Qt::QueuedConnection);
    });
}

void ProjectSync::finishUpload(const std::string& uuid, bool saved, const Record& written,
                               const std::string& print, bool wasOnCloud, const std::string& keptOther)
{
    // Workers are joined when the last answer is in. By then each has posted its answer and has
    // nothing left to do but return, so the join doesn't hold up this thread.
    if (--m_unfinished == 0) {
        for (std::thread& worker : m_workers)
            if (worker.joinable())
                worker.join();
        m_workers.clear();
    }
    Project* project = m_library.getProjectByUUID(uuid);
    // After a successful copy the note is dropped only if it is this upload's: a second upload of
    // the project may have put its own revision there meanwhile.
    const auto own = m_ownWrites.find(uuid);
    if (own != m_ownWrites.end() && (!saved || own->second.revision == written.revision))
        m_ownWrites.erase(own);
    if (!saved) {
        saveState();
        tell("The sync folder " + m_folder + " could not be written: \""
             + (project ? project->getName() : uuid) + "\" was not synced.");
        return;
    }
    m_known[uuid] = {written.revision, written.modified, print};
    saveState();
    restartQuietPeriod();
    LOG_INFO("Sync: %s saved in the sync folder", uuid.c_str());
    if (!keptOther.empty())
        inform("Your version of " + nameOf(uuid) + " is in the sync folder; the other one is kept in " + keptOther + ".");
    // The first upload marks the project as on the cloud. updateProjects relies on that mark to
    // tell a project removed in the folder from one that was never there.
    if (project && !wasOnCloud) {
        project->setOnCloud(true);
        project->saveMetaData(true);
    }
}

// Call it on the context's thread: finishUpload arrives as an event, and without processing events
// m_unfinished would never reach zero. Other events are handled here as well, so the library may
// change during the wait. A timeout returns false and leaves the copies running.
bool ProjectSync::waitForUploads(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (m_inFlight > 0 || m_unfinished > 0) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void ProjectSync::deleteProject(const std::string& uuid)
{
    if (!isEnabled() || !platform::SyncFolderStore::isValidName(uuid))
        return;
    restartQuietPeriod();
    std::string trashed;
    bool kept = false;
    {
        std::lock_guard<std::mutex> lock(*m_storeMutex);
        platform::SyncFolderStore store(m_folder);
        // Nothing removed can mean two things: the folder never had the project, which needs no
        // message, or its files are still there, which the user must hear about. The list of names
        // decides.
        if (!store.remove(uuid, &trashed)) {
            std::vector<Record> records;
            std::set<std::string> names;
            kept = store.list(records, names) && names.count(uuid) > 0;
            if (!kept) {
                LOG_INFO("Sync: no record of %s was removed from the sync folder", uuid.c_str());
                return;
            }
        }
    }
    if (kept) {
        // Still known, so this home does not fetch it again; other homes keep their copy.
        tell(nameOf(uuid) + " is deleted here, but its files stay in the sync folder " + m_folder + " (" + uuid
             + ".dmva and .record): " + trashRefusal()
             + ". Other computers keep the project until those files are moved out by hand.");
        return;
    }
    restartQuietPeriod();
    // Forgetting the project means that a record put back later, even with the same revision, is
    // fetched as a new one.
    m_known.erase(uuid);
    saveState();
    if (!trashed.empty())
        inform("The synced copy of " + nameOf(uuid) + " is in the sync folder's trash: " + trashed + ".");
}

std::string ProjectSync::trashRefusal() const
{
    const QFileInfo trash(q(m_folder + "/" + platform::SyncFolderStore::kTrashFolder));
    // The link is tested first because exists() and isDir() follow it: a link to a folder would
    // look like a folder, and a broken one as if nothing were there.
    if (trash.isSymLink())
        return "its \u201ctrash\u201d is a link, and nothing is moved through a link";
    if (trash.exists() && !trash.isDir())
        return "its \u201ctrash\u201d is no folder";
    return "they could not be moved into its \u201ctrash\u201d";
}

// The archive comes before the removal; if it can't be made, or no exporter is set, the project
// stays and the result is false. The changed m_known is not written here, the caller saves the
// state.
bool ProjectSync::removeLocally(Project& project)
{
    const std::string uuid = project.getUuid();
    platform::FileHelper::makePath(m_options.trashFolder);
    const std::string stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    const std::string kept = m_options.trashFolder + "/" + uuid + "-" + stamp + ".dmva";
    const int index = m_library.getProjectIndex(project.getId());
    if (!m_archiver.exportArchive || m_archiver.exportArchive(index, kept).empty()) {
        LOG_WARNING("Sync: \"%s\" is kept: it could not be archived before its removal", project.getName().c_str());
        return false;
    }
    LOG_INFO("Sync: \"%s\" was removed in the sync folder; its archive is kept at %s", project.getName().c_str(),
             kept.c_str());
    m_known.erase(uuid);
    return m_library.removeProjectByUUID(uuid);
}

void ProjectSync::updateProjects()
{
    if (!isEnabled() || m_updating || !m_library.isNewProjectTemplateReady() || isQuiet())
        return;
    platform::SyncFolderStore store(m_folder);
    std::vector<Record> records;
    std::set<std::string> names;
    std::vector<std::string> refused;
    if (!store.list(records, names, &refused)) {
        // Not knowing what the folder holds is no reason to remove anything.
        tell("The sync folder " + m_folder + " cannot be read: nothing was synced.");
        return;
    }
    // Held until after forceUpdate at the end, so a listener that asks for another update from
    // there returns at once.
    m_updating = true;
    m_lastProblem.clear();
    bool changed = false;
    int skippedFull = 0;
    int damaged = 0;
    platform::FileHelper::makePath(m_options.tempFolder);
    for (const Record& record : records) {
        if (!record.hasData)
            continue; // still arriving: its name counts as present, nothing else is done
        Project* local = m_library.getProjectByUUID(record.uuid);
        adoptOwnWrite(record);
        if (local)
            resumeImport(*local);
        const auto known = m_known.find(record.uuid);
        // Fetched already, or found unreadable (then tried again only once it changes).
        if (known != m_known.end() && known->second.revision == record.revision)
            continue;
        // Stays -1 for a project the library already had. From 0 on, the project was made for this
        // record and has to be removed again if the fetch or the import fails.
        int created = -1;
        if (!local) {
            if (m_library.getFreeProjectIdCount() == 0) {
                ++skippedFull;
                continue;
            }
            created = m_library.createNewProject();
            local = created >= 0 ? m_library.getProject(created) : nullptr;
            if (!local)
                continue;
            // The uuid is stored before anything is fetched, so that after an interruption the
            // next update finds this project instead of creating another.
            local->setUuid(record.uuid);
            local->saveMetaData(true);
        }
        const std::string copy = cloudCopyPath(record.uuid);
        // Written to disk before the fetch. If the program ends before the import is noted,
        // resumeImport compares this fingerprint with the project's and can tell whether the
        // import took place.
        m_imports[record.uuid] = {record.revision, fingerprint(*local)};
        saveState();
        if (!store.fetch(record, copy)) {
            // Gone or changed meanwhile: the next update sees what it has become.
            m_imports.erase(record.uuid);
            if (created >= 0)
                m_library.removeProject(m_library.getProjectIndex(local->getId()));
            continue;
        }
        // If the last sync left "2048:1000:Hill" and the scene is now "2050:9000:Hill", the hashes
        // differ and the project was edited. A project just created skips the choice below
        // whatever this says, as it has nothing to lose.
        const bool edited = known != m_known.end() && known->second.fingerprint != fingerprint(*local);
        if (created < 0 && (local == m_library.getCurrentProject() || edited || known == m_known.end())) {
            // Open, or changed here since it was last synced, or never synced from here: both
            // sides stay as they are and the user chooses.
            m_imports.erase(record.uuid);
            addConflict(record.uuid, record);
            changed = true;
            continue;
        }
        // The importer returns the position of the project it filled, so the project is looked up
        // anew rather than assumed to be `local`.
        const int position = m_archiver.importArchive ? m_archiver.importArchive(copy, record.uuid) : -1;
        Project* imported = position >= 0 ? m_library.getProject(position) : nullptr;
        if (!imported) {
            ++damaged;
            LOG_WARNING("Sync: the archive of %s could not be read: not imported", record.uuid.c_str());
            // Computed before the removal below, after which `local` must not be used.
            const std::string print = created >= 0 ? std::string() : fingerprint(*local);
            if (created >= 0)
                m_library.removeProject(m_library.getProjectIndex(local->getId()));
            // Not tried again until it changes.
            m_imports.erase(record.uuid);
            m_known[record.uuid] = {record.revision, record.modified, print};
            saveState();
            changed = true;
            continue;
        }
        // The uuid is set after loading, so the record's uuid stands whatever the load brought in.
        // The fingerprint follows the last save for the same reason: it has to describe the final
        // state.
        imported->load(imported->getId());
        imported->setOnCloud(true);
        imported->saveMetaData(true);
        imported->setUuid(record.uuid);
        imported->saveMetaData(true);
        m_known[record.uuid] = {record.revision, record.modified, fingerprint(*imported)};
        m_imports.erase(record.uuid);
        saveState();
        // Deleted only once the state is saved, since resumeImport needs this copy to recognise an
        // import that was cut off before that.
        QFile::remove(q(copy));
        changed = true;
    }

    // Removals only with the folder still there: a folder gone mid-way holds nothing known.
    if (store.isAvailable()) {
        // The pointers are collected first because removeLocally shifts the positions in the
        // library.
        const int count = m_library.getProjectsCount();
        std::vector<Project*> projects;
        for (int i = 0; i < count; ++i)
            projects.push_back(m_library.getProject(i));
        for (Project* project : projects) {
            // Goes by the names, not the records, so a project whose archive is still arriving
            // isn't taken for a removed one.
            if (!project || project->getUuid().empty() || names.count(project->getUuid()))
                continue;
            const std::string uuid = project->getUuid();
            // Marked as on the cloud and known here, yet absent from the folder: it was removed
            // elsewhere. Anything else is new to this folder, for instance after setFolder has
            // cleared m_known, and is uploaded.
            if (project->isOnCloud() && m_known.count(uuid)) {
                // Nothing about the project is changed, so a later update meets the same case and
                // removes it once it is closed.
                if (project == m_library.getCurrentProject()) {
                    LOG_INFO("Sync: \"%s\" was removed in the sync folder and is kept while open",
                             project->getName().c_str());
                    continue;
                }
                removeLocally(*project);
            } else {
                uploadProject(uuid);
            }
            changed = true;
        }
    }
    saveState();
    if (skippedFull > 0)
        tell("The library is full (" + std::to_string(ProjectManager::kUserProjectIdCount) + " projects): "
             + std::to_string(skippedFull) + " project(s) of the sync folder were not fetched.");
    if (damaged > 0)
        tell(std::to_string(damaged) + " project(s) of the sync folder are damaged and were not imported.");
    if (!refused.empty())
        tell("Left alone in the sync folder: " + joined(refused) + ".");
    if (changed)
        m_library.forceUpdate();
    m_updating = false;
}

// Reads from the copy already fetched for the conflict and never fetches one itself; an empty
// result means there is no picture to show.
std::string ProjectSync::cloudThumbnail(const std::string& uuid)
{
    if (!platform::SyncFolderStore::isValidName(uuid) || !m_library.getProjectByUUID(uuid))
        return std::string();
    const std::string copy = cloudCopyPath(uuid);
    if (!QFileInfo::exists(q(copy)))
        return std::string();
    const std::string folder = m_options.tempFolder + "/" + uuid;
    if (!platform::FileHelper::makePath(folder)
        || !platform::FileHelper::testRead(copy, folder, "project.proto.bmp", std::string()))
        return std::string();
    const std::string thumbnail = folder + "/project.proto.bmp";
    return QFileInfo::exists(q(thumbnail)) ? thumbnail : std::string();
}

// Works in a fixed order: make sure the other version is at hand, put the local one in the trash,
// and only then import over it. A failure in the first two steps leaves the library's project as
// it was.
void ProjectSync::takeCloudVersion(const std::string& uuid)
{
    Project* local = platform::SyncFolderStore::isValidName(uuid) ? m_library.getProjectByUUID(uuid) : nullptr;
    if (!local || !m_archiver.importArchive || !m_archiver.exportArchive)
        return;
    const std::string name = nameOf(uuid);
    Known& known = m_known[uuid];
    platform::SyncFolderStore store(m_folder);
    const std::string copy = cloudCopyPath(uuid);
    platform::FileHelper::makePath(m_options.tempFolder);
    if (!QFileInfo::exists(q(copy))) {
        // The copy fetched for the choice is gone (a restart): the same version again, or none.
        Record current;
        // The revision must be the one the user was asked about; a newer version in the folder
        // doesn't count as that choice.
        if (!store.read(uuid, current) || !current.hasData || current.revision != known.revision
            || !store.fetch(current, copy)) {
            known.conflict = false;
            saveState();
            tell("The other version of " + name + " is no longer in the sync folder: yours stays.");
            return;
        }
    }
    // The side not taken stays whole in the folder's trash, or nothing is replaced.
    const std::string mine = m_options.tempFolder + "/" + uuid + "_sync_kept.dmva";
    std::string kept;
    const bool archived = !m_archiver.exportArchive(m_library.getProjectIndex(local->getId()), mine).empty();
    bool trashed = false;
    if (archived) {
        std::lock_guard<std::mutex> lock(*m_storeMutex);
        trashed = store.addToTrash(uuid, mine, kept);
    }
    QFile::remove(q(mine));
    if (!trashed) {
        tell("Your version of " + name + " could not be kept in the sync folder's trash: nothing was replaced.");
        // Puts the question back on the library's list, so the user can choose again.
        showConflict(uuid, known);
        return;
    }
    const int position = m_archiver.importArchive(copy, uuid);
    Project* project = position >= 0 ? m_library.getProject(position) : nullptr;
    if (!project) {
        tell("The project of the sync folder could not be read: yours stays (a copy is in " + kept + ").");
        return;
    }
    project->load(project->getId());
    project->setOnCloud(true);
    project->saveMetaData(true);
    project->setUuid(uuid);
    project->saveMetaData(true);
    // The open scene would otherwise still be the version just replaced.
    if (project == m_library.getCurrentProject() && m_archiver.reopen)
        m_archiver.reopen(*project);
    // The revision and date need no change, as addConflict has already noted those of the version
    // taken. The fingerprint now describes the imported project, so it counts as unedited.
    Known& taken = m_known[uuid];
    taken.fingerprint = fingerprint(*project);
    taken.conflict = false;
    saveState();
    QFile::remove(q(copy));
    inform("The other version of " + name + " is in the library; yours is kept in " + kept + ".");
    m_library.forceUpdate();
}

} // namespace core
