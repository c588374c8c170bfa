#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include "Core/Catalogue/DatabaseManager.h"

namespace qml {

// Read-only snapshots of catalogue records for QML, made anew on every call and never
// changed afterwards (their change signals are never emitted).
class CategoryProperties : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id NOTIFY idChanged)
    Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
public:
    explicit CategoryProperties(const core::DatabaseManager::CategoryInformation& category);
    QString id() const { return m_id; }
    QString thumbnail() const { return m_thumbnail; }
    QString title() const { return m_title; }
signals:
    void idChanged();
    void thumbnailChanged();
    void titleChanged();

private:
    QString m_id, m_thumbnail, m_title;
};

class ObjectProperties : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id NOTIFY idChanged)
    Q_PROPERTY(QString brand READ brand NOTIFY brandChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(int constraintType READ constraintType NOTIFY constraintTypeChanged)
    Q_PROPERTY(QString modelPath READ modelPath NOTIFY modelPathChanged)
    Q_PROPERTY(QString locatedDimensions READ locatedDimensions NOTIFY locatedDimensionsChanged)
    Q_PROPERTY(int order READ order NOTIFY orderChanged)
    Q_PROPERTY(QString category READ category NOTIFY categoryChanged)
    Q_PROPERTY(QString weblink READ weblink NOTIFY weblinkChanged)
    Q_PROPERTY(bool isPrintable3D READ isPrintable3D NOTIFY isPrintable3DChanged)
public:
    explicit ObjectProperties(const core::DatabaseManager::ObjectInformation& object);
    QString id() const { return m_id; }
    QString brand() const { return m_brand; }
    QString title() const { return m_title; }
    QString thumbnail() const { return m_thumbnail; }
    int constraintType() const { return m_record.constraintType; }
    QString modelPath() const { return m_modelPath; }
    // Measured from the model on every read.
    QString locatedDimensions() const;
    int order() const { return m_record.getOrder(); }
    QString category() const { return m_category; }
    QString weblink() const { return m_weblink; }
    bool isPrintable3D() const { return m_record.isPrintable3D; }
    const core::DatabaseManager::ObjectInformation& record() const { return m_record; }
signals:
    void idChanged();
    void brandChanged();
    void titleChanged();
    void thumbnailChanged();
    void constraintTypeChanged();
    void modelPathChanged();
    void locatedDimensionsChanged();
    void orderChanged();
    void categoryChanged();
    void weblinkChanged();
    void isPrintable3DChanged();

private:
    core::DatabaseManager::ObjectInformation m_record;
    QString m_id, m_brand, m_title, m_thumbnail, m_modelPath, m_category, m_weblink;
};

class MaterialProperties : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id NOTIFY idChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(int order READ order NOTIFY orderChanged)
    Q_PROPERTY(QString category READ category NOTIFY categoryChanged)
    Q_PROPERTY(QColor overlayColor READ overlayColor NOTIFY overlayColorChanged)
    Q_PROPERTY(QPoint overlayColorIndexes READ overlayColorIndexes NOTIFY overlayColorIndexesChanged)
    // The name the user reads: the catalogue's in its language, else the id (a picture's name).
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
public:
    explicit MaterialProperties(const core::DatabaseManager::MaterialInformation& material);
    QString id() const { return m_id; }
    QString title() const { return m_title; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& path) { m_fileName = path; }
    int order() const { return m_record.getOrder(); }
    QString category() const { return m_category; }
    QColor overlayColor() const { return m_overlayColor; }
    QPoint overlayColorIndexes() const { return m_overlayColorIndexes; }
    bool isImported() const { return m_record.imported; }
    const core::DatabaseManager::MaterialInformation& record() const { return m_record; }
signals:
    void idChanged();
    void fileNameChanged();
    void orderChanged();
    void categoryChanged();
    void overlayColorChanged();
    void overlayColorIndexesChanged();
    void titleChanged();

private:
    core::DatabaseManager::MaterialInformation m_record;
    QString m_id, m_fileName, m_category, m_title;
    QColor m_overlayColor;
    QPoint m_overlayColorIndexes;
};

// A list of parentless views made for QML, handed to it: the script engine frees each once no
// script holds it (QML takes no such charge of the objects of a returned list by itself). C++
// code that reads such a list without the engine still deletes what it got.
QList<QObject*> handedToQml(QList<QObject*> views);

} // namespace qml
