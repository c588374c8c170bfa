#include "Utilities/Csv.h"

#include "Platform/BinaryFile.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/StringUtils.h"

namespace utilities {

namespace {

bool isTrailingBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Splits one record (trailing blanks already stripped) into fields.
void splitRecord(const char* begin, const char* end, CsvRow& row)
{
    std::string field;
    bool quoted = false;
    for (const char* p = begin; p != end && *p != '\0'; ++p) {
        const char c = *p;
        if (quoted) {
            if (c == '"') {
                if (p + 1 != end && p[1] == '"') {
                    field += '"';
                    ++p;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == ';') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' || c == '\n') {
            break;
        } else {
            field += c;
        }
    }
    row.push_back(std::move(field));
}

} // namespace

bool readCSV(const std::string& path, CsvTable& table)
{
    BinaryFile file;
    DMV_CHECK(file.open(path, true), false, "utilities::readCSV: can't open file \"%s\"", path.c_str());
    std::string text;
    const bool complete = file.readAll(text);
    file.close();
    DMV_CHECK(complete, false, "utilities::readCSV: can't read file \"%s\"", path.c_str());

    const char* const data = text.data();
    const size_t size = text.size();
    size_t position = 0;
    while (position < size) {
        // Cut the record: a line end outside quotes ends it, and so does a lone carriage
        // return (files from old Mac tools), with "\r\n" taken as one line end.
        const size_t start = position;
        size_t stop = size;
        bool inQuotes = false;
        for (; position < size; ++position) {
            const char c = data[position];
            if (c == '"') {
                inQuotes = !inQuotes;
            } else if (!inQuotes && (c == '\n' || c == '\r')) {
                stop = position;
                position += (c == '\r' && position + 1 < size && data[position + 1] == '\n') ? 2 : 1;
                break;
            }
        }
        while (stop > start && isTrailingBlank(data[stop - 1]))
            --stop;
        if (stop == start)
            continue;
        table.emplace_back();
        splitRecord(data + start, data + stop, table.back());
    }
    return true;
}

bool writeCSV(const CsvTable& table, const std::string& path)
{
    std::string text;
    for (const CsvRow& row : table) {
        for (size_t i = 0; i < row.size(); ++i) {
            const std::string& field = row[i];
            // A carriage return must be quoted too, or a reader would end the record there; so
            // must a trailing blank or tab, which the reader strips from an unquoted record end.
            const bool quote = field.find_first_of(";\"\n\r") != std::string::npos
                || (!field.empty() && (field.back() == ' ' || field.back() == '\t'));
            if (quote)
                text += '"';
            text += replaced(field, "\"", "\"\"");
            if (quote)
                text += '"';
            if (i + 1 < row.size())
                text += ';';
        }
        text += "\r\n";
    }
    bool opened = false;
    if (platform::FileHelper::saveWholeFile(path, text.data(), text.size(), &opened))
        return true;
    if (!opened)
        LOG_ERROR("utilities::writeCSV: can't open file \"%s\"", path.c_str());
    else
        LOG_ERROR("utilities::writeCSV: write error on file \"%s\"", path.c_str());
    return false;
}

} // namespace utilities
