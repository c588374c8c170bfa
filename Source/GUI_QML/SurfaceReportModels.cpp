/*
 * Presents the materials and rooms of a surface report to QML as two flat, read-only lists. Each
 * model takes over a whole report's vector at once and resets itself, so views reread their rows
 * instead of following single changes. Rows are converted to Qt values only when asked for, and a
 * room's materials go out as maps built by the same helpers that serve the material list.
 */
#include "GUI_QML/SurfaceReportModels.h"

#include <QVariantList>

#include "GUI_QML/QtText.h"

namespace qml {

SurfaceMaterialsModel::SurfaceMaterialsModel(QObject* parent) : QAbstractListModel(parent) {}

void SurfaceMaterialsModel::setMaterials(std::vector<core::SurfaceMaterial> materials)
{
    // Compared before the move replaces the old rows. Three rows replaced by three others reset
    // the model but leave count, and its bindings, alone.
    const bool counted = materials.size() != m_materials.size();
    beginResetModel();
    m_materials = std::move(materials);
    endResetModel();
    // Emitted after the reset has ended, so that bindings read the new count from a model that is
    // consistent again.
    if (counted)
        emit countChanged();
}

int SurfaceMaterialsModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks for the children of a row through a valid parent; a flat list must answer 0, or rows
    // would seem to contain rows.
    return parent.isValid() ? 0 : count();
}

QColor SurfaceMaterialsModel::toColor(const core::SurfaceMaterial::Colour& colour)
{
    return QColor(colour[0], colour[1], colour[2], 255);
}

QString SurfaceMaterialsModel::titleOf(const core::SurfaceMaterial& material)
{
    // With an empty title and the name "wall_3", the user reads "wall_3".
    return fromUtf8(material.title.empty() ? material.name : material.title);
}

QVariant SurfaceMaterialsModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes that are invalid, out of range or from another model, so the row can index
    // the vector below without a further check.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const core::SurfaceMaterial& m = m_materials[static_cast<std::size_t>(index.row())];
    switch (role) {
    // The display role gives the raw name, not the title; a view that wants the readable text must
    // ask for TitleRole.
    case Qt::DisplayRole:
    case NameRole:
        return fromUtf8(m.name);
    case OverlayColorRole:
        return toColor(m.colour);
    case SurfaceRole:
        return m.surface;
    case CategoryRole:
        return fromUtf8(m.category);
    case FileNameRole:
        return fromUtf8(m.fileName);
    case RollsRole:
        return m.rolls;
    case RollsJoinedRole:
        return m.rollsJoined;
    case TitleRole:
        return titleOf(m);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> SurfaceMaterialsModel::roleNames() const
{
    // These names are what QML delegates bind to, and toMap() repeats them as keys. Change both
    // together, or a delegate will work with the list but not with a room's materials.
    return {{NameRole, "name"},         {OverlayColorRole, "overlayColor"}, {SurfaceRole, "surface"},
            {CategoryRole, "category"}, {FileNameRole, "fileName"},         {RollsRole, "rolls"},
            {RollsJoinedRole, "rollsJoined"}, {TitleRole, "title"}};
}

// Copies everything into plain values, so the map stays usable after the model's rows have been
// replaced.
QVariantMap SurfaceMaterialsModel::toMap(const core::SurfaceMaterial& m)
{
    return {{"name", fromUtf8(m.name)},         {"overlayColor", toColor(m.colour)}, {"surface", m.surface},
            {"category", fromUtf8(m.category)}, {"fileName", fromUtf8(m.fileName)},  {"rolls", m.rolls},
            {"rollsJoined", m.rollsJoined}, {"title", titleOf(m)}};
}

SurfaceRoomsModel::SurfaceRoomsModel(QObject* parent) : QAbstractListModel(parent) {}

void SurfaceRoomsModel::setRooms(std::vector<core::SurfaceRoom> rooms)
{
    // As with the materials, the sizes are compared before the move, and the count signal waits
    // until the reset is over.
    const bool counted = rooms.size() != m_rooms.size();
    beginResetModel();
    m_rooms = std::move(rooms);
    endResetModel();
    if (counted)
        emit countChanged();
}

int SurfaceRoomsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant SurfaceRoomsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const core::SurfaceRoom& room = m_rooms[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return fromUtf8(room.name);
    case SurfaceRole:
        return room.surface;
    case WallSurfaceRole:
        return room.wallSurface;
    case CeilingSurfaceRole:
        return room.ceilingSurface;
    // The list is built anew on each request, in the order the room stores its materials. It is a
    // copy, so changes made to it in QML do not reach the report.
    case MaterialsRole: {
        QVariantList materials;
        for (const core::SurfaceMaterial& m : room.materials)
            materials << SurfaceMaterialsModel::toMap(m);
        return materials;
    }
    case StoreyRole:
        return room.storey;
    default:
        return QVariant();
    }
}

// A role added to the enum needs an entry here and a case in data(); without the name, QML
// delegates cannot reach it.
QHash<int, QByteArray> SurfaceRoomsModel::roleNames() const
{
    return {{NameRole, "name"},
            {SurfaceRole, "surface"},
            {WallSurfaceRole, "wallSurface"},
            {CeilingSurfaceRole, "ceilingSurface"},
            {MaterialsRole, "materials"},
            {StoreyRole, "storey"}};
}

} // namespace qml
