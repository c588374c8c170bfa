#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

namespace qml {

// One material of a surface report: what it covers and, on walls, the wallpaper rolls it
// takes. A snapshot handed to QML; its change signals exist for the bindings only.
class ProjectMaterialProperties : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QColor overlayColor READ overlayColor NOTIFY overlayColorChanged)
    Q_PROPERTY(float surface READ surface NOTIFY surfaceChanged)
    Q_PROPERTY(QString category READ category NOTIFY categoryChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(float rolls READ rolls NOTIFY rollsChanged)
    Q_PROPERTY(float rollsJoined READ rollsJoined NOTIFY rollsJoinedChanged)
public:
    static constexpr float kRollWidth = 0.53f;
    static constexpr float kRollLength = 10.0f;
    static constexpr float kCutMargin = 0.1f;
    static constexpr float kMatchMargin = 0.3f;

    ProjectMaterialProperties(const QString& name, const QColor& overlayColor, float surface);

    QString name() const { return m_name; }
    QColor overlayColor() const { return m_overlayColor; }
    float surface() const { return m_surface; }
    QString category() const { return m_category; }
    QString fileName() const { return m_fileName; }
    float rolls() const { return m_rolls; }
    float rollsJoined() const { return m_rollsJoined; }

    void setCatalogueInfo(const QString& category, const QString& fileName);
    void setRolls(float rolls, float joined);
    // Adds the other entry's surface and rolls (the same material met again).
    void add(const ProjectMaterialProperties& other);
    bool isSameMaterial(const QString& name, const QColor& colour) const;

    // Rolls for a wall side of `surface` square metres along an edge `width` long, without and
    // with strips matched; a side of no width needs none.
    static void computeRolls(float surface, float width, float& rolls, float& joined);
    // An overlay colour in 0..1 (first component -1: none) as the report shows it.
    static QColor reportColor(const float* overlay);

signals:
    void nameChanged();
    void overlayColorChanged();
    void surfaceChanged();
    void categoryChanged();
    void fileNameChanged();
    void rollsChanged();
    void rollsJoinedChanged();

private:
    QString m_name;
    QColor m_overlayColor;
    float m_surface = 0.0f;
    QString m_category = QStringLiteral("null");
    QString m_fileName;
    float m_rolls = 0.0f;
    float m_rollsJoined = 0.0f;
};

// One room of the rooms report (or the outside entry): its floor, wall and ceiling surfaces
// and the materials on them in order of first appearance. The listed materials are not owned.
class RoomProperties : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(float surface READ surface NOTIFY surfaceChanged)
    Q_PROPERTY(float wallSurface READ wallSurface NOTIFY wallSurfaceChanged)
    Q_PROPERTY(float ceilingSurface READ ceilingSurface NOTIFY ceilingSurfaceChanged)
    Q_PROPERTY(QList<QObject*> materials READ materials NOTIFY materialsChanged)
public:
    explicit RoomProperties(const QString& name, float surface = 0.0f);

    QString name() const { return m_name; }
    float surface() const { return m_surface; }
    float wallSurface() const { return m_wallSurface; }
    float ceilingSurface() const { return m_ceilingSurface; }
    QList<QObject*> materials() const { return m_materials; }

    void setWallSurface(float surface) { m_wallSurface = surface; }
    void addWallSurface(float surface) { m_wallSurface += surface; }
    void setCeilingSurface(float surface) { m_ceilingSurface = surface; }
    void setMaterials(const QList<QObject*>& materials) { m_materials = materials; }

signals:
    void nameChanged();
    void surfaceChanged();
    void wallSurfaceChanged();
    void ceilingSurfaceChanged();
    void materialsChanged();

private:
    QString m_name;
    float m_surface = 0.0f;
    float m_wallSurface = 0.0f;
    float m_ceilingSurface = 0.0f;
    QList<QObject*> m_materials;
};

} // namespace qml
