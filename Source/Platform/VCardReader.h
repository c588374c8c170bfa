#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace platform {

// The contact of a vCard file (versions 3.0 and 4.0) as the picked-contact map: always the ten
// keys "Lastname", "Firstname", "Email", "Street", "City", "State", "PostalCode", "Country",
// "ISOCountry" and "Phone", empty where the card says nothing. Only the first card of a file
// is read, and of each kind of field its first entry.
namespace VCardReader {

// A first card that runs longer than this is refused: photos aside, a card is a few kB.
constexpr std::int64_t kMaxCardBytes = 8 * 1024 * 1024;

// False with a message for the user when the text holds no readable card.
bool parse(const std::string& text, std::map<std::string, std::string>& contact, std::string& error);
// Reads no more of the file than the bound.
bool readFile(const std::string& path, std::map<std::string, std::string>& contact, std::string& error);

// The two-letter code of a country given by its code or its English name; empty when unknown.
std::string isoCountryCode(const std::string& country);

} // namespace VCardReader
} // namespace platform
