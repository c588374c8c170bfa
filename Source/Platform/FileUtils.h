#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Thin conveniences over the file helpers and Qt string lists.
namespace utilities {

bool fileExists(const std::string& path);
// Sub-folder names (folders true) or file names, in listing order.
std::vector<std::string> listDirectory(const std::string& path, bool folders);
// Each UTF-8 string decoded, with `prefix` in front (a folder ending in "/" makes names paths).
QStringList toQStringList(const std::vector<std::string>& strings, const QString& prefix = QString());
std::vector<std::string> fromQStringList(const QStringList& strings);

} // namespace utilities
