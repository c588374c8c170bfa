#pragma once

#include <map>
#include <string>
#include <vector>

#include "Core/Catalogue/DatabaseManager.h"
#include "support/TestSupport.h"

namespace dmvtest {

// Rows of the three tables, every column present unless a test cuts them.
std::vector<std::string> objectRow(const std::string& id, const std::string& category, int order,
                                   const std::string& title, const std::map<int, std::string>& columns = {});
std::vector<std::string> categoryRow(const std::string& id, const std::string& parent, int order,
                                     const std::string& title);
std::vector<std::string> materialRow(const std::string& id, const std::string& category, int order);
// Writes a table with a header row of the right width.
void writeTable(const std::string& path, int columns, const std::vector<std::vector<std::string>>& rows);
std::vector<std::string> ids(const std::vector<const core::DatabaseManager::ObjectInformation*>& objects);
std::vector<std::string> ids(const std::vector<core::DatabaseManager::MaterialInformation>& materials);
std::vector<std::string> ids(const std::vector<core::DatabaseManager::CategoryInformation>& categories);

} // namespace dmvtest
