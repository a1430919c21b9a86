// Memory-variable files (SCREEN.SYS, VARO.MEM, PRINTER.SYS): named values
// in the 32-byte-header layout the array files share.  Character values are
// stored as the text and a zero byte; numbers as an 8-byte little-endian
// IEEE double with width and decimals in header bytes 16 and 17; dates as a
// double Julian day number; logicals as one byte.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/date.h"

namespace data {

struct MemNumber {
  double value = 0;
  int width = 10;
  int decimals = 0;
};

using MemValue = std::variant<std::string, MemNumber, base::Date, bool>;

struct MemVar {
  std::string name;  // upper case, at most 10 characters
  MemValue value;
};

// Values in file order.  Lookup is by name, ignoring case.
class MemVars {
 public:
  const MemValue* find(std::string_view name) const;
  void set(std::string_view name, MemValue v);  // replaces or appends
  const std::vector<MemVar>& all() const { return vars_; }
  // The values whose names match a pattern of "*" and "?" ("SCR*", "PR_*").
  MemVars matching(std::string_view pattern) const;
  // Adds every value of `other`, replacing those of the same name.
  void add(const MemVars& other);

  std::string text(std::string_view name, std::string_view fallback = "") const;
  double number(std::string_view name, double fallback = 0) const;
  bool logical(std::string_view name, bool fallback = false) const;

 private:
  std::vector<MemVar> vars_;
  std::unordered_map<std::string, size_t> at_;  // upper-case name -> place in vars_
};

// Writes the file whole (a temporary file renamed over the old one).
void save_mem(const std::filesystem::path& file, const MemVars& vars);
// Reads the file; base::DataError names the file and the reason when it is
// short or malformed, base::FileError when it cannot be opened.
MemVars restore_mem(const std::filesystem::path& file);
// The same on bytes already read (used by the fuzz target).
MemVars parse_mem(std::string_view bytes, const std::string& name_for_errors);
std::string serialize_mem(const MemVars& vars);

}  // namespace data
