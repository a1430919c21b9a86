// Field values as the office's CSV files hold them: character fields
// without their padding, numbers as the field holds them, dates as
// YYYY-MM-DD, logicals as T or F, memos as their text; blank fields empty.
// All text in UTF-8, the tables' code page 437 in the files.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/date.h"
#include "base/decimal.h"
#include "data/table_def.h"
#include "data/workspace.h"

namespace tabletool {

// The column that marks records deleted ("*"), first in a file exported
// with them.
inline constexpr const char* kDeletedColumn = "DELETED";

// The CSV text of a table: its header row, then its records in record
// order (deleted ones only when `deleted_too`, behind the DELETED column).
std::string table_csv(data::Area& area, bool deleted_too);

// The CSV text of a field of the area's current record.
std::string csv_value(const data::Area& area, const data::FieldDef& field);

// A value read from a CSV file for a field, as it is stored: a text (C
// and M, code page 437), a number, a date or a logical; Blank leaves the
// field of a new record blank.
struct Blank {};
using Value = std::variant<Blank, std::string, base::Decimal, base::Date, bool>;

// The value for the field, or why the text does not fit it (a number too
// wide or with too many decimals, a date that is not YYYY-MM-DD or no real
// day, a text longer than the field or with a character code page 437
// lacks, a logical that is not T, F, Y or N).
struct Checked {
  Value value;
  std::string fault;  // empty when the text fits
};
Checked check_value(const data::FieldDef& field, std::string_view text);

// Stores a checked value in the field of the area's current record.
void store_value(data::Area& area, const data::FieldDef& field, const Value& value);

// What a stored field holds that the field's type does not allow (a
// number field that holds no number, a date that is no real day, a logical
// that is not T, F, Y, N or ?), empty when it is sound.
// A number field is read as the program reads it (base::Decimal::parse).
std::string stored_fault(std::string_view raw, const data::FieldDef& field);

// A number the field holds with more decimals than the field has, which
// the program reads rounded half away from zero to the hundredth (and the
// import refuses): what it is read as; empty for any other field or text.
std::string stored_warning(std::string_view raw, const data::FieldDef& field);

}  // namespace tabletool
