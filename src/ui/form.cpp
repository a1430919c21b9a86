// Forms: the gets of a screen and the read that edits them in order.
//
// Each field is edited in a buffer of its display width.  A text edits its
// characters through the template of its picture (or freely), a number is
// edited as its template shows it (digits typed from the left of the integer
// part, "." right-aligns the integer part and moves to the decimals), a date
// as "mm/dd/yy", a logical as one letter.  A number never loses a digit: a
// digit that would run from a full integer part into the decimals, or past
// the last place of a full field that waits for Enter, is refused with the
// field's range on the message row.  The target is written when the
// cursor leaves the field in any way but Esc, and only when the buffer was
// changed; Esc puts back the value the target had when the field was entered.
#include "ui/form.h"

#include <algorithm>
#include <cctype>

#include "base/cp437.h"
#include "base/picture.h"
#include "base/text.h"
#include "ui/keys.h"

namespace ui {

namespace {

enum class Kind { Text, Number, Date, Logical };

Kind kind_of(const FieldTarget& t) {
  switch (t.index()) {
    case 0:
      return Kind::Text;
    case 1:
      return Kind::Number;
    case 2:
      return Kind::Date;
    default:
      return Kind::Logical;
  }
}

// The function part of a picture names "Y" for a logical shown as Y/N.
bool yes_no_picture(const Field& f, const base::Picture& p) {
  if (p.tmpl == "Y" || p.tmpl == "y") return true;
  if (!f.picture.empty() && f.picture[0] == '@') {
    for (size_t i = 1; i < f.picture.size() && f.picture[i] != ' '; ++i)
      if (f.picture[i] == 'Y' || f.picture[i] == 'y') return true;
  }
  return false;
}

// The template a number is edited and shown through when its picture has none.
std::string number_template(const Field& f, const base::Picture& p) {
  if (!p.tmpl.empty()) return p.tmpl;
  if (f.width > 3) return std::string(static_cast<size_t>(f.width - 3), '9') + ".99";
  return "9999999999.99";
}

bool number_slot(char t) {
  return t == '9' || t == '#' || t == '$' || t == '*';
}

// The largest value of a number template: "99999.99" for "99999.99".
std::string number_largest(const std::string& tmpl) {
  std::string largest;
  for (char t : tmpl) largest += number_slot(t) ? '9' : t;
  return largest;
}

// What a number field holds, for the message that refuses a digit too many:
// "-9999.99 to 99999.99" for the template "99999.99".
std::string number_range(const std::string& tmpl) {
  const std::string largest = number_largest(tmpl);
  std::string smallest = largest;
  const size_t first = smallest.find('9');
  if (first != std::string::npos) smallest[first] = '-';
  // "-,999.99" reads as "-999.99".
  while (smallest.size() > 1 && (smallest[1] == ',' || smallest[1] == ' ')) smallest.erase(1, 1);
  if (smallest.empty() || smallest[0] != '-') smallest = "-" + smallest;
  if (smallest == "-") return "0 to " + largest;
  if (smallest[1] == '.') smallest.insert(1, "0");  // "-0.9" for "9.9"
  return smallest + " to " + largest;
}

// A number read back from its edit buffer: the integer part without blanks
// and separators, blank decimal places read as zeros.
std::optional<base::Decimal> parse_number(const std::string& buf, const std::string& tmpl) {
  size_t dot = tmpl.find('.');
  size_t int_end = dot == std::string::npos ? tmpl.size() : dot;
  std::string whole, frac;
  for (size_t i = 0; i < int_end && i < buf.size(); ++i)
    if (number_slot(tmpl[i]) && buf[i] != ' ' && buf[i] != '$' && buf[i] != '*') whole += buf[i];
  if (dot != std::string::npos)
    for (size_t i = dot + 1; i < tmpl.size() && i < buf.size(); ++i)
      if (number_slot(tmpl[i])) frac += buf[i] == ' ' ? '0' : buf[i];
  if (whole.empty() || whole == "-") whole += "0";
  std::string text = frac.empty() ? whole : whole + "." + frac;
  return base::Decimal::parse(text);
}

// A letter in capitals within code page 437; `nearest` is set where code
// page 437 lacks the capital and its nearest letter stands in (í -> I).
char capital(char c, bool& nearest) {
  const base::Capital cap = base::cp437_upper(static_cast<uint8_t>(c));
  nearest = nearest || cap.nearest;
  return static_cast<char>(cap.byte);
}

// Whether a typed character fits a template place of a text; the character
// may be turned to upper case (`nearest` set when a capital code page 437
// lacks was written as its nearest letter).
bool text_accepts(char t, char& c, bool upper_all, bool& nearest) {
  unsigned char u = static_cast<unsigned char>(c);
  bool ok = false;
  switch (t) {
    case '9':
      ok = std::isdigit(u);
      break;
    case '#':
      ok = std::isdigit(u) || c == ' ' || c == '+' || c == '-';
      break;
    case 'A':
    case 'a':
      ok = base::cp437_letter(u);
      break;
    case 'N':
    case 'n':
      ok = base::cp437_letter(u) || std::isdigit(u);
      break;
    case '!':
      ok = true;
      c = capital(c, nearest);
      break;
    case 'Y':
    case 'y':
      c = static_cast<char>(std::toupper(u));
      ok = c == 'Y' || c == 'N';
      break;
    case 'L':
    case 'l':
      c = static_cast<char>(std::toupper(u));
      ok = c == 'T' || c == 'F' || c == 'Y' || c == 'N';
      break;
    default:
      ok = true;
      break;  // X and free places
  }
  if (ok && upper_all) c = capital(c, nearest);
  return ok;
}

bool printable(int key) {
  return (key >= 32 && key <= 126) || (key >= 128 && key <= 254);
}

// The value a target held when its field was entered, for Esc.
struct Saved {
  std::string s;
  base::Decimal d;
  base::Date dt;
  bool b = false;
};

Saved save_target(const FieldTarget& t) {
  Saved v;
  switch (t.index()) {
    case 0:
      v.s = *std::get<0>(t);
      break;
    case 1:
      v.d = *std::get<1>(t);
      break;
    case 2:
      v.dt = *std::get<2>(t);
      break;
    default:
      v.b = *std::get<3>(t);
      break;
  }
  return v;
}

void restore_target(const FieldTarget& t, const Saved& v) {
  switch (t.index()) {
    case 0:
      *std::get<0>(t) = v.s;
      break;
    case 1:
      *std::get<1>(t) = v.d;
      break;
    case 2:
      *std::get<2>(t) = v.dt;
      break;
    default:
      *std::get<3>(t) = v.b;
      break;
  }
}

// What leaving a field asks of the read.
enum class Leave { Next, Prev, End, Escape, Stay };

// The edit of one field: its buffer, the template place of every buffer
// position, the cursor and the window of a scrolling field.
class FieldEditor {
 public:
  FieldEditor(Screen& screen, Field& f, FormSettings& settings)
      : screen_(screen),
        f_(f),
        settings_(settings),
        pic_(base::Picture::parse(f.picture)),
        kind_(kind_of(f.target)) {
    load();
  }

  const std::string& buffer() const { return buf_; }
  // Set by a key the field refused, with the reason for the message row.
  const std::string& note() const { return note_; }
  // A number refused as too large: what is typed next is refused too, and
  // the field is not left, until the typing is corrected (or Esc).
  bool refusing() const { return refusing_; }
  void refuse_again() { refuse_number(); }
  bool changed() const { return changed_; }
  bool numeric() const { return kind_ == Kind::Number; }
  int decimals() const { return base::picture_decimals(places_); }
  std::string largest() const { return number_largest(places_); }

  // A number put into the edit from outside (a bound key), rounded to the
  // field's decimals; false when it does not fit the template.
  bool put_number(base::Decimal v) {
    const base::Decimal r = v.rounded(decimals());
    const std::string shown = base::transform(r, places_);
    if (parse_number(shown, places_) != r) return false;
    for (int i = 0; i < width(); ++i) set(i, shown[static_cast<size_t>(i)]);
    pos_ = first_slot();
    off_ = 0;
    clear_pending_ = true;
    return true;
  }
  int width() const { return static_cast<int>(buf_.size()); }

  void load() {
    switch (kind_) {
      case Kind::Text: {
        const std::string& v = *std::get<std::string*>(f_.target);
        if (!pic_.tmpl.empty()) {
          places_ = pic_.tmpl;
          // The buffer holds the value with the template's literals in their places.
          buf_ = base::transform(v, f_.picture);
          buf_.resize(places_.size(), ' ');
        } else {
          size_t w = f_.width > 0 ? static_cast<size_t>(f_.width) : v.size();
          places_ = std::string(w, pic_.upper ? '!' : 'X');
          buf_ = base::pad(pic_.upper ? base::upper_cp437(v) : v, w);
        }
        break;
      }
      case Kind::Number: {
        places_ = number_template(f_, pic_);
        buf_ = base::transform(*std::get<base::Decimal*>(f_.target), places_);
        break;
      }
      case Kind::Date: {
        places_ = "99/99/99";
        buf_ = std::get<base::Date*>(f_.target)->mdy();
        break;
      }
      case Kind::Logical: {
        bool yn = yes_no_picture(f_, pic_);
        places_ = yn ? "Y" : "L";
        bool v = *std::get<bool*>(f_.target);
        buf_ = yn ? (v ? "Y" : "N") : (v ? "T" : "F");
        break;
      }
    }
    pos_ = first_slot();
    off_ = 0;
    // A number, and a text with @K, is cleared by the first character typed.
    clear_pending_ = pic_.clear_first || kind_ == Kind::Number;
    changed_ = false;
  }

  // Writes the buffer to the target (a changed buffer only).
  void assign() {
    if (!changed_) return;
    switch (kind_) {
      case Kind::Text: {
        std::string& v = *std::get<std::string*>(f_.target);
        std::string nv;
        if (pic_.insert) {
          for (size_t i = 0; i < buf_.size(); ++i)
            if (base::Picture::is_slot(places_[i])) nv += buf_[i];
        } else {
          nv = buf_;
        }
        // Characters of the target past the edited width stay as they were.
        if (v.size() > nv.size()) nv += v.substr(nv.size());
        v = nv;
        break;
      }
      case Kind::Number: {
        auto d = parse_number(buf_, places_);
        if (d) *std::get<base::Decimal*>(f_.target) = *d;
        break;
      }
      case Kind::Date:
        // An impossible date stays as typed in the buffer; the target is empty.
        *std::get<base::Date*>(f_.target) = base::Date::from_mdy(buf_);
        break;
      case Kind::Logical: {
        char c = buf_.empty() ? ' ' : buf_[0];
        *std::get<bool*>(f_.target) = c == 'Y' || c == 'T';
        break;
      }
    }
  }

  void draw(bool active) {
    int dw = display_width();
    Attr a = active ? screen_.colors().enhanced : screen_.colors().normal;
    std::string shown;
    if (!active && (kind_ == Kind::Number || kind_ == Kind::Logical)) {
      shown = field_display(f_);
    } else {
      if (!active) off_ = 0;
      shown =
          buf_.substr(std::min(static_cast<size_t>(off_), buf_.size()), static_cast<size_t>(dw));
    }
    screen_.say(f_.row, f_.col, base::pad(shown, static_cast<size_t>(dw)), a);
    if (active) {
      int c = std::min(pos_, width() - 1) - off_;
      screen_.set_cursor(f_.row, f_.col + std::max(c, 0));
    }
  }

  // One key while the field is active.  Returns true when the key was an
  // edit or a move inside the field; typed_out is set when a character was
  // typed into the last place of the field.
  bool key(int k, bool& typed_out) {
    typed_out = false;
    note_.clear();
    // Only the digit typed right after the integer part filled up runs on.
    const bool ran_on = ran_on_;
    ran_on_ = false;
    if (refusing_) {
      if (printable(k)) {
        refuse_number();
        return true;
      }
      refusing_ = false;  // a move or a correction
    }
    switch (k) {
      case keys::Left:
        clear_pending_ = false;
        pos_ = prev_slot(pos_);
        break;
      case keys::Right:
        clear_pending_ = false;
        if (next_slot(pos_) < width()) pos_ = next_slot(pos_);
        break;
      case keys::Home:
        clear_pending_ = false;
        pos_ = first_slot();
        break;
      case keys::End:
        clear_pending_ = false;
        pos_ = last_filled();
        break;
      case keys::Ins:
        settings_.insert = !settings_.insert;
        break;
      case keys::Del:
        clear_pending_ = false;
        delete_at(pos_);
        break;
      case keys::Backspace: {
        clear_pending_ = false;
        int p = prev_slot(pos_);
        if (p < pos_ || pos_ >= width()) {
          pos_ = p;
          delete_at(pos_);
        }
        break;
      }
      case keys::CtrlY:
        clear_pending_ = false;
        for (int i = std::min(pos_, width()); i < width(); ++i)
          if (slot(i)) set(i, ' ');
        break;
      default:
        if (!printable(k)) return false;
        type(static_cast<char>(k), typed_out, ran_on);
        break;
    }
    scroll_to_cursor();
    return true;
  }

 private:
  int display_width() const {
    if (kind_ == Kind::Text && pic_.scroll > 0 && pic_.scroll < width()) return pic_.scroll;
    return std::max(width(), 1);
  }
  void scroll_to_cursor() {
    int dw = display_width();
    int p = std::min(pos_, width() - 1);
    if (p < off_) off_ = p;
    if (p >= off_ + dw) off_ = p - dw + 1;
    if (off_ < 0) off_ = 0;
  }
  bool slot(int i) const {
    if (i < 0 || i >= width()) return false;
    char t = places_[static_cast<size_t>(i)];
    return kind_ == Kind::Number ? number_slot(t) : base::Picture::is_slot(t);
  }
  int first_slot() const {
    for (int i = 0; i < width(); ++i)
      if (slot(i)) return i;
    return 0;
  }
  int next_slot(int p) const {
    for (int i = p + 1; i < width(); ++i)
      if (slot(i)) return i;
    return width();
  }
  int prev_slot(int p) const {
    for (int i = std::min(p, width()) - 1; i >= 0; --i)
      if (slot(i)) return i;
    return p >= width() ? first_slot() : p;
  }
  // End: the place after the last character that is not blank.
  int last_filled() const {
    int last = -1;
    for (int i = 0; i < width(); ++i)
      if (slot(i) && buf_[static_cast<size_t>(i)] != ' ') last = i;
    if (last < 0) return first_slot();
    int n = next_slot(last);
    return n < width() ? n : last;
  }
  void set(int i, char c) {
    buf_[static_cast<size_t>(i)] = c;
    changed_ = true;
  }
  // The run of places from i up to the next literal of the template.
  int run_end(int i) const {
    int e = i;
    while (e < width() && slot(e)) ++e;
    return e;
  }
  void delete_at(int i) {
    if (!slot(i)) return;
    int e = run_end(i);
    for (int j = i; j + 1 < e; ++j) set(j, buf_[static_cast<size_t>(j) + 1]);
    set(e - 1, ' ');
  }
  void clear_buffer() {
    for (int i = 0; i < width(); ++i) {
      char t = places_[static_cast<size_t>(i)];
      if (slot(i) || (kind_ == Kind::Number && t == ',')) set(i, ' ');
    }
    pos_ = first_slot();
  }

  void type(char c, bool& typed_out, bool ran_on) {
    if (kind_ == Kind::Number) return type_number(c, typed_out, ran_on);
    if (pos_ >= width()) return;  // a full field waits for Enter (confirm)
    if (clear_pending_) {
      clear_buffer();
      clear_pending_ = false;
    }
    if (!slot(pos_)) pos_ = next_slot(pos_);
    if (pos_ >= width()) return;
    char t = places_[static_cast<size_t>(pos_)];
    if (kind_ == Kind::Date) t = '9';
    const char typed = c;
    bool nearest = false;
    if (!text_accepts(t, c, pic_.upper, nearest)) return;
    if (nearest) {
      note_ = std::string(1, typed) + " kept as " + c +
              " - the office's files hold code page 437, which lacks its capital";
    }
    if (settings_.insert && kind_ == Kind::Text) {
      int e = run_end(pos_);
      for (int j = e - 1; j > pos_; --j) set(j, buf_[static_cast<size_t>(j) - 1]);
    }
    set(pos_, c);
    advance(typed_out);
  }

  void advance(bool& typed_out) {
    int n = next_slot(pos_);
    if (n >= width()) {
      typed_out = true;
      pos_ = width();
    } else {
      pos_ = n;
    }
  }

  void refuse_number() {
    note_ = "Too large: this field holds " + number_range(places_) + " - correct it, or Esc";
    refusing_ = true;
  }

  void type_number(char c, bool& typed_out, bool ran_on) {
    size_t dot = places_.find('.');
    if (c == '.' || c == ',') {
      if (c == ',' || dot == std::string::npos) return;
      // The first key typed replaces the old value, a point as well as a
      // digit or a minus: ".75" over 3.00 is 0.75.
      if (clear_pending_) clear_buffer();
      // The integer part moves to the right of its places; the cursor goes
      // to the first decimal place.
      auto v = parse_number(buf_, places_);
      if (!v) return;
      std::string frac = buf_.substr(dot + 1);
      std::string nb = base::transform(base::Decimal::from_cents(v->whole() * 100), places_);
      for (size_t i = dot + 1; i < nb.size(); ++i) nb[i] = frac[i - dot - 1];
      if (v->whole() == 0 && buf_.substr(0, dot).find('-') != std::string::npos) {
        // "-.5": a minus sign before a zero whole part stays in front of it.
        size_t z = nb.rfind('0', dot);
        if (z != std::string::npos && z > 0 && nb[z - 1] == ' ') nb[z - 1] = '-';
      }
      for (int i = 0; i < width(); ++i) set(i, nb[static_cast<size_t>(i)]);
      clear_pending_ = false;
      pos_ = next_slot(static_cast<int>(dot));
      if (pos_ >= width()) pos_ = static_cast<int>(dot) - 1;
      return;
    }
    bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (!digit && c != '-' && c != ' ') return;
    // A digit past the last place, or one that would run on from a full
    // integer part into the decimals, would be stored cut: refused.
    if (pos_ >= width() || (ran_on && digit)) {
      if (digit) refuse_number();
      return;
    }
    if (clear_pending_) {
      clear_buffer();
      clear_pending_ = false;
    }
    if (!slot(pos_)) pos_ = next_slot(pos_);
    if (pos_ >= width()) return;
    if (c == '-' && dot != std::string::npos && static_cast<size_t>(pos_) > dot) return;
    set(pos_, c);
    const int at = pos_;
    advance(typed_out);
    if (dot != std::string::npos && static_cast<size_t>(at) < dot &&
        static_cast<size_t>(pos_) > dot && pos_ < width())
      ran_on_ = true;
  }

  Screen& screen_;
  Field& f_;
  FormSettings& settings_;
  base::Picture pic_;
  Kind kind_;
  std::string buf_;
  std::string places_;
  int pos_ = 0;
  int off_ = 0;
  bool clear_pending_ = false;
  bool changed_ = false;
  bool ran_on_ = false;  // the last key filled the integer part's last place
  std::string note_;     // what the last key's message row says, if anything
  bool refusing_ = false;
};

// A message on the message row (row 24); the row is put back as it was at
// the next key (a refusal), or when the read ends (a letter kept as another
// or refused: the user may not have seen it happen).
class MessageRow {
 public:
  explicit MessageRow(Screen& s) : s_(s) {}
  ~MessageRow() { take_away(); }
  MessageRow(const MessageRow&) = delete;
  MessageRow& operator=(const MessageRow&) = delete;
  void show(const std::string& text, bool until_end = false) {
    if (under_.empty()) under_ = s_.save(kRow, 0, kRow, Screen::kCols - 1);
    s_.clear(kRow, 0, kRow, Screen::kCols - 1);
    s_.say(kRow, 0, base::substr(text, 1, Screen::kCols));
    until_end_ = until_end;
  }
  void next_key() {
    if (!until_end_) take_away();
  }
  void take_away() {
    if (under_.empty()) return;
    s_.restore(under_);
    under_ = Image{};
    until_end_ = false;
  }

 private:
  static constexpr int kRow = 24;
  Screen& s_;
  Image under_;
  bool until_end_ = false;
};

// Sets the keyboard's note for a scope and puts the previous one back.
class NoteGuard {
 public:
  NoteGuard(Keyboard& k, std::function<void(const std::string&)> f) : k_(k), old_(k.note()) {
    k_.set_note(std::move(f));
  }
  ~NoteGuard() { k_.set_note(old_); }
  NoteGuard(const NoteGuard&) = delete;
  NoteGuard& operator=(const NoteGuard&) = delete;

 private:
  Keyboard& k_;
  std::function<void(const std::string&)> old_;
};

bool contains(const std::vector<int>& v, int k) {
  return std::find(v.begin(), v.end(), k) != v.end();
}

// Whether a key leaves a field (Esc aside).
bool leaves(int key, const Field& f) {
  if (contains(f.exit_keys, key)) return true;
  switch (key) {
    case keys::Enter:
    case keys::Down:
    case keys::Tab:
    case keys::Up:
    case keys::ShiftTab:
    case keys::PgUp:
    case keys::PgDn:
    case keys::CtrlW:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string field_display(const Field& f) {
  base::Picture p = base::Picture::parse(f.picture);
  switch (kind_of(f.target)) {
    case Kind::Text: {
      const std::string& v = *std::get<std::string*>(f.target);
      std::string s;
      if (!p.tmpl.empty()) {
        s = base::transform(v, f.picture);
      } else {
        size_t w = f.width > 0 ? static_cast<size_t>(f.width) : v.size();
        s = base::pad(p.upper ? base::upper_cp437(v) : v, w);
      }
      if (p.scroll > 0 && static_cast<size_t>(p.scroll) < s.size())
        s.resize(static_cast<size_t>(p.scroll));
      return s;
    }
    case Kind::Number: {
      std::string tmpl = number_template(f, p);
      std::string fn;
      if (p.left) fn += 'B';
      if (p.zero_blank) fn += 'Z';
      return base::transform(*std::get<base::Decimal*>(f.target),
                             fn.empty() ? tmpl : "@" + fn + " " + tmpl);
    }
    case Kind::Date:
      return std::get<base::Date*>(f.target)->mdy();
    case Kind::Logical: {
      bool v = *std::get<bool*>(f.target);
      if (yes_no_picture(f, p)) return v ? "Y" : "N";
      return v ? "T" : "F";
    }
  }
  return {};
}

Form& Form::add(Field f) {
  fields_.push_back(std::move(f));
  return *this;
}

Form& Form::add(int row, int col, std::string name, FieldTarget target, std::string picture,
                std::function<bool()> valid) {
  return add(
      field(row, col, std::move(name), target).picture(std::move(picture)).valid(std::move(valid)));
}

void Form::show() const {
  for (const Field& f : fields_) {
    std::string s = field_display(f);
    if (s.empty()) continue;
    screen_.say(f.row, f.col, s, screen_.colors().enhanced);
    if (settings_.delimiters) {
      if (f.col > 0) screen_.say(f.row, f.col - 1, ":");
      screen_.say(f.row, f.col + static_cast<int>(s.size()), ":");
    }
  }
}

ReadResult Form::read(int start) {
  ReadResult result;
  // The fields leave the form however the read ends.
  struct ClearFields {
    std::vector<Field>& v;
    ~ClearFields() { v.clear(); }
  } clear_after{fields_};
  if (fields_.empty()) return result;
  show();
  EditingScope editing(screen_);
  MessageRow message(screen_);
  // A character typed that code page 437 lacks, kept as its nearest letter
  // or refused: said on the message row.
  NoteGuard note(keys_, [&](const std::string& text) {
    message.show(text, true);
    keys_.present();
  });

  const int n = static_cast<int>(fields_.size());
  int i = std::clamp(start, 0, n - 1);
  while (true) {
    Field& f = fields_[static_cast<size_t>(i)];
    const Saved before = save_target(f.target);
    FieldEditor ed(screen_, f, settings_);
    WaitPlace here{keys_.place().proc, keys_.place().line, f.name};
    if (ed.numeric()) {
      here.decimals = ed.decimals();
      here.set_number = [&ed](base::Decimal v) { return ed.put_number(v); };
      here.largest = ed.largest();
    }
    PlaceGuard place(keys_, std::move(here));
    Leave leave = Leave::Stay;
    int key = 0;
    bool written = false;  // a changed buffer reached the target
    while (leave == Leave::Stay) {
      ed.draw(true);
      // A bound key's procedure may have set the field or drawn over it.
      while (keys_.run_binding(key = keys_.wait_key())) ed.draw(true);
      message.next_key();
      bool typed_out = false;
      if (key == keys::Esc) {
        // The field shows again the value it had before its edit.
        restore_target(f.target, before);
        ed.load();
        leave = Leave::Escape;
        break;
      }
      if (ed.refusing() && !printable(key) && leaves(key, f)) {
        // A number that does not fit is never stored cut.
        ed.refuse_again();
        message.show(ed.note());
        keys_.bell();
        continue;
      }
      if (contains(f.exit_keys, key)) {
        leave = Leave::End;
      } else {
        switch (key) {
          case keys::Enter:
          case keys::Down:
          case keys::Tab:
            leave = Leave::Next;
            break;
          case keys::Up:
          case keys::ShiftTab:
            leave = Leave::Prev;
            break;
          case keys::PgUp:
          case keys::PgDn:
          case keys::CtrlW:
            leave = Leave::End;
            break;
          default:
            ed.key(key, typed_out);
            if (!ed.note().empty()) {
              message.show(ed.note(), !ed.refusing());
              if (ed.refusing()) keys_.bell();
            }
            if (typed_out && !settings_.confirm) {
              leave = Leave::Next;
            }
            break;
        }
      }
      if (leave == Leave::Stay) continue;
      written = written || ed.changed();
      ed.assign();
      if (f.valid && !f.valid()) {
        // Refused: the field is edited again from what the target now holds.
        ed.load();
        leave = Leave::Stay;
      }
    }
    ed.draw(false);
    if (leave != Leave::Escape && written) result.updated = true;
    result.exit_key = key;
    result.field = i;
    keys_.set_last_key(key);

    bool last = i == n - 1;
    bool first = i == 0;
    if (leave == Leave::Escape || leave == Leave::End) break;
    if (leave == Leave::Next) {
      // Enter and typing past the end leave the last field; Down only with READEXIT.
      bool by_down = key == keys::Down || key == keys::Tab;
      if (!last) {
        ++i;
      } else if (!by_down || settings_.read_exit) {
        break;
      }
    } else if (leave == Leave::Prev) {
      if (!first) {
        --i;
      } else if (settings_.read_exit && key == keys::Up) {
        break;
      }
    }
  }
  return result;
}

}  // namespace ui
