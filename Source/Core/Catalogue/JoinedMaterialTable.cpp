#include "Core/Catalogue/JoinedMaterialTable.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"
#include "Platform/StringUtils.h"
#include "Utilities/Csv.h"

namespace core {

namespace {

std::string normalized(const std::string& name)
{
    std::string lowered = utilities::toLower(name);
    const std::size_t colon = lowered.rfind(':');
    return colon == std::string::npos ? lowered : lowered.substr(colon + 1);
}

std::string uniqueMatch(const std::set<std::string>& names, const std::function<bool(const std::string&)>& test)
{
    std::string found;
    int matches = 0;
    for (const std::string& candidate : names) {
        if (test(candidate)) {
            found = candidate;
            if (++matches > 1)
                return std::string();
        }
    }
    return matches == 1 ? found : std::string();
}

} // namespace

JoinedMaterialTable::JoinedMaterialTable(Table table) : m_table(std::move(table)) {}

JoinedMaterialTable JoinedMaterialTable::fromFile(const std::string& path)
{
    utilities::CsvTable rows;
    Table table;
    if (!utilities::readCSV(path, rows))
        return JoinedMaterialTable(table);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        utilities::CsvRow& row = rows[r];
        if (row.size() < 3 || row[0].empty() || row[1].empty()) {
            LOG_WARNING("Joined materials \"%s\", row %zu: a model, a slot and a part are needed", path.c_str(), r + 1);
            continue;
        }
        table[row[0]].push_back({std::move(row[1]), std::vector<std::string>(std::make_move_iterator(row.begin() + 2),
                                                                             std::make_move_iterator(row.end()))});
    }
    return JoinedMaterialTable(std::move(table));
}

const JoinedMaterialTable& JoinedMaterialTable::instance()
{
    static std::unique_ptr<JoinedMaterialTable> table;
    if (!table) {
        const platform::ResourcesManager* resources = platform::ResourcesManager::instance();
        if (!resources) {
            static const JoinedMaterialTable none{Table()};
            return none;
        }
        table = std::make_unique<JoinedMaterialTable>(fromFile(resources->getResourcePath("Database/joinedMaterials.csv")));
    }
    return *table;
}

const std::vector<JoinedMaterialTable::Entry>& JoinedMaterialTable::lookup(const std::string& modelId) const
{
    static const std::vector<Entry> none;
    auto found = m_table.find(modelId);
    return found == m_table.end() ? none : found->second;
}

std::string matchMaterialName(const std::set<std::string>& names, const std::string& name)
{
    const std::string lowered = utilities::toLower(name);
    const std::string stripped = normalized(name);
    const std::vector<std::function<bool(const std::string&)>> steps = {
        [&](const std::string& c) { return c == name; },
        [&](const std::string& c) { return utilities::toLower(c) == lowered; },
        [&](const std::string& c) { return normalized(c) == stripped; },
        [&](const std::string& c) {
            const std::string other = normalized(c);
            return other.find(stripped) != std::string::npos || stripped.find(other) != std::string::npos;
        },
    };
    for (const auto& step : steps) {
        std::string found = uniqueMatch(names, step);
        if (!found.empty())
            return found;
    }
    return std::string();
}

std::string findPartMaterial(const JoinedMaterialTable& table, const std::string& catalogueId,
                             const std::map<std::string, std::string>& partMaterials, const std::string& partName)
{
    std::set<std::string> slots;
    for (const auto& [slot, material] : partMaterials)
        slots.insert(slot);
    std::string result = matchMaterialName(slots, partName);
    if (!result.empty())
        return result;
    for (const JoinedMaterialTable::Entry& entry : table.lookup(catalogueId)) {
        if (std::find(entry.partNames.begin(), entry.partNames.end(), partName) == entry.partNames.end())
            continue;
        std::string match = matchMaterialName(slots, entry.slotName);
        if (!match.empty())
            result = match;
    }
    return result;
}

} // namespace core
