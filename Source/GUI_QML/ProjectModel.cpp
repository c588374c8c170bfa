/*
 * Shows the project library to QML as a list model and supplies its card pictures. Each data() or
 * setData() call fetches the project afresh from the manager, so the one thing the model stores is
 * m_rowCount, which moves only between the begin and end calls of the announce methods. Pictures
 * take another path: data() hands out a source built by sourceOf(), Qt passes its id to
 * requestImageResponse(), and a CardImageRead on the thread pool runs read() and signals the image
 * back to the response.
 */
#include "GUI_QML/ProjectModel.h"

#include <QImage>
#include <QRunnable>
#include <QThreadPool>
#include <QUrl>

#include "Core/Projects/ProjectManager.h"
#include "GUI_QML/QtText.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace qml {

namespace {
core::Project* projectAt(int row)
{
    core::ProjectManager* library = core::ProjectManager::getInstance();
    return library ? library->getProject(row) : nullptr;
}
} // namespace

ProjectModel::ProjectModel(QObject* parent) : QAbstractListModel(parent) {}

int ProjectModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

QVariant ProjectModel::data(const QModelIndex& index, int role) const
{
    // Rows are checked against the announced count, not the library's, so a project not yet
    // announced gives an empty value.
    if (index.row() < 0 || index.row() >= m_rowCount)
        return QVariant();
    const core::Project* project = projectAt(index.row());
    if (!project)
        return QVariant();
    switch (role) {
    case IsNewProjectRole:
        return false;
    case NameRole:
        return fromUtf8(project->getName());
    case AreaSizeRole:
        return project->getAreaSize();
    case ThumbnailPathRole:
        return platform::FileHelper::toQtPath(project->getThumbnailPath());
    case ThumbnailSourceRole:
        return ProjectCardImages::sourceOf(project->getThumbnailPath());
    case DescriptionRole:
        return fromUtf8(project->getDescription());
    case SnapshotsPathRole:
        return toStringList(project->getSnapshots(), platform::FileHelper::toQtPath(project->getBackupLocation() + "/"));
    case TagsRole:
        return toStringList(project->getTags());
    case IsPublicRole:
        return project->isPublic();
    case IsLoadedRole:
        return project->isCurrent();
    case IsDefaultRole:
        return project->getUuid().empty();
    default:
        return QVariant();
    }
}

bool ProjectModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    core::ProjectManager* library = core::ProjectManager::getInstance();
    // A non-null project also proves that library is non-null, because projectAt() yields null
    // without a manager; the rename below relies on this.
    core::Project* project = index.row() < m_rowCount ? projectAt(index.row()) : nullptr;
    if (!project || index.row() < 0)
        return false;
    switch (role) {
    case NameRole: {
        // Blanks alone would leave the card without a title.
        const QString name = value.toString().trimmed();
        if (name.isEmpty()) {
            LOG_WARNING("A project's name cannot be blank");
            return false;
        }
        // A refused rename leaves before dataChanged, so views are told only of changes that took
        // place. The name is stored trimmed: "  House " becomes "House".
        if (!library->renameProject(index.row(), toUtf8(name)))
            return false;
        break;
    }
    case DescriptionRole:
        project->setDescription(toUtf8(value.toString()));
        project->saveMetaData(true);
        break;
    case TagsRole: {
        std::vector<std::string> tags;
        for (const QString& tag : value.toStringList())
            tags.push_back(toUtf8(tag));
        project->setTags(tags);
        project->saveMetaData(true);
        break;
    }
    case IsPublicRole:
        project->setPublic(value.toBool());
        project->saveMetaData(true);
        break;
    default:
        return false;
    }
    // An empty role list tells views that any role may have changed.
    emit dataChanged(index, index, {});
    return true;
}

Qt::ItemFlags ProjectModel::flags(const QModelIndex& index) const
{
    // The root is no item: views and the model tester expect no flags there.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

QHash<int, QByteArray> ProjectModel::roleNames() const
{
    return {{IsNewProjectRole, "isNewProject"}, {NameRole, "name"},           {AreaSizeRole, "areaSize"},
            {ThumbnailPathRole, "thumbnailPath"}, {DescriptionRole, "description"}, {SnapshotsPathRole, "snapshotsPath"},
            {TagsRole, "tags"},                   {IsPublicRole, "isPublic"},       {IsLoadedRole, "isLoaded"},
            {IsDefaultRole, "isDefault"},         {ThumbnailSourceRole, "thumbnailSource"}};
}

void ProjectModel::announceInserted(int row)
{
    // The count has to change between the begin and end calls: views may ask rowCount() on either
    // signal and expect the old value first, then the new one. A new last row has row equal to
    // m_rowCount.
    beginInsertRows(QModelIndex(), row, row);
    ++m_rowCount;
    endInsertRows();
}

void ProjectModel::announceCardChanged(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {AreaSizeRole, ThumbnailPathRole, ThumbnailSourceRole});
}

void ProjectModel::announceAllChanged()
{
    if (m_rowCount > 0)
        emit dataChanged(index(0), index(m_rowCount - 1), {});
}

void ProjectModel::announceRemoved(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    --m_rowCount;
    endRemoveRows();
}

namespace {

class CardImageResponse : public QQuickImageResponse {
public:
    CardImageResponse(const QString& id, const QSize& requestedSize)
    {
        auto* read = new CardImageRead(id, requestedSize);
        // Connected before the read starts, or a quick read could signal with nobody listening.
        // Naming this as the context brings the lambda to the response's thread, and the
        // connection ends with the response.
        connect(read, &CardImageRead::done, this, [this](const QImage& image) {
            m_image = image;
            emit finished();
        });
        QThreadPool::globalInstance()->start(read);
    }
    QQuickTextureFactory* textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }

private:
    QImage m_image;
};

} // namespace

const char* const ProjectCardImages::kName = "projectcard";

QString ProjectCardImages::sourceOf(const std::string& path)
{
    // The path's bytes as they are, whatever their encoding.
    const QByteArray bytes = QByteArray::fromRawData(path.data(), static_cast<int>(path.size())).toPercentEncoding("/");
    return QStringLiteral("image://%1/%2").arg(QLatin1String(kName), QString::fromLatin1(bytes));
}

QImage ProjectCardImages::read(const QString& id, const QSize& requestedSize)
{
    // The view adds "?<count>" to ask again after a change.
    const QByteArray bytes = QByteArray::fromPercentEncoding(id.left(id.lastIndexOf('?') < 0 ? id.size() : id.lastIndexOf('?')).toUtf8());
    // The count was cut off before decoding, so an encoded "?" in a file name survives:
    // "/c%3F.png?3" becomes "/c?.png".
    const std::string path(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::string data;
    if (platform::FileHelper::entryAt(path) == platform::FileHelper::EEntry::Missing
        || !platform::FileHelper::readPlainFile(path, data) || !platform::FileHelper::checkImageDataSize(data, path))
        return QImage();
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()));
    if (image.isNull()) {
        LOG_WARNING("Project picture \"%s\" can't be decoded", path.c_str());
        return image;
    }
    // Both sides must be positive; a request naming only a width leaves the picture at its own
    // size. An 800x400 picture asked for at 200x200 becomes 200x100, and a smaller one is
    // enlarged.
    if (requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

CardImageRead::CardImageRead(const QString& id, const QSize& requestedSize) : m_id(id), m_requestedSize(requestedSize) {}

// A failed read signals too, with a null image, so the response still finishes.
void CardImageRead::run() { emit done(ProjectCardImages::read(m_id, m_requestedSize)); }

QQuickImageResponse* ProjectCardImages::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    return new CardImageResponse(id, requestedSize);
}

} // namespace qml
