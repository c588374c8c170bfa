#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QRunnable>

namespace qml {

// The project library as a list for QML: one row per project, in the library's order. Values
// are read from the library when asked; rows appear and go only through announceInserted and
// announceRemoved, called by the project manager object for each change of the library.
class ProjectModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum ERole {
        IsNewProjectRole = 257,
        NameRole,
        AreaSizeRole,
        ThumbnailPathRole,
        DescriptionRole,
        SnapshotsPathRole,
        TagsRole,
        IsPublicRole,
        IsLoadedRole,
        IsDefaultRole,
        // The card picture's source, read off the main thread by ProjectCardImages.
        ThumbnailSourceRole
    };

    explicit ProjectModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    void announceInserted(int row);
    void announceRemoved(int row);
    // The row's area and thumbnail were stored anew.
    void announceCardChanged(int row);
    // Every row's values may have changed (a forced update: projects replaced by a sync).
    void announceAllChanged();

private:
    // The rows announced so far. The library changes before it tells, so its own count would
    // already hold a row that views have not been told of.
    int m_rowCount = 0;
};

// One card picture read on the pool; the result comes back to the response's own thread.
class CardImageRead : public QObject, public QRunnable {
    Q_OBJECT
public:
    CardImageRead(const QString& id, const QSize& requestedSize);
    void run() override;

signals:
    void done(const QImage& image);

private:
    QString m_id;
    QSize m_requestedSize;
};

// Card pictures read on a worker thread, so that a file that never answers (a pipe in the
// picture's place) holds no window; only a regular file is read, never through a link.
class ProjectCardImages : public QQuickAsyncImageProvider {
public:
    static const char* const kName;
    // The source for the picture file at `path` (file-name bytes).
    static QString sourceOf(const std::string& path);
    // The picture at the path the id names, or a null image with a log line.
    static QImage read(const QString& id, const QSize& requestedSize);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};

} // namespace qml
