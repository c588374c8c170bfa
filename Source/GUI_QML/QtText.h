#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The core speaks UTF-8 standard strings, QML speaks QString.
namespace qml {

inline QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }
inline std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

inline QStringList toStringList(const std::vector<std::string>& texts, const QString& prefix = QString())
{
    QStringList list;
    for (const std::string& text : texts)
        list << prefix + fromUtf8(text);
    return list;
}

// The text cut to at most that many UTF-8 bytes, never inside a character.
inline QString leftUtf8Bytes(QString text, int bytes)
{
    while (text.toUtf8().size() > bytes)
        text.chop(text.size() > 1 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
    return text;
}

} // namespace qml
