/*
 * Keeps the user's favorite materials, the what's-new keys already seen and the chips to hide,
 * each as a plain vector in Application. The first two are stored as protobuf messages in the
 * backup folder: a load clears the vector and refills it from the file, and a change rewrites the
 * whole file from the vector. The load therefore has to come before the first change, or that
 * change would save a list without the stored entries. The chip list is changed in memory only and
 * no method here writes it out.
 */
#include "Core/Application/Application.h"

#include <algorithm>
#include <cmath>

#include "Core/core.pb.h"
#include "Math/math.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Utilities/ProtoFile.h"

namespace core {

namespace {

std::string folderFile(const std::string& folder, const char* name) { return folder + "/" + name; }

std::string backupFolder()
{
    // With no platform instance the files land in the working directory, for example
    // "./application.data".
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    return p ? p->getBackupPath() : std::string(".");
}

void showMessage(const char* title, const char* text)
{
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        p->showMessage(title, text);
}

// A file that does not parse is kept beside its place, so the next save cannot destroy what
// may still be recovered by hand.
void moveAside(const std::string& path)
{
    const std::string aside = path + ".bad";
    // Only the latest unreadable copy is kept: an earlier ".bad" is deleted to free the name for
    // the rename.
    if (platform::FileHelper::exists(aside))
        platform::FileHelper::deleteFile(aside);
    if (platform::FileHelper::rename(path, aside))
        LOG_WARNING("Unreadable file kept as \"%s\"", aside.c_str());
    else
        LOG_WARNING("Unreadable file \"%s\" could not be moved aside", path.c_str());
}

// Serialises and writes through a temporary file; false with the reason logged.
bool writeRecord(const google::protobuf::Message& record, const std::string& path, const char* what)
{
    std::string bytes;
    // Serialising comes before any file access, so a record that fails here leaves the stored file
    // as it was.
    DMV_CHECK(utilities::serializeMessage(record, &bytes), false,
              "Can't serialise %s for \"%s\"", what, path.c_str());
    DMV_CHECK(platform::FileHelper::writeFile(path, bytes), false, "Can't save file : \"%s\"", path.c_str());
    return true;
}

// Colors are compared by the whole part of each component on the 0 to 255 scale, so small float
// differences do not split one color in two: 127.5 and 127.9 both become 127 and match, while
// 128.0 does not.
int truncated(float component) { return static_cast<int>(std::trunc(component)); }

bool sameColor(const math::Vector3<float>& a, const math::Vector3<float>& b)
{
    return truncated(a.x) == truncated(b.x) && truncated(a.y) == truncated(b.y) && truncated(a.z) == truncated(b.z);
}

} // namespace

std::string Application::getApplicationDataPath() const { return folderFile(backupFolder(), "application.data"); }

std::string Application::getWhatsNewPath() const { return folderFile(backupFolder(), "whatsnew.dat"); }

void Application::loadApplicationData()
{
    m_favoriteMaterials.clear();
    const std::string path = getApplicationDataPath();
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance()) {
        const std::string internal = folderFile(p->getInternalStoragePath(), "application.data");
        // The internal copy only fills a gap: a file already in the backup folder is never
        // overwritten by it. If the copy fails, the check below finds no file and the list stays
        // empty.
        if (!p->getInternalStoragePath().empty() && platform::FileHelper::exists(internal) &&
            !platform::FileHelper::exists(path))
            platform::FileHelper::copyFile(internal, path);
    }
    if (!platform::FileHelper::exists(path))
        return;
    std::string bytes;
    if (!platform::FileHelper::readFile(path, bytes)) {
        showMessage("Error", "Can't open application data.");
        LOG_ERROR("Can't open application data.");
        return;
    }
    proto::core::ApplicationData record;
    if (!utilities::parseMessage(bytes, &record, path)) {
        showMessage("Error", "Can't parse application data.");
        LOG_ERROR("Can't parse application data.");
        // Once the file is moved, a later load takes the internal copy again if there is one, and
        // otherwise starts with an empty list.
        moveAside(path);
        return;
    }
    for (const proto::core::FavoriteMaterial& stored : record.favorite_materials()) {
        FavoriteMaterial favorite;
        favorite.name = stored.id();
        favorite.overlayColor = {stored.overlaycolor().x(), stored.overlaycolor().y(), stored.overlaycolor().z()};
        favorite.overlayColorIndexes = {stored.overlaycolorindexes().x(), stored.overlaycolorindexes().y()};
        favorite.imported = stored.imported();
        favorite.filePath = stored.filepath();
        // Checked against the entries read so far, so of two with the same name and matching color
        // the first one wins.
        if (findFavoriteMaterial(favorite.name, favorite.overlayColor) < 0)
            m_favoriteMaterials.push_back(favorite);
    }
}

// Colors are written on the 0 to 255 scale with their fractions, as held in memory. A failed write
// is shown to the user and leaves the list in memory unchanged.
bool Application::saveApplicationData()
{
    proto::core::ApplicationData record;
    for (const FavoriteMaterial& favorite : m_favoriteMaterials) {
        proto::core::FavoriteMaterial* stored = record.add_favorite_materials();
        stored->set_id(favorite.name);
        stored->mutable_overlaycolor()->set_x(favorite.overlayColor.x);
        stored->mutable_overlaycolor()->set_y(favorite.overlayColor.y);
        stored->mutable_overlaycolor()->set_z(favorite.overlayColor.z);
        stored->mutable_overlaycolorindexes()->set_x(favorite.overlayColorIndexes.x);
        stored->mutable_overlaycolorindexes()->set_y(favorite.overlayColorIndexes.y);
        stored->set_imported(favorite.imported);
        stored->set_filepath(favorite.filePath);
    }
    if (writeRecord(record, getApplicationDataPath(), "application data"))
        return true;
    showMessage("ERROR", "Application data save error, please free disk space on your storage.");
    return false;
}

// Expects the color on the 0 to 255 scale; callers holding 0 to 1 multiply first. Returns -1 when
// nothing matches, and an index is good only until the list changes.
int Application::findFavoriteMaterial(const std::string& name, const math::Vector3<float>& color255) const
{
    for (std::size_t i = 0; i < m_favoriteMaterials.size(); ++i) {
        const FavoriteMaterial& favorite = m_favoriteMaterials[i];
        if (favorite.name == name && sameColor(favorite.overlayColor, color255))
            return static_cast<int>(i);
    }
    return -1;
}

void Application::addFavoriteMaterial(const std::string& name, const math::Vector3<float>& color01,
                                      const math::Vector2<float>& overlayIndexes)
{
    // A component of 0.5 is stored as 127.5 and compared as 127.
    const math::Vector3<float> color = color01 * 255.0f;
    if (findFavoriteMaterial(name, color) >= 0)
        return;
    FavoriteMaterial favorite;
    favorite.name = name;
    favorite.overlayColor = color;
    favorite.overlayColorIndexes = overlayIndexes;
    // Both values are saved with the favorite, and loading restores them from the file without
    // another lookup.
    lookUpImportedMaterial(name, &favorite.imported, &favorite.filePath);
    m_favoriteMaterials.push_back(favorite);
    saveApplicationData();
}

void Application::removeFavoriteMaterial(const std::string& name, const math::Vector3<float>& color01)
{
    const int index = findFavoriteMaterial(name, color01 * 255.0f);
    if (index < 0)
        return;
    LOG_INFO("Removing fav mat: %s, %f:%f:%f", name.c_str(), color01.x, color01.y, color01.z);
    // Erasing one entry is enough, since adding and loading both refuse duplicates.
    m_favoriteMaterials.erase(m_favoriteMaterials.begin() + index);
    saveApplicationData();
}

void Application::loadWhatsNew()
{
    m_seenWhatsNew.clear();
    const std::string path = getWhatsNewPath();
    std::string bytes;
    // A missing file is handled like a failed read: it is logged without a message to the user,
    // and every key then counts as not yet seen.
    if (!platform::FileHelper::exists(path) || !platform::FileHelper::readFile(path, bytes)) {
        LOG_ERROR("Can't load What's New data from file: %s", path.c_str());
        return;
    }
    proto::core::WhatsNewPopup record;
    if (!utilities::parseMessage(bytes, &record, path)) {
        LOG_ERROR("Can't parse What's New data.");
        moveAside(path);
        return;
    }
    for (const std::string& key : record.versions()) {
        m_seenWhatsNew.push_back(key);
        LOG_INFO("WHAT'S NEW POPUP SEEN FOR VERSION %s", key.c_str());
    }
}

bool Application::saveWhatsNew()
{
    proto::core::WhatsNewPopup record;
    for (const std::string& key : m_seenWhatsNew)
        record.add_versions(key);
    return writeRecord(record, getWhatsNewPath(), "the what's-new keys");
}

void Application::setWhatsNewSeen(const std::string& key)
{
    // A known key returns early, which keeps the list free of duplicates and saves a needless
    // write.
    if (!shouldShowWhatsNew(key))
        return;
    m_seenWhatsNew.push_back(key);
    // The result is not used: if the write fails, the key still counts as seen until the list is
    // next loaded.
    saveWhatsNew();
}

bool Application::shouldShowWhatsNew(const std::string& key) const
{
    return std::find(m_seenWhatsNew.begin(), m_seenWhatsNew.end(), key) == m_seenWhatsNew.end();
}

// The flag means the opposite of the method's name: true takes the chip off the hidden list, false
// puts it on. Repeating a call changes nothing, and a chip is listed at most once, so erasing a
// single match is enough.
void Application::setChipHidden(const std::string& chip, bool shown)
{
    auto it = std::find(m_chipsToHide.begin(), m_chipsToHide.end(), chip);
    if (shown) {
        if (it != m_chipsToHide.end())
            m_chipsToHide.erase(it);
    } else if (it == m_chipsToHide.end()) {
        m_chipsToHide.push_back(chip);
    }
}

bool Application::isChipHidden(const std::string& chip) const
{
    return std::find(m_chipsToHide.begin(), m_chipsToHide.end(), chip) != m_chipsToHide.end();
}

} // namespace core
