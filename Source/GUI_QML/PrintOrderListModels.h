#pragma once

#include <functional>
#include <vector>

#include <QAbstractListModel>
#include <QVariant>

namespace core {
class PrintExportSession;
} // namespace core

namespace utilities {
class FabZatWrapper;
} // namespace utilities

namespace qml {

// The order screen's four lists: the room sets, the rooms, the delivery countries and the
// objects left out of the print. Each holds only its row count (the room sets also their
// indices); every value is read from the print preview when asked. The rows change only when
// their owner announces them (`reload`); a row whose source has gone since answers nothing.
// Main thread.
using PrintSessionSource = std::function<core::PrintExportSession*()>;

// What the four share: a row count that changes only as announced.
class PrintListModel : public QAbstractListModel {
    Q_OBJECT
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_count; }

protected:
    // Every row goes, then `count` rows come, each change announced.
    void replaceRows(int count);
    bool inRange(const QModelIndex& index) const;
    int m_count = 0;
};

class RoomSetModel : public PrintListModel {
    Q_OBJECT
public:
    enum ERole { RoomSetIndexRole = Qt::UserRole + 1, IsSelectedRole };

    explicit RoomSetModel(PrintSessionSource source);

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The room sets printable at the scale: none listed below two, else the whole house
    // first and one row each.
    void reload(const std::vector<int>& roomSetIndices);
    const std::vector<int>& roomSetIndices() const { return m_indices; }

private:
    PrintSessionSource m_source;
    std::vector<int> m_indices;
};

class RoomModel : public PrintListModel {
    Q_OBJECT
public:
    enum ERole {
        IsExcludedRole = Qt::UserRole + 1,
        RoomNameRole,
        RoomSurfaceRole,
        RoomIsTogglableRole,
        IsFirstInSetRole,
        IsLastInSetRole,
        RoomSetIndexRole,
        IsRoomSetExcludedRole
    };

    // What a row's check box asks of the order screen.
    class Actions {
    public:
        virtual ~Actions() = default;
        virtual void excludeRoomRow(int row) = 0;
        virtual void includeRoomRow(int row) = 0;
        virtual void excludeRoomSetRow(int row) = 0;
        virtual void includeRoomSetRow(int row) = 0;
    };

    // The name a room without one shows.
    static constexpr const char* kUnnamedRoom = "Unnamed Room";

    RoomModel(PrintSessionSource source, Actions* actions);

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Every row goes, then the rooms of the sets printable at the scale come.
    void reload(int count);

private:
    PrintSessionSource m_source;
    Actions* m_actions;
};

class CountryModel : public PrintListModel {
    Q_OBJECT
public:
    enum ERole { CountryCodeRole = Qt::UserRole + 1, CountryNameRole };

    explicit CountryModel(std::function<const utilities::FabZatWrapper*()> client);

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The number of countries the client knows (not the rows).
    Q_INVOKABLE int count() const;
    Q_INVOKABLE QVariant getCode(int index) const;
    Q_INVOKABLE QVariant getName(int index) const;

    void reload(int count);

private:
    std::function<const utilities::FabZatWrapper*()> m_client;
};

class ExcludedObjectModel : public PrintListModel {
    Q_OBJECT
    Q_PROPERTY(int excludedObjectsCount READ excludedObjectsCount NOTIFY excludedObjectsCountChanged)
public:
    enum ERole { ThumbnailRole = Qt::UserRole + 1, ReasonRole };

    explicit ExcludedObjectModel(PrintSessionSource source);

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QVariant getThumbnail(int index) const;
    Q_INVOKABLE QVariant getReason(int index) const;

    int excludedObjectsCount() const { return m_count; }
    // The count alone; the signal only when it changes.
    void setExcludedObjectsCount(int count);
    // The rows announced anew, and the count.
    void reload(int count);

signals:
    void excludedObjectsCountChanged();

private:
    QVariant value(int index, int role) const;

    PrintSessionSource m_source;
};

} // namespace qml
