/*
 * Checks reading and writing of semicolon-separated tables by passing real files through a scratch
 * folder. One helper turns raw bytes into a table and the other turns a table into raw bytes, so
 * the tests compare exact contents on both sides. The remaining tests call the reader and writer
 * directly, to cover appending, failure with its log message, and a full round trip.
 */
#include <gtest/gtest.h>

#include "Platform/FileHelper.h"
#include "Utilities/Csv.h"
#include "support/TestSupport.h"

using utilities::CsvRow;
using utilities::CsvTable;

namespace {

// Starts from an empty table, since reading appends. The scratch folder is local, so every call
// works on its own file.
CsvTable parse(const std::string& bytes)
{
    dmvtest::ScratchDir dir;
    const std::string path = dir.file("t.csv");
    EXPECT_TRUE(platform::FileHelper::writeFile(path, bytes));
    CsvTable table;
    EXPECT_TRUE(utilities::readCSV(path, table));
    return table;
}

std::string written(const CsvTable& table)
{
    dmvtest::ScratchDir dir;
    const std::string path = dir.file("t.csv");
    EXPECT_TRUE(utilities::writeCSV(table, path));
    std::string bytes;
    platform::FileHelper::readFile(path, bytes);
    return bytes;
}

} // namespace

// Blank lines give no record, but a separator always makes a field: "a;\n" reads as "a" and an
// empty string. A quote opens quoting just at the start of a field, so ab"c keeps its quote.
TEST(Csv, ReadsTheDialect)
{
    struct Case {
        const char* name;
        std::string bytes;
        CsvTable expected;
    };
    const Case cases[] = {
        {"empty file", "", {}},
        {"only line ends and blanks", "\n \r\n\t\n  ", {}},
        {"empty middle field", "a;;b\n", {{"a", "", "b"}}},
        {"trailing separator", "a;\n", {{"a", ""}}},
        {"quoted separator", "\"x;y\";z", {{"x;y", "z"}}},
        {"doubled quote", "\"say \"\"hi\"\"\";2", {{"say \"hi\"", "2"}}},
        {"quoted line feed", "\"two\nlines\";b\nnext", {{"two\nlines", "b"}, {"next"}}},
        {"crlf like lf", "a;b\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"lone cr ends a record", "a;b\rc;d\re", {{"a", "b"}, {"c", "d"}, {"e"}}},
        {"quoted cr stays", "\"a\rb\";c\r\nd", {{"a\rb", "c"}, {"d"}}},
        {"text after closing quote", "\"ab\"cd;e", {{"abcd", "e"}}},
        {"quote inside a field", "ab\"c;d\"", {{"ab\"c", "d\""}}},
        {"utf8 passes through", "Дом;Œuvre\n", {{"Дом", "Œuvre"}}},
        {"trailing blanks stripped", "a;b  \t\n", {{"a", "b"}}},
        {"unclosed quote runs to the end", "a;\"open\nstill;open\n", {{"a", "open\nstill;open"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.bytes), c.expected) << c.name;
}

TEST(Csv, AppendsToTheTableAndLeavesItAloneOnFailure)
{
    dmvtest::ScratchDir dir;
    const std::string path = dir.file("t.csv");
    ASSERT_TRUE(platform::FileHelper::writeFile(path, "b;c\n"));
    CsvTable table{{"a"}};
    ASSERT_TRUE(utilities::readCSV(path, table));
    EXPECT_EQ(table, (CsvTable{{"a"}, {"b", "c"}}));

    // The second failing path is the folder itself, which exists but can't be read as a file. Both
    // failures must leave the two rows in place.
    dmvtest::LogCapture log;
    EXPECT_FALSE(utilities::readCSV(dir.file("missing.csv"), table));
    EXPECT_FALSE(utilities::readCSV(dir.path(), table));
    EXPECT_EQ(table.size(), 2u);
    EXPECT_TRUE(log.contains(Logger::ERROR, "utilities::readCSV: can't open file \"" + dir.file("missing.csv") + "\""));
}

TEST(Csv, WritesQuotingOnlyWhereNeeded)
{
    EXPECT_EQ(written({{"x;y", "a\"b", "plain"}}), "\"x;y\";\"a\"\"b\";plain\r\n");
    // An empty row and a row holding one empty field both come out as a bare line end.
    EXPECT_EQ(written({{"a\rb", "c\nd"}, {}, {""}}), "\"a\rb\";\"c\nd\"\r\n\r\n\r\n");
    // Trailing blanks need quotes because the reader strips them from an unquoted line end; a
    // leading blank survives without.
    EXPECT_EQ(written({{" lead", "tail ", "tab\t"}}), " lead;\"tail \";\"tab\t\"\r\n");
}

TEST(Csv, RoundTripsAwkwardFields)
{
    // No row here is empty or a lone empty field: those are written as blank lines, which reading
    // drops.
    const CsvTable table{
        {"semi;colon", "\"quoted\"", "line\nfeed", "carriage\rreturn", "crlf\r\ninside"},
        {"Дом", "", "plain", " spaced ", "\"\""},
        {"last"},
        {"ends in a blank ", "and a tab\t"},
    };
    dmvtest::ScratchDir dir;
    const std::string path = dir.file("t.csv");
    ASSERT_TRUE(utilities::writeCSV(table, path));
    CsvTable back;
    ASSERT_TRUE(utilities::readCSV(path, back));
    EXPECT_EQ(back, table);
}

TEST(Csv, WriteFailuresAreReported)
{
    dmvtest::ScratchDir dir;
    dmvtest::LogCapture log;
    EXPECT_FALSE(utilities::writeCSV({{"a"}}, dir.file("no/such/t.csv")));
    EXPECT_TRUE(log.contains(Logger::ERROR, "utilities::writeCSV: can't open file"));
}
