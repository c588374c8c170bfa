#pragma once

#include <string>
#include <vector>

// Semicolon-separated tables: fields may be double-quoted, with doubled quotes inside.
// Bytes pass through unchanged, so UTF-8 needs no care.
namespace utilities {

using CsvRow = std::vector<std::string>;
using CsvTable = std::vector<CsvRow>;

// Appends the rows read to `table`; false (table untouched) when the file can't be opened.
bool readCSV(const std::string& path, CsvTable& table);
// Records end in "\r\n". The file is replaced only once it was written completely.
[[nodiscard]] bool writeCSV(const CsvTable& table, const std::string& path);

} // namespace utilities
