#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/CloudSyncHandler.h"
#include "Platform/SyncFolderStore.h"

class QObject;

namespace core {

class Project;
class ProjectManager;

// Keeps the project library in step with a sync folder the user picked (platform's
// SyncFolderStore): uploads, removals, updates with their conflicts, and the quiet period
// after a local change. Registered with the system bridge, it carries out the platform's
// project-sync operations. Everything but the copy into the folder runs on the main thread.
class ProjectSync : public platform::CloudSyncHandler {
public:
    static constexpr std::int64_t kQuietPeriodMs = 30000;

    // How project archives are written and read back (the application gives its own).
    struct Archiver {
        // The project at the position as an archive at the path; the path, or "" on failure.
        std::function<std::string(int, const std::string&)> exportArchive;
        // The archive into the library project of that UUID; its position, or -1.
        std::function<int(const std::string&, const std::string&)> importArchive;
        // The open project read again from its scene file.
        std::function<void(Project&)> reopen;
    };
    struct Options {
        std::string stateFile;  // where the bookkeeping of this program home lives
        std::string tempFolder; // temporary copies
        std::string trashFolder; // local projects removed by a sync, archived first
        std::string deviceName;
        std::function<std::int64_t()> clock; // milliseconds; steady clock when empty
        // Told to the user (non-blocking): the text, and whether it says something went wrong.
        std::function<void(const std::string&, bool)> notice;
    };

    ProjectSync(ProjectManager& library, Archiver archiver, Options options);
    ~ProjectSync() override;
    ProjectSync(const ProjectSync&) = delete;
    ProjectSync& operator=(const ProjectSync&) = delete;

    // The folder to sync with, kept in the bookkeeping; empty switches sync off. False when
    // the folder is not an existing folder.
    bool setFolder(const std::string& folder);
    const std::string& folder() const { return m_folder; }
    bool isEnabled() const { return !m_folder.empty(); }
    bool isUpdating() const { return m_updating; }
    bool isQuiet() const;
    // Uploads started and not yet taken in by the main thread.
    int uploadsInFlight() const { return m_unfinished; }
    // The outcome of the last update, for the interface: empty when all went well.
    const std::string& lastProblem() const { return m_lastProblem; }

    // platform::CloudSyncHandler
    void uploadProject(const std::string& uuid) override;
    void deleteProject(const std::string& uuid) override;
    void updateProjects() override;
    std::string cloudThumbnail(const std::string& uuid) override;
    void takeCloudVersion(const std::string& uuid) override;
    bool isSaving() const override { return m_inFlight > 0; }

    // Waits (running the event loop) until every upload has ended and been taken in, at most
    // the time given.
    bool waitForUploads(int timeoutMs);

private:
    struct Known {
        std::string revision;    // of the record last fetched or saved here
        std::string modified;    // its date
        std::string fingerprint; // of the local project as that version left it
        // The folder's version was only seen, in a conflict the user has to settle: the side
        // they do not keep goes to the folder's trash first.
        bool conflict = false;
        std::string conflictDevice;
        std::string localModified; // the local side's last sync, as the conflict shows it
    };

    // A version this home was writing or taking in when the program was cut off, so that
    // what it left is told from the other side's change.
    struct Marker {
        std::string revision;
        std::string fingerprint; // of the local project: as uploaded, or before the import
    };

    std::int64_t now() const;
    void restartQuietPeriod();
    void loadState();
    void saveState() const;
    std::string fingerprint(const Project& project) const;
    std::string cloudCopyPath(const std::string& uuid) const;
    void tell(const std::string& text);
    void inform(const std::string& text);
    // Removes a local project whose record is gone, keeping its archive in the trash first.
    bool removeLocally(Project& project);
    void finishUpload(const std::string& uuid, bool saved, const platform::SyncFolderStore::Record& written,
                      const std::string& fingerprint, bool wasOnCloud, const std::string& keptOther);
    void addConflict(const std::string& uuid, const platform::SyncFolderStore::Record& record);
    // The conflict shown again, as it was (a restart, or a choice that could not be carried out).
    void showConflict(const std::string& uuid, const Known& known);
    bool isListedConflict(const std::string& uuid) const;
    // The record, when this home wrote it in an upload not yet noted, counted as this home's own.
    void adoptOwnWrite(const platform::SyncFolderStore::Record& record);
    // What an import cut off by the end of the program left, counted for what it is.
    void resumeImport(Project& local);
    // Whether the project's scene is the one of the archive.
    bool holdsScene(const Project& project, const std::string& archive) const;
    // Projects without a UUID (the default ones) get one, so that they sync too.
    void giveUuids();
    std::string nameOf(const std::string& uuid) const;
    // Why a record's files could not go to the folder's trash, for the user.
    std::string trashRefusal() const;
    static std::string shortDate(const std::string& isoDate);

    ProjectManager& m_library;
    Archiver m_archiver;
    Options m_options;
    std::string m_folder;
    std::map<std::string, Known> m_known;
    std::map<std::string, Marker> m_ownWrites;
    std::map<std::string, Marker> m_imports;
    std::int64_t m_quietUntil = 0;
    bool m_quietSet = false;
    bool m_updating = false;
    std::atomic<int> m_inFlight{0}; // copies under way, read by any thread
    int m_unfinished = 0;            // uploads whose answer the main thread has not yet taken
    int m_uploadCount = 0;
    std::string m_lastProblem;
    std::unique_ptr<QObject> m_context;
    std::shared_ptr<std::mutex> m_storeMutex;
    std::vector<std::thread> m_workers;
};

} // namespace core
