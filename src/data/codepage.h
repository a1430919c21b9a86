// The code pages a table's mark (byte 29 of its header) names, and the
// translation of its texts to and from code page 437, in which the program
// works.  Tables this program makes carry the 437 mark; an unmarked table
// is taken as 437 (the office's files always were) and marked when it is
// first written.  A table marked for Windows code page 1252 (as spreadsheet
// programs save them) is read and written in its own code page.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace data {

enum class CodePage { Dos437, Windows1252 };

// The code page of a mark, or nullopt for one this program cannot read.
std::optional<CodePage> code_page_of_mark(uint8_t mark);

// Text of a table in its code page as code page 437, and back; a
// character the other code page lacks becomes '?'.
std::string to_437(std::string_view text, CodePage from);
std::string from_437(std::string_view text, CodePage to);

}  // namespace data
