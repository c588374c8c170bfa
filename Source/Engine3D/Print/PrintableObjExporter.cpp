/*
 * Runs the print export on a worker thread, one run at a time. A start method checks that nothing
 * runs, stores what the worker needs, and startRun prepares the folders, sets the mode and starts
 * the thread; `run` then writes either the model with its price file or the order archive. The
 * archive packs what the export folder holds, so a model export has to come first. Results and
 * failures leave as signals, and m_running marks the time in which the shared members belong to
 * the worker.
 */
#include "Engine3D/Print/PrintableObjExporter.h"

#include <QFile>
#include <QFileInfo>

#include "Engine3D/Print/PrintObjWriter.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Utilities/FabZatWrapper.h"

namespace engine3D {

namespace {

// One flag for the whole process, so the writer's cancel callback can read it without an exporter.
std::atomic<int> g_cancelFlag{0};

// On Unix systems the execute bit is what lets the owner enter a folder; with read and write alone
// the files inside could not be opened.
const QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A folder of ours, nobody else's to enter: made with its parents, then closed to others.
bool makeOwnFolder(const std::string& path)
{
    if (!platform::FileHelper::makePath(path))
        return false;
    const QFileInfo info(QString::fromStdString(path));
    // isDir also answers yes for a link to a folder, so the link is tested for separately.
    if (info.isSymLink() || !info.isDir()) {
        LOG_ERROR("\"%s\" is not a folder of its own", path.c_str());
        return false;
    }
    DMV_CHECK(QFile::setPermissions(QString::fromStdString(path), kOwnerOnly), false,
              "Can't close \"%s\" to other users", path.c_str());
    return true;
}

bool isFolder(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.isDir() && !info.isSymLink();
}

} // namespace

PrintableObjExporter::PrintableObjExporter(const std::string& tempFolder, const std::string& dataFolder)
    : m_tempFolder(tempFolder), m_dataFolder(dataFolder)
{
    setCancelFlag(0);
    if (!m_tempFolder.empty()) {
        // The cache folder and the line folder lie beside the export folder, not in it: "/tmp/u"
        // gives "/tmp/u/DMVA_export3Dprint" and "/tmp/u/DMVA_export3Dprint_cache". So emptying or
        // zipping the export folder leaves them out. Without a temporary folder both names stay
        // empty, which the folder methods test for.
        m_exportFolder = m_tempFolder + "/DMVA_export3Dprint";
        m_cacheFolder = m_exportFolder + "_cache";
    }
}

PrintableObjExporter::~PrintableObjExporter()
{
    if (isBusy()) {
        LOG_INFO("The print export is stopped: its exporter goes");
        // The worker uses members of this object, so it must end before they are destroyed. Only a
        // model export looks at the flag; an archive run is waited for until it is done.
        setCancelFlag(1);
        wait();
        while (m_running.load(std::memory_order_acquire))
            QThread::yieldCurrentThread();
        // The flag outlives this object, so it is cleared for later exports.
        setCancelFlag(0);
    }
}

void PrintableObjExporter::setCancelFlag(int value) { g_cancelFlag.store(value); }

int PrintableObjExporter::cancelFlag() { return g_cancelFlag.load(); }

std::string PrintableObjExporter::priceFilePath() const { return m_dataFolder + "/objForPrice.zip_base64"; }

std::string PrintableObjExporter::orderArchivePath() const { return m_dataFolder + "/export.zip"; }

std::string PrintableObjExporter::orderArchiveBase64Path() const { return m_dataFolder + "/export.zip_base64"; }

const PrintableObjExporter::TextureMap& PrintableObjExporter::textures() const
{
    static const TextureMap kNone;
    // The worker assigns m_textures during a model export, so callers get an empty map meanwhile.
    // A reference taken before a start must not be read during the run.
    return isBusy() ? kNone : m_textures;
}

bool PrintableObjExporter::resetExportFolder()
{
    if (m_exportFolder.empty()) {
        LOG_ERROR("No private temporary folder: the print export has nowhere to go");
        return false;
    }
    if (isBusy()) {
        LOG_WARNING("The print export folder is in use by a running export");
        return false;
    }
    // A link planted at the folder's name is removed itself, never what it points at.
    if (!platform::FileHelper::removeRecursively(m_exportFolder))
        return false;
    if (!makeOwnFolder(m_exportFolder) || !makeOwnFolder(m_exportFolder + "/textures"))
        return false;
    // An existing cache is left with its contents, unlike the export folder above.
    if (!isFolder(m_cacheFolder))
        return makeOwnFolder(m_cacheFolder) && makeOwnFolder(m_cacheFolder + "/textures");
    return true;
}

bool PrintableObjExporter::prepareFolders()
{
    if (m_exportFolder.empty() || m_dataFolder.empty()) {
        LOG_ERROR("No private temporary or data folder: the print export has nowhere to go");
        return false;
    }
    // Existing folders are kept with their files here, because startArchive passes through this
    // method too and needs the model written earlier. The "textures" folder stands for both: if it
    // is there, so is its parent.
    if (!isFolder(m_exportFolder + "/textures")) {
        if (!platform::FileHelper::removeRecursively(m_exportFolder))
            return false;
        if (!makeOwnFolder(m_exportFolder) || !makeOwnFolder(m_exportFolder + "/textures"))
            return false;
    }
    if (!isFolder(m_cacheFolder + "/textures") && !makeOwnFolder(m_cacheFolder + "/textures"))
        return false;
    return platform::FileHelper::makePath(m_dataFolder);
}

bool PrintableObjExporter::startRun(int mode)
{
    if (isBusy()) {
        LOG_WARNING("A print export is running: the new one waits for it to end");
        return false;
    }
    // Makes isBusy answer yes while the folders are prepared, before the thread itself runs.
    m_starting = true;
    const bool ready = prepareFolders();
    m_starting = false;
    if (!ready)
        return false;
    m_mode.store(mode);
    // Set before start(): a short run could otherwise clear it first, and a later store would
    // leave the exporter busy for good. The mode is stored earlier still, as the worker reads it
    // at once.
    m_running.store(true, std::memory_order_release);
    start();
    return true;
}

bool PrintableObjExporter::startModelExport(ModelSnapshot snapshot)
{
    // startRun makes the same test, but too late for this method: the snapshot below would already
    // have been replaced under a running worker.
    if (isBusy()) {
        LOG_WARNING("A print export is running: the new one waits for it to end");
        return false;
    }
    m_snapshot = std::move(snapshot);
    m_textures.clear();
    setCancelFlag(0);
    return startRun(ModeModel);
}

bool PrintableObjExporter::startArchive() { return startRun(ModeArchive); }

bool PrintableObjExporter::writeModelFiles(const std::string& folder, const ModelSnapshot& snapshot,
                                           bool* cancelled)
{
    PrintObjWriter writer([this](float progress) { emit onProgress(progress); },
                          []() { return cancelFlag() == 1; });
    const PrintObjWriter::EResult result = writer.write(folder, snapshot);
    // The return value is false for a cancelled write as for a failed one; this output tells them
    // apart.
    if (cancelled)
        *cancelled = result == PrintObjWriter::EResult::Cancelled;
    m_textures = writer.textures();
    return result == PrintObjWriter::EResult::Written;
}

std::string PrintableObjExporter::writePriceFile(const std::string& objPath, QString* failure)
{
    using Step = utilities::FabZatWrapper::EPriceFileStep;
    Step failed = Step::None;
    const std::string written = utilities::FabZatWrapper::exportForPrice(objPath, m_dataFolder, &failed);
    // `failure` is set only when no path comes back. A failed step other than zipping or encoding
    // is reported as a model failure.
    if (written.empty() && failure)
        *failure = QString::fromLatin1(failed == Step::Zip      ? kFailureZip
                                       : failed == Step::Base64 ? kFailureBase64
                                                                : kFailureModel);
    return written;
}

void PrintableObjExporter::run()
{
    switch (m_mode.load()) {
    case ModeModel:
        runModel();
        break;
    case ModeArchive:
        runArchive();
        break;
    default:
        break;
    }
    m_mode.store(ModeIdle);
    // Must be the last thing the worker does with this object. The release pairs with the acquire
    // in isBusy, so a thread that sees false here also sees the textures written before.
    m_running.store(false, std::memory_order_release);
}

void PrintableObjExporter::runModel()
{
    emit onProgress(30.0f);
    emit onProgressText(QStringLiteral("PRINT3D_PROGRESSBAR_EXPORTING_MODEL"));
    bool cancelled = false;
    const bool written = writeModelFiles(m_exportFolder + "/", m_snapshot, &cancelled);
    // Frees the copied geometry before the price file is made, as nothing after this reads it.
    m_snapshot = ModelSnapshot();
    // The flag is read once more because it may be set after the writer's last check. A cancelled
    // run ends without a finished or failed signal.
    if (cancelled || cancelFlag() == 1) {
        LOG_INFO("The print export was cancelled");
        return;
    }
    if (!written) {
        emit onFailed(QString::fromLatin1(kFailureModel));
        return;
    }
    // The rooms took the progress to 99: the price file is the last step.
    emit onProgressText(QStringLiteral("PRINT3D_PROGRESSBAR_ARCHIVING_MODEL"));
    QString failure;
    const std::string priced = writePriceFile(m_exportFolder + "/export.obj", &failure);
    if (priced.empty()) {
        emit onFailed(failure);
        return;
    }
    emit onProgress(100.0f);
    emit onExportFinished(QString::fromStdString(priced));
}

void PrintableObjExporter::runArchive()
{
    emit onProgressText(QStringLiteral("PRINT3D_PROGRESSBAR_ARCHIVING_MODEL"));
    const std::string line = lineFolder();
    // Emptied first, since the whole folder goes into the order archive and files of an earlier
    // order would go with it.
    if (!platform::FileHelper::removeRecursively(line) || !makeOwnFolder(line)) {
        emit onFailed(QString::fromLatin1(kFailureNoFolder));
        return;
    }
    // Two archives, one inside the other: the export folder becomes export_line.zip in the line
    // folder, then the line folder becomes the order archive. The second call needs the first
    // one's file, and || stops at the first failure.
    if (!platform::FileHelper::zipDirectory(line + "/export_line.zip", m_exportFolder, "Export for 3D Print") ||
        !platform::FileHelper::zipDirectory(orderArchivePath(), line, "Lines for 3D Print")) {
        emit onFailed(QString::fromLatin1(kFailureZip));
        return;
    }
    emit onProgress(95.0f);
    // Removed before encoding, so that an earlier order's text is not taken for this one if the
    // encoding fails.
    platform::FileHelper::deleteFile(orderArchiveBase64Path());
    if (!platform::FileHelper::fileToBase64File(orderArchivePath(), orderArchiveBase64Path())) {
        emit onFailed(QString::fromLatin1(kFailureBase64));
        return;
    }
    emit onFinished();
}

} // namespace engine3D
