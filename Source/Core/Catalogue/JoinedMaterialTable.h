#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace core {

// For catalogue models whose material slots do not carry their parts' names: which slot
// covers which parts. Keyed by the object's catalogue id (the stem of its model file).
class JoinedMaterialTable {
public:
    struct Entry {
        std::string slotName;
        std::vector<std::string> partNames;
    };
    using Table = std::map<std::string, std::vector<Entry>>;

    explicit JoinedMaterialTable(Table table);

    // The table of the catalogue's own models, built once.
    static const JoinedMaterialTable& instance();

    // The entries of a model; empty for a model without any.
    const std::vector<Entry>& lookup(const std::string& modelId) const;
    std::size_t size() const { return m_table.size(); }

private:
    Table m_table;
};

// The one name of the set that matches `name`, else empty: equal bytes, then equal ignoring
// case, then equal after dropping everything up to the last ":", then one containing the
// other; each step counts only when exactly one name matches.
std::string matchMaterialName(const std::set<std::string>& names, const std::string& name);

// The slot whose material a model part takes: its own name among the slots, else the last
// entry of the table that covers the part and resolves among the slots; empty for none.
std::string findPartMaterial(const JoinedMaterialTable& table, const std::string& catalogueId,
                             const std::map<std::string, std::string>& partMaterials, const std::string& partName);

} // namespace core
