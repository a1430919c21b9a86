// Small text helpers shared by every layer.  Texts are CP437 byte strings.
#pragma once
#include <string>
#include <string_view>

namespace base {

std::string trim(std::string_view s);   // blanks off both ends
std::string rtrim(std::string_view s);  // blanks off the right
std::string ltrim(std::string_view s);  // blanks off the left
std::string upper(std::string_view s);  // ASCII letters only
std::string lower(std::string_view s);
// Cut or blank-pad on the right to exactly n characters.
std::string pad(std::string_view s, size_t n);
// Right-align in n characters (cut on the left when longer).
std::string pad_left(std::string_view s, size_t n);
std::string repeat(char c, size_t n);
bool iequals(std::string_view a, std::string_view b);
// xBase "=" on texts: true when a begins with b (b empty matches anything).
bool begins_with(std::string_view a, std::string_view b);
// Column of a text centred on an 80-column line: 40 minus half its length,
// the fraction of the result dropped (53 characters start at column 13).
int CENTER(std::string_view s);
int CENTER(size_t length);
// Substring with xBase rules: 1-based start, clipped to the text.
std::string substr(std::string_view s, size_t start1, size_t len = std::string::npos);

}  // namespace base
