// The help texts shipped with the program: the text files of
// src/tools/help, embedded when it is built, and written into the INHELP
// of an office.  Each file holds entries one after another:
//
//   # A line that begins with "#" is a comment.
//   [PB1 MFILE_NMBR 0]          the place: procedure, field ("-" for none), line
//   box 6 10 16 69              optional: top, left, bottom, right of the box
//   The text, line by line, up to the next place.  Blank lines at its ends
//   are dropped; without a box line the box fits the text.
//
// The files are UTF-8; the texts are kept in code page 437.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/workspace.h"
#include "tools/tool_guard.h"

namespace tools {

struct ShippedHelp {
  std::string lookit;  // the key of the place (help_lookit)
  Box box;
  std::string text;   // lines joined by CR LF
  std::string where;  // "menus.txt:12", for messages
};

// The entries of one file; std::runtime_error naming the file and line of
// the first malformed one.
std::vector<ShippedHelp> parse_help_file(std::string_view name, std::string_view text);
// Every embedded file's entries, in file name order; std::runtime_error
// when one is malformed or two give the same place.
std::vector<ShippedHelp> shipped_help();
// The shipped text of a place, if the program carries one: the help of an
// office whose INHELP lacks it (made without the texts, or copied from an
// older installation).
std::optional<ShippedHelp> shipped_help_for(std::string_view lookit);

// Writes the shipped texts into the INHELP of the office in `dir` (made
// first when there is none): each text whose place has no help there yet.
// Gives how many were written.
int write_help_texts(const std::filesystem::path& dir);
// The same in the directory of an open workspace (the selected area is
// kept, and INHELP is closed again).
int write_help_texts(data::Workspace& db);

}  // namespace tools
