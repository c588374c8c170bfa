#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

#include "GUI_QML/CatalogueProperties.h"

namespace qml {

// The catalogue for QML (type "ObjectsDB" 1.0): lists and lookups of categories, objects and
// materials as new parentless views, and the user's imported pictures as materials. The views
// belong to the script engine once handed to QML (freed when no script holds them). Holds no
// state; code outside QML makes a temporary one for one lookup and deletes what it gets.
class ObjectsDBWrapper : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool categoriesChanged READ alwaysTrue NOTIFY categoriesChangedChanged)
    Q_PROPERTY(bool objectsChanged READ alwaysTrue NOTIFY objectsChangedChanged)
    Q_PROPERTY(bool materialsChanged READ alwaysTrue NOTIFY materialsChangedChanged)
public:
    explicit ObjectsDBWrapper(QObject* parent = nullptr);

    bool alwaysTrue() const { return true; }

    Q_INVOKABLE QList<QObject*> getSubCategories(const QString& category);
    Q_INVOKABLE QList<QObject*> getObjects(const QString& category);
    Q_INVOKABLE QList<QObject*> getObjectsBySearch(const QString& search, const QString& category);
    Q_INVOKABLE QList<QObject*> getObjectsFromPack(const QString& pack);
    Q_INVOKABLE QObject* getObjectById(const QString& id);
    Q_INVOKABLE void setObjectOrder(const QString& id, int order);
    Q_INVOKABLE QList<QObject*> getObjectsByIds(const QStringList& ids);
    Q_INVOKABLE QList<QObject*> getMaterials(const QString& category);
    Q_INVOKABLE QList<QObject*> getMaterialsBySearch(const QString& search, const QString& category);
    Q_INVOKABLE QObject* getMaterialById(const QString& id);
    Q_INVOKABLE void setMaterialOrder(const QString& id, int order);
    Q_INVOKABLE QList<QObject*> getMaterialsByIds(const QStringList& ids);
    Q_INVOKABLE QObject* getImportedMaterialById(const QString& id);
    Q_INVOKABLE QList<QObject*> getImportedMaterials();
    Q_INVOKABLE QList<QObject*> getImportedMaterialsByIds(const QStringList& ids);
    Q_INVOKABLE void updateImportedMaterialsList();
    Q_INVOKABLE void exportCategoriesToXLSX(const QUrl& url);
    Q_INVOKABLE void exportCategoriesLocToXLSX(const QUrl& url);
    Q_INVOKABLE void exportObjectsToXLSX(const QUrl& url);
    Q_INVOKABLE void exportObjectsLocToXLSX(const QUrl& url);
    Q_INVOKABLE void exportMaterialsToXLSX(const QUrl& url);
    Q_INVOKABLE void importCategoriesFromXLSX(const QUrl& url);
    Q_INVOKABLE void importCategoriesLocFromXLSX(const QUrl& url);
    Q_INVOKABLE void importObjectsFromXLSX(const QUrl& url);
    Q_INVOKABLE void importObjectsLocFromXLSX(const QUrl& url);
    Q_INVOKABLE void importMaterialsFromXLSX(const QUrl& url);
    Q_INVOKABLE void exportObjectsToCSV();

signals:
    void categoriesChangedChanged();
    void objectsChangedChanged();
    void materialsChangedChanged();

private:
    // Walks the accepted pictures of the imported-textures folder; `keep` answers whether to
    // take one (by its file name) and whether to go on.
    QList<QObject*> scanImported(const std::function<bool(const QString& fileName, bool& stop)>& keep) const;
};

} // namespace qml
