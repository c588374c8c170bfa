/*
 * Loads a semicolon-separated table of texts and looks up translations by key. load reads the
 * files and hands the table to loadTable, which splits it into records, then fields, picks the
 * language's column from the header and fills m_keys and m_translations, two lists matched by
 * index. translate searches them and falls back to the key itself, so a missing text still shows
 * something. The most recently constructed Localizer is the one that instance returns.
 */
#include "Core/Presentation/Localizer.h"

#include "Core/Presentation/Settings.h"

#include <QLocale>
#include <QString>

#include "Platform/BinaryFile.h"

namespace core {

namespace {

Localizer* g_instance = nullptr;

const char* const kNoBreakSpace = "\xC2\xA0";

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at every position and
// the loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

bool isTrailingBlank(char c)
{
    return c == '\t' || c == '\r' || c == '\n' || c == ' ';
}

} // namespace

Localizer::Localizer(const Settings* settings) : m_settings(settings)
{
    g_instance = this;
}

Localizer::~Localizer()
{
    // An older instance that goes away after a newer one was made must not clear the newer one's
    // registration.
    if (g_instance == this)
        g_instance = nullptr;
}

Localizer* Localizer::instance()
{
    return g_instance;
}

bool Localizer::isInMeters() const
{
    return m_settings ? m_settings->isInMeters() : true;
}

// Cuts the text at line feeds outside quotes, so a quoted field may span lines. Quotes stay in the
// records as written, because splitFields still needs them to tell a quoted semicolon from a
// separator.
std::vector<std::string> Localizer::splitRecords(const std::string& text)
{
    std::vector<std::string> records;
    std::string record;
    bool fieldStart = true;
    bool quoted = false;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote is data: the first is added here, the second below, and the
                // field stays quoted.
                if (i + 1 < n && text[i + 1] == '"')
                    record += text[i++];
                else
                    quoted = false;
            }
            record += c;
            continue;
        }
        if (c == '\n') {
            // Also removes the carriage return of a CRLF line end. A blank line becomes an empty
            // record, which loadTable skips.
            while (!record.empty() && isTrailingBlank(record.back()))
                record.pop_back();
            records.push_back(std::move(record));
            record.clear();
            fieldStart = true;
            continue;
        }
        // A quote opens a quoted part only as the first character of a field; elsewhere it is
        // plain text.
        quoted = fieldStart && c == '"';
        fieldStart = c == ';';
        record += c;
    }
    while (!record.empty() && isTrailingBlank(record.back()))
        record.pop_back();
    if (!record.empty())
        records.push_back(std::move(record));
    return records;
}

// The result has at least one field, even for an empty record. For example, a;"b;c"; gives three
// fields: a, then b;c, then an empty one.
std::vector<std::string> Localizer::splitFields(const std::string& record)
{
    std::vector<std::string> fields;
    std::string field;
    const std::size_t n = record.size();
    std::size_t i = 0;
    while (true) {
        field.clear();
        if (i < n && record[i] == '"') {
            // Quoted: "" stands for one quote, a lone quote ends the quoted part.
            for (++i; i < n; ++i) {
                if (record[i] == '"') {
                    if (i + 1 < n && record[i + 1] == '"')
                        ++i;
                    else {
                        ++i;
                        break;
                    }
                }
                field += record[i];
            }
        }
        bool lineEnd = false;
        // Text that follows a closing quote joins the same field: "a"b gives ab.
        for (; i < n && record[i] != ';'; ++i) {
            if (record[i] == '\r' || record[i] == '\n') {
                lineEnd = true;
                break;
            }
            field += record[i];
        }
        fields.push_back(field);
        if (lineEnd || i >= n)
            break;
        ++i; // the separator; a record ending in one has an empty last field
    }
    return fields;
}

std::string Localizer::withNoBreakSpaces(std::string text)
{
    replaceAll(text, " !", std::string(kNoBreakSpace) + "!");
    replaceAll(text, " ?", std::string(kNoBreakSpace) + "?");
    replaceAll(text, " ;", std::string(kNoBreakSpace) + ";");
    // The name is handled before " 3D" below: if it contains that text, replacing it first would
    // keep the name from being found.
    std::string name = kApplicationName;
    std::string unbroken = name;
    replaceAll(unbroken, " ", kNoBreakSpace);
    if (unbroken != name)
        replaceAll(text, name, unbroken);
    replaceAll(text, " 3D", std::string(kNoBreakSpace) + "3D");
    return text;
}

void Localizer::loadTable(const std::string& text, const std::string& language)
{
    m_keys.clear();
    m_translations.clear();
    m_column = -1;
    bool header = true;
    for (const std::string& record : splitRecords(text)) {
        if (record.empty())
            continue;
        const std::vector<std::string> fields = splitFields(record);
        if (header) {
            header = false;
            int lastEn = -1;
            // The first column named after the language wins, while the fallback is the last one
            // named en. With the header key;en;fr;en, fr takes column 2, en column 1 and de column
            // 3. With neither, m_column stays -1 and each key stands for its text.
            for (std::size_t i = 0; i < fields.size() && m_column < 0; ++i) {
                if (fields[i] == language)
                    m_column = static_cast<int>(i);
            }
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i] == "en")
                    lastEn = static_cast<int>(i);
            }
            if (m_column < 0)
                m_column = lastEn;
            // Numbers are written as the language of the texts writes them.
            const QString code = m_column >= 0 ? QString::fromStdString(fields[static_cast<std::size_t>(m_column)])
                                               : QStringLiteral("en");
            const QChar point = QLocale(code).decimalPoint();
            // m_decimalPoint is a single char, so a decimal point outside ASCII is replaced by a
            // full stop.
            m_decimalPoint = point.unicode() < 0x80 ? static_cast<char>(point.unicode()) : '.';
            continue;
        }
        m_keys.push_back(fields[0]);
        // A row shorter than the chosen column has no translation: its key stands for it.
        std::string translation;
        if (m_column >= 0 && static_cast<std::size_t>(m_column) < fields.size())
            translation = fields[static_cast<std::size_t>(m_column)];
        // Each replacement in withNoBreakSpaces needs a plain space to change anything, so texts
        // without one skip it.
        if (translation.find(' ') != std::string::npos)
            translation = withNoBreakSpaces(std::move(translation));
        m_translations.push_back(std::move(translation));
    }
}

void Localizer::load(const std::string& directory, const std::string& language)
{
    // Read from disk only while still empty, so loading another language does not read the
    // licences again.
    if (m_licences.empty()) {
        utilities::BinaryFile licences;
        if (licences.open(directory + "/licenses.txt", true)) {
            std::string text;
            licences.readAll(text);
            m_licences = text;
        }
    }
    utilities::BinaryFile table;
    // If the table cannot be opened, the one loaded before stays in use.
    if (!table.open(directory + "/localization.csv", true))
        return;
    std::string text;
    table.readAll(text);
    table.close();
    loadTable(text, language);
}

std::string Localizer::translate(const std::string& key) const
{
    // A linear search in table order: when a key occurs twice, its first row counts, even if that
    // translation is empty and the key is returned.
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key)
            return m_translations[i].empty() ? key : m_translations[i];
    }
    return key;
}

} // namespace core
