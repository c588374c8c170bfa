#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QVariantMap>

#include <vector>

#include "Core/Entities/SurfaceReport.h"

namespace qml {

// The materials of a surface report as a list for QML: one row per material, read from the
// last report the owner handed in. QML keeps nothing of its own to free.
class SurfaceMaterialsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum ERole { NameRole = Qt::UserRole + 1, OverlayColorRole, SurfaceRole, CategoryRole, FileNameRole, RollsRole,
                 RollsJoinedRole, TitleRole };

    explicit SurfaceMaterialsModel(QObject* parent = nullptr);

    void setMaterials(std::vector<core::SurfaceMaterial> materials);
    int count() const { return static_cast<int>(m_materials.size()); }
    const std::vector<core::SurfaceMaterial>& materials() const { return m_materials; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // One material as plain values under the role names.
    static QVariantMap toMap(const core::SurfaceMaterial& material);
    static QColor toColor(const core::SurfaceMaterial::Colour& colour);
    // What the user reads for the material: its catalogue name, else the name the scene gives it.
    static QString titleOf(const core::SurfaceMaterial& material);

signals:
    void countChanged();

private:
    std::vector<core::SurfaceMaterial> m_materials;
};

// The rooms of a surface report (then the wall sides facing no room) as a list for QML: each
// row's "materials" is a list of plain values with the material model's role names.
class SurfaceRoomsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum ERole { NameRole = Qt::UserRole + 1, SurfaceRole, WallSurfaceRole, CeilingSurfaceRole, MaterialsRole,
                 StoreyRole };

    explicit SurfaceRoomsModel(QObject* parent = nullptr);

    void setRooms(std::vector<core::SurfaceRoom> rooms);
    int count() const { return static_cast<int>(m_rooms.size()); }
    const std::vector<core::SurfaceRoom>& rooms() const { return m_rooms; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<core::SurfaceRoom> m_rooms;
};

} // namespace qml
