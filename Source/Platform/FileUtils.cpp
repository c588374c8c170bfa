/*
 * Converts between the containers the file helpers return, standard vectors and Qt string lists,
 * keeping the order of the elements.
 */
#include "Platform/FileUtils.h"

#include "Platform/FileHelper.h"

namespace utilities {

bool fileExists(const std::string& path) { return platform::FileHelper::exists(path); }

std::vector<std::string> listDirectory(const std::string& path, bool folders)
{
    const std::list<std::string> names = platform::FileHelper::listEntries(path, folders);
    return std::vector<std::string>(names.begin(), names.end());
}

// The prefix is joined as it stands, with no separator added: "img/" and "a.png" give "img/a.png",
// but "img" gives "imga.png".
QStringList toQStringList(const std::vector<std::string>& strings, const QString& prefix)
{
    QStringList list;
    list.reserve(static_cast<int>(strings.size()));
    for (const std::string& text : strings)
        list.append(prefix + QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    return list;
}

std::vector<std::string> fromQStringList(const QStringList& strings)
{
    std::vector<std::string> result;
    result.reserve(static_cast<size_t>(strings.size()));
    for (const QString& text : strings) {
        const QByteArray utf8 = text.toUtf8();
        // The explicit length keeps text after an embedded null character.
        result.emplace_back(utf8.constData(), static_cast<size_t>(utf8.size()));
    }
    return result;
}

} // namespace utilities
