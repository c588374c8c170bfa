/*
 * Builds catalogue tables as rows of text cells, writes them to disk with semicolons between the
 * cells, and reduces lists of catalogue records to their ids. The row helpers return plain
 * vectors, so a test can change or cut cells before it hands the rows to writeTable. The id lists
 * keep the order of their input, so they show sorting as well as content.
 */
#include "support/CatalogueFixture.h"

#include <fstream>

namespace dmvtest {

std::vector<std::string> objectRow(const std::string& id, const std::string& category, int order,
                                   const std::string& title, const std::map<int, std::string>& columns)
{
    std::vector<std::string> row(38);
    row[0] = id;
    row[1] = "1";
    row[2] = category;
    row[12] = std::to_string(order);
    row[22] = title;
    // Applied last, so an entry here replaces a cell set above: {22, "x"} overrides the title.
    // Keys must lie in 0 to 37, as the index is not checked.
    for (const auto& [column, value] : columns)
        row[static_cast<std::size_t>(column)] = value;
    return row;
}

std::vector<std::string> categoryRow(const std::string& id, const std::string& parent, int order,
                                     const std::string& title)
{
    std::vector<std::string> row(20);
    row[0] = id;
    row[1] = parent;
    row[2] = std::to_string(order);
    row[4] = title;
    row[5] = title + " (fr)";
    return row;
}

std::vector<std::string> materialRow(const std::string& id, const std::string& category, int order)
{
    return {id, category, std::to_string(order), "", "0"};
}

void writeTable(const std::string& path, int columns, const std::vector<std::vector<std::string>>& rows)
{
    // Binary mode keeps each "\r\n" as two bytes on platforms whose text mode would expand the
    // "\n".
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < columns; ++i)
        out << (i ? ";" : "") << "col" << i;
    out << "\r\n";
    // Each row is written at its own length, whatever the header's width: a row cut to 3 cells
    // gives 3 fields.
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            out << (i ? ";" : "") << row[i];
        out << "\r\n";
    }
}

std::vector<std::string> ids(const std::vector<const core::DatabaseManager::ObjectInformation*>& objects)
{
    std::vector<std::string> result;
    for (const auto* object : objects)
        result.push_back(object->id);
    return result;
}

std::vector<std::string> ids(const std::vector<core::DatabaseManager::MaterialInformation>& materials)
{
    std::vector<std::string> result;
    for (const auto& material : materials)
        result.push_back(material.id);
    return result;
}

std::vector<std::string> ids(const std::vector<core::DatabaseManager::CategoryInformation>& categories)
{
    std::vector<std::string> result;
    for (const auto& category : categories)
        result.push_back(category.id);
    return result;
}

} // namespace dmvtest
