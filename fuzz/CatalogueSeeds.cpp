// Writes the catalogue fuzz corpus: small tables in the shapes our tests use, joined at 0x1e.
#include <QCoreApplication>

#include "support/ProjectLibraryFixture.h"

#include <string>
#include <vector>

namespace {
// Joins cells with semicolons and ends rows with CRLF, under a generated header: two columns and
// one row a, b give "h0;h1", then "a;b". Cells are not escaped, so callers write their own quotes,
// and a row may have fewer cells than the header.
std::string table(int columns, const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (int i = 0; i < columns; ++i)
        text += (i ? ";h" : "h") + std::to_string(i);
    text += "\r\n";
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            text += (i ? ";" : "") + row[i];
        text += "\r\n";
    }
    return text;
}

// Fills only the cells set here; the rest of the 38 stay empty but still get their separators. An
// empty title leaves " fr" in cell 23.
std::vector<std::string> object(const std::string& id, const std::string& category, const std::string& order,
                                const std::string& title)
{
    std::vector<std::string> row(38);
    row[0] = id;
    row[1] = "1";
    row[2] = category;
    row[8] = "Pack3";
    row[12] = order;
    row[22] = title;
    row[23] = title + " fr";
    return row;
}

bool write(const QString& path, const std::string& bytes) { return dmvtest::writeText(path.toStdString(), bytes); }
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 1;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string materials = table(5, {{"floor_OAK_01", "Sols", "2", "", "0"}, {"tile", "Sols", "1", "", "0"}});
    const std::string objects = table(38, {object("chair", "Salon", "5", "Chaise \"bois\""), object("sofa", "Sub", "1", "Café"),
                                           object("short", "Salon", "x", "")});
    // Sub comes before Salon, the row it refers to, and Loop names itself in its first two cells,
    // a cycle of length one.
    const std::string tree = table(20, {{"Sub", "Salon", "0", "0", "Sub"}, {"Salon", "root", "1", "0", "Living"},
                                        {"Sols", "root", "2", "0", "Floors"}, {"Loop", "Loop", "0", "0", "Loop"}});
    bool ok = write(folder + "/tables", materials + "\x1e" + objects + "\x1e" + tree);
    // The leading byte selects language index 1 in the fuzz target. The quoted cells hold a
    // separator, a line break and doubled quotes, and the closing 0x1e leaves the categories table
    // empty.
    ok = write(folder + "/quoted", "\x01" + materials + "\x1e" + table(38, {{"q", "0", "C", "\"a;b\nc\"", "\"\"\"\""}}) + "\x1e")
        && ok;
    // Here the materials table is just the byte 5, which selects language index 5, while Sub and
    // Salon name each other. Calling write before && ok makes it run even after a failure.
    ok = write(folder + "/cycle", std::string("\x05") + "\x1e" + objects + "\x1e"
                                      + table(20, {{"Sub", "Salon", "0"}, {"Salon", "Sub", "1"}}))
        && ok;
    return ok ? 0 : 1;
}
