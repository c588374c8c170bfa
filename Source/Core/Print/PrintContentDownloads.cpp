/*
 * Brings the models and textures needed for printing into a cache folder and checks them against a
 * list of hashes. start() fetches a small hash file, then the list if the cached one differs, then
 * the models of the active storey's objects; each step is begun by the finished signal of the one
 * before. All steps share one queue, so each replaces the signal connections of the last. This
 * chain ends in modelsReady or listFailed, with what cannot be printed gathered in m_excluded.
 * Textures are a separate run on the same queue, which reads the list from the cache again and
 * ends in texturesReady.
 */
#include "Core/Print/PrintContentDownloads.h"

#include <QFileInfo>

#include "Architecture/Object.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/Print/PrintTextureFiles.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Utilities/DownloadManager.h"

namespace core {

namespace {

using List = utilities::ContentFileList;

// Doors and windows are cut into walls, not printed as objects. Our catalogue files them under
// these top categories.
const char* const kOpeningCategories[] = {"Ouvertures", "Portes", "Fenetres"};

// These prefixes serve twice, as part of the address and as part of the key in the file list, so
// they must be spelt as the list spells them. Local model files do not carry them.
const QString kModels = QStringLiteral("PrintableModels/");
const QString kTextures = QStringLiteral("PrintableTextures/");

// Above the floor an object hung on a wall by no wall segment cannot stand on the slab.
constexpr float kWallObjectLift = 0.1f;

QString q(const std::string& text) { return QString::fromStdString(text); }

// A folder of that name does not count as a cached file.
bool exists(const QString& path) { return QFileInfo(path).isFile(); }

// Elements that are not objects and null entries are left out; a null storey gives an empty list,
// so that no model is queued.
std::vector<ObjectEntity*> objectEntities(StoreyNode* node)
{
    std::vector<ObjectEntity*> out;
    if (!node)
        return out;
    for (ElementEntity* entity : node->getEntities())
        if (ObjectEntity* object = entity ? entity->asObjectEntity() : nullptr)
            out.push_back(object);
    return out;
}

} // namespace

PrintContentDownloads::PrintContentDownloads(Context context)
    : m_context(std::move(context))
{
    m_downloads = newQueue();
}

std::unique_ptr<DownloadManager> PrintContentDownloads::newQueue() const
{
    auto queue = std::make_unique<DownloadManager>();
    // An authority file that holds none leaves the system's (logged).
    if (!m_context.caFile.isEmpty())
        queue->trustAuthoritiesIn(m_context.caFile);
    // The timeout set on the old queue is carried over. This works in start() because the new
    // queue is built before the assignment destroys the old one; in the constructor there is no
    // old queue yet.
    if (m_downloads)
        queue->setTransferTimeout(m_downloads->transferTimeout());
    return queue;
}

PrintContentDownloads::~PrintContentDownloads() = default;

void PrintContentDownloads::setTransferTimeout(int milliseconds) { m_downloads->setTransferTimeout(milliseconds); }

// Slashes at the end of the base are dropped first, so that version V and path P always give
// base/FabzatDatas/V/Database/P. downloadFallback() relies on the version standing between two
// slashes.
QUrl PrintContentDownloads::urlOf(const QString& relativePath) const
{
    QString base = m_context.baseAddress;
    while (base.endsWith('/'))
        base.chop(1);
    return QUrl(base + QStringLiteral("/FabzatDatas/") + m_context.version + QStringLiteral("/Database/") +
                relativePath);
}

QString PrintContentDownloads::cachePath(const QString& name) const { return q(m_context.cacheFolder) + "/" + name; }

// The type name becomes a file name in the cache, so it must not lead to another folder. The ".."
// test is a plain search and refuses "a..b" as well; a NUL would end the path early for C
// functions.
bool PrintContentDownloads::isSafeTypeName(const std::string& typeName)
{
    return !typeName.empty() && typeName.find('/') == std::string::npos && typeName.find('\\') == std::string::npos &&
           typeName.find("..") == std::string::npos && typeName.find('\0') == std::string::npos;
}

// An empty result means that there is no path to use, either for the name or for want of a cache
// folder.
std::string PrintContentDownloads::cachedModelPath(const std::string& typeName) const
{
    if (!isSafeTypeName(typeName) || m_context.cacheFolder.empty())
        return std::string();
    return m_context.cacheFolder + "/" + typeName + ".mod";
}

// Null means no reason to leave the object out. It is also the answer for an entity without an
// object, which downloadPrintableModels() skips before asking.
const char* PrintContentDownloads::exclusionOf(const ObjectEntity& entity)
{
    const arch::Object* object = entity.getObject();
    if (!object)
        return nullptr;
    const int kind = object->constraintKind();
    if (kind == arch::Object::CeilingFixture)
        return kExcludedRoomCeiling;
    if (kind == arch::Object::WallOpening && !object->getConstraint().previousNode) {
        const engine3D::SceneNode* node = entity.getSceneNode();
        const float y = node ? node->getTransform().position.y : entity.getTransform().position.y;
        // The height of the underside decides, not the origin: y 0.5 with a lowest Z of -0.45
        // gives 0.05 and the object stays, while y 1.2 with a lowest Z of 0 leaves it out.
        if (y + object->getBoundsMinZ() > kWallObjectLift)
            return kExcludedWallConstraints;
    }
    return nullptr;
}

// Adds an entry at each call without looking for an earlier one: two ceiling fixtures of one type
// are listed twice.
void PrintContentDownloads::exclude(const std::string& typeName, const char* reason)
{
    m_excluded.emplace_back(q(typeName), QString::fromLatin1(reason));
}

// Answers from the set that downloadPrintableModels() fills; before its first run no type is an
// opening.
bool PrintContentDownloads::isOpening(const std::string& typeName) const { return m_openings.count(typeName) != 0; }

// ---------------------------------------------------------------------------------------------
// The lists

void PrintContentDownloads::start()
{
    // downloadPrintableModels() empties neither the exclusions nor the verified types, so without
    // this a second visit would add to the results of the first.
    m_excluded.clear();
    m_replacementModels.clear();
    m_verified.clear();
    m_list.clear();
    // What a visit before left in flight goes with its queue.
    m_downloads = newQueue();
    if (!isConfigured()) {
        LOG_INFO("No content server is set up (content/baseAddress in services.ini): the printable data is "
                 "not fetched");
        // Queued, so that start() returns before listFailed is heard and the caller meets the
        // failure from the event loop, as it does a network error. With this object as context,
        // the call is dropped if the object is destroyed first.
        QMetaObject::invokeMethod(
            this, [this]() { emit listFailed(); }, Qt::QueuedConnection);
        return;
    }
    downloadFileList(QString::fromLatin1(kHashFile), &PrintContentDownloads::downloadFileListHashFinished,
                     &PrintContentDownloads::downloadFileListHashError, kMaxHashBytes);
}

void PrintContentDownloads::downloadFileList(const QString& relativePath, void (PrintContentDownloads::*finished)(),
                                             void (PrintContentDownloads::*failed)(QUrl, QString),
                                             qint64 maximumBytes)
{
    // Qt's own report of the network's state is not one to trust on a desktop without a
    // network manager: an unreachable server answers with an error instead.
    if (m_context.cacheFolder.empty() || !platform::FileHelper::makePath(m_context.cacheFolder)) {
        LOG_ERROR("The print data has no cache folder");
        QMetaObject::invokeMethod(this, [this]() { emit listFailed(); }, Qt::QueuedConnection);
        return;
    }
    m_downloads->saveDirectory = q(m_context.cacheFolder);
    m_downloads->progressMin = 0.0f;
    m_downloads->progressMax = 1.0f;
    m_downloads->maximumBytes = maximumBytes;
    // The queue still holds the connections of the step before. Left in place, the arrival of the
    // list would run the hash file's handler again.
    disconnect(m_downloads.get(), nullptr, this, nullptr);
    connect(m_downloads.get(), &DownloadManager::finished, this, finished);
    connect(m_downloads.get(), &DownloadManager::onError, this, failed);
    m_downloads->enqueue(urlOf(relativePath));
    m_downloads->start();
}

void PrintContentDownloads::failList(const char* what)
{
    LOG_WARNING("The print data cannot be used: %s", what);
    // Cut before the signal goes out, so that nothing the queue still reports can follow
    // listFailed.
    disconnect(m_downloads.get(), nullptr, this, nullptr);
    emit listFailed();
}

void PrintContentDownloads::downloadFileListHashFinished()
{
    const QString hashPath = cachePath(QString::fromLatin1(kHashFile));
    const QString listPath = cachePath(QString::fromLatin1(kListFile));
    // Reported fetched, yet not there: nothing to go on, and nothing to wait for.
    if (!exists(hashPath)) {
        failList("the hash file is missing after its download");
        return;
    }
    const QString hash = List::firstLine(hashPath, kMaxHashBytes);
    // Deleted once read, so that a later visit cannot mistake this hash for a fresh one.
    platform::FileHelper::deleteFile(hashPath.toStdString());
    // Catches an answer that is not a hash at all, such as an error page saved under the file's
    // name.
    if (!List::isSha1Hex(hash)) {
        failList("the hash file holds no hash");
        return;
    }
    // Kept for downloadFileListFinished(), which holds the fetched list against it.
    m_expectedListHash = hash;
    // A cached list with the announced hash is used as it is, so an unchanged list costs one small
    // download per visit.
    const bool stale = !exists(listPath) || hash != fileHash(listPath);
    if (stale)
        downloadFileList(QString::fromLatin1(kListFile), &PrintContentDownloads::downloadFileListFinished,
                         &PrintContentDownloads::downloadFileListError, kMaxListBytes);
    else
        downloadPrintableModels(0.0f, 100.0f);
}

// The hash file is not asked for again under the fallback version, as models and textures are:
// without it the visit ends.
void PrintContentDownloads::downloadFileListHashError(QUrl, QString)
{
    LOG_INFO("PrintableObjExporter::downloadFileListHashError() ");
    disconnect(m_downloads.get(), &DownloadManager::finished, this, &PrintContentDownloads::downloadFileListHashFinished);
    failList("the hash file could not be fetched");
}

void PrintContentDownloads::downloadFileListFinished()
{
    const QString listPath = cachePath(QString::fromLatin1(kListFile));
    if (!exists(listPath)) {
        failList("the file list is missing after its download");
        return;
    }
    // A list cut short, or another than the hash file names, is no list to trust.
    if (fileHash(listPath) != m_expectedListHash) {
        // downloadPrintableTextures() reads the list from the cache without checking its hash, so
        // a mismatching one must not stay there.
        platform::FileHelper::deleteFile(listPath.toStdString());
        failList("the file list does not match its hash");
        return;
    }
    downloadPrintableModels(0.0f, 100.0f);
}

// Ends the visit even when an older list is still cached, since that one does not have the
// announced hash.
void PrintContentDownloads::downloadFileListError(QUrl, QString)
{
    LOG_INFO("PrintableObjExporter::downloadFileListError()");
    disconnect(m_downloads.get(), &DownloadManager::finished, this, &PrintContentDownloads::downloadFileListFinished);
    failList("the file list could not be fetched");
}

// ---------------------------------------------------------------------------------------------
// Models and materials

void PrintContentDownloads::downloadPrintableModels(float lowest, float highest)
{
    const QString listPath = cachePath(QString::fromLatin1(kListFile));
    if (!exists(listPath)) {
        failList("there is no file list");
        return;
    }
    m_list = List::read(listPath);
    disconnect(m_downloads.get(), nullptr, this, nullptr);
    connect(m_downloads.get(), &DownloadManager::finished, this, &PrintContentDownloads::onModelsDownloaded);
    connect(m_downloads.get(), &DownloadManager::onError, this, &PrintContentDownloads::downloadFallback);
    connect(m_downloads.get(), &DownloadManager::onProgress, this, &PrintContentDownloads::progress);
    m_replacementModels.clear();
    m_downloads->saveDirectory = q(m_context.cacheFolder);
    m_downloads->progressMin = lowest;
    m_downloads->progressMax = highest;
    m_downloads->maximumBytes = kMaxModelBytes;

    // Filled before the loop below, which asks isOpening() about each object. Without a catalogue
    // the set stays empty and nothing is skipped as an opening.
    m_openings.clear();
    const DatabaseManager* catalogue = m_context.catalogue ? m_context.catalogue() : nullptr;
    if (catalogue)
        for (const char* category : kOpeningCategories)
            for (const DatabaseManager::ObjectInformation* object : catalogue->getCategoryObjects(category))
                if (object)
                    m_openings.insert(object->id);

    engine3D::MeshManager* meshes = m_context.meshes ? m_context.meshes() : nullptr;
    StoreyNode* node = m_context.activeStoreyNode ? m_context.activeStoreyNode() : nullptr;
    for (ObjectEntity* entity : objectEntities(node)) {
        const arch::Object* object = entity->getObject();
        if (!object)
            continue;
        const std::string& type = object->typeName();
        // Openings are passed over silently and do not appear among the exclusions.
        if (isOpening(type))
            continue;
        // Judged for each object, not each type: one object may be left out for where it hangs
        // while another of its type is printed.
        if (const char* reason = exclusionOf(*entity)) {
            exclude(type, reason);
            continue;
        }
        if (entity->hasPrintableModel()) {
            entity->setPrintableVisible(true);
            m_verified.insert(type);
            continue;
        }
        // Must come before cachedModelPath(), whose empty answer for such a name would otherwise
        // be stored as the model's path.
        if (!isSafeTypeName(type)) {
            LOG_WARNING("An object's type name \"%s\" could name a file outside the print data: not fetched",
                        type.c_str());
            exclude(type, kExcludedOtherReasons);
            continue;
        }
        const std::string local = cachedModelPath(type);
        std::vector<engine3D::Mesh*> loaded;
        if (meshes && meshes->findLoadedModel("default", local, loaded)) {
            // Only checked models are ever loaded from the cache.
            entity->loadPrintableModel("default", local);
            m_verified.insert(type);
            continue;
        }
        // The insertion fails for a second object of the same type, so five equal chairs cause one
        // download, or one exclusion if the list lacks the model.
        if (!m_replacementModels.emplace(type, local).second)
            continue;
        const QString model = kModels + q(type) + QStringLiteral(".mod");
        // Three cases: a model not on the list is excluded, a cached copy with the listed hash is
        // kept, anything else is queued.
        if (!m_list.contains(model))
            exclude(type, kExcludedOtherReasons);
        else if (!(exists(q(local)) && fileHash(q(local)) == m_list.value(model)))
            m_downloads->enqueue(urlOf(model));
        // The material is optional: a type whose material is not on the list can still be printed.
        const QString material = kModels + q(type) + QStringLiteral(".matl");
        const QString localMaterial = cachePath(q(type) + QStringLiteral(".matl"));
        if (m_list.contains(material) &&
            !(exists(localMaterial) && fileHash(localMaterial) == m_list.value(material)))
            m_downloads->enqueue(urlOf(material));
    }
    // Called even when nothing was queued, because modelsReady is emitted from the finished
    // handler.
    m_downloads->start();
}

// Hashes the file on disk anew, so copies that were already cached are checked again along with
// the fetched ones.
bool PrintContentDownloads::verified(const QString& relativePath, const QString& localPath) const
{
    return exists(localPath) && fileHash(localPath) == m_list.value(relativePath);
}

void PrintContentDownloads::onModelsDownloaded()
{
    disconnect(m_downloads.get(), nullptr, this, nullptr);
    for (const auto& entry : m_replacementModels) {
        const QString type = q(entry.first);
        const QString model = kModels + type + QStringLiteral(".mod");
        // Already excluded while the queue was being filled; going on would list it a second time.
        if (!m_list.contains(model))
            continue;
        const QString material = kModels + type + QStringLiteral(".matl");
        const QString localMaterial = cachePath(type + QStringLiteral(".matl"));
        const bool modelOk = verified(model, q(entry.second));
        const bool materialOk = !m_list.contains(material) || verified(material, localMaterial);
        if (modelOk && materialOk) {
            m_verified.insert(entry.first);
            continue;
        }
        // Missing, cut short or another file than the list names: never loaded.
        LOG_WARNING("The printable model of \"%s\" was not fetched as the list names it: not printed",
                    entry.first.c_str());
        // Just the half that failed is deleted: with a good model and a material cut short, the
        // model stays cached and the next visit fetches the material alone.
        if (!modelOk)
            platform::FileHelper::deleteFile(entry.second);
        if (!materialOk)
            platform::FileHelper::deleteFile(localMaterial.toStdString());
        exclude(entry.first, kExcludedOtherReasons);
    }
    // Emitted even if some or all types were excluded; the listener has to look at the exclusions
    // to know what is left.
    emit modelsReady();
}

void PrintContentDownloads::downloadFallback(QUrl url, QString error)
{
    // A timeout or a disabled network would meet the fallback address too, so the listener is told
    // instead of trying it. The cases are told apart by the wording of the error text.
    if (error.contains(QLatin1String("Connection timed out")) || error.contains(QLatin1String("Network access is disabled"))) {
        emit timedOut();
        return;
    }
    const QString text = url.toString();
    QString fallback = text;
    fallback.replace("/" + m_context.version + "/", QStringLiteral("/") + kFallbackVersion + "/");
    // An address that already names the fallback version comes out of the replacement unchanged
    // and is not queued again, so a file is asked for twice at most. What the fallback delivers
    // still has to match the hash in the list, if it is listed.
    if (fallback != text)
        m_downloads->append(QUrl(fallback));
}

// ---------------------------------------------------------------------------------------------
// Textures

void PrintContentDownloads::downloadPrintableTextures(const engine3D::PrintableObjExporter::TextureMap& textures)
{
    disconnect(m_downloads.get(), nullptr, this, nullptr);
    m_downloads->progressMin = 0.0f;
    m_downloads->progressMax = 90.0f;
    m_downloads->maximumBytes = kMaxTextureBytes;
    const std::string folder = m_context.cacheFolder + "/textures";
    platform::FileHelper::makePath(folder);
    m_downloads->saveDirectory = q(folder);
    // The map is captured by value because the handler runs after this method has returned, when
    // the caller's map may be gone.
    connect(m_downloads.get(), &DownloadManager::finished, this, [this, textures]() {
        disconnect(m_downloads.get(), nullptr, this, nullptr);
        // What does not match the list is thrown away before it is baked and shipped.
        std::set<std::string> checked;
        for (const auto& entry : textures) {
            const std::string& source = entry.second.source;
            // Several entries can share one source file; the set makes sure it is hashed and
            // reported once.
            if (entry.second.plainColour || !engine3D::PrintTextureFiles::isPlainFileName(source)
                || !checked.insert(source).second)
                continue;
            const QString rel = kTextures + q(source);
            const QString local = q(m_context.cacheFolder + "/textures/" + source);
            // Files imported by the user are left alone even if their name is also on the list,
            // and a source the list does not name is kept as it came.
            if (!entry.second.userImported && exists(local) && m_list.contains(rel)
                && fileHash(local) != m_list.value(rel)) {
                LOG_WARNING("Print texture \"%s\" is not the file the list names: not used", source.c_str());
                platform::FileHelper::deleteFile(local.toStdString());
            }
            if (!exists(local))
                LOG_WARNING(
                    "Print texture \"%s\" could not be had: the order goes without it", source.c_str());
        }
        // A missing texture gives a warning but does not hold back the signal.
        emit texturesReady();
    });
    connect(m_downloads.get(), &DownloadManager::onProgress, this, &PrintContentDownloads::progress);
    connect(m_downloads.get(), &DownloadManager::onError, this, &PrintContentDownloads::downloadFallback);

    m_list = List::read(cachePath(QString::fromLatin1(kListFile)));
    std::set<std::string> seen;
    bool unfetched = false;
    for (const auto& entry : textures) {
        const engine3D::PrintableObjExporter::PrintTexture& record = entry.second;
        if (!seen.insert(record.source).second || record.plainColour)
            continue;
        if (!engine3D::PrintTextureFiles::isPlainFileName(record.source)) {
            LOG_WARNING("Print texture source \"%s\" is not a plain file name: not fetched", record.source.c_str());
            continue;
        }
        const std::string target = folder + "/" + record.source;
        // The user's own textures come from a local folder and are never asked of the server; a
        // copy already in the cache is kept.
        if (record.userImported) {
            const std::string imported = m_context.importedTexturesFolder ? m_context.importedTexturesFolder() : std::string();
            if (!imported.empty() && !platform::FileHelper::exists(target))
                platform::FileHelper::copyFile(imported + "/" + record.source, target);
            continue;
        }
        const QString rel = kTextures + q(record.source);
        // A source the list does not name has no hash to match: it is asked for every time, as
        // the server has it.
        if (!m_list.contains(rel))
            LOG_INFO("Print texture \"%s\" is not on the content server's list: fetched unchecked",
                record.source.c_str());
        // Tested before the server is looked at, so cached textures with the right hash serve even
        // when no server is set up.
        if (exists(q(target)) && fileHash(q(target)) == m_list.value(rel))
            continue;
        if (isConfigured())
            m_downloads->enqueue(urlOf(rel));
        else
            unfetched = true;
    }
    // Reported once after the loop instead of for each texture.
    if (unfetched)
        LOG_INFO("No content server is set up (content/baseAddress in services.ini): print textures are not "
                 "fetched");
    m_downloads->start();
}

} // namespace core
