/*
 * Turns table fields into CSV text and CSV text into values a field can take, and judges what a
 * field already holds. On the way out table_csv walks the records, csv_value renders each field in
 * UTF-8 and csv_row joins them. On the way in check_value picks a checker by field type and hands
 * back a value or a fault; the value then goes to store_value, which writes the area's current
 * record. stored_fault and stored_warning work apart from both paths, on the raw bytes of a field.
 * Nothing is kept between calls but the area's own record position.
 */
#include "tabletool/values.h"

#include <cctype>
#include <vector>

#include "base/text.h"
#include "tabletool/csvfile.h"

namespace tabletool {

namespace {

using data::FieldType;

// Bytes above 127 occur in code page 437 text and may be negative as char, which std::isdigit does
// not allow; hence the cast. An empty text counts as no digits.
bool all_digits(std::string_view s) {
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return !s.empty();
}

// Strips blanks and NULs from the end only, mixed in any order; leading blanks belong to the text
// and stay.
std::string rtrim_pad(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

// A real day from eight digits YYYYMMDD.
std::optional<base::Date> day_of(std::string_view ymd) {
  // With exactly eight digits assured, the std::stoi calls below cannot throw.
  if (ymd.size() != 8 || !all_digits(ymd)) return std::nullopt;
  const int y = std::stoi(std::string(ymd.substr(0, 4)));
  const int m = std::stoi(std::string(ymd.substr(4, 2)));
  const int d = std::stoi(std::string(ymd.substr(6, 2)));
  if (y < 1) return std::nullopt;
  return base::Date::from_ymd(y, m, d);
}

// Blank is also the value of an empty field, so a caller must look at the fault text, not at the
// value, to tell a refusal.
Checked fault(std::string text) {
  return {Blank{}, std::move(text)};
}

// Checks the shape by hand before parsing: for N 8,2 "-12.5" splits into "12" and "5" and passes,
// as do ".5" and "5."; "." alone, "1e3" and "1,000" are refused.
Checked check_number(const data::FieldDef& f, std::string_view text) {
  std::string_view s = text;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  const size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view part = dot == std::string_view::npos ? "" : s.substr(dot + 1);
  if ((whole.empty() && part.empty()) || (!whole.empty() && !all_digits(whole)) ||
      (!part.empty() && !all_digits(part)))
    return fault("\"" + std::string(text) + "\" is not a number");
  // Digits are counted as written, so "1.500" is refused for a field of two decimals although its
  // last zero adds nothing.
  if (static_cast<int>(part.size()) > f.decimals)
    return fault(std::string(text) + " has more than the field's " + std::to_string(f.decimals) +
                 " decimals");
  const auto v = base::Decimal::parse(text);
  const auto stored = v ? v->to_field(f.width, f.decimals) : std::nullopt;
  // A field of more than two decimals takes no number here. An unparsed number leaves stored empty
  // too, so *v below is reached only when there is one.
  if (f.decimals > 2 || !stored)
    return fault(std::string(text) + " does not fit the field's width of " +
                 std::to_string(f.width) +
                 (f.decimals ? " with " + std::to_string(f.decimals) + " decimals" : ""));
  return {*v, ""};
}

Checked check_date(std::string_view text) {
  // Only the length and the dashes are tested here; day_of tests the digits once the dashes are
  // out ("2024-03-05" becomes "20240305"). "2024-3-5" fails on its length.
  const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
  const std::string ymd = shaped ? std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
                                       std::string(text.substr(8, 2))
                                 : "";
  const auto day = shaped ? day_of(ymd) : std::nullopt;
  if (!day) return fault("\"" + std::string(text) + "\" is not a date (YYYY-MM-DD, a real day)");
  return {*day, ""};
}

Checked check_logical(std::string_view text) {
  const std::string u = base::upper(text);
  if (u == "T" || u == "Y" || u == "TRUE" || u == "YES") return {true, ""};
  if (u == "F" || u == "N" || u == "FALSE" || u == "NO") return {false, ""};
  // A question mark is accepted and gives the same Blank as an empty text.
  if (u == "?") return {Blank{}, ""};
  return fault("\"" + std::string(text) + "\" is not a logical (T or F)");
}

Checked check_text(const data::FieldDef& f, std::string_view text) {
  std::string bad;
  auto stored = from_utf8(text, bad);
  if (!stored) return fault("holds " + bad);
  // The width is compared after conversion, when each character is one byte: "Müller" counts 6,
  // not the 7 bytes it has in UTF-8. Memos have no such limit.
  if (f.type == FieldType::Character && static_cast<int>(stored->size()) > f.width)
    return fault("\"" + std::string(text) + "\" is longer than the field's " +
                 std::to_string(f.width) + " characters");
  return {std::move(*stored), ""};
}

}  // namespace

std::string csv_value(const data::Area& area, const data::FieldDef& field) {
  const std::string raw = area.str(field.name);
  switch (field.type) {
    case FieldType::Character:
      return to_utf8(rtrim_pad(raw));
    case FieldType::Memo:
      return to_utf8(raw);
    case FieldType::Date: {
      const std::string t = base::trim(raw);
      // Only digits are required, not a real day, so a stored 20241399 goes out as 2024-13-99.
      // Anything else that is not eight digits goes out as it stands.
      if (t.size() == 8 && all_digits(t) && t != "00000000")
        return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
      return t == "00000000" ? "" : to_utf8(t);
    }
    case FieldType::Numeric:
    case FieldType::Logical:
      return to_utf8(base::trim(raw));
  }
  return raw;
}

Checked check_value(const data::FieldDef& field, std::string_view text) {
  if (field.type == FieldType::Memo || field.type == FieldType::Character) {
    if (text.empty()) return {Blank{}, ""};
    return check_text(field, text);
  }
  // Empty text must be caught before the checkers, as check_number and check_date would refuse it.
  if (text.empty()) return {Blank{}, ""};
  switch (field.type) {
    case FieldType::Numeric:
      return check_number(field, text);
    case FieldType::Date:
      return check_date(text);
    case FieldType::Logical:
      return check_logical(text);
    default:
      return {Blank{}, ""};
  }
}

// A Blank matches no branch and leaves the field untouched, so in a record that already has a
// value the old one stays. The area must stand on the record to be written.
void store_value(data::Area& area, const data::FieldDef& field, const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value))
    area.replace(field.name, std::string_view(*s));
  else if (const auto* d = std::get_if<base::Decimal>(&value))
    area.replace(field.name, *d);
  else if (const auto* day = std::get_if<base::Date>(&value))
    area.replace(field.name, *day);
  else if (const auto* b = std::get_if<bool>(&value))
    area.replace(field.name, *b);
}

std::string stored_fault(std::string_view raw, const data::FieldDef& field) {
  const std::string t = base::trim(raw);
  switch (field.type) {
    case FieldType::Numeric:
      // As the program reads the field: any number it can read is sound
      // (more decimals than the field's are a warning, stored_warning).
      if (t.empty() || base::Decimal::parse(t)) return "";
      return "holds \"" + to_utf8(t) + "\", not a number";
    case FieldType::Date:
      // Blank and all-zero dates both count as no date, as in csv_value, which writes either as
      // empty.
      if (t.empty() || t == "00000000" || day_of(t)) return "";
      return "holds \"" + to_utf8(t) + "\", not a date";
    case FieldType::Logical:
      if (t.empty() || std::string_view("TFYNtfyn?").find(t[0]) != std::string_view::npos)
        return "";
      return "holds \"" + to_utf8(t) + "\", not a logical";
    default:
      return "";
  }
}

std::string stored_warning(std::string_view raw, const data::FieldDef& field) {
  if (field.type != FieldType::Numeric) return "";
  const std::string t = base::trim(raw);
  const size_t dot = t.find('.');
  if (dot == std::string::npos) return "";
  // For "12.345" the length 6 less the point's place 2 less 1 gives 3, which a field of two
  // decimals reports, read as 12.35.
  const size_t decimals = t.size() - dot - 1;
  const auto v = base::Decimal::parse(t);
  // A text that does not parse gets no warning, since stored_fault already reports it.
  if (!v || decimals <= static_cast<size_t>(field.decimals)) return "";
  return "holds " + t + ", more decimals than the field's " + std::to_string(field.decimals) +
         ": lawdesk reads it as " + v->to_string(2);
}

// The CSV text of a table: its header row and its records.
std::string table_csv(data::Area& area, bool deleted_too) {
  std::vector<std::string> row;
  if (deleted_too) row.push_back(kDeletedColumn);
  for (const data::FieldDef& f : area.fields()) row.push_back(f.name);
  std::string out = csv_row(row);
  const uint32_t n = area.reccount();
  // Record numbers start at 1. The walk moves the area's position and does not put it back.
  for (uint32_t r = 1; r <= n; ++r) {
    area.go_to(r);
    if (area.deleted() && !deleted_too) continue;
    row.clear();
    // Must stay first and under the same condition as the header's column, or the values shift
    // against their names.
    if (deleted_too) row.push_back(area.deleted() ? "*" : "");
    for (const data::FieldDef& f : area.fields()) row.push_back(csv_value(area, f));
    out += csv_row(row);
  }
  return out;
}

}  // namespace tabletool
