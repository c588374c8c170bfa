#include "Properties.h"

#include <cstdint>
#include <vector>

namespace furniture {

namespace {

void appendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The logical lines: comments and blank lines dropped, continuations joined with the next
// line's leading blanks removed.
std::vector<std::string> logicalLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string current;
    bool continuing = false;
    std::size_t at = 0;
    while (at <= bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + ((end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') ? 2 : 1);
        std::size_t first = 0;
        while (first < line.size() && blank(line[first]))
            ++first;
        line.erase(0, first);
        if (!continuing && (line.empty() || line[0] == '#' || line[0] == '!'))
            continue;
        std::size_t slashes = 0;
        while (slashes < line.size() && line[line.size() - 1 - slashes] == '\\')
            ++slashes;
        const bool goesOn = slashes % 2 == 1;
        if (goesOn)
            line.pop_back();
        current += line;
        continuing = goesOn;
        if (!continuing) {
            lines.push_back(current);
            current.clear();
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

// Unescapes [from, to) of a Latin-1 line into UTF-8.
std::string unescaped(const std::string& line, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c != '\\' || i + 1 >= to) {
            appendUtf8(out, c);
            continue;
        }
        const char e = line[++i];
        switch (e) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'f': out += '\f'; break;
        case 'u': {
            std::uint32_t code = 0;
            int digits = 0;
            while (digits < 4 && i + 1 < to && hexValue(line[i + 1]) >= 0) {
                code = code * 16 + static_cast<std::uint32_t>(hexValue(line[++i]));
                ++digits;
            }
            // A surrogate pair written as two escapes.
            if (code >= 0xd800 && code < 0xdc00 && i + 6 < to && line[i + 1] == '\\' && line[i + 2] == 'u') {
                std::uint32_t low = 0;
                bool ok = true;
                for (int k = 0; k < 4; ++k) {
                    const int h = hexValue(line[i + 3 + static_cast<std::size_t>(k)]);
                    ok = ok && h >= 0;
                    low = low * 16 + static_cast<std::uint32_t>(h < 0 ? 0 : h);
                }
                if (ok && low >= 0xdc00 && low < 0xe000) {
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                    i += 6;
                }
            }
            appendUtf8(out, digits ? code : 'u');
            break;
        }
        default: appendUtf8(out, static_cast<unsigned char>(e)); break;
        }
    }
    return out;
}

} // namespace

std::map<std::string, std::string> parseProperties(const std::string& bytes)
{
    std::map<std::string, std::string> out;
    for (const std::string& line : logicalLines(bytes)) {
        std::size_t keyEnd = 0;
        while (keyEnd < line.size()) {
            const char c = line[keyEnd];
            if (c == '\\') {
                keyEnd += 2;
                continue;
            }
            if (c == '=' || c == ':' || blank(c))
                break;
            ++keyEnd;
        }
        keyEnd = std::min(keyEnd, line.size());
        std::size_t value = keyEnd;
        while (value < line.size() && blank(line[value]))
            ++value;
        if (value < line.size() && (line[value] == '=' || line[value] == ':'))
            ++value;
        while (value < line.size() && blank(line[value]))
            ++value;
        out[unescaped(line, 0, keyEnd)] = unescaped(line, value, line.size());
    }
    return out;
}

} // namespace furniture
