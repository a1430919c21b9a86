/*
 * Finds, stores and sizes help records in the INHELP table, making the table and its index on
 * first need. A HelpTable scope opens the table and selects it, and find_help and store_help then
 * work on that selected area, so they are called while the scope lives. fitting_box computes a box
 * from a text, while usable_box adjusts a stored one. The scope and the making of the table both
 * select other areas on the way and put the caller's selection back.
 */
#include "tools/help_table.h"

#include <algorithm>

#include "base/decimal.h"
#include "base/text.h"
#include "data/schema.h"
#include "ui/memo_editor.h"

namespace tools {

namespace {

using base::Decimal;

constexpr int kTextWidth = 74;  // the widest text a fitted box holds
constexpr int kTextRows = 19;   // rows 3 to 21 inside a box on rows 2 to 22

// Selects the area that was selected when the scope began, however it ends.
struct KeepSelected {
  data::Workspace& db;
  int area = db.selected();
  ~KeepSelected() { db.select(area); }
};

// Splits at LF and drops a CR only when an LF follows it. The result has at least one line, even
// for an empty text.
std::vector<std::string> hard_lines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      lines.emplace_back();
      continue;
    }
    lines.back() += text[i];
  }
  return lines;
}

}  // namespace

// Names are cut but not padded, so the key's length varies. Lines over 9999 of one procedure and
// field all share the key ending in ****.
std::string help_lookit(std::string_view proc, std::string_view var, int line) {
  std::string number = std::to_string(line);
  if (number.size() > 4) number = "****";  // as a number too wide for its places shows
  return base::substr(proc, 1, 10) + base::substr(var, 1, 10) + base::pad_left(number, 4);
}

Box fitting_box(std::string_view text) {
  int width = 24;
  for (const std::string& l : hard_lines(text)) {
    // One place more than the longest line: a line that fills the width
    // would wrap an empty line after it.
    width = std::max(width, static_cast<int>(base::rtrim(l).size()) + 1);
  }
  width = std::min(width, kTextWidth);
  // Lines longer than the widest box wrap.
  const int rows =
      std::clamp(static_cast<int>(ui::memo_lines(std::string(text), width).size()), 1, kTextRows);
  Box b;
  // The 4 columns beyond the text are the frame and a blank on each side. A longest line of 30
  // gives width 31, left 23 and right 57; 3 rows give top 10 and bottom 14.
  b.left = 40 - (width + 4) / 2;
  b.right = b.left + width + 3;
  b.top = 2 + (kTextRows - rows) / 2;
  b.bottom = b.top + rows + 1;
  return b;
}

std::optional<Box> usable_box(Box b) {
  if (b.bottom < b.top + 2 || b.right < b.left + 4) return std::nullopt;
  // Top and left are clamped first, because the limits of bottom and right are taken from them; at
  // most 22 and 75, they leave those ranges valid. A box on rows 23 to 30 becomes rows 22 to 24.
  b.top = std::clamp(b.top, 0, 22);
  b.left = std::clamp(b.left, 0, 75);
  b.bottom = std::clamp(b.bottom, b.top + 2, 24);
  b.right = std::clamp(b.right, b.left + 4, 79);
  return b;
}

void create_help_table(data::Workspace& db) {
  KeepSelected keep{db};
  db.erase("TEMP.DBF");
  db.create_table(data::table_def("TEMP"));
  db.select(db.next_free_area());
  db.use("TEMP");
  data::Area& temp = db.current();
  for (const data::FieldDef& f : data::table_def("INHELP").fields) {
    temp.append_blank();
    temp.replace("FIELD_NAME", f.name);
    temp.replace("FIELD_TYPE", std::string(1, static_cast<char>(f.type)));
    temp.replace("FIELD_LEN", Decimal::from_int(f.width));
    temp.replace("FIELD_DEC", Decimal::from_int(f.decimals));
  }
  // The table is made from the field list as TEMP holds it.
  data::TableDef inhelp{"INHELP", {}};
  for (temp.go_top(); !temp.eof(); temp.skip()) {
    const std::string type = temp.str("FIELD_TYPE");
    inhelp.fields.push_back({base::trim(temp.str("FIELD_NAME")),
                             static_cast<data::FieldType>(type.empty() ? 'C' : type[0]),
                             static_cast<int>(temp.num("FIELD_LEN").whole()),
                             static_cast<int>(temp.num("FIELD_DEC").whole())});
  }
  db.close();
  db.erase("TEMP.DBF");
  db.create_table(inhelp);
  db.use("INHELP");
  db.current().create_index("INHELP", "lookit");
  db.close();
}

HelpTable::HelpTable(data::Workspace& db, bool create) : db_(db), caller_(db.selected()) {
  if (!db.file_exists("INHELP.DBF")) {
    if (!create) return;
    create_help_table(db);
  }
  db.select(db.next_free_area());
  try {
    if (db.file_exists("INHELP.NTX")) {
      db.use("INHELP", {"INHELP"});
    } else {
      db.use("INHELP");
      db.current().create_index("INHELP", "lookit");
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the area is closed
    // and the caller's selected here.
    db.close();
    db.select(caller_);
    throw;
  }
  open_ = true;
}

HelpTable::~HelpTable() {
  if (open_) db_.close();
  db_.select(caller_);
}

std::optional<HelpEntry> find_help(data::Area& inhelp, std::string_view lookit) {
  // The seek may land on a longer key that only begins with the wanted one, as A1000B   5 does for
  // A1000, so the loop goes on to an exact match or the first key with another beginning.
  for (inhelp.seek(lookit); !inhelp.eof(); inhelp.skip()) {
    const std::string key = base::rtrim(inhelp.str("LOOKIT"));
    if (!base::begins_with(key, lookit)) break;
    if (key != lookit) continue;
    HelpEntry e;
    e.box = {static_cast<int>(inhelp.num("TOP").whole()),
             static_cast<int>(inhelp.num("LEFT").whole()),
             static_cast<int>(inhelp.num("BOTTOM").whole()),
             static_cast<int>(inhelp.num("RIGHT").whole())};
    e.text = inhelp.str("HELPSCR");
    e.prgscr = base::rtrim(inhelp.str("PRGSCR"));
    e.recno = inhelp.recno();
    return e;
  }
  return std::nullopt;
}

uint32_t store_help(data::Area& inhelp, std::string_view lookit, const HelpEntry& entry) {
  if (auto old = find_help(inhelp, lookit)) {
    inhelp.go_to(old->recno);
  } else {
    inhelp.append_blank();
    inhelp.replace("LOOKIT", lookit);
  }
  inhelp.replace("TOP", Decimal::from_int(entry.box.top));
  inhelp.replace("LEFT", Decimal::from_int(entry.box.left));
  inhelp.replace("BOTTOM", Decimal::from_int(entry.box.bottom));
  inhelp.replace("RIGHT", Decimal::from_int(entry.box.right));
  inhelp.replace("HELPSCR", entry.text);
  inhelp.replace("PRGSCR", entry.prgscr);
  // The record stays current: edit_help writes its PRGSCR after this call, once the number has
  // given the file name.
  return inhelp.recno();
}

std::string screen_file_name(uint32_t recno) {
  const std::string number = std::to_string(recno);
  const std::string stem = number.size() <= 5 ? "HLP" + number : number;
  return stem + ".SCR";
}

std::string screen_file_bytes(const ui::Image& image) {
  std::string out;
  out.reserve(image.cells.size() * 2);
  for (const ui::Cell& c : image.cells) {
    out += static_cast<char>(c.ch);
    out += static_cast<char>(c.attr);
  }
  return out;
}

}  // namespace tools
