// A numeric field's text read as a number: the one way the engine reads
// them (Area::num, RecordReader::num and the records a gather holds).
#pragma once
#include <optional>
#include <string_view>

#include "base/decimal.h"

namespace data {

// The text as base::Decimal::parse reads it (blanks around it, a sign,
// digits, a point); the form the tables write (blanks, then digits, with
// "." before the last two of them or none, in at most eight bytes) is read
// eight bytes at once.  nullopt for a text that holds no number.
std::optional<base::Decimal> field_number(std::string_view text);

}  // namespace data
