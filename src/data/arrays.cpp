#include "data/arrays.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/memfile.h"

namespace data {
namespace {

constexpr size_t kEntryBytes = 32;

std::string file_name(std::string_view name) {
  std::string n(name);
  if (n.find('.') == std::string::npos) n += ".ARR";
  return base::upper(n);
}

}  // namespace

// The entries are written straight into the file's bytes (an array of
// 50,000 client lines is written at every casefile added): a 32-byte
// header per entry (name, type 0xC3, data length, zeros) and the text with
// its zero byte.
std::string serialize_array(const std::vector<std::string>& array) {
  // Names hold at most ten characters: "AAAB" and six digits.
  const size_t n = array.size();
  if (n > 999999) throw base::DataError("too many elements for an array file");
  size_t total = 2 * kEntryBytes + 2;
  for (const std::string& a : array) {
    if (a.size() + 1 > 0xFFFF) throw base::DataError("array element too long to save");
    total += kEntryBytes + a.size() + 1;
  }
  std::string out(total, '\0');
  char* at = out.data();
  auto entry = [&at](const char* prefix, size_t number, std::string_view text) {
    std::memcpy(at, prefix, 4);
    std::to_chars(at + 4, at + 11, number);
    at[11] = static_cast<char>(0xC3);
    const size_t length = text.size() + 1;
    at[16] = static_cast<char>(length & 0xFF);
    at[17] = static_cast<char>(length >> 8);
    std::memcpy(at + kEntryBytes, text.data(), text.size());
    at += kEntryBytes + length;  // the zero bytes are there already
  };
  entry("AAAA", n, "");
  // Element i is entry "AAAB" + i, and the entries stand in ascending byte
  // order of their names: the numbers 1 to n in the order of their decimal
  // texts (1, 10, 100, 11, ..., 2, ...).
  size_t i = 1;
  for (size_t k = 0; k < n; ++k) {
    entry("AAAB", i, array[i - 1]);
    if (i * 10 <= n) {
      i *= 10;
    } else {
      if (i >= n) i /= 10;
      ++i;
      while (i % 10 == 0) i /= 10;
    }
  }
  *at = '\x1A';
  out.resize(static_cast<size_t>(at - out.data()) + 1);
  return out;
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
  std::string bytes = base::read_file(*p);
  int n = array_count(bytes);
  // Every element takes bytes of the file: a count the file cannot hold is
  // damage, and no array is sized by it.
  if (static_cast<uint64_t>(n) > bytes.size())
    throw base::DataError(p->filename().string() + ": element count " + std::to_string(n) +
                          " is more than the file holds");
  return n;
}

void RESTARRAY(const std::filesystem::path& dir, std::string_view name,
               std::vector<std::string>& array) {
  std::string f = file_name(name);
  auto p = base::find_file(dir, f);
  if (!p) throw base::FileError(f, ENOENT, "cannot open " + f);
  array = parse_array(base::read_file(*p), array.size(), f);
}

}  // namespace data
