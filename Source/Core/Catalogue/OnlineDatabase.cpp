/*
 * Runs an update as a chain of network answers: downloadHashFile resets the run and asks for the
 * hash file, and downloadFinished decides from the key of an answer what comes next.
 * compareHashFiles ends the run, asks for the file list or goes straight to processFileList, which
 * fills m_pending. startNextDownloads moves keys from there to m_inFlight, and an answer moves its
 * key on to m_done or, after a failure, back to m_pending. Once m_done reaches the expected total,
 * announceOrInstall installs the set or announces it. The lists and the journal under "DLC" let a
 * later run resume what an earlier one left.
 */
#include "Core/Catalogue/OnlineDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

#include "Core/Presentation/Settings.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/ResourcesManager.h"
#include "Utilities/BoundedReply.h"
#include "Utilities/ContentFileList.h"
#include "Utilities/ServiceSettings.h"

namespace core {

namespace {

const char* const kKeyProperty = "dmvDownloadKey";
// The digest entry of the hash file and the file list, for which no list gives one;
// downloadFinished checks those two in their own branches and never compares this text with a
// body.
const char* const kNoHash = "NO_HASH";
// Put before a list key to form the request name and the path under "DLC_TMP": "a/b.png" is asked
// for as "Database/a/b.png", and the journal gets the key with the prefix cut off again.
const QString kAssetPrefix = QStringLiteral("Database/");

bool exists(const QString& path) { return QFileInfo::exists(path); }

std::string utf8(const QString& text) { return text.toStdString(); }

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

bool isSha1Hex(const QString& text) { return utilities::ContentFileList::isSha1Hex(text); }

// toHex writes lower-case digits, and downloadFinished compares them exactly with the digests from
// the hash file and the file list.
QString sha1Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// Cuts at the first line feed and drops one carriage return before it, so "ab\r\n" and "ab\n" both
// give "ab" and the line-ending style cannot make two equal hashes differ.
QString firstLine(const QByteArray& bytes)
{
    QByteArray line = bytes.left(bytes.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Empty when the file cannot be opened; compareHashFiles therefore tests that both files exist
// before it compares their lines.
QString firstLineOfFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? firstLine(file.readLine()) : QString();
}

// The progress lines are written once per tenth, across runs.
int g_lastLoggedProgress = -1;

} // namespace

// The host is asked for its enabled state right here, so it must be ready to answer before this
// object is built, and it must outlive it, as only a reference is kept.
OnlineDatabase::OnlineDatabase(OnlineDatabaseHost& host, const QString& productName, const Settings* settings)
    : QObject(nullptr), m_host(host)
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    const QString version = p ? fromUtf8(p->getVersion()) : QString();
    const QString os = p ? fromUtf8(p->getOS()) : QString();
    m_serverFolder = QStringLiteral("/DMVA_Database_Dev/") + version + "/";
    // For a version "1.2.0", a product "P" and an OS "X" the list is "fileListServer_P_X.csv" in
    // "/DMVA_Database_Dev/1.2.0/"; version "0.0.0" uses the names without product and OS.
    if (version != QLatin1String("0.0.0")) {
        const QString suffix = QStringLiteral("_") + productName + "_" + os + ".csv";
        m_fileListName = QStringLiteral("fileListServer") + suffix;
        m_hashFileName = QStringLiteral("fileListHashServer") + suffix;
    } else {
        m_fileListName = QStringLiteral("fileListServer.csv");
        m_hashFileName = QStringLiteral("fileListHashServer.csv");
    }
    m_baseUrl = fromUtf8(settings ? settings->getContentServerUrl() : Settings::kDefaultContentServerUrl);
    if (platform::ResourcesManager* resources = platform::ResourcesManager::instance())
        m_generateRoot = fromUtf8(resources->getResourcePath("Database")) + "/";
    m_network = std::make_unique<QNetworkAccessManager>();
    m_mustDownloadAssets = m_host.isOnlineDatabaseEnabled();
    // The installed list is written near the end of finishDownloadingAssets, so its presence tells
    // that a set was installed before. This decides whether a completed download is installed at
    // once or announced.
    m_entireDBDownloaded = !backupPath(QString()).isEmpty() && exists(backupPath("DLC/fileList.csv"));
    m_network->clearAccessCache();
}

OnlineDatabase::~OnlineDatabase() { disconnectReplies(); }

void OnlineDatabase::disconnectReplies()
{
    // The replies go with their manager: none may reach this object meanwhile.
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>(QString(), Qt::FindDirectChildrenOnly))
        reply->disconnect(this);
}

// The old manager dies in the assignment and takes its replies with it. m_inFlight is not emptied
// here, so keys still waiting would never be answered: call it between runs.
void OnlineDatabase::setNetworkManager(std::unique_ptr<QNetworkAccessManager> network)
{
    disconnectReplies();
    m_network = std::move(network);
}

// Empty when there is no data folder, whatever the relative part; callers test for that before
// they write or delete. An empty relative part gives the root itself, without a trailing slash.
QString OnlineDatabase::backupPath(const QString& relative) const
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    const QString root = p ? fromUtf8(p->getBackupPath()) : QString();
    // Without a data folder every path would hang from "/".
    if (root.isEmpty())
        return QString();
    return relative.isEmpty() ? root : root + "/" + relative;
}

float OnlineDatabase::getDownloadProgression() const
{
    if (m_countingFiles)
        return 0.0f;
    // Nothing to fetch counts as complete, which also avoids showing a part of an empty set.
    if (m_filesToDownload == 0)
        return 1.0f;
    // The total is the assets plus the hash file, plus the file list when this run fetches it.
    // With 8 assets and a new list it is 8 + 1 + 1 = 10, so the hash file, the list and 3 assets
    // give 0.5.
    const float progress =
        static_cast<float>(m_done.size()) / static_cast<float>(m_filesToDownload + m_fileListStep + 1);
    return progress > 1.0f ? 1.0f : progress;
}

void OnlineDatabase::setNewDBAvailable(bool available)
{
    if (available == m_newDBAvailable)
        return;
    m_newDBAvailable = available;
    // onCommandGroupChanged leaves the pending mark set after announcing. Clearing it here keeps
    // the next closing undo group from announcing the same update again.
    if (!available)
        m_newDBPending = false;
    emit newDBAvailableChanged();
}

// Signals only a real change, and after the assignment, so a slot that reads the getter sees the
// new value.
void OnlineDatabase::setFlag(bool& flag, bool value, void (OnlineDatabase::*changed)())
{
    if (value == flag)
        return;
    flag = value;
    emit(this->*changed)();
}

void OnlineDatabase::setMustDownloadAssets(bool value)
{
    setFlag(m_mustDownloadAssets, value, &OnlineDatabase::mustDownloadAssetsChanged);
}

void OnlineDatabase::setConnectionOK(bool value)
{
    setFlag(m_connectionOK, value, &OnlineDatabase::connectionOKChanged);
}

void OnlineDatabase::setEntireDBDownloaded(bool value)
{
    setFlag(m_entireDBDownloaded, value, &OnlineDatabase::entireDBDownloadedChanged);
}

// Calling this during a run starts over: the three maps are emptied, and an answer whose key is
// then no longer in m_inFlight is dropped by downloadFinished. Assets already saved are not lost,
// since the journal on disk still names them.
void OnlineDatabase::downloadHashFile()
{
    if (!isAvailable())
        return;
    // The file list and the hash that vouches for it come from the same server: only a
    // connection nobody else can write into makes them worth checking against.
    if (backupPath(QString()).isEmpty() || !utilities::ServiceSettings::isSafeAddress(m_baseUrl)) {
        LOG_INFO("ERROR Online database: no data folder, or a server address that is neither HTTPS nor on this "
                 "machine ('%s')",
                 utf8(m_baseUrl).c_str());
        setConnectionOK(false);
        return;
    }
    m_pending.clear();
    m_inFlight.clear();
    m_done.clear();
    m_filesToDownload = 0;
    // Assumes that the list will be fetched; compareHashFiles sets it to 0 when the hash turns out
    // to be unchanged.
    m_fileListStep = 1;
    m_countingFiles = true;
    // A SHA-1 digest never equals an empty string, so no file list can pass until this run's hash
    // file has arrived.
    m_expectedListHash.clear();
    emit downloadProgressionChanged();
    downloadFile(m_hashFileName);
}

void OnlineDatabase::downloadFile(const QString& name)
{
    // take moves the key out of m_pending, so it is in one map at a time. The hash file and the
    // file list are requested without having been queued and get the placeholder.
    const QString hash = m_pending.contains(name) ? m_pending.take(name) : QString::fromLatin1(kNoHash);
    QUrl url(m_baseUrl);
    // setPath takes decoded text by default, so a "?" or "#" in a file name becomes part of the
    // path and does not start a query or a fragment.
    url.setPath(url.path() + m_serverFolder + name);
    // The cap follows from the name, so an asset key must differ from both list names; the
    // "Database/" prefix sees to that.
    const qint64 cap = name == m_hashFileName ? kMaxHashBytes : name == m_fileListName ? kMaxListBytes : kMaxAssetBytes;
    QNetworkReply* reply = utilities::BoundedReply::get(*m_network, QNetworkRequest(url), cap);
    reply->setProperty(kKeyProperty, name);
    connect(reply, &QNetworkReply::sslErrors, this, &OnlineDatabase::sslErrors);
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { downloadFinished(reply); });
    m_inFlight.insert(name, hash);
}

// Puts the key back into m_pending with its digest but starts no request itself. A failed asset is
// tried again when another asset arrives and calls startNextDownloads; if the last open request
// fails, the run rests until the next downloadHashFile.
void OnlineDatabase::failDownload(const QString& key, const QString& hash, QNetworkReply* reply,
                                         const QString& why)
{
    m_pending.insert(key, hash);
    LOG_INFO("ERROR Download of %s failed: %s", reply->url().toEncoded().constData(), utf8(why).c_str());
    reply->deleteLater();
    emit downloadProgressionChanged();
    setConnectionOK(false);
}

void OnlineDatabase::downloadFinished(QNetworkReply* reply)
{
    // Replies carry the key they were asked for: a name is never rebuilt from the address.
    const QString key = reply->property(kKeyProperty).toString();
    // Answers to keys this run does not wait for end here, before they can touch the maps or the
    // disk.
    if (key.isEmpty() || !m_inFlight.contains(key)) {
        reply->deleteLater();
        return;
    }
    const QString hash = m_inFlight.take(key);
    if (reply->error() != QNetworkReply::NoError) {
        // A refusal by the bounded reply explains more than the network error text, so it goes
        // first in the log.
        const QString refusal = utilities::BoundedReply::refusalOf(reply);
        failDownload(key, hash, reply, refusal.isEmpty() ? reply->errorString() : refusal);
        return;
    }
    const QByteArray body = utilities::BoundedReply::bodyOf(reply);

    if (key == m_hashFileName) {
        const QString listHash = firstLine(body);
        if (!isSha1Hex(listHash)) {
            failDownload(key, hash, reply, QStringLiteral("the hash file holds no SHA-1 digest"));
            return;
        }
        // The hash file counts as one finished item, which is the "+ 1" in the expected total.
        m_done.insert(key, hash);
        reply->deleteLater();
        setConnectionOK(true);
        // Must be set before compareHashFiles, which may request the list that is checked against
        // it.
        m_expectedListHash = listHash;
        saveReplyToFile(QStringLiteral("DLC/fileListHashServer.csv"), body);
        compareHashFiles();
        return;
    }
    if (key == m_fileListName) {
        // A cut or damaged list would ask to fetch and install the wrong set.
        if (sha1Hex(body) != m_expectedListHash) {
            failDownload(key, hash, reply, QStringLiteral("the file list does not match its hash file"));
            return;
        }
        m_done.insert(key, hash);
        reply->deleteLater();
        setConnectionOK(true);
        saveReplyToFile(QStringLiteral("DLC/fileListServer.csv"), body);
        // Only a list that arrived makes its hash the accepted one: a lost list is asked for
        // again by the next run.
        platform::FileHelper::replaceFile(utf8(backupPath("DLC/fileListHashServer.csv")),
                                          utf8(backupPath("DLC/fileListHash.csv")));
        processFileList();
        return;
    }

    // The digest was taken from the list when the request started, so the body is checked against
    // the list of this run.
    if (sha1Hex(body) != hash) {
        failDownload(key, hash, reply, QStringLiteral("the file does not match its listed SHA-1 digest"));
        return;
    }
    m_done.insert(key, hash);
    reply->deleteLater();
    setConnectionOK(true);
    // The journal uses the keys of the file lists, without the prefix, so that
    // removeAlreadyPresent can look them up directly.
    const QString journalName = key.mid(kAssetPrefix.size());
    // The journal line follows the saved file, never the other way round: a run cut off in between
    // leaves a file that is fetched again, not an entry without a file. When saving fails, the
    // asset still counts as done for this run but stays out of the journal and so is not
    // installed.
    if (saveReplyToFile(QStringLiteral("DLC_TMP/") + key, body))
        platform::FileHelper::appendToFile(utf8(backupPath("DLC/downloadedFiles.csv")),
                                           utf8(journalName + ";" + hash + "\n"));
    m_host.requestRedraw();
    logProgress();
    // With 3 assets and a fetched list the run is over at 3 + 1 + 1 = 5 finished items, with an
    // unchanged list at 4. A first set is installed at once; a later one is announced, as it would
    // replace files already in use by this installation.
    if (m_done.size() < m_filesToDownload + m_fileListStep + 1)
        startNextDownloads();
    else
        announceOrInstall(!m_entireDBDownloaded);
    emit downloadProgressionChanged();
}

// Creates the folders on the way to the target. The separate open flag keeps the message below for
// a file that could not be opened; other write failures just return false.
bool OnlineDatabase::saveReplyToFile(const QString& relative, const QByteArray& body) const
{
    const QString target = backupPath(relative);
    platform::FileHelper::makePath(utf8(QFileInfo(target).absolutePath()));
    bool opened = false;
    if (platform::FileHelper::saveWholeFile(utf8(target), body.constData(), static_cast<size_t>(body.size()),
                                            &opened))
        return true;
    if (!opened)
        LOG_INFO("Could not open %s for writing: %s\n", utf8(target).c_str(), "cannot create the file");
    return false;
}

void OnlineDatabase::compareHashFiles()
{
    const QString server = backupPath("DLC/fileListHashServer.csv");
    const QString accepted = backupPath("DLC/fileListHash.csv");
    if (!exists(server))
        return;
    // A missing accepted hash counts as different, so the first run and a run after
    // simulateDatabaseUpdate both fetch the list.
    const bool different = !exists(accepted) || firstLineOfFile(server) != firstLineOfFile(accepted);
    if (different) {
        m_fileListStep = 1;
        LOG_INFO("Hash are different -> download fileList.csv ...");
        downloadFile(m_fileListName);
        return;
    }
    platform::FileHelper::replaceFile(utf8(server), utf8(accepted));
    // No list is fetched in this run, so the expected total drops by one.
    m_fileListStep = 0;
    // Only provisional: processFileList sets it to true again if it finds something to fetch.
    setMustDownloadAssets(false);
    // The journal is deleted during installation, so finding it means that an earlier run was
    // interrupted or that its set still waits to be installed.
    if (exists(backupPath("DLC/downloadedFiles.csv"))) {
        LOG_INFO("Same hash but tmp files exist -> checking ...");
        processFileList();
        return;
    }
    // A run whose last download failed left no journal: what the installed list still lacks
    // is fetched now, not only once the server publishes again.
    if (exists(backupPath("DLC/fileListServer.csv"))
        && readFileList(backupPath("DLC/fileListServer.csv")) != readFileList(backupPath("DLC/fileList.csv"))) {
        LOG_INFO("Same hash but the installed set is incomplete -> checking ...");
        processFileList();
        return;
    }
    LOG_INFO("Same hash -> do nothing ...");
    m_countingFiles = false;
    emit downloadProgressionChanged();
}

// Removes an entry when the local list has the same digest and the file is really there, so a file
// deleted by hand is fetched again. It looks for presence only; finishDownloadingAssets hashes the
// waiting copies before it installs them.
void OnlineDatabase::removeAlreadyPresent(FileList& server, const FileList& local, const QString& folder) const
{
    for (auto it = local.constBegin(); it != local.constEnd(); ++it) {
        auto found = server.find(it.key());
        if (found != server.end() && found.value() == it.value()
            && exists(backupPath(folder + "/Database/" + it.key())))
            server.erase(found);
    }
}

// Takes from the server's list what is installed or already waiting in "DLC_TMP"; the rest is the
// work of this run. With 100 listed files, 90 of them installed and 4 in the journal, 6 are
// requested.
void OnlineDatabase::processFileList()
{
    const QString serverList = backupPath("DLC/fileListServer.csv");
    if (!exists(serverList)) {
        m_countingFiles = false;
        return;
    }
    FileList server = readFileList(serverList);
    const FileList installed = readFileList(backupPath("DLC/fileList.csv"));
    const FileList journal = readFileList(backupPath("DLC/downloadedFiles.csv"));
    LOG_INFO("Total filecount from server : %d", static_cast<int>(server.size()));
    removeAlreadyPresent(server, installed, QStringLiteral("DLC"));
    LOG_INFO("Filecount after removing existant and same hash : %d", static_cast<int>(server.size()));
    removeAlreadyPresent(server, journal, QStringLiteral("DLC_TMP"));
    LOG_INFO("Filecount after removing already downloaded : %d", static_cast<int>(server.size()));
    for (auto it = server.constBegin(); it != server.constEnd(); ++it)
        m_pending.insert(kAssetPrefix + it.key(), it.value());
    // m_pending was emptied at the start of the run, and the hash file and list have left it by
    // now, so its size is the number of assets.
    m_filesToDownload = static_cast<int>(m_pending.size());
    LOG_INFO("Must download %d files", m_filesToDownload);
    m_countingFiles = false;
    if (m_filesToDownload != 0) {
        setMustDownloadAssets(true);
        startNextDownloads();
    } else {
        // Nothing to fetch can still mean something to install: files waiting from an earlier run,
        // or a new list that merely drops entries. Before a project is loaded this happens at
        // once, afterwards it is announced.
        announceOrInstall(!m_projectAlreadyLoaded);
    }
    emit downloadProgressionChanged();
}

// Without immediate installation the files stay in "DLC_TMP" until finishDownloadingAssets is
// called. An open undo group defers the announcement to onCommandGroupChanged.
void OnlineDatabase::announceOrInstall(bool installNow)
{
    if (installNow)
        finishDownloadingAssets();
    else if (m_host.hasCommandGroup())
        m_newDBPending = true;
    else
        setNewDBAvailable(true);
}

// Fills the free places up to the limit and is called again after each asset that arrives. If a
// project loads while 30 requests are open, no new one starts until they are all answered, since
// the limit is then 1.
void OnlineDatabase::startNextDownloads()
{
    const int limit = m_projectAlreadyLoaded ? kMaxInFlightAfterProject : kMaxInFlightBeforeProject;
    while (m_inFlight.size() < limit && !m_pending.isEmpty()) {
        // A copy: the request takes the key out of the map.
        const QString next = m_pending.firstKey();
        downloadFile(next);
    }
}

// Moves the journal's files from "DLC_TMP" to "DLC" one by one; a file that fails is skipped and
// does not stop the others. Afterwards it rewrites the installed list to match the result.
void OnlineDatabase::finishDownloadingAssets()
{
    if (backupPath(QString()).isEmpty())
        return;
    const QString journalPath = backupPath("DLC/downloadedFiles.csv");
    const FileList journal = readFileList(journalPath);
    LOG_INFO("Finish downloading %d assets", static_cast<int>(journal.size()));
    emit downloadProgressionChanged();
    QSet<QString> installedNow;
    for (auto it = journal.constBegin(); it != journal.constEnd(); ++it) {
        const QString source = backupPath("DLC_TMP/Database/" + it.key());
        const QString target = backupPath("DLC/Database/" + it.key());
        // The copy waiting here must still be the one the list named; otherwise the installed
        // copy stays and the list keeps saying what it holds.
        if (computeFileHash(source) != it.value()) {
            LOG_INFO("ERROR Downloaded file '%s' is missing or damaged: not installed", utf8(source).c_str());
            continue;
        }
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder)) {
            LOG_INFO("Error creating directory '%s'", utf8(target).c_str());
            continue;
        }
        if (platform::FileHelper::replaceFile(utf8(source), utf8(target)))
            installedNow.insert(it.key());
    }
    // Deleted before the new list is written: if the program stops in between, the old list still
    // differs from the server's, and compareHashFiles starts the fetch again.
    platform::FileHelper::deleteFile(utf8(journalPath));
    platform::FileHelper::removeRecursively(utf8(backupPath("DLC_TMP")));

    // The installed list says what the folder holds: the server's entry for what is there now,
    // the previous entry for what could not be replaced, so the next run fetches it again.
    const QString serverList = backupPath("DLC/fileListServer.csv");
    if (exists(serverList)) {
        const FileList server = readFileList(serverList);
        const FileList before = readFileList(backupPath("DLC/fileList.csv"));
        // Suppose the server lists a, b and d with new digests and c unchanged, and only a could
        // be installed: a gets the new digest, b keeps its old one, c stays, and d, if never
        // installed before, is left out. Entries the server no longer lists are dropped.
        FileList now;
        for (auto it = server.constBegin(); it != server.constEnd(); ++it) {
            if (installedNow.contains(it.key()) || before.value(it.key()) == it.value())
                now.insert(it.key(), it.value());
            else if (before.contains(it.key()))
                now.insert(it.key(), before.value(it.key()));
        }
        const QByteArray text = formatFileList(now);
        // Logged on failure; the old list stays, so the next update fetches the difference again.
        (void)platform::FileHelper::writeFile(utf8(backupPath("DLC/fileList.csv")), text.toStdString());
    }
    setMustDownloadAssets(false);
    setEntireDBDownloaded(true);
}

// The percentage is cut to a whole number and logged at multiples of ten: 0.307 gives 30 and a
// line, a second 30 gives none, 40 gives the next.
void OnlineDatabase::logProgress() const
{
    const int percent = static_cast<int>(getDownloadProgression() * 100.0f);
    if (percent % 10 == 0 && percent / 10 != g_lastLoggedProgress / 10) {
        LOG_INFO("Downloading online database %d%% ...", percent);
        g_lastLoggedProgress = percent;
    }
}

// Only reports. As ignoreSslErrors is not called, Qt aborts the request, and downloadFinished then
// handles it as a failed download.
void OnlineDatabase::sslErrors(const QList<QSslError>& errors)
{
    for (const QSslError& error : errors)
        std::fprintf(stderr, "SSL error: %s\n", error.errorString().toLocal8Bit().constData());
}

OnlineDatabase::FileList OnlineDatabase::readFileList(const QString& path) { return utilities::ContentFileList::read(path); }

QByteArray OnlineDatabase::formatFileList(const FileList& list) { return utilities::ContentFileList::format(list); }

bool OnlineDatabase::isSafeRelativePath(const QString& path) { return utilities::ContentFileList::isSafeRelativePath(path); }

QString OnlineDatabase::computeFileHash(const QString& path) { return utilities::ContentFileList::fileHash(path); }

// Writes the two files a server offers, next to the listed folder and not inside it, so they do
// not list themselves.
void OnlineDatabase::generateHashFile()
{
    const QString root = m_generateRoot;
    if (root.isEmpty() || !QDir(root).exists()) {
        LOG_INFO("ERROR OnlineDatabase::generateHashFile - Path '%s' do not exist", utf8(root).c_str());
        return;
    }
    const QString listPath = root + "../fileList.csv";
    // ReadWrite does not truncate, so the old file is removed first; otherwise the tail of a
    // longer list would remain.
    QFile::remove(listPath);
    QFile list(listPath);
    if (!list.open(QIODevice::ReadWrite)) {
        LOG_INFO("ERROR OnlineDatabase::generateHashFile - File '%s' do not exist", utf8(listPath).c_str());
        return;
    }
    FileList hashes;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relies on the root ending in "/": "/x/Database/" and "/x/Database/a/b.png" give
        // "a/b.png".
        const QString relative = path.mid(root.size());
        if (relative != QLatin1String("fileList.csv"))
            hashes.insert(relative, computeFileHash(path));
    }
    list.write(formatFileList(hashes));
    // The list must be closed, and so flushed, before its digest is computed below from the file
    // on disk.
    list.close();

    const QString hashPath = root + "../fileListHash.csv";
    QFile::remove(hashPath);
    QFile hashFile(hashPath);
    if (hashFile.open(QIODevice::ReadWrite))
        hashFile.write((computeFileHash(listPath) + "\n").toUtf8());
    LOG_INFO("FileList generated to : '%s'", utf8(listPath).c_str());
}

// Removes the installed files together with their list, accepted hash and journal, so the next run
// finds nothing to compare with and fetches the whole set. With no data folder the path is empty
// and nothing is deleted.
void OnlineDatabase::deleteLocalDatabase()
{
    const QString folder = backupPath("DLC");
    if (folder.isEmpty() || !exists(folder)) {
        LOG_INFO("No folder found at '%s'", utf8(folder).c_str());
        return;
    }
    if (platform::FileHelper::removeRecursively(utf8(folder)))
        LOG_INFO("Deleting folder '%s'", utf8(folder).c_str());
    else
        LOG_INFO("Error deleting folder '%s'", utf8(folder).c_str());
}

// Makes the installed copy look outdated: about one line in ten gets a digest that is no longer
// hexadecimal, which readFileList leaves out, so the next run fetches those files again.
void OnlineDatabase::simulateDatabaseUpdate()
{
    if (backupPath(QString()).isEmpty())
        return;
    QFile list(backupPath("DLC/fileList.csv"));
    if (list.open(QIODevice::ReadWrite)) {
        int changed = 0;
        qint64 position = 0;
        while (!list.atEnd()) {
            const QByteArray line = list.readLine();
            const qint64 start = position;
            position += line.size();
            if (std::rand() % 10 == 0 && line.size() >= 10) {
                // Overwrites 8 bytes and keeps the last 2. In a 60-byte line that starts at 0,
                // bytes 50 to 57 change, while the last digit and the line feed remain, so the
                // line count and length stay the same. The second seek returns to the start of the
                // next line.
                list.seek(start + line.size() - 10);
                list.write("-POKPOK-", 8);
                list.seek(position);
                ++changed;
            }
        }
        list.close();
        LOG_INFO("Modifiying %d lines in %s", changed, "fileList.csv");
    }
    // Without the accepted hash the next run treats the server's hash as different and fetches the
    // list.
    QFile::remove(backupPath("DLC/fileListHash.csv"));
}

// Never reset: from here on startNextDownloads uses the lower limit, and processFileList announces
// a set that needs no download instead of installing it.
void OnlineDatabase::onProjectLoading()
{
    if (m_projectAlreadyLoaded)
        return;
    m_projectAlreadyLoaded = true;
    emit projectAlreadyLoadedChanged();
}

// The test for an update already announced keeps later undo groups from repeating the
// announcement.
void OnlineDatabase::onCommandGroupChanged()
{
    if (m_newDBPending && !m_host.hasCommandGroup() && !m_newDBAvailable)
        setNewDBAvailable(true);
}

// Each change to state 3 starts a run from the beginning, except one that comes from -1.
void OnlineDatabase::onApplicationDeviceStateChanged(int oldState, int newState)
{
    if (oldState != -1 && newState == 3)
        downloadHashFile();
}

} // namespace core
