/*
 * Copies catalogue records into QObjects, turning their UTF-8 text into QStrings once, at
 * construction. Located dimensions are the exception, asked of the catalogue at each read. The
 * views start without a parent, so handedToQml can pass their lifetime to the script engine.
 */
#include "GUI_QML/CatalogueProperties.h"

#include <QQmlEngine>

#include "GUI_QML/QtText.h"

namespace qml {

CategoryProperties::CategoryProperties(const core::DatabaseManager::CategoryInformation& category)
    : QObject(nullptr), m_id(fromUtf8(category.id)), m_thumbnail(fromUtf8(core::DatabaseManager::getCategoryIconName(category.id))),
      m_title(fromUtf8(category.title))
{
}

ObjectProperties::ObjectProperties(const core::DatabaseManager::ObjectInformation& object)
    : QObject(nullptr), m_record(object), m_id(fromUtf8(object.id)), m_brand(fromUtf8(object.getBrand())), m_title(fromUtf8(object.getTitle())),
      m_thumbnail(fromUtf8(core::DatabaseManager::getObjectIconPath(object))),
      m_modelPath(fromUtf8(core::DatabaseManager::getObjectModelPath(object.id))), m_category(fromUtf8(object.getCategory())),
      m_weblink(fromUtf8(object.weblink))
{
}

QString ObjectProperties::locatedDimensions() const
{
    // Without a catalogue the text is empty.
    const core::DatabaseManager* catalogue = core::DatabaseManager::getInstance();
    return catalogue ? fromUtf8(catalogue->getObjectLocatedDimensions(m_record.id)) : QString();
}

// An imported material shows its own file, any other the catalogue's thumbnail for its id. The
// title can fall back on m_id because m_id is declared, and so initialised, before m_title.
MaterialProperties::MaterialProperties(const core::DatabaseManager::MaterialInformation& material)
    : QObject(nullptr), m_record(material), m_id(fromUtf8(material.id)),
      m_fileName(material.imported ? fromUtf8(material.filePath) : fromUtf8(core::DatabaseManager::getMaterialThumbnailPath(material.id))),
      m_category(fromUtf8(material.category)),
      m_title(material.getTitle().empty() ? m_id : fromUtf8(material.getTitle()))
{
    // A negative first component means no overlay colour and gives opaque white; the other two are
    // not tested. Fractions are cut off, so 127.9 becomes 127.
    const float* colour = material.overlayColor;
    m_overlayColor = colour[0] >= 0.0f ? QColor(static_cast<int>(colour[0]), static_cast<int>(colour[1]),
                                                static_cast<int>(colour[2]), 255)
                                       : QColor(255, 255, 255, 255);
    m_overlayColorIndexes =
        QPoint(static_cast<int>(material.overlayColorIndexes[0]), static_cast<int>(material.overlayColorIndexes[1]));
}

QList<QObject*> handedToQml(QList<QObject*> views)
{
    // Null entries stay in the list, and a view with a parent is left in that parent's charge.
    for (QObject* view : views)
        if (view && !view->parent())
            QQmlEngine::setObjectOwnership(view, QQmlEngine::JavaScriptOwnership);
    return views;
}

} // namespace qml
