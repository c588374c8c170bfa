/*
 * Answers the views of the order screen from the live print session, the delivery client and the
 * catalogue, storing little more than row counts. Each model gets its source through a function
 * called anew on every read, so a source that has gone yields an empty answer and not a dangling
 * pointer. Rows change through replaceRows, which the reload methods call, and data() first checks
 * the index against the announced count and then the source's own bounds, as the two can differ
 * between reloads. Check box edits go the other way, from RoomModel::setData to the Actions
 * interface.
 */
#include "GUI_QML/PrintOrderListModels.h"

#include "Architecture/Room.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Print/PrintExportSession.h"
#include "Utilities/FabZatWrapper.h"

namespace qml {

namespace {

using Exporter = engine3D::PrintableObjExporter;

// Only RoomModel overrides setData; in the other lists that use these flags an edit ends in Qt's
// base implementation, which refuses it.
constexpr Qt::ItemFlags kListFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

// One room of the flat index over the room sets printable at the scale.
struct Located {
    // Both pointers lead into the session's own vectors, so a Located is good for one read and
    // must not be kept across a change of the room sets.
    const Exporter::PrintRoomSet* set = nullptr;
    const Exporter::PrintRoom* room = nullptr;
    std::size_t setIndex = 0;
    std::size_t roomIndex = 0;
};

// Turns a list row into a set and a room within it. On false, the pointers in `out` are still
// unset and must not be read.
bool locate(const core::PrintExportSession* session, int row, Located& out)
{
    if (!session || row < 0)
        return false;
    const core::PrintRoomSets& sets = session->roomSets();
    if (!sets.locateRoom(static_cast<unsigned long>(row), out.setIndex, out.roomIndex))
        return false;
    out.set = &sets.roomSets()[out.setIndex];
    out.room = &out.set->rooms[out.roomIndex];
    return true;
}

} // namespace

void PrintListModel::replaceRows(int count)
{
    // Qt takes the first and last row inclusive and wants the count changed between the begin and
    // end calls. Going from 3 rows to 5 announces the removal of 0..2, then the insertion of 0..4.
    // An empty range cannot be expressed that way, hence the two checks; a zero or negative count
    // just leaves the list empty.
    if (m_count > 0) {
        beginRemoveRows(QModelIndex(), 0, m_count - 1);
        m_count = 0;
        endRemoveRows();
    }
    if (count <= 0)
        return;
    beginInsertRows(QModelIndex(), 0, count - 1);
    m_count = count;
    endInsertRows();
}

bool PrintListModel::inRange(const QModelIndex& index) const
{
    return index.isValid() && !index.parent().isValid() && index.column() == 0 && index.row() >= 0 &&
           index.row() < m_count;
}

// ---------------------------------------------------------------------------------------------
// Room sets

RoomSetModel::RoomSetModel(PrintSessionSource source) : m_source(std::move(source)) {}


// Row 0 stands for the whole house and reports index -1; row r reports m_indices[r - 1]. With
// indices {0, 2} the three rows give -1, 0 and 2. The index comes from the stored list and so
// needs no session, while the selection does and is false without one.
QVariant RoomSetModel::data(const QModelIndex& index, int role) const
{
    if (!inRange(index) || (role != RoomSetIndexRole && role != IsSelectedRole))
        return QVariant();
    const int row = index.row();
    const core::PrintExportSession* session = m_source ? m_source() : nullptr;
    if (row > 0 && static_cast<std::size_t>(row - 1) >= m_indices.size())
        return QVariant();
    const int setIndex = row == 0 ? -1 : m_indices[static_cast<std::size_t>(row - 1)];
    if (role == RoomSetIndexRole)
        return setIndex;
    if (!session)
        return false;
    const core::PrintRoomSets& sets = session->roomSets();
    if (row == 0)
        return sets.isWholeHouse();
    // The whole-house choice overrides the current set, so row 0 and a set row are never both
    // selected.
    return !sets.isWholeHouse() && sets.currentRoomSet() == static_cast<std::uint64_t>(setIndex);
}

Qt::ItemFlags RoomSetModel::flags(const QModelIndex& index) const
{
    return inRange(index) ? kListFlags : Qt::NoItemFlags;
}

QHash<int, QByteArray> RoomSetModel::roleNames() const
{
    return {{RoomSetIndexRole, "roomSetIndex"}, {IsSelectedRole, "isSelected"}};
}

void RoomSetModel::reload(const std::vector<int>& roomSetIndices)
{
    // The rows go before the indices are replaced, so no view can read an old row against the new
    // indices. A single index is still stored and returned by roomSetIndices, though no row shows
    // it.
    replaceRows(0);
    m_indices = roomSetIndices;
    // One set alone is the whole house: nothing to choose.
    if (m_indices.size() >= 2)
        replaceRows(static_cast<int>(m_indices.size()) + 1);
}

// ---------------------------------------------------------------------------------------------
// Rooms

RoomModel::RoomModel(PrintSessionSource source, Actions* actions) : m_source(std::move(source)), m_actions(actions) {}


QVariant RoomModel::data(const QModelIndex& index, int role) const
{
    // Relies on the role values running without a gap from IsExcludedRole to
    // IsRoomSetExcludedRole; a new role belongs between them.
    if (!inRange(index) || role < IsExcludedRole || role > IsRoomSetExcludedRole)
        return QVariant();
    const core::PrintExportSession* session = m_source ? m_source() : nullptr;
    Located at;
    // With no session the two check box roles still answer a plain false; the other roles, and a
    // row the session cannot place, give an invalid value.
    if (!locate(session, index.row(), at))
        return (role == IsExcludedRole || role == IsRoomSetExcludedRole) && !session ? QVariant(false) : QVariant();
    const core::PrintRoomSets& sets = session->roomSets();
    switch (role) {
    case IsExcludedRole:
        return at.room->isExcluded;
    case RoomNameRole:
        return at.room->name.empty() ? QString::fromLatin1(kUnnamedRoom) : QString::fromStdString(at.room->name);
    case RoomSurfaceRole: {
        const arch::Room* room = sets.room(at.room->roomId);
        const core::Localizer* localizer = core::Localizer::instance();
        if (!room || !localizer)
            return QVariant();
        return QString::fromStdString(localizer->localizeAreaSize(localizer->isInMeters(), room->getIndoorAreaSize()));
    }
    case RoomIsTogglableRole:
        return at.room->isTogglable;
    case IsFirstInSetRole:
        // With one printable set no row counts as first, whereas the last room of a set is marked
        // whatever the number of sets.
        return at.roomIndex == 0 && sets.countPrintableRoomSets() > 1;
    case IsLastInSetRole:
        return at.roomIndex + 1 == at.set->rooms.size();
    case RoomSetIndexRole: {
        // Numbers the sets from 1, counting only those printable at the current scale. If sets 0
        // and 2 are printable and 1 is not, a room of set 2 gets 1 + 0 + 1 = "2".
        int ordinal = 0;
        for (std::size_t s = 0; s <= at.setIndex; ++s)
            ordinal += sets.roomSets()[s].isPrintableAt(sets.scaleIndex()) ? 1 : 0;
        return QString::number(ordinal);
    }
    case IsRoomSetExcludedRole:
        // The set counts as excluded only when all its rooms are; one included room is enough for
        // false. The set is not empty here, since the row was found in it.
        for (const Exporter::PrintRoom& room : at.set->rooms)
            if (!room.isExcluded)
                return false;
        return true;
    default:
        return QVariant();
    }
}

// A true value means exclude, for the row's whole set or for its room alone. The empty role list
// in dataChanged tells views that every role may have changed, as excluding one room can also turn
// isRoomSetExcluded. The result is true once the action has run, even if the row has since gone.
bool RoomModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!(m_source && m_source()) || !m_actions || !inRange(index))
        return false;
    const bool exclude = value.toBool();
    if (role == IsRoomSetExcludedRole)
        exclude ? m_actions->excludeRoomSetRow(index.row()) : m_actions->includeRoomSetRow(index.row());
    else if (role == IsExcludedRole)
        exclude ? m_actions->excludeRoomRow(index.row()) : m_actions->includeRoomRow(index.row());
    else
        return false;
    // The actions may have announced the rows anew: the index is valid only if still in range.
    if (inRange(index))
        emit dataChanged(index, index, {});
    return true;
}

Qt::ItemFlags RoomModel::flags(const QModelIndex& index) const { return inRange(index) ? kListFlags : Qt::NoItemFlags; }

QHash<int, QByteArray> RoomModel::roleNames() const
{
    return {{IsExcludedRole, "isExcluded"},       {RoomNameRole, "roomName"},
            {RoomSurfaceRole, "roomSurface"},     {RoomIsTogglableRole, "roomIsTogglable"},
            {IsFirstInSetRole, "isFirstInSet"},   {IsLastInSetRole, "isLastInSet"},
            {RoomSetIndexRole, "roomSetIndex"},   {IsRoomSetExcludedRole, "isRoomSetExcluded"}};
}

// The count should equal the number of rooms the session can locate; a row beyond them gives
// mostly invalid values.
void RoomModel::reload(int count) { replaceRows(count); }

// ---------------------------------------------------------------------------------------------
// Countries

CountryModel::CountryModel(std::function<const utilities::FabZatWrapper*()> client) : m_client(std::move(client)) {}


QVariant CountryModel::data(const QModelIndex& index, int role) const
{
    if (!inRange(index))
        return QVariant();
    if (role == CountryCodeRole)
        return getCode(index.row());
    if (role == CountryNameRole)
        return getName(index.row());
    return QVariant();
}

Qt::ItemFlags CountryModel::flags(const QModelIndex& index) const
{
    return inRange(index) ? kListFlags : Qt::NoItemFlags;
}

QHash<int, QByteArray> CountryModel::roleNames() const
{
    return {{CountryCodeRole, "countryCode"}, {CountryNameRole, "countryName"}};
}

int CountryModel::count() const
{
    const utilities::FabZatWrapper* client = m_client ? m_client() : nullptr;
    return client ? static_cast<int>(client->countries().size()) : 0;
}

// Checks the client's list and not the rows, because QML can call this directly with any number,
// whether or not rows were announced.
QVariant CountryModel::getCode(int index) const
{
    const utilities::FabZatWrapper* client = m_client ? m_client() : nullptr;
    if (!client || index < 0 || static_cast<std::size_t>(index) >= client->countries().size())
        return QVariant();
    return client->countries()[static_cast<std::size_t>(index)].code;
}

QVariant CountryModel::getName(int index) const
{
    const utilities::FabZatWrapper* client = m_client ? m_client() : nullptr;
    if (!client || index < 0 || static_cast<std::size_t>(index) >= client->countries().size())
        return QVariant();
    return client->countries()[static_cast<std::size_t>(index)].label;
}

void CountryModel::reload(int count) { replaceRows(count); }

// ---------------------------------------------------------------------------------------------
// Objects left out

ExcludedObjectModel::ExcludedObjectModel(PrintSessionSource source) : m_source(std::move(source)) {}


// Each entry pairs a catalogue id with the reason. An index out of range gives an invalid value,
// but an object the catalogue doesn't find gives an empty string as its thumbnail.
QVariant ExcludedObjectModel::value(int index, int role) const
{
    const core::PrintExportSession* session = m_source ? m_source() : nullptr;
    if (!session || index < 0 || static_cast<std::size_t>(index) >= session->excludedObjects().size())
        return QVariant();
    const auto& entry = session->excludedObjects()[static_cast<std::size_t>(index)];
    if (role == ReasonRole)
        return entry.second;
    const core::DatabaseManager* catalogue = core::DatabaseManager::getInstance();
    const core::DatabaseManager::ObjectInformation* object =
        catalogue ? catalogue->findObject(entry.first.toStdString()) : nullptr;
    return object ? QString::fromStdString(core::DatabaseManager::getObjectIconPath(*object)) : QString();
}

QVariant ExcludedObjectModel::data(const QModelIndex& index, int role) const
{
    if (!inRange(index) || (role != ThumbnailRole && role != ReasonRole))
        return QVariant();
    return value(index.row(), role);
}

Qt::ItemFlags ExcludedObjectModel::flags(const QModelIndex& index) const
{
    // Enabled only: these rows inform and can be neither selected nor edited.
    return inRange(index) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QHash<int, QByteArray> ExcludedObjectModel::roleNames() const
{
    return {{ThumbnailRole, "thumbnail"}, {ReasonRole, "reason"}};
}

QVariant ExcludedObjectModel::getThumbnail(int index) const { return value(index, ThumbnailRole); }

QVariant ExcludedObjectModel::getReason(int index) const { return value(index, ReasonRole); }

void ExcludedObjectModel::setExcludedObjectsCount(int count)
{
    // Negative counts become 0 before the comparison. An equal count leaves the rows untouched,
    // unlike reload, which announces them anew even then.
    count = std::max(0, count);
    if (count == m_count)
        return;
    reload(count);
}

void ExcludedObjectModel::reload(int count)
{
    // Remembered because replaceRows passes through zero: a reload from 3 to 3 renews the rows
    // without emitting the count signal.
    const int before = m_count;
    replaceRows(count);
    if (m_count != before)
        emit excludedObjectsCountChanged();
}

} // namespace qml
