#pragma once

#include <map>
#include <string>

namespace furniture {

// The keys and values of a Java properties file (ISO-8859-1 with \uXXXX escapes, "#" and "!"
// comments, "=", ":" or blanks between key and value, a backslash at a line's end going on on
// the next), as UTF-8. A key given twice keeps its last value.
std::map<std::string, std::string> parseProperties(const std::string& bytes);

} // namespace furniture
