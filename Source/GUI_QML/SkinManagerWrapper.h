#pragma once

#include <QColor>
#include <QObject>
#include <QString>

namespace qml {

// Copies the QML skin object's values ("dmGUI", a direct child of the root) into
// core::SkinManager whenever one changes, and resolves skin files for QML.
class SkinManagerWrapper : public QObject {
    Q_OBJECT
public:
    void setRootObject(QObject* root) { m_root = root; }
    // Follows every skin property of the skin object, then copies them once.
    void connectSkinProperties();

    Q_INVOKABLE QString resolvePath(const QString& path, const QString& theme);
    Q_INVOKABLE QString resolveURL(const QString& path, const QString& theme);
    Q_INVOKABLE QColor getMaterialColor(const QString& materialName, const QString& theme);
    Q_INVOKABLE bool getMaterialRepeat(const QString& materialName, const QString& theme);
    Q_INVOKABLE double getDevicePixelRatio();
    Q_INVOKABLE bool isRetina();
    Q_INVOKABLE QString toRetinaPath(const QString& path);
    Q_INVOKABLE bool isRetinaPath(const QString& path);

public slots:
    void updateProperties();

private:
    QObject* skinObject() const;

    QObject* m_root = nullptr;
};

} // namespace qml
