/*
 * Turns the text of a vCard into a map with ten fixed keys. readFile loads a bounded piece of the
 * file and hands it to parse, which has cardLines join folded lines and pick out the first card,
 * splits each line into name and value with property, and fills the map from the first property of
 * each name it looks for. Structured values go through components, which splits before it
 * unescapes. The caller's map changes only on success.
 */
#include "Platform/VCardReader.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

namespace platform {
namespace VCardReader {

namespace {

const char* const kKeys[] = {"Lastname", "Firstname", "Email",   "Street",     "City",
                             "State",    "PostalCode", "Country", "ISOCountry", "Phone"};

struct Property {
    std::string name; // upper case, without its group
    std::string value;
};

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Cards written by older programs are not always UTF-8: such bytes read as Latin-1.
std::string asUtf8(const std::string& bytes)
{
    // fromUtf8 puts a replacement character in place of bytes it cannot decode, so the way back
    // gives other bytes. A lone 0xE9 comes back as EF BF BD, differs, and is read as Latin-1
    // instead, giving C3 A9.
    const QString text = QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
    if (text.toUtf8().toStdString() == bytes)
        return bytes;
    return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size())).toUtf8().toStdString();
}

std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as it is; before any
        // character but n or N it just drops out, so "a\,b" becomes "a,b".
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' || next == 'N' ? '\n' : next;
    }
    return out;
}

// The parts of a structured value, split at the semicolons that are not escaped.
std::vector<std::string> components(const std::string& value)
{
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            // The pair is copied with its backslash, as the part is unescaped only after the
            // split: "Smith\;Jones;Anna" gives "Smith;Jones" and "Anna".
            parts.back() += value.substr(i, 2);
            ++i;
        } else if (value[i] == ';') {
            parts.emplace_back();
        } else {
            parts.back() += value[i];
        }
    }
    for (std::string& part : parts)
        part = trimmed(unescaped(part));
    return parts;
}

std::string component(const std::vector<std::string>& parts, std::size_t index)
{
    return index < parts.size() ? parts[index] : std::string();
}

// Lines of the first card, unfolded, from BEGIN to END; false when the card does not end.
bool cardLines(const std::string& text, std::vector<std::string>& lines, bool& begun)
{
    begun = false;
    std::size_t at = 0;
    if (text.compare(0, 3, "\xef\xbb\xbf") == 0)
        at = 3;
    std::vector<std::string> unfolded;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Just the one blank that marks a fold is removed: "Main" followed by a line of two blanks
        // and "Street" becomes "Main Street".
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !unfolded.empty()) {
            unfolded.back() += line.substr(1);
            continue;
        }
        unfolded.push_back(line);
        const std::string word = upper(trimmed(line));
        if (word == "END:VCARD" && begun)
            break;
    }
    // The result and begun together tell parse what went wrong: other text before BEGIN returns
    // false with begun still false, while a card that runs out of lines returns false with begun
    // true.
    for (const std::string& line : unfolded) {
        const std::string word = upper(trimmed(line));
        if (!begun) {
            if (word.empty())
                continue;
            if (word != "BEGIN:VCARD")
                return false;
            begun = true;
            continue;
        }
        if (word == "END:VCARD")
            return true;
        lines.push_back(line);
    }
    return false;
}

// Splits "group.NAME;param=a:b;c" at the colon that is outside quoted parameter values.
bool property(const std::string& line, Property& out)
{
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            std::string name = line.substr(0, i);
            // Parameters are cut off before the group is looked for, so a dot inside a parameter
            // is not taken for the end of a group: item1.TEL;TYPE="a.b:c":555 gives the name TEL
            // and the value 555.
            name = name.substr(0, name.find(';'));
            const auto dot = name.rfind('.');
            if (dot != std::string::npos)
                name = name.substr(dot + 1);
            out.name = upper(trimmed(name));
            out.value = line.substr(i + 1);
            return !out.name.empty();
        }
    }
    return false;
}

} // namespace

std::string isoCountryCode(const std::string& country)
{
    const QString name = QString::fromStdString(country).trimmed();
    // A code is two Latin letters: "ær" is two letters and no code.
    const auto latin = [](QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // Any two Latin letters are taken for a code without a lookup, so "de" gives "DE".
    if (name.size() == 2 && latin(name.at(0)) && latin(name.at(1)))
        return name.toUpper().toStdString();
    if (name.isEmpty())
        return std::string();
    for (int c = 1; c <= static_cast<int>(QLocale::LastCountry); ++c) {
        const auto value = static_cast<QLocale::Country>(c);
        if (QLocale::countryToString(value).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, value);
        if (locales.isEmpty())
            return std::string();
        // A locale's name ends in its country whatever its language, so the first match will do:
        // "de_DE" gives "DE".
        const QString code = locales.first().name().section('_', -1);
        return code.size() == 2 ? code.toStdString() : std::string();
    }
    return std::string();
}

bool parse(const std::string& text, std::map<std::string, std::string>& contact, std::string& error)
{
    std::vector<std::string> lines;
    bool begun = false;
    if (!cardLines(text, lines, begun)) {
        error = begun ? "The contact card is damaged: it does not end." : "This file holds no contact card.";
        return false;
    }
    std::vector<Property> properties;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trimmed(lines[i]).empty())
            continue;
        Property p;
        if (!property(lines[i], p)) {
            error = "The contact card is damaged: \"" + asUtf8(lines[i].substr(0, 40)) + "\" is no field.";
            return false;
        }
        // Converted after unfolding, so a character whose bytes were split by a fold is whole
        // again, and value by value, so one Latin-1 field does not change how the others are read.
        p.value = asUtf8(p.value);
        properties.push_back(p);
    }
    const auto first = [&](const char* name) -> const Property* {
        const auto it = std::find_if(properties.begin(), properties.end(),
                                     [&](const Property& p) { return p.name == name; });
        return it == properties.end() ? nullptr : &*it;
    };
    const Property* version = first("VERSION");
    if (!version) {
        error = "The contact card is damaged: it names no version.";
        return false;
    }
    const std::string number = trimmed(version->value);
    if (number != "3.0" && number != "4.0") {
        error = "Contact cards of version " + number + " are not read: save the card as version 3 or 4.";
        return false;
    }

    std::map<std::string, std::string> result;
    for (const char* key : kKeys)
        result[key] = std::string();
    // FN serves only when there is no N at all, and goes whole into Lastname; an N with empty
    // parts leaves both names empty. "N:Doe;Jane" gives Lastname "Doe" and Firstname "Jane".
    if (const Property* n = first("N")) {
        const auto parts = components(n->value);
        result["Lastname"] = component(parts, 0);
        result["Firstname"] = component(parts, 1);
    } else if (const Property* fn = first("FN")) {
        result["Lastname"] = trimmed(unescaped(fn->value));
    }
    if (const Property* email = first("EMAIL"))
        result["Email"] = trimmed(unescaped(email->value));
    if (const Property* tel = first("TEL")) {
        std::string phone = trimmed(unescaped(tel->value));
        // Version 4 may give the number as a URI: "tel:+1-555" becomes "+1-555".
        if (upper(phone.substr(0, 4)) == "TEL:")
            phone = phone.substr(4);
        result["Phone"] = phone;
    }
    if (const Property* adr = first("ADR")) {
        // Post office box; extended address; street; locality; region; postal code; country.
        const auto parts = components(adr->value);
        std::string street = component(parts, 2);
        // An empty street falls back to the extended address, then to the post office box.
        for (std::size_t more : {std::size_t(1), std::size_t(0)})
            if (street.empty())
                street = component(parts, more);
        result["Street"] = street;
        result["City"] = component(parts, 3);
        result["State"] = component(parts, 4);
        result["PostalCode"] = component(parts, 5);
        result["Country"] = component(parts, 6);
        result["ISOCountry"] = isoCountryCode(result["Country"]);
    }
    contact.swap(result);
    error.clear();
    return true;
}

bool readFile(const std::string& path, std::map<std::string, std::string>& contact, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "The contact file cannot be read.";
        return false;
    }
    std::string text(static_cast<std::size_t>(kMaxCardBytes), '\0');
    in.read(&text[0], kMaxCardBytes);
    text.resize(static_cast<std::size_t>(in.gcount()));
    // After a short read the stream is at its end and peek returns eof, so this is true only when
    // the file has bytes beyond the bound.
    const bool more = in.peek() != std::char_traits<char>::eof();
    if (parse(text, contact, error))
        return true;
    // This looks for the wording parse uses, so both must change together. A card that ends within
    // the bound is accepted however long the file is.
    if (more && error.find("does not end") != std::string::npos)
        error = "The contact card is too large to be read (more than 8 MB).";
    return false;
}

} // namespace VCardReader
} // namespace platform
