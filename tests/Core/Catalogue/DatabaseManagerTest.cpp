/*
 * Drives a DatabaseManager through small tables written to a scratch folder and checks what it
 * answers. Each test writes its rows with tables(), then calls load(), which replaces the
 * fixture's catalogue with one built from those files; lookups, listings, searches and log
 * messages are then compared with the rows. The files must be on disk before load(), and a
 * LogCapture must exist before the messages it is to count. Two tests also write packed model
 * files, from which objects are measured or found to have a model.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Architecture/Object.h"
#include "Core/Presentation/Services.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/CatalogueModels.h"
#include "Engine3D/GL/TextureFile.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/ResourcesManager.h"
#include "support/CatalogueFixture.h"
#include "support/ProjectLibraryFixture.h"

using core::DatabaseManager;
using dmvtest::ids;

namespace {

// Googletest builds a new fixture object for each test, so each has its own folder and catalogue.
// Members are built in declaration order and destroyed in reverse: the scratch folder exists
// before the resources manager takes its paths, and the catalogue goes before both.
class CatalogueTest : public ::testing::Test {
protected:
    CatalogueTest() : resources(scratch.path(), scratch.file("user"))
    {
        // Makes the Database folder up front, so that tables() has somewhere to write.
        QDir().mkpath(QString::fromStdString(folder()));
    }
    std::string folder() const { return scratch.file("Database"); }
    // Writes all three files even when one is given no rows, so a test that wants a table missing
    // has to delete it afterwards. Rows need not match the width passed here: one test writes an
    // object of three cells, others write materials of 21 cells under a width of 5.
    void tables(const std::vector<std::vector<std::string>>& objects,
                const std::vector<std::vector<std::string>>& categories,
                const std::vector<std::vector<std::string>>& materials = {})
    {
        // The sixteen titles of an object start at column 22, and 22 + 16 = 38.
        dmvtest::writeTable(folder() + "/objects.csv", 38, objects);
        dmvtest::writeTable(folder() + "/categories.csv", 20, categories);
        dmvtest::writeTable(folder() + "/materials.csv", 5, materials);
    }
    // The reference is to the object held by catalogue, so another load() or a catalogue.reset()
    // leaves it, and any record pointer taken from it, dangling.
    DatabaseManager& load(const std::string& language = "en")
    {
        // The old catalogue goes first. Assigning the new one directly would build it while the
        // old one still lives, and getInstance(), which is null once a catalogue has gone, could
        // then lose the new one.
        catalogue.reset();
        catalogue = std::make_unique<DatabaseManager>();
        catalogue->load(folder(), language);
        return *catalogue;
    }

    dmvtest::ScratchDir scratch;
    platform::ResourcesManager resources;
    std::unique_ptr<DatabaseManager> catalogue;
};

} // namespace

// Codes are matched exactly: "PT" and "pt-BR" do not find "pt" and end at index 0, stored as "en".
TEST_F(CatalogueTest, LanguageCodesPickTheirColumnsAndUnknownOnesFallBackToEnglish)
{
    // Each title carries its own column number, so the expected text shows which column was read:
    // index 5 reads column 22 + 5 = 27. The brand has three columns, 18 and 19 for the two Chinese
    // scripts and 17 for the other codes tried here.
    std::map<int, std::string> columns = {{17, "brand"}, {18, "brandHans"}, {19, "brandHant"}};
    for (int i = 0; i < 16; ++i)
        columns[22 + i] = "title" + std::to_string(22 + i);
    tables({dmvtest::objectRow("o", "C", 0, "", columns)}, {});
    // In this table, stored is the code the catalogue reports after loading, which differs from
    // code when the request is not recognised.
    struct Case {
        std::string code;
        std::int64_t index;
        std::string stored, title, brand;
    };
    const std::vector<Case> cases = {
        {"pt", 5, "pt", "title27", "brand"},
        {"zh-Hans", 10, "zh-Hans", "title32", "brandHans"},
        {"zh-Hant", 15, "zh-Hant", "title37", "brandHant"},
        {"fr", 1, "fr", "title23", "brand"},
        {"PT", 0, "en", "title22", "brand"},
        {"pt-BR", 0, "en", "title22", "brand"},
        {"xx", 0, "en", "title22", "brand"},
        {"", 0, "en", "title22", "brand"},
    };
    for (const Case& c : cases) {
        // Made anew in each round and before load(), since the messages checked below are logged
        // while loading.
        dmvtest::LogCapture capture;
        DatabaseManager& db = load(c.code);
        EXPECT_EQ(db.getLanguageIndex(), c.index) << c.code;
        EXPECT_EQ(db.getLanguageCode(), c.stored) << c.code;
        EXPECT_EQ(db.findObject("o")->getTitle(), c.title) << c.code;
        EXPECT_EQ(db.findObject("o")->getBrand(), c.brand) << c.code;
        // The log names the code as it was asked for, "xx" for instance, and not the "en" that
        // replaces it. Falling back is not logged as an error.
        EXPECT_TRUE(capture.contains(Logger::INFO, c.code.empty()
                                                       ? "Pas de Langage définie a l'initialisation de la BDD"
                                                       : "Langage a l'initialisation de la BDD : " + c.code));
        EXPECT_TRUE(capture.contains(Logger::INFO, "Init database "));
        EXPECT_EQ(capture.count(Logger::ERROR), 0);
    }
}

TEST_F(CatalogueTest, FieldsReadByPositionWithShortRowsAsEmptyAndZero)
{
    // A number is read from the start of its cell as far as it goes: "12abc" gives 12, " -3" gives
    // -3 and "x5" gives 0. The second row stops after its third cell, so its later fields must
    // come out empty, zero or false.
    tables({dmvtest::objectRow("a", "C", 0, "A", {{1, "12abc"}, {12, " -3"}, {13, "x5"}, {21, "2"}, {7, "old"}}),
            {"short", "7", "C"}},
           {{"C", "", "4"}},
           {{"m", "C"}});
    DatabaseManager& db = load();
    const auto* a = db.findObject("a");
    // ASSERT ends the test here, since the lines below would dereference a null pointer.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->constraintType, 12);
    EXPECT_EQ(a->order, -3);
    EXPECT_EQ(a->number13, 0);
    // Column 21 holds "2", so a value other than 1 counts as printable too.
    EXPECT_TRUE(a->isPrintable3D);
    EXPECT_EQ(a->oldPack, "old");
    const auto* cut = db.findObject("short");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->constraintType, 7);
    EXPECT_EQ(cut->category, "C");
    EXPECT_EQ(cut->order, 0);
    EXPECT_EQ(cut->getTitle(), "");
    EXPECT_FALSE(cut->isPrintable3D);
    EXPECT_EQ(db.findMaterial("m")->order, 0);
    // A material row cut before its colour gets -1 where the order gets 0, so an absent component
    // can be told from a real zero.
    EXPECT_EQ(db.findMaterial("m")->overlayColor[0], -1.0f);
    EXPECT_EQ(db.findCategory("C")->order, 4);
    EXPECT_EQ(db.findObject("col0"), nullptr) << "the header is never a record";
    EXPECT_EQ(db.getObjects().size(), 2u);
}

TEST_F(CatalogueTest, QuotedSeparatorsLineBreaksAndQuotesStayInOneField)
{
    // This is the raw text of the cell: quotes around it, a doubled quote for each quote inside, a
    // semicolon and a line break. Splitting on lines or semicolons before looking at quotes would
    // cut the row into several.
    std::vector<std::string> row = dmvtest::objectRow("q", "C", 0, "\"Table; \"\"ronde\"\"\nen chêne\"");
    row[17] = "\"Maker;Co\"";
    tables({row, dmvtest::objectRow("next", "C", 1, "Next")}, {});
    DatabaseManager& db = load();
    // Two records and not three show that the quoted line break did not end the row; the title of
    // "next" shows that reading resumed at the right place.
    ASSERT_EQ(db.getObjects().size(), 2u);
    EXPECT_EQ(db.findObject("q")->getTitle(), "Table; \"ronde\"\nen chêne");
    EXPECT_EQ(db.findObject("q")->brand, "Maker;Co");
    EXPECT_EQ(db.findObject("next")->getTitle(), "Next");
}

TEST_F(CatalogueTest, AMissingTableIsReportedAndTheOthersStillLoad)
{
    tables({dmvtest::objectRow("o", "C", 0, "O")}, {dmvtest::categoryRow("C", "root", 0, "C")});
    // Has to stand between tables(), which has just written the file, and load().
    QFile::remove(QString::fromStdString(folder() + "/materials.csv"));
    dmvtest::LogCapture capture;
    DatabaseManager& db = load();
    EXPECT_TRUE(capture.contains(Logger::ERROR, "utilities::readCSV: can't open file \"" + folder() + "/materials.csv\""));
    EXPECT_EQ(db.getMaterials().size(), 0u);
    EXPECT_EQ(db.getObjects().size(), 1u);
    // The category is listed because its object was counted, even without the materials table.
    EXPECT_EQ(ids(db.getSubCategories("root")), std::vector<std::string>{"C"});
}

TEST_F(CatalogueTest, ContentsComeByOrderThenEachSubCategoryDepthFirst)
{
    // Rows stand in another order than the expected one. The object "sub" has order 1 but comes
    // last, since orders are compared within one category and a sub-category follows its parent's
    // own contents.
    tables({dmvtest::objectRow("five", "C", 5, "5"), dmvtest::objectRow("sub", "S", 1, "s"),
            dmvtest::objectRow("two", "C", 2, "2"), dmvtest::objectRow("elsewhere", "X", 0, "x")},
           {dmvtest::categoryRow("S", "C", 0, "Sub"), dmvtest::categoryRow("C", "root", 1, "Cat"),
            dmvtest::categoryRow("Empty", "root", 2, "E"), dmvtest::categoryRow("FavoritesMaterials", "root", 3, "F"),
            dmvtest::categoryRow("P", "root", 4, "Parent first"), dmvtest::categoryRow("Q", "P", 0, "its sub")},
           {dmvtest::materialRow("mQ", "Q", 0), dmvtest::materialRow("mC2", "C", 2), dmvtest::materialRow("mC1", "C", 1)});
    DatabaseManager& db = load("fr");
    EXPECT_EQ(ids(db.getCategoryObjects("C")), (std::vector<std::string>{"two", "five", "sub"}));
    EXPECT_EQ(ids(db.getCategoryMaterials("C")), (std::vector<std::string>{"mC1", "mC2"}));
    // S stands before C in the table, so its count is known when C is counted: two objects, two
    // materials and one object from S make 5.
    EXPECT_EQ(db.findCategory("C")->count, 5u);
    // P came before its only sub-category: it counted nothing and is not listed.
    EXPECT_EQ(db.findCategory("P")->count, 0u);
    // "Empty" holds nothing and is dropped, while FavoritesMaterials is listed although it is just
    // as empty.
    const auto subs = db.getSubCategories("root");
    EXPECT_EQ(ids(subs), (std::vector<std::string>{"C", "FavoritesMaterials"}));
    EXPECT_EQ(subs[0].title, "Cat (fr)");
    EXPECT_TRUE(db.getCategoryObjects("nothing").empty());
}

TEST_F(CatalogueTest, ACategoryThatIsItsOwnAncestorIsListedOnceWithAnError)
{
    // B is read before A, so A counts B's object; then each lists the other.
    tables({dmvtest::objectRow("a", "A", 0, "a"), dmvtest::objectRow("b", "B", 0, "b"),
            dmvtest::objectRow("self", "S", 0, "s")},
           {dmvtest::categoryRow("B", "A", 0, "B"), dmvtest::categoryRow("A", "B", 0, "A"),
            dmvtest::categoryRow("S", "S", 0, "S")});
    DatabaseManager& db = load();
    // Started after load(), so the counts below hold only errors raised by the listings.
    dmvtest::LogCapture capture;
    // The walk goes from A to its child B, whose child is A again. It stops there with one error
    // and keeps what it has found.
    EXPECT_EQ(ids(db.getCategoryObjects("A")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(capture.count(Logger::ERROR), 1);
    EXPECT_TRUE(capture.contains(Logger::ERROR, "Category \"A\" is its own ancestor"));
    // S is its own parent, so the walk meets it again at once and logs the second error. The
    // material listing of B logs the third although it finds nothing.
    EXPECT_EQ(ids(db.getObjectsBySearch("", "S")), std::vector<std::string>{"self"});
    EXPECT_EQ(ids(db.getCategoryMaterials("B")).size(), 0u);
    EXPECT_EQ(capture.count(Logger::ERROR), 3);
}

TEST_F(CatalogueTest, SearchesFoldAccentsAndCaseAndLeaveTheRecordsAlone)
{
    // "sofa" has the word in its brand, column 17, and not in its title, so finding it shows that
    // brands are searched too.
    tables({dmvtest::objectRow("cafe1", "C", 3, "Table Café"), dmvtest::objectRow("sofa", "C", 1, "Sofa", {{17, "CAFÉ & Co"}}),
            dmvtest::objectRow("bed", "C", 2, "Lit"), dmvtest::objectRow("deep", "S", 0, "café crème")},
           {dmvtest::categoryRow("C", "root", 0, "C"), dmvtest::categoryRow("S", "C", 0, "S")},
           {dmvtest::materialRow("floor_OAK_01", "C", 0), dmvtest::materialRow("tile", "C", 1)});
    // A sub-category read after its parent is listed once it has contents of its own.
    DatabaseManager& db = load();
    // The four spellings must find the same three objects, in the order of a plain listing: orders
    // 1 and 3 of C, then the contents of S.
    for (const char* search : {"CAFE", "cafe", "Café", "café"})
        EXPECT_EQ(ids(db.getObjectsBySearch(search, "C")), (std::vector<std::string>{"sofa", "cafe1", "deep"})) << search;
    // An empty search filters nothing out and gives the whole category.
    EXPECT_EQ(ids(db.getObjectsBySearch("", "C")), (std::vector<std::string>{"sofa", "bed", "cafe1", "deep"}));
    EXPECT_TRUE(db.getObjectsBySearch("zzz", "C").empty());
    // These materials have no names, so the match is on the id, compared without regard to case.
    EXPECT_EQ(ids(db.getMaterialsBySearch("Oak", "C")), std::vector<std::string>{"floor_OAK_01"});
    // Folding is for the comparison alone: the stored id keeps its capitals.
    EXPECT_EQ(db.findMaterial("floor_OAK_01")->id, "floor_OAK_01");
    EXPECT_EQ(ids(db.getMaterialsBySearch("", "C")), (std::vector<std::string>{"floor_OAK_01", "tile"}));
}

// Materials carry their names in the sixteen columns after the first five: shown and found
// in the catalogue's language, which can change without reading the tables again.
TEST_F(CatalogueTest, MaterialsAreNamedAndFoundInTheLanguageChosenLast)
{
    std::vector<std::string> oak = dmvtest::materialRow("floor_oak", "C", 0);
    std::vector<std::string> plain = dmvtest::materialRow("plain", "C", 1);
    // Index 1 is French and lands in column 5 + 1 = 6; the other fifteen columns get the English
    // name.
    for (int i = 0; i < 16; ++i)
        oak.push_back(i == 1 ? "Parquet chêne" : "Oak parquet");
    // Named in English only: shown in English in every language.
    plain.push_back("Plain");
    tables({dmvtest::objectRow("sofa", "C", 0, "Sofa", {{23, "Canapé"}})}, {dmvtest::categoryRow("C", "", 0, "C")},
           {oak, plain, dmvtest::materialRow("bare", "C", 2)});
    DatabaseManager& db = load("en");
    EXPECT_EQ(db.findMaterial("floor_oak")->getTitle(), "Oak parquet");
    // A material without a name in any language has an empty title; its id does not stand in for
    // it.
    EXPECT_EQ(db.findMaterial("bare")->getTitle(), "");
    EXPECT_TRUE(db.getMaterialsBySearch("chêne", "C").empty());
    EXPECT_TRUE(db.getObjectsBySearch("canapé", "C").empty());

    // Kept across the change of language: the same pointer must stay good and its title must
    // follow, so setLanguage() may not rebuild or move the records.
    const DatabaseManager::ObjectInformation* sofa = db.findObject("sofa");
    db.setLanguage("fr");
    EXPECT_EQ(db.getLanguageCode(), "fr");
    EXPECT_EQ(db.findObject("sofa"), sofa) << "the records stay where they were";
    EXPECT_EQ(sofa->getTitle(), "Canapé");
    EXPECT_EQ(db.findMaterial("floor_oak")->getTitle(), "Parquet chêne");
    EXPECT_EQ(db.findMaterial("plain")->getTitle(), "Plain");
    // "oak" still finds the material in French, where the title shown has no such word: its id and
    // its English name both contain it.
    for (const char* search : {"chêne", "CHENE", "parquet", "oak"})
        EXPECT_EQ(ids(db.getMaterialsBySearch(search, "C")), std::vector<std::string>{"floor_oak"}) << search;
    EXPECT_EQ(ids(db.getObjectsBySearch("canape", "C")), std::vector<std::string>{"sofa"});
    EXPECT_EQ(db.getSubCategories("").front().title, "C (fr)");
    // An unknown code falls back to English here just as it does in load().
    db.setLanguage("xx");
    EXPECT_EQ(db.getLanguageCode(), "en");
    EXPECT_EQ(sofa->getTitle(), "Sofa");
}

// What the interface keeps of a record (a drag, a list entry) may outlive the catalogue it came
// from: it answers in that catalogue's last language, and a record never read is English.
TEST_F(CatalogueTest, ACopiedRecordAnswersAfterItsCatalogueGoes)
{
    std::vector<std::string> oak = dmvtest::materialRow("floor_oak", "C", 0);
    for (int i = 0; i < 16; ++i)
        oak.push_back(i == 1 ? "Parquet chêne" : "Oak parquet");
    tables({dmvtest::objectRow("sofa", "C", 0, "Sofa", {{23, "Canapé"}})}, {dmvtest::categoryRow("C", "", 0, "C")},
           {oak});
    DatabaseManager& db = load("en");
    // Copied by value, because the record behind findObject() goes with the catalogue. The
    // language changes after the copy and the copy still turns French, so it follows the
    // catalogue's language and does not keep the one it was copied under.
    const DatabaseManager::ObjectInformation sofa = *db.findObject("sofa");
    const DatabaseManager::MaterialInformation floor = db.getCategoryMaterials("C").at(0);
    db.setLanguage("fr");
    catalogue.reset();
    EXPECT_EQ(sofa.getTitle(), "Canapé");
    EXPECT_EQ(floor.getTitle(), "Parquet chêne");
    DatabaseManager::ObjectInformation unread = sofa;
    // Without its language the copy is like a record that no catalogue has read, and getTitle()
    // must fall back to the English title.
    unread.language.reset();
    EXPECT_EQ(unread.getTitle(), "Sofa");
}

TEST_F(CatalogueTest, PackNamesMatchExactlyAndPack12345StandsForFive)
{
    // Column 8 is the pack and column 7 the former pack; a match on either is enough.
    tables({dmvtest::objectRow("p1", "C", 1, "", {{8, "Pack1"}}), dmvtest::objectRow("p3", "C", 3, "", {{8, "Pack3"}}),
            dmvtest::objectRow("old5", "C", 2, "", {{7, "Pack5"}, {8, "Pack9"}}),
            dmvtest::objectRow("p12345", "C", 0, "", {{8, "Pack12345"}, {7, "x"}}),
            dmvtest::objectRow("none", "C", 4, "", {{7, "y"}})},
           {});
    DatabaseManager& db = load();
    // Pack12345 is taken as Pack1 to Pack5: p1 and p3 match by their pack and old5 by its former
    // one, sorted by their orders 1, 2 and 3. The object whose own cell says Pack12345 is not
    // among them.
    EXPECT_EQ(ids(db.getObjectsFromPack("Pack12345")), (std::vector<std::string>{"p1", "old5", "p3"}));
    EXPECT_EQ(ids(db.getObjectsFromPack("Pack3")), std::vector<std::string>{"p3"});
    EXPECT_EQ(ids(db.getObjectsFromPack("Pack9")), std::vector<std::string>{"old5"});
    // p1 and p3 have an empty former pack and "none" an empty pack; old5 and p12345 have both
    // cells filled and stay out.
    EXPECT_EQ(ids(db.getObjectsFromPack("")), (std::vector<std::string>{"p1", "p3", "none"})) << "an empty former pack counts";
}

TEST_F(CatalogueTest, ResourceNamesFollowTheCatalogueIds)
{
    tables({dmvtest::objectRow("sofa_01", "C", 0, "Sofa")}, {}, {dmvtest::materialRow("oak", "C", 0)});
    DatabaseManager& db = load();
    // Icon and thumbnail paths start at the resource root, with a double slash where the two parts
    // meet. The model path is relative, so a caller has to resolve it before opening the file.
    EXPECT_EQ(DatabaseManager::getObjectIconPath(*db.findObject("sofa_01")),
              scratch.path() + "//Database/Icon@2x/sofa_01_preview@2x.webp");
    EXPECT_EQ(DatabaseManager::getObjectModelPath("sofa_01"), "Database/Models/sofa_01.mod");
    EXPECT_EQ(DatabaseManager::getMaterialThumbnailPath("oak"), scratch.path() + "//Database/TexturesThumbnails/oak.webp");
    EXPECT_EQ(DatabaseManager::getMaterialFileName(*db.findMaterial("oak")), "oak.mat");
    EXPECT_EQ(DatabaseManager::getCategoryIconName("Cuisine"), "browser_cuisineButton.svg");
    EXPECT_EQ(DatabaseManager::getCategoryIconName(""), "browser_Button.svg");
}

TEST_F(CatalogueTest, AnEmptyCatalogueHasNoRandomObjectAndTheSingletonFollowsItsLife)
{
    tables({}, {});
    DatabaseManager& db = load();
    EXPECT_EQ(DatabaseManager::getInstance(), &db);
    EXPECT_EQ(db.getRandomObject(), nullptr);
    catalogue.reset();
    EXPECT_EQ(DatabaseManager::getInstance(), nullptr);
    // Rewrites the files on disk; the single row leaves the random choice one possible result, so
    // the check is repeatable.
    tables({dmvtest::objectRow("only", "C", 0, "")}, {});
    EXPECT_EQ(load().getRandomObject()->id, "only");
}

namespace {
// Writes a packed model with one mesh and a sub-mesh for each box, given as its low and high
// corners. The model's own box is left at zero, so dimensions read from it would not match those
// the test expects.
void writeModel(const std::string& path, const std::vector<std::pair<std::array<float, 3>, std::array<float, 3>>>& boxes)
{
    proto::engine3D::Model model;
    auto set = [](proto::math::Vector3f* v, const std::array<float, 3>& p) {
        v->set_x(p[0]);
        v->set_y(p[1]);
        v->set_z(p[2]);
    };
    set(model.mutable_aabb()->mutable_minimum(), {0, 0, 0});
    set(model.mutable_aabb()->mutable_maximum(), {0, 0, 0});
    // Added even when boxes is empty, so {} gives a readable file whose mesh has no sub-mesh.
    proto::engine3D::Mesh* mesh = model.add_meshes();
    mesh->set_name("m");
    for (const auto& [low, high] : boxes) {
        proto::engine3D::SubMesh* sub = mesh->add_sub_meshes();
        sub->set_name("s");
        sub->set_default_material("mat");
        proto::engine3D::VertexData* data = sub->mutable_vertexdata();
        set(data->mutable_aabb()->mutable_minimum(), low);
        set(data->mutable_aabb()->mutable_maximum(), high);
        data->set_layout_attributes_mask(1);
        // No vertices are stored, so sizes can come only from the boxes.
        data->set_vertex_buffer("");
        data->set_indice_buffer("");
        data->set_gl_vertex_mode(4);
        data->set_auto_uniform_flags(0);
        data->set_vertex_buffer_shared(false);
    }
    const std::string bytes = model.SerializeAsString();
    QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
    const std::vector<unsigned char> unpacked(bytes.begin(), bytes.end());
    // ASSERT needs a function returning void and leaves only this helper: on failure the calling
    // test is marked failed but runs on.
    ASSERT_TRUE(engine3D::TextureFile::writeFile(path, engine3D::TextureFile::makePackedFile(unpacked)));
}
} // namespace

TEST_F(CatalogueTest, LocatedDimensionsUniteTheSubMeshBoxesAndAreEmptyWithoutAMesh)
{
    tables({dmvtest::objectRow("box", "C", 0, ""), dmvtest::objectRow("hollow", "C", 0, ""),
            dmvtest::objectRow("missing", "C", 0, "")},
           {});
    writeModel(scratch.file("Database/Models/box.mod"), {{{0, 0, 0}, {1, 0.5f, 0.25f}}, {{-0.5f, 1, 0}, {0, 2, 0.5f}}});
    writeModel(scratch.file("Database/Models/hollow.mod"), {});
    DatabaseManager& db = load();
    // The union runs from -0.5 to 1 along x, 0 to 2 along y and 0 to 0.5 along z, which gives 1.5,
    // 2 and 0.5. Neither box alone has these sizes.
    EXPECT_EQ(db.getObjectLocatedDimensions("box"), "1.50 m x 2.00 m x 0.50 m");
    EXPECT_EQ(db.getObjectLocatedDimensions("hollow"), "");
    EXPECT_EQ(db.getObjectLocatedDimensions("missing"), "");
    DatabaseManager::setDimensionsFormatter([](float x, float y, float z) {
        return std::to_string(static_cast<int>(x * 100 + y * 10 + z));
    });
    // The formatter receives the plain sizes: 1.5 * 100 + 2 * 10 + 0.5 = 170.5, cut to 170.
    EXPECT_EQ(db.getObjectLocatedDimensions("box"), "170");
    // The formatter is static and would otherwise stay in place for the tests that run after this
    // one.
    DatabaseManager::setDimensionsFormatter(nullptr);
}

// A house takes each saved object's placement kind from the catalogue and keeps an object
// without a model aside; with no catalogue a house's own answers hold again.
TEST_F(CatalogueTest, SavedObjectsAskTheCatalogueForTheirKindAndModel)
{
    // Column 1 is the constraint type, which placementKind() gives back. Only "window" gets a
    // model file below.
    tables({dmvtest::objectRow("window", "C", 0, "", {{1, "2"}}), dmvtest::objectRow("lamp", "C", 1, "", {{1, "3"}})},
           {});
    load();
    writeModel(scratch.file("Database/Models/window.mod"), {{{0, 0, 0}, {1, 0.2f, 1}}});
    core::Services services;
    services.catalogue = catalogue.get();
    // Built once on the address of services, yet its answers change when services.catalogue is
    // cleared below, so it looks the catalogue up at each call. services has to outlive it.
    const core::CatalogueModels models(&services);
    EXPECT_EQ(models.placementKind("window"), 2);
    EXPECT_EQ(models.placementKind("lamp"), 3);
    EXPECT_EQ(models.placementKind("unknown"), 0);
    EXPECT_TRUE(models.hasModel("window"));
    EXPECT_FALSE(models.hasModel("lamp"));
    catalogue.reset();
    // Cleared by hand, since services holds a plain pointer that would dangle once the catalogue
    // is gone.
    services.catalogue = nullptr;
    // Without a catalogue the kind is 0 and a model is taken to exist, even for "lamp", which was
    // just refused one.
    EXPECT_EQ(models.placementKind("window"), 0);
    EXPECT_TRUE(models.hasModel("lamp"));
}
