/*
 * Checks how a part of a model finds the material slot that covers it, and how a loosely written
 * material name finds one known name. The first test builds a small table by hand, from model id
 * to entries of a slot and the parts it covers, and passes it to findPartMaterial with the slots a
 * model has filled. The second needs no table. In both, an empty string means that there is no
 * answer.
 */
#include <gtest/gtest.h>

#include "Core/Catalogue/JoinedMaterialTable.h"

using core::JoinedMaterialTable;

namespace {

// Rows of models whose slots cover several parts.
JoinedMaterialTable sampleTable()
{
    JoinedMaterialTable::Table table;
    table["futon_001"] = {{"futon_001_joinedmaterial_#2", {"futon_001_tissu_futon1", "futon_001_tissu_futon2"}},
                          {"futon_001_joinedmaterial_#4", {"futon_001_tissu_coussin1", "futon_001_tissu_coussin2"}}};
    table["canape_002"] = {{"canape_002_joinedmaterial_#4", {"canape_002_mat_tissu_coussin1", "canape_002_mat_tissu_coussin2"}},
                           {"canape_002_leather_assise", {"canape_002_mat_leather_assise"}},
                           {"canape_002_metal_pieds", {"canape_002_mat_metal_pieds"}}};
    table["baie_vitree_002"] = {{"b_joinedmaterial_#2", {"b_d"}}, {"d_joinedmaterial_#2", {"d_wood_dormant"}}};
    std::vector<JoinedMaterialTable::Entry> lavabo = {
        {"meuble_lavabo_005_joinedmaterial_#6",
         {"meuble_lavabo_005_mat_meuble_lavabo_005_blanc01", "meuble_lavabo_005_mat_meuble_lavabo_005_bouteille_003"}}};
    // Each ending adds a slot of its own after the joined one, which makes seven entries. The part
    // bouteille_003 is then covered twice, by the first entry and by a later one, and the order of
    // the entries decides between them.
    for (const char* ending : {"bouchon_001", "bouchon_003", "bouteille_001", "bouteille_003", "serviette_001", "serviette_003"})
        lavabo.push_back({std::string("polysurface13_meuble_lavabo_005_") + ending,
                          {std::string("meuble_lavabo_005_mat_meuble_lavabo_005_") + ending}});
    table["meuble_lavabo_005"] = lavabo;
    return JoinedMaterialTable(table);
}

} // namespace

TEST(JoinedMaterialTable, PartsFindTheSlotThatCoversThem)
{
    const JoinedMaterialTable table = sampleTable();
    const std::string bottle = "meuble_lavabo_005_mat_meuble_lavabo_005_bouteille_003";
    struct Case {
        std::string id;
        std::map<std::string, std::string> slots;
        std::string part;
        std::string expected;
    };
    // The expected value is the slot's name, not the material in it. An entry counts only if its
    // slot is among those given: coussin1 belongs to #4, so a filled #2 does not help it. With
    // only the joined slot filled, the bottle falls back to that earlier entry. Entries of another
    // model are not searched.
    const std::vector<Case> cases = {
        // A part named like a slot takes it without the table.
        {"futon_001", {{"futon_001_tissu_futon2", "red"}, {"futon_001_joinedmaterial_#2", "blue"}}, "futon_001_tissu_futon2",
         "futon_001_tissu_futon2"},
        {"futon_001", {{"futon_001_joinedmaterial_#2", "blue"}}, "futon_001_tissu_futon2", "futon_001_joinedmaterial_#2"},
        {"futon_001", {{"futon_001_joinedmaterial_#2", "blue"}}, "futon_001_tissu_coussin1", ""},
        {"canape_002", {{"canape_002_leather_assise", "cuir"}}, "canape_002_mat_leather_assise", "canape_002_leather_assise"},
        // The last covering entry that resolves wins.
        {"meuble_lavabo_005",
         {{"meuble_lavabo_005_joinedmaterial_#6", "a"}, {"polysurface13_meuble_lavabo_005_bouteille_003", "b"}},
         bottle, "polysurface13_meuble_lavabo_005_bouteille_003"},
        {"meuble_lavabo_005", {{"meuble_lavabo_005_joinedmaterial_#6", "a"}}, bottle,
         "meuble_lavabo_005_joinedmaterial_#6"},
        {"not_a_key", {{"futon_001_joinedmaterial_#2", "blue"}}, "futon_001_tissu_futon2", ""},
        {"baie_vitree_002", {{"b_joinedmaterial_#2", "x"}}, "nowhere", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::findPartMaterial(table, c.id, c.slots, c.part), c.expected) << c.id << " / " << c.part;
    EXPECT_TRUE(table.lookup("missing").empty());
    EXPECT_EQ(table.lookup("meuble_lavabo_005").size(), 7u);
    // The shared table is separate from the sample and holds no entry for this id.
    EXPECT_EQ(JoinedMaterialTable::instance().lookup("futon_001").size(), 0u);
}

TEST(JoinedMaterialTable, NamesMatchByTheFirstStepWithOneAnswer)
{
    const std::set<std::string> names = {"Wood", "lib:Metal", "other:metal_dark", "Glass", "glass"};
    EXPECT_EQ(core::matchMaterialName(names, "Wood"), "Wood");
    EXPECT_EQ(core::matchMaterialName(names, "WOOD"), "Wood");
    // The prefix before the colon and the case are ignored. "metal" is also found inside
    // other:metal_dark, but the stricter step has already given its one answer.
    EXPECT_EQ(core::matchMaterialName(names, "x:metal"), "lib:Metal");
    EXPECT_EQ(core::matchMaterialName(names, "dark"), "other:metal_dark");
    EXPECT_EQ(core::matchMaterialName(names, "GLASS"), "") << "two names equal ignoring case";
    // The exact step comes first, so the twin in lower case does not matter here.
    EXPECT_EQ(core::matchMaterialName(names, "Glass"), "Glass");
    EXPECT_EQ(core::matchMaterialName(names, "stone"), "");
    EXPECT_EQ(core::matchMaterialName({}, "a"), "");
}
