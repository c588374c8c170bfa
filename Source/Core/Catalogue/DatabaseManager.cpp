#include "Core/Catalogue/DatabaseManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "Architecture/Object.h"
#include "Core/Presentation/Localizer.h"
#include "Engine3D/GL/TextureFile.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"
#include "Platform/StringUtils.h"
#include "Utilities/Csv.h"
#include "Utilities/ProtoFile.h"

namespace core {

namespace {

DatabaseManager* g_instance = nullptr;

DatabaseManager::DimensionsFormatter& dimensionsFormatter()
{
    static DatabaseManager::DimensionsFormatter formatter;
    return formatter;
}

std::string metricDimensions(float x, float y, float z)
{
    if (std::isnan(x) || std::isnan(y) || std::isnan(z))
        return std::string();
    return utilities::format("%.2f m x %.2f m x %.2f m", x, y, z);
}

// Short rows read as empty text and 0.
const std::string& text(const utilities::CsvRow& row, std::size_t column)
{
    static const std::string empty;
    return column < row.size() ? row[column] : empty;
}

// The rows are read once: their texts move into the records.
std::string take(utilities::CsvRow& row, std::size_t column)
{
    return column < row.size() ? std::move(row[column]) : std::string();
}

std::int32_t number(const utilities::CsvRow& row, std::size_t column)
{
    return static_cast<std::int32_t>(std::atoi(text(row, column).c_str()));
}

std::string resourcePath(const std::string& relative)
{
    const platform::ResourcesManager* resources = platform::ResourcesManager::instance();
    return resources ? resources->getResourcePath(relative) : relative;
}

template <typename Record>
void sortByOrder(std::vector<Record>& records)
{
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return a.getOrder() < b.getOrder(); });
}

void sortByOrder(std::vector<const DatabaseManager::ObjectInformation*>& records)
{
    std::sort(records.begin(), records.end(),
              [](const auto* a, const auto* b) { return a->getOrder() < b->getOrder(); });
}

// The search folding; plain ASCII folds to its lower case, without the Unicode round trip.
std::string folded(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return utilities::foldedLower(text);
    return utilities::toLower(text);
}

std::vector<float> readModelBox(const std::string& path)
{
    std::vector<unsigned char> bytes;
    proto::engine3D::Model model;
    if (!engine3D::TextureFile::readPackedFile(path, bytes)
        || !utilities::parseMessage(bytes.data(), bytes.size(), &model, path))
        return {};
    std::vector<float> box = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    bool any = false;
    for (const proto::engine3D::Mesh& mesh : model.meshes()) {
        for (const proto::engine3D::SubMesh& sub : mesh.sub_meshes()) {
            const proto::math::AABB3f& aabb = sub.vertexdata().aabb();
            const float low[3] = {aabb.minimum().x(), aabb.minimum().y(), aabb.minimum().z()};
            const float high[3] = {aabb.maximum().x(), aabb.maximum().y(), aabb.maximum().z()};
            for (int axis = 0; axis < 3; ++axis) {
                box[axis] = std::min(box[axis], low[axis]);
                box[3 + axis] = std::max(box[3 + axis], high[axis]);
            }
            any = true;
        }
    }
    return any ? box : std::vector<float>();
}

using Walked = std::set<std::string>;

template <typename Record, typename Take>
void walkFrom(const DatabaseManager& catalogue, const std::string& categoryId, const Take& take,
              std::vector<Record>& out, Walked& walked)
{
    std::vector<Record> own;
    take(categoryId, own);
    sortByOrder(own);
    out.insert(out.end(), own.begin(), own.end());
    for (const DatabaseManager::CategoryInformation& sub : catalogue.getSubCategories(categoryId)) {
        if (!walked.insert(sub.id).second) {
            LOG_ERROR("Category \"%s\" is its own ancestor: its contents are listed once", sub.id.c_str());
            continue;
        }
        walkFrom(catalogue, sub.id, take, out, walked);
    }
}

// A category's own records by order, then each listed sub-category's, depth first; every
// category is walked once, so a category that is its own ancestor cannot loop.
template <typename Record, typename Take>
std::vector<Record> walkCategories(const DatabaseManager& catalogue, const std::string& categoryId, const Take& take)
{
    std::vector<Record> out;
    Walked walked{categoryId};
    walkFrom(catalogue, categoryId, take, out, walked);
    return out;
}

} // namespace

const std::vector<std::string>& DatabaseManager::languageCodes()
{
    static const std::vector<std::string> codes = {"en", "fr", "de", "it", "ja", "pt", "ru", "es",
                                                   "ko", "nl", "zh-Hans", "sv", "nb", "fi", "tr", "zh-Hant"};
    return codes;
}

namespace {

// The name column of the shown language; the first for none.
std::size_t nameColumn(const DatabaseManager::ShownLanguage& language)
{
    const std::int64_t index = language ? *language : 0;
    return index >= 0 && index < DatabaseManager::kLanguageCount ? static_cast<std::size_t>(index) : 0;
}

} // namespace

const std::string& DatabaseManager::ObjectInformation::getTitle() const
{
    return names[nameColumn(language)];
}

const std::string& DatabaseManager::MaterialInformation::getTitle() const
{
    const std::string& title = names[nameColumn(language)];
    return title.empty() ? names[0] : title;
}

const std::string& DatabaseManager::ObjectInformation::getBrand() const
{
    const std::int64_t index = language ? *language : -1;
    const std::string code = index >= 0 && index < kLanguageCount ? languageCodes()[index] : std::string();
    if (code == "zh-Hans")
        return brandHans;
    if (code == "zh-Hant")
        return brandHant;
    return brand;
}

DatabaseManager::DatabaseManager(const Localizer* localizer)
    : m_localizer(localizer), m_shownLanguage(std::make_shared<std::int64_t>(-1))
{
    g_instance = this;
}

DatabaseManager::~DatabaseManager()
{
    if (g_instance == this)
        g_instance = nullptr;
    for (ObjectInformation* object : m_objects)
        delete object;
}

DatabaseManager* DatabaseManager::getInstance() { return g_instance; }

void DatabaseManager::setDimensionsFormatter(DimensionsFormatter formatter)
{
    dimensionsFormatter() = std::move(formatter);
}

void DatabaseManager::setLanguage(const std::string& languageCode)
{
    m_languageCode = languageCode;
    std::int64_t index = -1;
    const std::vector<std::string>& codes = languageCodes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == languageCode) {
            index = static_cast<std::int64_t>(i);
            break;
        }
    }
    if (index < 0) {
        index = 0;
        m_languageCode = "en";
    }
    *m_shownLanguage = index;
}

void DatabaseManager::load(const std::string& folder, const std::string& languageCode)
{
    if (languageCode.empty())
        LOG_INFO("Pas de Langage définie a l'initialisation de la BDD");
    else
        LOG_INFO("Langage a l'initialisation de la BDD : %s", languageCode.c_str());
    setLanguage(languageCode);
    const auto start = std::chrono::steady_clock::now();

    utilities::CsvTable rows;
    utilities::readCSV(folder + "/materials.csv", rows);
    m_materials.reserve(rows.empty() ? 0 : rows.size() - 1);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        utilities::CsvRow& row = rows[r];
        MaterialInformation material;
        material.id = take(row, 0);
        material.category = take(row, 1);
        material.order = number(row, 2);
        material.text3 = take(row, 3);
        material.number4 = number(row, 4);
        for (int i = 0; i < kLanguageCount; ++i)
            material.names[i] = take(row, 5 + static_cast<std::size_t>(i));
        material.language = m_shownLanguage;
        m_materials.push_back(std::move(material));
    }

    rows.clear();
    utilities::readCSV(folder + "/objects.csv", rows);
    m_objects.reserve(rows.empty() ? 0 : rows.size() - 1);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        utilities::CsvRow& row = rows[r];
        ObjectInformation* object = new ObjectInformation();
        object->id = take(row, 0);
        object->constraintType = number(row, 1);
        object->category = take(row, 2);
        object->text3 = take(row, 3);
        object->text4 = take(row, 4);
        object->text5 = take(row, 5);
        object->text6 = take(row, 6);
        object->oldPack = take(row, 7);
        object->pack = take(row, 8);
        object->text9 = take(row, 9);
        object->text10 = take(row, 10);
        object->text11 = take(row, 11);
        object->order = number(row, 12);
        object->number13 = number(row, 13);
        object->number14 = number(row, 14);
        object->number15 = number(row, 15);
        object->number16 = number(row, 16);
        object->brand = take(row, 17);
        object->brandHans = take(row, 18);
        object->brandHant = take(row, 19);
        object->weblink = take(row, 20);
        object->isPrintable3D = number(row, 21) != 0;
        for (int i = 0; i < kLanguageCount; ++i)
            object->names[i] = take(row, 22 + static_cast<std::size_t>(i));
        object->language = m_shownLanguage;
        m_objects.push_back(object);
    }

    rows.clear();
    utilities::readCSV(folder + "/categories.csv", rows);
    m_categories.reserve(rows.empty() ? 0 : rows.size() - 1);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        utilities::CsvRow& row = rows[r];
        CategoryInformation category;
        category.id = take(row, 0);
        category.parentId = take(row, 1);
        category.order = number(row, 2);
        category.number3 = number(row, 3);
        for (int i = 0; i < kLanguageCount; ++i)
            category.names[i] = take(row, 4 + static_cast<std::size_t>(i));
        // Counted before it joins the list: only earlier rows take part in the recursion.
        category.count = getCategoryObjects(category.id).size() + getCategoryMaterials(category.id).size();
        m_categories.push_back(std::move(category));
    }

    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    LOG_INFO("Init database %f ms\n", static_cast<double>(static_cast<float>(elapsed.count()) / 1000000.0f));
}

std::vector<DatabaseManager::CategoryInformation> DatabaseManager::getSubCategories(const std::string& categoryId) const
{
    std::vector<CategoryInformation> result;
    for (const CategoryInformation& category : m_categories) {
        if (category.parentId != categoryId)
            continue;
        if (category.count == 0 && category.id != "ImportedMaterials" && category.id != "FavoritesMaterials")
            continue;
        result.push_back(category);
        result.back().title = category.names[nameColumn(m_shownLanguage)];
    }
    sortByOrder(result);
    return result;
}

std::vector<const DatabaseManager::ObjectInformation*>
DatabaseManager::getCategoryObjects(const std::string& categoryId) const
{
    return walkCategories<const ObjectInformation*>(*this, categoryId, [&](const std::string& id, auto& own) {
        for (const ObjectInformation* object : m_objects)
            if (object->category == id)
                own.push_back(object);
    });
}

std::vector<DatabaseManager::MaterialInformation> DatabaseManager::getCategoryMaterials(const std::string& categoryId) const
{
    return walkCategories<MaterialInformation>(*this, categoryId, [&](const std::string& id, auto& own) {
        for (const MaterialInformation& material : m_materials)
            if (material.category == id)
                own.push_back(material);
    });
}

std::vector<const DatabaseManager::ObjectInformation*>
DatabaseManager::getObjectsBySearch(const std::string& search, const std::string& categoryId) const
{
    const std::string needle = folded(search);
    return walkCategories<const ObjectInformation*>(*this, categoryId, [&](const std::string& id, auto& own) {
        for (const ObjectInformation* object : m_objects) {
            if (object->category != id)
                continue;
            if (needle.empty() || folded(object->getTitle()).find(needle) != std::string::npos
                || folded(object->getBrand()).find(needle) != std::string::npos)
                own.push_back(object);
        }
    });
}

std::vector<DatabaseManager::MaterialInformation>
DatabaseManager::getMaterialsBySearch(const std::string& search, const std::string& categoryId) const
{
    const std::string lowered = utilities::toLower(search);
    // By its id, and by the name the user reads, folded as object titles are.
    const std::string needle = folded(search);
    return walkCategories<MaterialInformation>(*this, categoryId, [&](const std::string& id, auto& own) {
        for (const MaterialInformation& material : m_materials)
            if (material.category == id && (utilities::toLower(material.id).find(lowered) != std::string::npos
                                            || folded(material.getTitle()).find(needle) != std::string::npos))
                own.push_back(material);
    });
}

std::vector<const DatabaseManager::ObjectInformation*> DatabaseManager::getObjectsFromPack(const std::string& pack) const
{
    std::vector<std::string> names;
    if (pack == "Pack12345")
        names = {"Pack1", "Pack2", "Pack3", "Pack4", "Pack5"};
    else
        names = {pack};
    std::vector<const ObjectInformation*> result;
    for (const ObjectInformation* object : m_objects) {
        const bool member = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return object->pack == name || object->oldPack == name;
        });
        if (member)
            result.push_back(object);
    }
    sortByOrder(result);
    return result;
}

const DatabaseManager::ObjectInformation* DatabaseManager::findObject(const std::string& id) const
{
    for (const ObjectInformation* object : m_objects)
        if (object->id == id)
            return object;
    return nullptr;
}

const DatabaseManager::MaterialInformation* DatabaseManager::findMaterial(const std::string& id) const
{
    for (const MaterialInformation& material : m_materials)
        if (material.id == id)
            return &material;
    return nullptr;
}

const DatabaseManager::CategoryInformation* DatabaseManager::findCategory(const std::string& id) const
{
    for (const CategoryInformation& category : m_categories)
        if (category.id == id)
            return &category;
    return nullptr;
}

const DatabaseManager::ObjectInformation* DatabaseManager::getRandomObject() const
{
    if (m_objects.empty())
        return nullptr;
    return m_objects[static_cast<std::size_t>(std::rand()) % m_objects.size()];
}

std::string DatabaseManager::getObjectIconPath(const ObjectInformation& object)
{
    return resourcePath("/Database/Icon@2x/" + object.id + "_preview@2x.webp");
}

std::string DatabaseManager::getObjectModelPath(const std::string& objectId)
{
    return "Database/Models/" + objectId + ".mod";
}

std::string DatabaseManager::getMaterialThumbnailPath(const std::string& materialId)
{
    return resourcePath("/Database/TexturesThumbnails/" + materialId + ".webp");
}

std::string DatabaseManager::getMaterialFileName(const MaterialInformation& material) { return material.id + ".mat"; }

std::string DatabaseManager::getCategoryIconName(const std::string& categoryId)
{
    return "browser_" + utilities::lowerFirst(categoryId) + "Button.svg";
}

std::string DatabaseManager::getObjectLocatedDimensions(const std::string& objectId) const
{
    const std::string path = resourcePath(getObjectModelPath(objectId));
    auto found = m_modelBoxes.find(path);
    if (found == m_modelBoxes.end())
        found = m_modelBoxes.emplace(path, readModelBox(path)).first;
    // A model without a mesh has no size: no text rather than "-inf m".
    const std::vector<float>& box = found->second;
    if (box.size() != 6)
        return std::string();
    const float x = box[3] - box[0], y = box[4] - box[1], z = box[5] - box[2];
    const DimensionsFormatter& formatter = dimensionsFormatter();
    if (formatter)
        return formatter(x, y, z);
    // In the user's units once the localisation exists.
    if (m_localizer)
        return m_localizer->localizeDimensions(math::Vector3<float>(x, y, z), m_localizer->isInMeters());
    return metricDimensions(x, y, z);
}

} // namespace core
