// The casefile edit screen.  The search entry finds a casefile by the
// beginning of its name or file number in the controlling index (or Up
// picks it from the client list, open casefiles only); the casefile's form
// then edits the record in place.  However the screen is left, CURRENT is
// selected again with its indexes in number order, on its first record,
// and the logo screen is back.
#include "casefiles/editc.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>

#include "base/picture.h"
#include "base/text.h"
#include "casefiles/areas.h"
#include "entry/pick_lists.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/form.h"
#include "ui/keys.h"
#include "ui/memo_editor.h"
#include "upkeep/lookup.h"

namespace casefiles {

namespace {

namespace keys = ui::keys;

// The columns the form leaves to a balance: a value up to 99,999.99 shows
// in them as it did in the N 8,2 fields of older offices.
constexpr int kNumberColumns = 8;

// The template of a numeric field shown with `value`: as wide as the
// columns the form leaves it, or as the value needs when it needs more (up
// to the field's width), so that a large balance shows whole and can be
// edited.
std::string number_picture(const data::FieldDef& def, base::Decimal value) {
  const int needed = static_cast<int>(value.to_string(def.decimals).size());
  const int width = std::min(def.width, std::max(kNumberColumns, needed));
  const int whole = def.decimals > 0 ? width - def.decimals - 1 : width;
  std::string picture(static_cast<size_t>(whole), '9');
  if (def.decimals > 0) picture += "." + std::string(static_cast<size_t>(def.decimals), '9');
  return picture;
}

// A form whose entry fields are the fields of the current record: each is
// edited in a copy at the field's own width, and what the read changed is
// written back to the record when it ends.
class RecordForm {
 public:
  RecordForm(run::Run& run)
      : run_(run), area_(run.db.current()), form_(run.screen, run.keys, run.forms) {}

  // The entry field of `field` at row, col; the number of columns it takes
  // (0 for a field the table does not have).
  int field(int row, int col, const std::string& field, const char* picture = "") {
    const data::FieldDef* def = find(field);
    if (def == nullptr) return 0;
    Value& v = values_.emplace_back();
    v.name = def->name;
    v.type = def->type;
    std::string shown_by = picture;
    ui::FieldTarget target;
    int text_width = 0;
    switch (def->type) {
      case data::FieldType::Numeric:
        v.number = area_.num(def->name);
        target = &v.number;
        if (shown_by.empty()) shown_by = number_picture(*def, v.number);
        break;
      case data::FieldType::Logical:
        v.flag = area_.logical(def->name);
        target = &v.flag;
        break;
      default:
        v.text = base::pad(area_.str(def->name), static_cast<size_t>(def->width));
        target = &v.text;
        text_width = def->width;
        break;
    }
    v.old_text = v.text;
    v.old_number = v.number;
    v.old_flag = v.flag;
    const ui::Field f = ui::field(row, col, def->name, target).picture(shown_by).width(text_width);
    const int width = static_cast<int>(ui::field_display(f).size());
    form_.add(f);
    return width;
  }

  // Label at `col`, the field one column after it.  A field wider than the
  // form leaves it (a large balance) moves what follows on its row to the
  // right, one blank column after it; what would then pass the last column
  // goes to the row below, at its own column.
  void labelled(int row, int col, const std::string& label, const std::string& name,
                const char* picture = "") {
    const int label_width = static_cast<int>(label.size());
    int at = col;
    if (auto end = row_end_.find(row); end != row_end_.end()) at = std::max(col, end->second + 2);
    if (at + label_width + width_of(name, picture) > 79) {
      ++row;
      at = col;
    }
    run_.screen.say(row, at, label);
    const int width = field(row, at + label_width + 1, name, picture);
    row_end_[row] = at + label_width + width;
  }

  ui::ReadResult read() {
    ui::ReadResult r = form_.read();
    for (const Value& v : values_) {
      if (!v.changed()) continue;
      switch (v.type) {
        case data::FieldType::Numeric:
          area_.replace(v.name, v.number);
          break;
        case data::FieldType::Logical:
          area_.replace(v.name, v.flag);
          break;
        default:
          area_.replace(v.name, v.text);
          break;
      }
    }
    return r;
  }

  // True when the read changed the field.
  bool changed(std::string_view name) const {
    for (const Value& v : values_)
      if (base::iequals(v.name, name)) return v.changed();
    return false;
  }

 private:
  struct Value {
    std::string name;
    data::FieldType type = data::FieldType::Character;
    std::string text, old_text;
    base::Decimal number, old_number;
    bool flag = false, old_flag = false;
    bool changed() const {
      switch (type) {
        case data::FieldType::Numeric:
          return number != old_number;
        case data::FieldType::Logical:
          return flag != old_flag;
        default:
          return text != old_text;
      }
    }
  };
  const data::FieldDef* find(const std::string& field) const {
    for (const data::FieldDef& f : area_.fields())
      if (base::iequals(f.name, field)) return &f;
    return nullptr;
  }
  // The columns the field of `name` will take.
  int width_of(const std::string& name, const char* picture) const {
    const data::FieldDef* def = find(name);
    if (def == nullptr) return 0;
    if (def->type == data::FieldType::Logical) return 1;
    if (def->type != data::FieldType::Numeric) return def->width;
    if (*picture != '\0') return base::picture_width(picture);
    return static_cast<int>(number_picture(*def, area_.num(def->name)).size());
  }

  run::Run& run_;
  data::Area& area_;
  ui::Form form_;
  std::deque<Value> values_;    // the fields point into it: a deque keeps them in place
  std::map<int, int> row_end_;  // the last column a field takes on each row
};

// The notes box over OPA_MEMO, opened by Up on the file number of E1.
void edit_notes(run::Run& run) {
  ui::Screen& s = run.screen;
  s.clear(5, 15, 12, 67);
  s.box(5, 15, 12, 67, ui::kFrameSingle);
  s.clear(13, 15, 15, 67);
  s.box(13, 15, 15, 67, ui::kFrameSingle);
  s.say(14, 25, "CTRL-W to save, ESC to abandon");
  data::Area& area = run.db.current();
  std::string before = area.str("OPA_MEMO");
  std::string after = ui::memo_edit(s, run.keys, before, 6, 16, 11, 66, true).text;
  if (after != before) area.replace("OPA_MEMO", after);
}

}  // namespace

ui::ReadResult E1(run::Run& run) {
  ui::Screen& s = run.screen;
  s.clear(0, 0, 23, 79);
  s.say(1, 30, "*** Casefile Information ***");
  RecordForm form(run);
  form.labelled(3, 1, "     File number:", "FILE_NMBR");
  form.labelled(4, 1, "  client's name :", "CLIENTNAME", "@!");
  form.labelled(5, 1, "  client street :", "CSTREET", "@!");
  form.labelled(6, 1, "his city/st/zip :", "CCITY_ST", "@!");
  form.labelled(7, 1, " client's phone :", "CPHONE");
  form.labelled(8, 1, "alternate phone :", "ALTPHONE");
  form.labelled(9, 1, "        contact :", "CONTACT", "@!");
  form.labelled(10, 1, "      reference :", "REFERENCE");
  form.labelled(11, 1, "   cause number :", "CAUSE_NMBR");
  s.say(16, 30, "*** Billing Information ***");
  form.labelled(18, 1, "billing on hold Y or N? :", "HOLD", "@!");
  form.labelled(18, 30, "billing code (1 or 5) :", "CODE");
  form.labelled(20, 1, "previous bal. :", "PREV_BAL");
  form.labelled(20, 26, "service bal.  :", "SER_BAL");
  form.labelled(20, 53, "expense bal. :", "EXP_BAL");
  form.labelled(22, 1, "payment bal. :", "PAY_BAL");
  form.labelled(22, 26, "beginning bal.:", "BEGIN_BAL");
  s.say(23, 21, "*** Hit ctrl-w or ctrl-end to exit ***");
  s.box(9, 54, 14, 79, ui::kFrameSingle);
  s.say(10, 55, "\x18");
  s.say(10, 56, " while on file number");
  s.say(11, 55, "to add other attorney,");
  s.say(12, 55, "adjuster, court or misc.");
  s.say(13, 55, "addresses and phone #'s");
  ui::ReadResult r = form.read();
  data::Area& area = run.db.current();
  // A corrected balance brought forward is also the amount due until the
  // next bill, so that the month-end close keeps it.
  if (form.changed("PREV_BAL")) area.replace("TPREV_BAL", area.num("PREV_BAL"));
  // The client line shows name, reference and number.
  if (form.changed("CLIENTNAME") || form.changed("REFERENCE") || form.changed("FILE_NMBR"))
    run::client_changed(run, area);
  return r;
}

void E2(run::Run& run) {
  ui::Screen& s = run.screen;
  RecordForm form(run);
  s.say(3, 8, "client name");
  form.field(3, 22, "CLIENTNAME");
  s.say(5, 8, "file number");
  form.field(5, 22, "FILE_NMBR");
  s.say(7, 8, "reference");
  form.field(7, 22, "REFERENCE");
  s.say(12, 20, "_____________________________");
  s.say(13, 19, "|                             |");
  s.say(14, 19, "|  TO EXIT:  HIT CONTROL-END  |");
  s.say(15, 19, "|        OR CONTROL-W         |");
  s.say(16, 19, "|_____________________________|");
  form.read();
}

void EDITC(run::Run& run, std::string_view table, std::string_view search_index,
           std::string_view second_index) {
  run::Proc proc(run, "EDITC");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"EDITC", 0, ""});
  const std::string alias = base::upper(table);
  const std::string first = base::upper(search_index);
  const std::string second = base::upper(second_index);
  const bool by_name = searches_by_name(first);
  const bool open_cases = alias == "CURRENT";
  // A longer search text than the key can never be found: a name search on
  // closed casefiles looks at the first ten characters of the name.
  const data::KeyDef* key = data::find_key(index_key_text(first));
  const size_t key_length = key != nullptr ? static_cast<size_t>(key->length) : 30;
  const size_t width = by_name ? 20 : 6;

  CurrentGuard put_back(run);
  open_indexes(run, alias, first, second);
  ui::Screen& s = run.screen;
  for (;;) {
    s.clear(0, 0, 23, 79);
    s.say(1, 35, "EDIT FILES");
    s.say(5, 3, "Enter client, \x18 to use lookup");
    const std::string prompt = base::pad("table or (ESC) to exit", 35);
    s.say(6, 3, prompt);
    std::string search(width, ' ');
    int k = 0;
    {
      run::Setting<bool> read_exit(run.forms.read_exit, true);
      ui::Form form(s, run.keys, run.forms);
      form.add(
          ui::field(6, 3 + static_cast<int>(prompt.size()) + 1, "MSEARCH", &search).picture("@!"));
      k = form.read().exit_key;
    }
    search = base::rtrim(search);
    if (k == keys::Esc) return;
    // Nothing typed finds nothing: the prompt again (a seek of nothing would
    // open the first casefile).
    if (k != keys::Up && search.empty()) continue;

    bool found = false;
    if (k == keys::Up) {
      if (!open_cases) {
        const std::string text = "CAN'T USE LOOKUP TABLE ON CLOSED CASES - HIT ANY KEY";
        s.say(17, base::CENTER(text), text);
        run.keys.wait_key_bound();
        continue;
      }
      std::string picked = entry::pick_client(run);
      if (base::trim(picked).empty()) return;
      open_indexes(run, "CURRENT", "CURRNMBR", "CURRNAME");
      found = run.db.current().seek(picked);
    } else {
      if (search.size() > key_length) search.resize(key_length);
      found = run.db.current().seek(search);
    }

    if (!found) {
      // The bell rings; its place on the row stays blank.
      run.keys.bell();
      s.say(15, 25, " no client with that name - try again");
      run.keys.pause_message(100);
    } else if (open_cases) {
      ui::ReadResult r;
      {
        run::Setting<bool> read_exit(run.forms.read_exit, true);
        r = E1(run);
      }
      if (r.exit_key == keys::Up && r.field == 0) edit_notes(run);
    } else {
      s.clear(0, 0, 23, 79);
      E2(run);
    }
    open_indexes(run, alias, first, second);
  }
}

}  // namespace casefiles
