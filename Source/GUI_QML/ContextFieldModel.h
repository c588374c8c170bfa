#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include "Core/Tools/ContextualMenuInterface.h"

namespace qml {

// The context menu's fields for QML, one row each in the panel's order: the key, the label, the
// unit ("length", "fraction", "text" or "colour"), the limits, whether it applies to the
// selection, and the value. Writing a row's value is one edit of the model, one undo step.
class ContextFieldModel : public QAbstractListModel, public core::ContextualMenuInterfaceListener {
    Q_OBJECT
    // The keys of the fields that apply to the selection.
    Q_PROPERTY(QStringList availableKeys READ availableKeys NOTIFY availableKeysChanged)

public:
    enum ERole { KeyRole = Qt::UserRole + 1, LabelRole, UnitRole, MinimumRole, MaximumRole, AvailableRole, ValueRole };
    Q_ENUM(ERole)

    explicit ContextFieldModel(QObject* parent = nullptr);
    ~ContextFieldModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Only a row's value (ValueRole or Qt::EditRole); false when the model refused it.
    bool setData(const QModelIndex& index, const QVariant& value, int role = ValueRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    QStringList availableKeys() const;

    void onFieldChanged(core::ContextualMenuInterface* menu, int field) override;

signals:
    void availableKeysChanged();

private:
    QStringList m_availableKeys;
};

} // namespace qml
