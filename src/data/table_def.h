// Field and table definitions.
#pragma once
#include <string>
#include <vector>

namespace data {

enum class FieldType : char {
  Character = 'C',
  Numeric = 'N',
  Date = 'D',
  Logical = 'L',
  Memo = 'M'
};

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  FieldType type;
  int width;  // C at most 255; D 8; L 1; M 10
  int decimals = 0;
};

struct TableDef {
  std::string name;  // without extension, upper case ("CURRENT")
  std::vector<FieldDef> fields;
};

}  // namespace data
