// How the engine builds the keys it knows straight from a record's bytes:
// each key text is a list of pieces of fields, some upper-cased.  A key
// registered with a builder of its own (register_key) has none and is
// built through its builder.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace data {

struct KeyPiece {
  std::string field;
  size_t from = 0;                    // first byte of the field taken
  size_t length = std::string::npos;  // bytes taken (the rest of the field)
  bool upper = false;                 // ASCII letters made upper case
};

// The pieces of a key text (compared ignoring case and blanks), or nullptr.
const std::vector<KeyPiece>* key_pieces(std::string_view text);

}  // namespace data
