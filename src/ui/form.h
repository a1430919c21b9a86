// Forms: input fields ("gets") read in order ("read").  A field edits a
// variable of the caller; the caller writes table fields itself afterwards.
#pragma once
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace ui {

// The settings every form obeys (READEXIT, CONFIRM, delimiters, and the
// insert mode the user toggles with Ins).
struct FormSettings {
  bool read_exit = false;   // Up on the first field / Down on the last end the read
  bool confirm = false;     // a full field is left only with Enter or a cursor key
  bool delimiters = false;  // fields are not framed by ":" delimiters
  bool insert = false;
};

// A text, a number (shown through its numeric mask), a date ("mm/dd/yy"),
// or a logical ("Y"/"N" with mask "Y", "T"/"F" otherwise).
using FieldTarget = std::variant<std::string*, base::Decimal*, base::Date*, bool*>;

struct Field {
  int row = 0, col = 0;
  std::string name;  // the variable or field name, handed to key bindings
  FieldTarget target;
  std::string picture;  // "@K", "!!!!", "99/99/99", "@B 9999.99", ...
  // Tested, after the target took the typed value, whenever the cursor
  // leaves the field but by Esc (Enter, Up, Down, Tab, typing past its end,
  // the field's exit keys, PgUp, PgDn, Ctrl-W); false keeps the cursor there.
  std::function<bool()> valid;
  // Keys that end the read from this field, beyond Enter and Esc (Up and
  // Down, for the entry screens' pick lists); empty means the usual moves.
  std::vector<int> exit_keys;
  // Text width: only the first `width` characters of the target are edited
  // (the rest stay), or a shorter target is padded to it (0: the target's
  // length; a template sets the width itself).  A number without a template
  // is edited in `width` places with two decimals.
  int width = 0;
};

// A field built in one expression, the one way the screens write their
// forms:
//   form.add(ui::field(6, 21, "MDATE", &date).picture("99/99/99").exits({keys::Up}));
class FieldBuilder {
 public:
  FieldBuilder(int row, int col, std::string name, FieldTarget target) {
    f_.row = row;
    f_.col = col;
    f_.name = std::move(name);
    f_.target = target;
  }
  FieldBuilder& picture(std::string picture) {
    f_.picture = std::move(picture);
    return *this;
  }
  FieldBuilder& width(int width) {
    f_.width = width;
    return *this;
  }
  FieldBuilder& exits(std::vector<int> keys) {
    f_.exit_keys = std::move(keys);
    return *this;
  }
  FieldBuilder& valid(std::function<bool()> test) {
    f_.valid = std::move(test);
    return *this;
  }
  operator Field() const { return f_; }

 private:
  Field f_;
};

inline FieldBuilder field(int row, int col, std::string name, FieldTarget target) {
  return FieldBuilder(row, col, std::move(name), target);
}

struct ReadResult {
  // The key that ended the read (Esc is 27); a read ended by typing past
  // the end of its last field gives the character typed.
  int exit_key = 0;
  bool updated = false;  // any field changed
  int field = 0;         // index of the field the read ended on
};

class Form {
 public:
  Form(Screen& screen, Keyboard& keys, FormSettings& settings)
      : screen_(screen), keys_(keys), settings_(settings) {}

  Form& add(Field f);
  Form& add(int row, int col, std::string name, FieldTarget target, std::string picture = "",
            std::function<bool()> valid = {});
  // Shows every field in the enhanced colour (as @ ... GET does).
  void show() const;
  // Shows the fields, then edits them in order from `start`: a field is
  // enhanced while edited and in the normal colour once left.  The last key
  // is also the keyboard's last key.  The fields are cleared from the form afterwards
  // (as a read does), so the same Form can be filled again.
  ReadResult read(int start = 0);
  void clear() { fields_.clear(); }
  const std::vector<Field>& fields() const { return fields_; }

 private:
  Screen& screen_;
  Keyboard& keys_;
  FormSettings& settings_;
  std::vector<Field> fields_;
};

// The display text of a field's current value through its picture.
std::string field_display(const Field& f);

}  // namespace ui
