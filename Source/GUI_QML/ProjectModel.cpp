#include "GUI_QML/ProjectModel.h"

#include "Core/Projects/ProjectManager.h"
#include "GUI_QML/QtText.h"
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
        return fromUtf8(project->getBackupLocation() + "/project.proto.bmp");
    case DescriptionRole:
        return fromUtf8(project->getDescription());
    case SnapshotsPathRole:
        return toStringList(project->getSnapshots(), fromUtf8(project->getBackupLocation() + "/"));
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
            {IsDefaultRole, "isDefault"}};
}

void ProjectModel::announceInserted(int row)
{
    beginInsertRows(QModelIndex(), row, row);
    ++m_rowCount;
    endInsertRows();
}

void ProjectModel::announceCardChanged(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {AreaSizeRole, ThumbnailPathRole});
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

} // namespace qml
