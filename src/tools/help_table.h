// The help table INHELP: one record a place (LOOKIT), the box of its help
// (TOP, LEFT, BOTTOM, RIGHT), its text (the memo HELPSCR) and the file that
// keeps the screen the box was written over (PRGSCR).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/workspace.h"
#include "tools/tool_guard.h"

namespace tools {

// The help key of a place: up to 10 characters of the procedure's name, up
// to 10 of the field's name, then the line number right-aligned in four
// places, joined as they are ("PB1MFILE_NMBR   0", "Startliocti 229").
std::string help_lookit(std::string_view proc, std::string_view var, int line);

struct HelpEntry {
  Box box;
  std::string text;
  std::string prgscr;  // the saved screen's file name cut to 8 characters, blank when none
  uint32_t recno = 0;
};

// The box a help text gets when none was given: as wide and as high as its
// lines (up to the screen), centred on rows 2 to 22.
Box fitting_box(std::string_view text);
// A stored box made to fit the screen with room for one line of text;
// nullopt when it is not a box at all (all zero, or turned inside out).
std::optional<Box> usable_box(Box stored);

// Makes INHELP and its index INHELP (key "lookit") in the workspace's
// directory as a table is made from a field list: the fields go into the
// field-definition table TEMP, INHELP is created from it, and TEMP.DBF is
// erased.  Leaves the selected area as it was, every area but it untouched.
void create_help_table(data::Workspace& db);
// INHELP open with its index in the next free area, and selected, for a
// scope; closed again at its end, and the area selected before it is
// selected again.  An index file that is missing is built.  When the table
// does not exist it is made first if `create` is set, and otherwise
// nothing is opened.
class HelpTable {
 public:
  HelpTable(data::Workspace& db, bool create);
  ~HelpTable();
  HelpTable(const HelpTable&) = delete;
  HelpTable& operator=(const HelpTable&) = delete;
  bool is_open() const { return open_; }
  data::Area& area() { return db_.current(); }

 private:
  data::Workspace& db_;
  int caller_;
  bool open_ = false;
};

// The entry of a key in the open help table (selected), if any.
std::optional<HelpEntry> find_help(data::Area& inhelp, std::string_view lookit);
// Writes an entry under a key: the record of the key, or a new one.  Gives
// the record number.
uint32_t store_help(data::Area& inhelp, std::string_view lookit, const HelpEntry& entry);

// The saved-screen file name of a record: "HLP" and the record number
// before ".SCR" (HLP7.SCR, HLP123.SCR), the number alone from record
// 100000 on, so that the name before ".SCR" keeps to 8 characters.
// PRGSCR holds the name cut to its 8 characters (HLP123.S).
std::string screen_file_name(uint32_t recno);
// The cells of an image as the screen file keeps them: character and
// attribute byte of each cell, row by row.
std::string screen_file_bytes(const ui::Image& image);

}  // namespace tools
