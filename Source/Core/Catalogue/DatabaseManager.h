#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace core {

class Localizer;

// The catalogue of objects, materials and categories read from "objects.csv",
// "materials.csv" and "categories.csv" in one language. Loaded once, never changed; every
// list and search walks the tables as read.
class DatabaseManager {
public:
    static constexpr int kLanguageCount = 16;
    // "en", "fr", "de", "it", "ja", "pt", "ru", "es", "ko", "nl", "zh-Hans", "sv", "nb", "fi",
    // "tr", "zh-Hant": the order of the name columns.
    static const std::vector<std::string>& languageCodes();

    // The index in languageCodes() of the language the catalogue shows, shared by the
    // catalogue with each record it reads (and its copies, which may outlive it); -1 before
    // the catalogue is loaded.
    using ShownLanguage = std::shared_ptr<const std::int64_t>;

    struct ObjectInformation {
        std::string id;
        std::int32_t constraintType = 0;
        std::string category;
        std::string text3, text4, text5, text6;
        std::string oldPack;
        std::string pack;
        std::string text9, text10, text11;
        std::int32_t order = 0;
        std::int32_t number13 = 0, number14 = 0, number15 = 0, number16 = 0;
        std::string brand;
        std::string brandHans;
        std::string brandHant;
        std::string weblink;
        bool isPrintable3D = false;
        std::string names[kLanguageCount];
        // Null for a record the catalogue did not read: English.
        ShownLanguage language;

        // In the catalogue's language.
        const std::string& getTitle() const;
        const std::string& getBrand() const;
        const std::string& getCategory() const { return category; }
        const std::string& getPack() const { return pack; }
        const std::string& getOldPack() const { return oldPack; }
        // For a model from a furniture library: who made it, under which licence, and the
        // library's name (columns 3 to 5); empty for the catalogue's own objects.
        const std::string& getCreator() const { return text3; }
        const std::string& getLicence() const { return text4; }
        const std::string& getLibrary() const { return text5; }
        std::int32_t getOrder() const { return order; }
        void setOrder(std::int32_t value) { order = value; }
        // Where an opening set into a wall starts above the floor, in metres (column 13 holds
        // centimetres); 0 for a model that carries its own height, or a door.
        float getSillHeight() const { return number13 > 0 ? static_cast<float>(number13) / 100.0f : 0.0f; }
    };

    struct MaterialInformation {
        std::string id;
        std::string category;
        std::int32_t order = 0;
        std::string text3;
        std::int32_t number4 = 0;
        float overlayColor[3] = {-1.0f, -1.0f, -1.0f};
        float overlayColorIndexes[2] = {-1.0f, -1.0f};
        bool imported = false;
        std::string filePath;
        // Columns 5 to 20 where the table has them: the material's name in each language.
        std::string names[kLanguageCount];
        // Null for a record the catalogue did not read: English.
        ShownLanguage language;

        // In the catalogue's language, else in English; empty for a material the
        // table names in no language (an imported picture's name is its id).
        const std::string& getTitle() const;
        std::int32_t getOrder() const { return order; }
        const std::string& getCategory() const { return category; }
        void setOrder(std::int32_t value) { order = value; }
    };

    struct CategoryInformation {
        std::string id;
        std::string parentId;
        std::int32_t order = 0;
        std::int32_t number3 = 0;
        std::string names[kLanguageCount];
        std::string title;
        std::uint64_t count = 0;

        std::int32_t getOrder() const { return order; }
    };

    // Formats a model's three sizes in metres (the user's units); empty for sizes that are
    // not numbers. Metric with two decimals until the application installs its own.
    using DimensionsFormatter = std::function<std::string(float x, float y, float z)>;

    // Sizes are written in the localiser's units (not owned; may be null: metric).
    explicit DatabaseManager(const Localizer* localizer = nullptr);
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    static DatabaseManager* getInstance();

    void load(const std::string& folder, const std::string& languageCode);
    // Names, titles and searches in another language from now on (the records hold them all).
    void setLanguage(const std::string& languageCode);

    const std::string& getLanguageCode() const { return m_languageCode; }
    std::int64_t getLanguageIndex() const { return *m_shownLanguage; }

    std::vector<CategoryInformation> getSubCategories(const std::string& categoryId) const;
    std::vector<const ObjectInformation*> getCategoryObjects(const std::string& categoryId) const;
    std::vector<MaterialInformation> getCategoryMaterials(const std::string& categoryId) const;
    std::vector<const ObjectInformation*> getObjectsBySearch(const std::string& search,
                                                             const std::string& categoryId) const;
    std::vector<MaterialInformation> getMaterialsBySearch(const std::string& search,
                                                          const std::string& categoryId) const;
    std::vector<const ObjectInformation*> getObjectsFromPack(const std::string& pack) const;
    std::vector<ObjectInformation*> getObjects() const { return m_objects; }
    const std::vector<CategoryInformation>& getCategories() const { return m_categories; }
    const std::vector<MaterialInformation>& getMaterials() const { return m_materials; }

    const ObjectInformation* findObject(const std::string& id) const;
    const MaterialInformation* findMaterial(const std::string& id) const;
    const CategoryInformation* findCategory(const std::string& id) const;
    // Null on an empty catalogue.
    const ObjectInformation* getRandomObject() const;

    static std::string getObjectIconPath(const ObjectInformation& object);
    static std::string getObjectModelPath(const std::string& objectId);
    static std::string getMaterialThumbnailPath(const std::string& materialId);
    static std::string getMaterialFileName(const MaterialInformation& material);
    static std::string getCategoryIconName(const std::string& categoryId);
    // The size text of the object's model; empty when the model has no mesh or is missing.
    std::string getObjectLocatedDimensions(const std::string& objectId) const;

    static void setDimensionsFormatter(DimensionsFormatter formatter);

private:
    const Localizer* m_localizer;
    std::string m_languageCode;
    // The language's index, shared with the records so that a copy kept reads it safely.
    std::shared_ptr<std::int64_t> m_shownLanguage;
    std::vector<CategoryInformation> m_categories;
    std::vector<MaterialInformation> m_materials;
    std::vector<ObjectInformation*> m_objects;
    // Model boxes read so far: min x, y, z, max x, y, z (empty box when the model has no mesh).
    mutable std::map<std::string, std::vector<float>> m_modelBoxes;
};

} // namespace core
