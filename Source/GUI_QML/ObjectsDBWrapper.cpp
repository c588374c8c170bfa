/*
 * Answers catalogue queries from QML with view objects built from the core database and from the
 * image files in the imported textures folder. The database is looked up anew in each query, and
 * without one the catalogue's part of the answer is empty or null. A found record is wrapped in a
 * new view, and filled lists pass through handedToQml before they are returned. Material queries
 * by id also search the imported files. The reorder and spreadsheet calls change nothing and only
 * report that they are unavailable.
 */
#include "GUI_QML/ObjectsDBWrapper.h"

#include <QDir>
#include <QFileInfo>

#include "Core/Projects/ProjectManager.h"
#include "GUI_QML/QtText.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace qml {

namespace {

constexpr const char* kReorderText =
    "You need a version in developer mode on Windows without obb packaging to use the reorder in browsers";
constexpr const char* kSpreadsheetText =
    "You need a developer version on Windows and not packaged in OBB to use this function";

void showError(const char* text)
{
    // Without platform services the message is dropped silently.
    if (platform::PlatformSpecifications* services = platform::PlatformSpecifications::instance())
        services->showMessage("Error", text);
}

const core::DatabaseManager* catalogue() { return core::DatabaseManager::getInstance(); }

// Record has to be a pointer type, as the loop dereferences each element; the material records
// below come as values instead.
template <typename Record>
QList<QObject*> objectViews(const std::vector<Record>& records)
{
    QList<QObject*> views;
    for (const auto* record : records)
        views << new ObjectProperties(*record);
    return handedToQml(views);
}

QList<QObject*> materialViews(const std::vector<core::DatabaseManager::MaterialInformation>& records)
{
    QList<QObject*> views;
    for (const auto& record : records)
        views << new MaterialProperties(record);
    return handedToQml(views);
}

// Makes up a material record for an image file. The id is the file name up to its first dot, so
// oak.light.png gets the id oak, and the position fills both order and number4.
MaterialProperties* importedView(const QFileInfo& file, int position)
{
    core::DatabaseManager::MaterialInformation record;
    record.id = toUtf8(file.baseName());
    record.category = "ImportedMaterials";
    record.text3 = "ImportedMaterials";
    record.order = position;
    record.number4 = position;
    record.imported = true;
    MaterialProperties* view = new MaterialProperties(record);
    // The id has lost the extension and the folder, so the view is given the full path of the
    // image.
    view->setFileName(file.absoluteFilePath());
    return view;
}

} // namespace

ObjectsDBWrapper::ObjectsDBWrapper(QObject* parent) : QObject(parent) {}

QList<QObject*> ObjectsDBWrapper::getSubCategories(const QString& category)
{
    QList<QObject*> views;
    if (const core::DatabaseManager* db = catalogue())
        for (const auto& record : db->getSubCategories(toUtf8(category)))
            views << new CategoryProperties(record);
    return handedToQml(views);
}

QList<QObject*> ObjectsDBWrapper::getObjects(const QString& category)
{
    const core::DatabaseManager* db = catalogue();
    return db ? objectViews(db->getCategoryObjects(toUtf8(category))) : QList<QObject*>();
}

QList<QObject*> ObjectsDBWrapper::getObjectsBySearch(const QString& search, const QString& category)
{
    const core::DatabaseManager* db = catalogue();
    return db ? objectViews(db->getObjectsBySearch(toUtf8(search), toUtf8(category))) : QList<QObject*>();
}

QList<QObject*> ObjectsDBWrapper::getObjectsFromPack(const QString& pack)
{
    const core::DatabaseManager* db = catalogue();
    return db ? objectViews(db->getObjectsFromPack(toUtf8(pack))) : QList<QObject*>();
}

QObject* ObjectsDBWrapper::getObjectById(const QString& id)
{
    const core::DatabaseManager* db = catalogue();
    const core::DatabaseManager::ObjectInformation* record = db ? db->findObject(toUtf8(id)) : nullptr;
    // Each hit is a new view, so two calls with the same id return different objects; an unknown
    // id gives null.
    return record ? new ObjectProperties(*record) : nullptr;
}

void ObjectsDBWrapper::setObjectOrder(const QString&, int) { LOG_WARNING("%s", kReorderText); }

QList<QObject*> ObjectsDBWrapper::getObjectsByIds(const QStringList& ids)
{
    QList<QObject*> views;
    const core::DatabaseManager* db = catalogue();
    // The views follow the order of the ids. An unknown id is skipped, so the list can be shorter
    // than ids, and a repeated id gives a view each time.
    for (const QString& id : ids)
        if (const core::DatabaseManager::ObjectInformation* record = db ? db->findObject(toUtf8(id)) : nullptr)
            views << new ObjectProperties(*record);
    return handedToQml(views);
}

QList<QObject*> ObjectsDBWrapper::getMaterials(const QString& category)
{
    const core::DatabaseManager* db = catalogue();
    return db ? materialViews(db->getCategoryMaterials(toUtf8(category))) : QList<QObject*>();
}

QList<QObject*> ObjectsDBWrapper::getMaterialsBySearch(const QString& search, const QString& category)
{
    const core::DatabaseManager* db = catalogue();
    return db ? materialViews(db->getMaterialsBySearch(toUtf8(search), toUtf8(category))) : QList<QObject*>();
}

QObject* ObjectsDBWrapper::getMaterialById(const QString& id)
{
    const core::DatabaseManager* db = catalogue();
    // The catalogue is asked first, so it wins over an imported file whose base name equals a
    // catalogue id.
    if (const core::DatabaseManager::MaterialInformation* record = db ? db->findMaterial(toUtf8(id)) : nullptr)
        return new MaterialProperties(*record);
    return getImportedMaterialById(id);
}

// Shows the text to the user, while setObjectOrder only logs it.
void ObjectsDBWrapper::setMaterialOrder(const QString&, int) { showError(kReorderText); }

QList<QObject*> ObjectsDBWrapper::getMaterialsByIds(const QStringList& ids)
{
    QList<QObject*> views;
    const core::DatabaseManager* db = catalogue();
    for (const QString& id : ids)
        if (const core::DatabaseManager::MaterialInformation* record = db ? db->findMaterial(toUtf8(id)) : nullptr)
            views << new MaterialProperties(*record);
    // Catalogue materials come first in the order of the ids; imported ones follow in the order of
    // the folder listing.
    return handedToQml(views) + getImportedMaterialsByIds(ids);
}

// Walks the folder by name, ignoring case, and builds a view for each image that keep accepts.
// keep receives the file name with its extension and can set its second argument to end the walk
// after the current file. Without a project manager or a folder the list is empty.
QList<QObject*> ObjectsDBWrapper::scanImported(const std::function<bool(const QString&, bool&)>& keep) const
{
    QList<QObject*> views;
    const core::ProjectManager* library = core::ProjectManager::getInstance();
    if (!library)
        return views;
    const QDir folder(QString::fromStdString(library->getImportedTexturesPath()));
    if (!folder.exists())
        return views;
    const QStringList filters = {"*.png", "*.webp", "*.jpg", "*.jpeg"};
    // AllEntries also lists folders whose names match a filter; the isFile test below drops them.
    for (const QFileInfo& entry : folder.entryInfoList(filters, QDir::AllEntries | QDir::NoDotAndDotDot,
                                                       QDir::Name | QDir::IgnoreCase)) {
        const QString name = entry.fileName();
        // The listing ignores case, acceptance does not: "Photo.PNG" is listed but not taken.
        if (!entry.isFile()
            || !(name.contains(".png") || name.contains(".webp") || name.contains(".jpg") || name.contains(".jpeg")))
            continue;
        // Reset for each file, so keep only has to touch it when the walk should end.
        bool stop = false;
        // The position is the number of views built so far, so rejected files leave no gaps: if
        // only the second and fifth files are kept, they get 0 and 1.
        if (keep(name, stop))
            views << importedView(entry, views.size());
        if (stop)
            break;
    }
    return handedToQml(views);
}

QObject* ObjectsDBWrapper::getImportedMaterialById(const QString& id)
{
    const QList<QObject*> views = scanImported([&](const QString& name, bool& stop) {
        // Comparing base names lets the id photo find photo.png. The walk ends at the first match,
        // so with photo.jpg and photo.png in the folder the name order picks photo.jpg.
        stop = QFileInfo(name).baseName() == id;
        return stop;
    });
    return views.isEmpty() ? nullptr : views.front();
}

QList<QObject*> ObjectsDBWrapper::getImportedMaterials()
{
    return scanImported([](const QString&, bool&) { return true; });
}

QList<QObject*> ObjectsDBWrapper::getImportedMaterialsByIds(const QStringList& ids)
{
    return scanImported([&](const QString& name, bool&) { return ids.contains(name); });
}

// The signal is enough, because nothing is cached here: scanImported reads the folder again on
// each call.
void ObjectsDBWrapper::updateImportedMaterialsList() { emit materialsChangedChanged(); }

// The spreadsheet calls from here on ignore their URL and touch no file; they share one message.
void ObjectsDBWrapper::exportCategoriesToXLSX(const QUrl&) { showError(kSpreadsheetText); }
void ObjectsDBWrapper::exportCategoriesLocToXLSX(const QUrl&) { showError(kSpreadsheetText); }
void ObjectsDBWrapper::exportObjectsToXLSX(const QUrl&) { showError(kSpreadsheetText); }
void ObjectsDBWrapper::exportObjectsLocToXLSX(const QUrl&) { showError(kSpreadsheetText); }
void ObjectsDBWrapper::exportMaterialsToXLSX(const QUrl&) { showError(kSpreadsheetText); }
void ObjectsDBWrapper::importCategoriesFromXLSX(const QUrl&) { showError(kSpreadsheetText); }
void ObjectsDBWrapper::importCategoriesLocFromXLSX(const QUrl&) { showError(kSpreadsheetText); }
void ObjectsDBWrapper::importObjectsFromXLSX(const QUrl&) { showError(kSpreadsheetText); }
void ObjectsDBWrapper::importObjectsLocFromXLSX(const QUrl&) { showError(kSpreadsheetText); }
void ObjectsDBWrapper::importMaterialsFromXLSX(const QUrl&) { showError(kSpreadsheetText); }
void ObjectsDBWrapper::exportObjectsToCSV() { showError("You need a developer version not packaged in OBB to use this function"); }

} // namespace qml
