/*
 * Presents the fixed table core::ContextFields as list rows and takes the live state of each field
 * from the one ContextualMenuInterface. Reads go through data(), which turns a FieldValue into a
 * QVariant; writes go through setData(), which converts back by the field's unit before handing
 * the value to the menu. Changes return through onFieldChanged(), which refreshes the row and
 * keeps the cached list of available keys in step. A field's number, its row and its position in
 * ContextFields are the same index throughout, so the three must not drift apart.
 */
#include "GUI_QML/ContextFieldModel.h"

#include <QColor>

#include "GUI_QML/QtText.h"

namespace qml {

namespace {

core::ContextualMenuInterface* model() { return core::ContextualMenuInterface::instance(); }

const char* unitName(core::EFieldUnit unit)
{
    // There is no default case, so compilers that check enum switches can point out a unit added
    // later; until it is handled here its name is "".
    switch (unit) {
    case core::EFieldUnit::Length:
        return "length";
    case core::EFieldUnit::Fraction:
        return "fraction";
    case core::EFieldUnit::Text:
        return "text";
    case core::EFieldUnit::Colour:
        return "colour";
    }
    return "";
}

QVariant toVariant(const core::FieldValue& value)
{
    if (const float* number = std::get_if<float>(&value))
        return static_cast<double>(*number);
    if (const std::string* text = std::get_if<std::string>(&value))
        return fromUtf8(*text);
    // The value is neither a float nor a string here, so it must hold the vector; std::get would
    // throw for another alternative.
    const math::Vector4<float>& c = std::get<math::Vector4<float>>(value);
    // The cast drops the fraction: 1.0 gives 255, while 0.5 gives 127.5 and so 127.
    const auto channel = [](float v) { return static_cast<int>(v * 255.0f); };
    return QColor(channel(c.x), channel(c.y), channel(c.z), channel(c.w));
}

// The value as the field's unit reads it; false for one it cannot be.
bool fromVariant(const QVariant& variant, core::EFieldUnit unit, core::FieldValue& value)
{
    // The output is written even when the conversion fails (text that is not a number leaves 0 in
    // it), so callers must test the result before using it.
    switch (unit) {
    case core::EFieldUnit::Length:
    case core::EFieldUnit::Fraction: {
        bool ok = false;
        const double number = variant.toDouble(&ok);
        value = static_cast<float>(number);
        return ok;
    }
    case core::EFieldUnit::Text:
        value = variant.toString().toStdString();
        return variant.canConvert<QString>();
    case core::EFieldUnit::Colour: {
        const QColor c = variant.value<QColor>();
        value = math::Vector4<float>(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f, c.alpha() / 255.0f);
        return c.isValid();
    }
    }
    return false;
}

} // namespace

ContextFieldModel::ContextFieldModel(QObject* parent) : QAbstractListModel(parent)
{
    if (core::ContextualMenuInterface* menu = model()) {
        menu->addListener(this);
        // Fills the cache without a signal, since nothing can be connected during construction.
        // Without a model it stays empty and no listener is registered.
        for (int i = 0; i < rowCount(); ++i)
            if (menu->isFieldAvailable(i))
                m_availableKeys << QString::fromLatin1(core::ContextFields::at(static_cast<std::size_t>(i)).key);
    }
}

ContextFieldModel::~ContextFieldModel()
{
    // The instance is asked for again instead of kept from the constructor, so a model that is
    // already gone is skipped.
    if (core::ContextualMenuInterface* menu = model())
        menu->removeListener(this);
}

int ContextFieldModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(core::ContextFields::count());
}

QVariant ContextFieldModel::data(const QModelIndex& index, int role) const
{
    // Rejects rows outside the table before the row number is used for ContextFields::at(), and
    // indexes with a parent, as the list is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const core::ContextField& field = core::ContextFields::at(static_cast<std::size_t>(index.row()));
    const core::ContextualMenuInterface* menu = model();
    switch (role) {
    case Qt::DisplayRole:
    case KeyRole:
        return QString::fromLatin1(field.key);
    case LabelRole:
        return QString::fromUtf8(field.label);
    case UnitRole:
        return QString::fromLatin1(unitName(field.unit));
    case MinimumRole:
        return static_cast<double>(field.minimum);
    case MaximumRole:
        return static_cast<double>(field.maximum);
    case AvailableRole:
        return menu && menu->isFieldAvailable(index.row());
    case ValueRole:
        // Without a model the row still answers, with the field's own empty value.
        return toVariant(menu ? menu->getFieldValue(index.row()) : field.emptyValue());
    default:
        return QVariant();
    }
}

bool ContextFieldModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    core::ContextualMenuInterface* menu = model();
    if (!menu || (role != ValueRole && role != Qt::EditRole) ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    core::FieldValue typed;
    // The && keeps a value that failed to convert from reaching the menu. Success or not,
    // dataChanged follows, so an editor showing refused input is told to read the row again.
    const bool ok = fromVariant(value, core::ContextFields::at(static_cast<std::size_t>(index.row())).unit, typed) &&
                    menu->setField(index.row(), std::move(typed));
    // The row shows the model's value again, clamped as it stored it or as it was.
    menu->readFieldValue(index.row());
    emit dataChanged(index, index, {ValueRole});
    return ok;
}

Qt::ItemFlags ContextFieldModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> ContextFieldModel::roleNames() const
{
    return {{KeyRole, "key"},         {LabelRole, "label"},         {UnitRole, "unit"}, {MinimumRole, "minimum"},
            {MaximumRole, "maximum"}, {AvailableRole, "available"}, {ValueRole, "value"}};
}

QStringList ContextFieldModel::availableKeys() const { return m_availableKeys; }

void ContextFieldModel::onFieldChanged(core::ContextualMenuInterface* menu, int field)
{
    // The number comes from the notifier, so it is checked before it serves as a row and a table
    // index.
    if (field < 0 || field >= rowCount())
        return;
    const QModelIndex row = index(field);
    emit dataChanged(row, row, {AvailableRole, ValueRole});
    const QString key = QString::fromLatin1(core::ContextFields::at(static_cast<std::size_t>(field)).key);
    const bool available = menu->isFieldAvailable(field);
    // The cached list changes only when this field's membership flips. If it holds the first and
    // third keys and the second field becomes available, the test fails and the rebuild below
    // yields all three in table order, where appending would have put the second last.
    if (available == m_availableKeys.contains(key))
        return;
    // Kept in the fields' order.
    QStringList keys;
    for (int i = 0; i < rowCount(); ++i)
        if (menu->isFieldAvailable(i))
            keys << QString::fromLatin1(core::ContextFields::at(static_cast<std::size_t>(i)).key);
    m_availableKeys = keys;
    emit availableKeysChanged();
}

} // namespace qml
