#include "data/arrays.h"

#include <algorithm>
#include <cerrno>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/memfile.h"

namespace data {
namespace {

std::string file_name(std::string_view name) {
  std::string n(name);
  if (n.find('.') == std::string::npos) n += ".ARR";
  return base::upper(n);
}

}  // namespace

std::string serialize_array(const std::vector<std::string>& array) {
  // Names hold at most ten characters: "AAAB" and six digits.
  if (array.size() > 999999) throw base::DataError("too many elements for an array file");
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(array.size() + 1);
  entries.emplace_back("AAAA" + std::to_string(array.size()), "");
  for (size_t i = 0; i < array.size(); ++i)
    entries.emplace_back("AAAB" + std::to_string(i + 1), array[i]);
  std::sort(entries.begin(), entries.end());
  MemVars vars;
  for (auto& [n, v] : entries) vars.set(n, v);
  return serialize_mem(vars);
}

int array_count(std::string_view b) {
  int n = 0;
  for (size_t i = 4; i < b.size() && b[i] >= '0' && b[i] <= '9'; ++i) {
    n = n * 10 + (b[i] - '0');
    if (n > 1000000) break;
  }
  return n;
}

std::vector<std::string> parse_array(std::string_view b, size_t size, const std::string& file) {
  MemVars vars = parse_mem(b, file);
  std::vector<std::string> out(size);
  for (size_t i = 0; i < size; ++i) {
    std::string name = "AAAB" + std::to_string(i + 1);
    const MemValue* v = vars.find(name);
    if (v == nullptr) throw base::DataError(file + ": element entry " + name + " missing");
    const auto* s = std::get_if<std::string>(v);
    if (s == nullptr) throw base::DataError(file + ": element entry " + name + " is not a text");
    out[i] = *s;
  }
  return out;
}

void SAVEARRAY(const std::filesystem::path& dir, std::string_view name,
               const std::vector<std::string>& array) {
  base::write_file_atomic(base::path_for_write(dir, file_name(name)), serialize_array(array));
}

int DEC_ARRAY(const std::filesystem::path& dir, std::string_view name) {
  auto p = base::find_file(dir, file_name(name));
  if (!p) return 0;
  return array_count(base::read_file(*p));
}

void RESTARRAY(const std::filesystem::path& dir, std::string_view name,
               std::vector<std::string>& array) {
  std::string f = file_name(name);
  auto p = base::find_file(dir, f);
  if (!p) throw base::FileError(f, ENOENT, "cannot open " + f);
  array = parse_array(base::read_file(*p), array.size(), f);
}

}  // namespace data
