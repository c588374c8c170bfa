/*
 * Checks how translations are read from a semicolon-separated table and looked up by key. The
 * first tests feed small tables as text and pin down the choice of column, the quoting rules, the
 * splitting and the no-break spaces; a later one loads from a scratch folder. The last two read
 * the shipped table and the program's sources, so a missing or doubled key fails here. Throughout,
 * a lookup that finds no text gives the key back, which is how the tests recognise a gap.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "Core/Presentation/Localizer.h"
#include "Platform/FileHelper.h"
#include "support/TestSupport.h"

using core::Localizer;

namespace {

// The two UTF-8 bytes of the no-break space, U+00A0.
const std::string kNbsp = "\xC2\xA0";

TEST(LocalizerTable, ColumnIsTheLanguageElseTheLastEnglish)
{
    struct Case {
        const char* header;
        const char* language;
        int column;
        const char* hello;
    };
    // The data row is the same for each header, so the text tells which column was read: 1 is
    // Bonjour, 2 is Hello, 3 is Hallo. For "key;en;fr;en" and "it" the answer is Hallo, from
    // column 3, whatever the header calls it.
    const std::vector<Case> cases = {
        { "key;fr;en;de", "de", 3, "Hallo" }, { "key;fr;en;de", "it", 2, "Hello" },
        { "key;fr;en;de", "fr", 1, "Bonjour" }, { "key;en;fr;en", "it", 3, "Hallo" }, // the last "en" column
        { "key;fr;de", "it", -1, "hello" }, // no column: every key stands for itself
        { "key;FR;en", "fr", 2, "Hello" }, // exact, case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " / " + c.language);
        Localizer localizer;
        localizer.loadTable(std::string(c.header) + "\nhello;Bonjour;Hello;Hallo\n", c.language);
        EXPECT_EQ(localizer.getColumn(), c.column);
        EXPECT_EQ(localizer.translate("hello"), c.hello);
    }
}

TEST(LocalizerTable, ReadsItsOwnCsvDialect)
{
    struct Case {
        const char* name;
        std::string row; // one data row after the header "key;en"
        const char* key;
        std::string translation;
    };
    const std::vector<Case> cases = {
        { "two quotes are one", "a;\"say \"\"hi\"\"\"", "a", "say \"hi\"" },
        { "quoted line feed stays", "a;\"one\ntwo\"", "a", "one\ntwo" },
        { "text after the closing quote is kept", "a;\"x\"y z", "a", "xy z" },
        { "mid-field quote is ordinary", "a;x\"y", "a", "x\"y" },
        { "CRLF stripped", "a;b\r", "a", "b" },
        { "trailing blanks stripped", "a;b \t ", "a", "b" },
        { "an unquoted CR ends the field", "a;b\rignored;more", "a", "b" },
        { "quoted separator", "a;\"x;y\"", "a", "x;y" },
        { "quoted key", "\"k;1\";v", "k;1", "v" },
        { "short row gives the key back", "lonely", "lonely", "lonely" },
        { "empty cell gives the key back", "a;", "a", "a" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Localizer localizer;
        // The header ends in CRLF and the rows in a plain line feed, so both endings are met in
        // one table. The row "after" shows whether the row under test took too much or too little.
        localizer.loadTable("key;en\r\n" + c.row + "\nafter;later\n", "en");
        EXPECT_EQ(localizer.translate(c.key), c.translation);
        // The row ends where it should: the next one is read whole.
        EXPECT_EQ(localizer.translate("after"), "later");
    }
    // An unterminated quote runs to the end of the table.
    Localizer localizer;
    // The open quote swallows the second row, so the table holds one entry. The line feed at the
    // very end is dropped from the text, the one in the middle stays.
    localizer.loadTable("key;en\na;\"open\nafter;later\n", "en");
    EXPECT_EQ(localizer.translate("a"), "open\nafter;later");
    EXPECT_EQ(localizer.size(), 1u);
}

TEST(LocalizerTable, RecordsAndFieldsSplitAsWritten)
{
    // Splitting into records keeps the quotes, since splitFields() needs them later. A blank line,
    // or one with spaces alone, still gives an empty record, and the last line needs no line feed.
    EXPECT_EQ(Localizer::splitRecords("a;b\r\n\n\"c\nd\";e\n  \nlast"),
        (std::vector<std::string> { "a;b", "", "\"c\nd\";e", "", "last" }));
    // A separator at the end opens one more, empty field: "a;;"b""";" gives four. An empty record
    // gives one empty field, so the first field can be read without a check.
    EXPECT_EQ(Localizer::splitFields("a;;\"b\"\"\";"), (std::vector<std::string> { "a", "", "b\"", "" }));
    EXPECT_EQ(Localizer::splitFields(""), (std::vector<std::string> { "" }));
}

TEST(LocalizerTable, NoBreakSpacesWhereLinesMustNotBreak)
{
    Localizer localizer;
    localizer.loadTable("key;fr\n"
                        "hi;Bonjour !\n"
                        "bang;Bonjour!\n"
                        "q;\"Vraiment ? Oui ; non\"\n"
                        "view;Vue 3D de Domovia\n"
                        "first;Premier\n"
                        "hi;Salut\n",
        "fr");
    // The space before the exclamation mark is replaced; where the text has none, as in
    // "Bonjour!", none is put in.
    EXPECT_EQ(localizer.translate("hi"), "Bonjour" + kNbsp + "!"); // the first row wins
    EXPECT_EQ(localizer.translate("bang"), "Bonjour!");
    EXPECT_EQ(localizer.translate("q"), "Vraiment" + kNbsp + "? Oui" + kNbsp + "; non");
    // The space before "3D" is replaced as well, while the others in the same text stay ordinary.
    EXPECT_EQ(localizer.translate("view"), "Vue" + kNbsp + "3D de Domovia");
    EXPECT_EQ(localizer.translate("missing"), "missing");
    // The size counts rows, not distinct keys: the second "hi" is in the six although lookups give
    // the first.
    EXPECT_EQ(localizer.size(), 6u);
}

TEST(LocalizerTable, LoadsFromAFolderAndKeepsTheTableWhenTheFileIsMissing)
{
    dmvtest::ScratchDir dir;
    ASSERT_TRUE(platform::FileHelper::writeFile(dir.file("localization.csv"), "key;en;fr\nyes;Yes;Oui\n"));
    ASSERT_TRUE(platform::FileHelper::writeFile(dir.file("licenses.txt"), "first licences"));
    Localizer localizer;
    EXPECT_EQ(Localizer::instance(), &localizer);
    localizer.load(dir.path(), "fr");
    EXPECT_EQ(localizer.translate("yes"), "Oui");
    EXPECT_EQ(localizer.getLicenses(), "first licences");

    // The licences are read once; a missing table keeps the one loaded.
    ASSERT_TRUE(platform::FileHelper::writeFile(dir.file("licenses.txt"), "second"));
    ASSERT_TRUE(platform::FileHelper::deleteFile(dir.file("localization.csv")));
    // English is asked for, but with the table gone the French texts loaded before stay in use.
    localizer.load(dir.path(), "en");
    EXPECT_EQ(localizer.getLicenses(), "first licences");
    EXPECT_EQ(localizer.translate("yes"), "Oui");

    Localizer empty;
    empty.load(dir.file("nowhere"), "en");
    EXPECT_EQ(empty.translate("yes"), "yes");
    EXPECT_EQ(empty.getLicenses(), "");
}

// The shipped table: one key per row, an English text for each, no row cut short.
TEST(LocalizerTable, ShippedTableIsComplete)
{
    std::string text;
    ASSERT_TRUE(
        platform::FileHelper::readFile(dmvtest::sourcePath("Resources/Localization/localization.csv"), text));
    const std::vector<std::string> records = Localizer::splitRecords(text);
    ASSERT_FALSE(records.empty());
    const std::vector<std::string> header = Localizer::splitFields(records[0]);
    ASSERT_GE(header.size(), 3u);
    EXPECT_EQ(header[0], "key");
    EXPECT_EQ(header[1], "en");
    EXPECT_EQ(header[2], "fr");
    std::set<std::string> keys;
    for (std::size_t i = 1; i < records.size(); ++i) {
        // Blank lines in the shipped table are allowed and hold no key.
        if (records[i].empty())
            continue;
        const std::vector<std::string> fields = Localizer::splitFields(records[i]);
        EXPECT_EQ(fields.size(), header.size()) << records[i];
        EXPECT_TRUE(keys.insert(fields[0]).second) << "twice: " << fields[0];
        // Stops the test before fields[1] is read from a row that has a key alone.
        ASSERT_GE(fields.size(), 2u) << records[i];
        EXPECT_FALSE(fields[1].empty()) << "no English text: " << fields[0];
    }
    EXPECT_GT(keys.size(), 10u);

    Localizer localizer;
    localizer.load(dmvtest::sourcePath("Resources/Localization"), "fr");
    // With the header checked above, French is column 2; a fallback to English would give 1.
    EXPECT_EQ(localizer.getColumn(), 2);
    EXPECT_NE(localizer.getLicenses().find("qtbase"), std::string::npos);
}

// A key the program asks for and the table lacks reaches the user as the key itself.
TEST(LocalizerTable, EveryKeyTheProgramAsksForHasItsTexts)
{
    // Matches calls with a literal key of two or more characters that starts with a capital. A key
    // passed through a variable or constant escapes it.
    const std::regex asked(R"re(translate\("([A-Z][A-Z0-9_]+)"\))re");
    std::set<std::string> keys;
    // The walk goes into subfolders but reads .cpp files alone, so a key asked for in a header is
    // not seen.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dmvtest::sourcePath("Source"))) {
        if (entry.path().extension() != ".cpp")
            continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), asked), end; it != end; ++it)
            keys.insert((*it)[1]);
    }
    // Asked through constants and not found by the scan.
    keys.insert({"PROJECTS_MENU_NEW_PROJECT_DEFAULT_NAME", "SHARE_EXPORT_DMVA"});
    // A key known to be in the sources. If the pattern or the folder stopped matching, the loop
    // below would have next to nothing to check and would pass.
    EXPECT_TRUE(keys.count("DUPLICATE_PROJECT_NAME_SUFFIX")) << "the scan finds nothing";
    for (const char* language : {"en", "fr"}) {
        Localizer localizer;
        localizer.load(dmvtest::sourcePath("Resources/Localization"), language);
        for (const std::string& key : keys)
            EXPECT_NE(localizer.translate(key), key) << language << ": " << key;
    }
}

} // namespace
