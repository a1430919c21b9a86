// The phone directory's reading of its text file (base only, so that the
// reader can be fuzzed on its own).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The lines of PHONE.DIR as the box shows them: the file ends at a Ctrl-Z,
// a UTF-8 file is turned into code page 437, tabs stop every 8 columns and
// other control characters show as blanks.
std::vector<std::string> directory_lines(std::string bytes);
// The first line from `from` on (wrapping round) that holds `text`, upper
// and lower case alike; lines.size() when none does.
size_t find_line(const std::vector<std::string>& lines, std::string_view text, size_t from);

}  // namespace tools
