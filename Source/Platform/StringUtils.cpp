/*
 * Cuts, joins, formats and folds strings held as UTF-8 bytes. The path helpers look at "/" and "."
 * alone, and baseName and fileExtension both work on what fileName returns. The copying variants
 * wrap the in-place ones, and format wraps vformat. Only foldedLower decodes the text; the other
 * case helpers go byte by byte.
 */
#include "Platform/StringUtils.h"

#include <QString>
#include <QVector>

#include <cctype>
#include <cstdio>

namespace utilities {

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    // An empty separator would match at every position without moving on, so the text comes back
    // as one piece.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // The tail is added even when empty: "a,,b" gives "a", "", "b", and "a," gives "a", "". There
    // is thus at least one piece, even for an empty text.
    pieces.push_back(text.substr(start));
    return pieces;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    // Resumes after the inserted text, so replacing "a" with "aa" ends: "aba" becomes "aabaa".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string replaced(const std::string& text, const std::string& from, const std::string& to)
{
    std::string copy = text;
    replaceAll(copy, from, to);
    return copy;
}

void vformat(const char* fmt, va_list args, std::string& target)
{
    if (!fmt)
        return;
    // Most texts fit the stack buffer: one expansion instead of a sizing pass and a second.
    char buffer[512];
    va_list copy;
    // The first expansion uses up the list it is given; the copy keeps args fresh for a second
    // one.
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, fmt, copy);
    va_end(copy);
    if (n < 0)
        return;
    // vsnprintf returns the length without the terminator: 511 characters fit the buffer, 512 were
    // cut and need the second pass.
    if (static_cast<size_t>(n) < sizeof buffer) {
        target.assign(buffer, static_cast<size_t>(n));
        return;
    }
    std::string text(static_cast<size_t>(n), '\0');
    // The extra byte is the string's own terminator, which vsnprintf overwrites with another zero.
    if (std::vsnprintf(text.data(), text.size() + 1, fmt, args) < 0)
        return;
    target.swap(text);
}

std::string format(const char* fmt, ...)
{
    std::string text;
    va_list args;
    va_start(args, fmt);
    vformat(fmt, args, text);
    va_end(args);
    return text;
}

std::string relativePath(const std::string& base, const std::string& path)
{
    std::string rest = path;
    // The base is found anywhere in the path, not just at its start. With base "/data/app",
    // "/data/app/img/a.png" gives "img/a.png"; without a match the whole path is kept, less a
    // leading "/".
    const size_t at = path.find(base);
    if (at != std::string::npos)
        rest = path.substr(at + base.size());
    if (!rest.empty() && rest[0] == '/')
        rest.erase(0, 1);
    return rest;
}

std::string fileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string baseName(const std::string& path)
{
    const std::string name = fileName(path);
    // Cuts at the first dot, so "a/scene.tar.gz" gives "scene" and ".hidden" gives an empty
    // string.
    return name.substr(0, name.find('.'));
}

std::string fileExtension(const std::string& path)
{
    const std::string name = fileName(path);
    const size_t dot = name.rfind('.');
    // Cuts at the last dot, so "scene.tar.gz" gives "gz"; a name without a dot comes back whole.
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // An entry directly under the root, such as "/a", gives an empty string just as a bare name
    // does.
    if (slash == std::string::npos || slash == 0)
        return std::string();
    return path.substr(0, slash);
}

void toLowerInPlace(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void toUpperInPlace(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string toLower(const std::string& text)
{
    std::string copy = text;
    toLowerInPlace(copy);
    return copy;
}

std::string toUpper(const std::string& text)
{
    std::string copy = text;
    toUpperInPlace(copy);
    return copy;
}

std::string foldedLower(const std::string& text)
{
    // Decomposition turns "É" into "E" and a separate accent, so the loop below can drop the
    // accent and leave "e".
    const QString lowered =
        QString::fromUtf8(text.data(), static_cast<int>(text.size())).normalized(QString::NormalizationForm_KD).toLower();
    QString kept;
    kept.reserve(lowered.size());
    // Walk by code point so that marks outside the basic plane are recognised too.
    const QVector<uint> codePoints = lowered.toUcs4();
    for (uint cp : codePoints) {
        const QChar::Category category = QChar::category(cp);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        // A code point above U+FFFF takes two UTF-16 units, so it is split again before being
        // appended.
        if (QChar::requiresSurrogates(cp)) {
            kept.append(QChar(QChar::highSurrogate(cp)));
            kept.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            kept.append(QChar(static_cast<ushort>(cp)));
        }
    }
    const QByteArray utf8 = kept.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

std::string lowerFirst(const std::string& text)
{
    std::string copy = text;
    if (!copy.empty())
        copy[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(copy[0])));
    return copy;
}

} // namespace utilities
