#pragma once

#include <cstdarg>
#include <string>
#include <vector>

// Byte-wise helpers on UTF-8 strings and "/"-separated paths; none touches the file system.
namespace utilities {

// Pieces between the separators; adjacent separators give empty pieces. The separator must
// not be empty.
std::vector<std::string> split(const std::string& text, const std::string& separator);

// Replaces every occurrence of `from` (not empty); inserted text is never searched again.
void replaceAll(std::string& text, const std::string& from, const std::string& to);
std::string replaced(const std::string& text, const std::string& from, const std::string& to);

// printf-style; an expansion failure gives an empty string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes into `target`; an expansion failure leaves it as it was.
void vformat(const char* fmt, va_list args, std::string& target);

// What follows the first occurrence of `base` in `path`, without one leading "/".
std::string relativePath(const std::string& base, const std::string& path);
std::string fileName(const std::string& path);
std::string baseName(const std::string& path);
std::string fileExtension(const std::string& path);
std::string directoryOf(const std::string& path);

std::string toLower(const std::string& text);
std::string toUpper(const std::string& text);
void toLowerInPlace(std::string& text);
void toUpperInPlace(std::string& text);

// Accent-insensitive lower case for searching: NFKD, lower case, marks dropped.
std::string foldedLower(const std::string& text);
std::string lowerFirst(const std::string& text);

} // namespace utilities
