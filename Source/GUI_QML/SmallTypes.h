#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "Core/Presentation/ApplicationListener.h"

namespace qml {

// What a drag carries, filled by the QML interface and read by the input item.
class DragData : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QObject* data READ data WRITE setData NOTIFY dataChanged)
public:
    using QObject::QObject;
    QString type() const { return m_type; }
    QObject* data() const { return m_data; }
    void setType(const QString& type)
    {
        m_type = type;
        emit typeChanged();
    }
    void setData(QObject* data)
    {
        m_data = data;
        emit dataChanged();
    }

signals:
    void typeChanged();
    void dataChanged();

private:
    QString m_type;
    QObject* m_data = nullptr;
};

// A file dialog that answers when the core announces a picked file, or when the user
// picks one in the window open() shows.
class FileDialogWrapper : public QObject, public core::ApplicationListener {
    Q_OBJECT
    Q_PROPERTY(QUrl folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY filtersChanged)
    // False: a file to write, asked with the path in selectedFile as the proposal.
    Q_PROPERTY(bool selectExisting MEMBER m_selectExisting NOTIFY selectExistingChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY titleChanged)
    Q_PROPERTY(QString selectedFile MEMBER m_selectedFile NOTIFY selectedFileChanged)
    // True: a folder is picked instead of a file.
    Q_PROPERTY(bool selectFolder MEMBER m_selectFolder NOTIFY selectFolderChanged)
public:
    explicit FileDialogWrapper(QObject* parent = nullptr);
    ~FileDialogWrapper() override;

    QUrl folder() const { return m_folder; }
    bool visible() const { return m_visible; }
    QStringList nameFilters() const { return m_nameFilters; }
    void setFolder(const QUrl& folder);
    void setVisible(bool visible);
    void setNameFilters(const QStringList& filters);
    Q_INVOKABLE void pickFile() {}
    // Shows the window (without blocking); accepted with the local path, or rejected.
    // Nothing while one is open already.
    Q_INVOKABLE void open();

    void onFilePicked(const std::string& path) override;

signals:
    void accepted(QString filePath);
    void rejected();
    void folderChanged(QUrl folder);
    void visibleChanged(bool value);
    void filtersChanged(QStringList filter);
    void selectExistingChanged();
    void titleChanged();
    void selectedFileChanged();
    void selectFolderChanged();

private:
    bool m_selectExisting = true;
    bool m_selectFolder = false;
    QString m_title;
    QString m_selectedFile;
    bool m_open = false;
    QUrl m_folder;
    bool m_visible = false;
    QStringList m_nameFilters{QStringLiteral("Image files (*.jpg *.jpeg *.png *.webp)")};
};

// A border or corner of the frameless window; presses go on to the items beneath.
class WindowDecoration : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int resizeBorder READ resizeBorder WRITE setResizeBorder)
    Q_PROPERTY(EBorder borderPosition READ borderPosition WRITE setBorderPosition)
public:
    enum EBorder { Top = 0, Bottom, Left, Right, LeftTop, RightTop, LeftBottom, RightBottom, BorderCount };
    Q_ENUM(EBorder)

    explicit WindowDecoration(QQuickItem* parent = nullptr);
    int resizeBorder() const { return m_resizeBorder; }
    void setResizeBorder(int border) { m_resizeBorder = border; }
    EBorder borderPosition() const { return m_borderPosition; }
    void setBorderPosition(EBorder position) { m_borderPosition = position; }

private:
    int m_resizeBorder = 4;
    EBorder m_borderPosition = BorderCount;
};

} // namespace qml

namespace platform {
// Momentum scrolling is a setting of another system; nothing to register here.
inline void disableMomentumScroll() {}
} // namespace platform
