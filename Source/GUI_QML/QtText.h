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

} // namespace qml
