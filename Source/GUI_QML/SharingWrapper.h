#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>

namespace core {
class Application;
} // namespace core

namespace qml {

class CrashReportWrapper;
class ShareHook;

// Project archives, screenshots and the support mail handed to the desktop (file manager and
// mail) ("sharing" for QML). While it exists the open project's thumbnail is saved before the
// desktop bridge shares anything.
class SharingWrapper : public QObject {
    Q_OBJECT
public:
    // The core and the crash report must outlive the wrapper.
    SharingWrapper(core::Application& core, CrashReportWrapper& crashReport);
    ~SharingWrapper() override;

    Q_INVOKABLE void exportDMVAProject();
    Q_INVOKABLE void exportDMVAAllProjects();
    Q_INVOKABLE QString compressProject(const QString& filePath, int projectIndex);
    // A new mail to support with the newest crash log (and the current project's archive);
    // the crash report counts as made.
    Q_INVOKABLE void sendMailToSupport(bool joinCurrentProjectToMail);
    // Despite the name, the screenshots alone go to the desktop's share: no mail, no archive.
    Q_INVOKABLE void sendScreenshotsAndPlanByMail();
    // A project's archive shown in the file manager, or attached to a new mail; false when none
    // could be written.
    Q_INVOKABLE bool shareProjectArchive(int projectIndex);
    Q_INVOKABLE bool mailProjectArchive(int projectIndex);
    // The overview of the project as a picture in the private temporary folder, shared; the
    // arguments are not used.
    Q_INVOKABLE void savePrintImage(const QString& fileURL, bool printIt);
    Q_INVOKABLE void savePrintImage(const QString& fileURL) { savePrintImage(fileURL, false); }

    // A project's name as an archive's file name: the characters file systems refuse left out,
    // no leading dot, at most 200 bytes; the project's id when nothing is left.
    static QString archiveBaseName(const QString& name, int id);
    // The same without the id: "" when nothing is left.
    static QString cleanedArchiveName(const QString& name);
    void saveThumbnailOfCurrentProject();

private:
    // The archive of the project at the position in the temporary folder, named so; "" on failure.
    std::string projectArchive(int position, const QString& baseName);
    std::string currentProjectArchive();
    // A tile's project archived (its thumbnail saved first when it is open), with its name.
    std::string projectArchiveAt(int projectIndex, std::string& projectName);

    core::Application& m_core;
    CrashReportWrapper& m_crashReport;
    std::unique_ptr<ShareHook> m_shareHook;
};

} // namespace qml
