#include "data/arrays.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/bytes.h"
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

namespace {

// The element number of an entry's name: "AAAB" and a number from 1 without
// a leading zero, exactly as the array file writes it; 0 for any other name.
size_t element_of(std::string_view name) {
  if (name.size() < 5 || name.size() > 10 || name.substr(0, 4) != "AAAB" || name[4] == '0')
    return 0;
  size_t n = 0;
  for (char c : name.substr(4)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  return n;
}

// The elements read straight from the file's entries as the array file
// writes them (every entry a text; each element's entry named as written),
// a piece of the file at a time.  `bad` when the file holds anything else
// (an entry of another type, a name in other letters, damage): the general
// reader then decides, with its own message for a fault.  Reading every
// entry into a table of named values first took 200 ms and twice the
// array's memory for 200,000 client lines.
struct PlainArray {
  std::vector<std::string>& out;
  std::vector<bool> seen;
  size_t have = 0;
  size_t beyond = 0;  // element entries numbered past the array's size
  bool done = false;  // the end mark was read
  bool bad = false;

  explicit PlainArray(std::vector<std::string>& array) : out(array), seen(array.size(), false) {}

  // Takes the whole entries at the front of `b` (all of them: `at_end`,
  // the file's last bytes); gives the bytes taken.
  size_t take(std::string_view b, bool at_end) {
    size_t at = 0;
    while (!done && !bad) {
      if (at >= b.size()) {
        bad = at_end;
        break;
      }
      if (b[at] == '\x1A') {
        done = true;
        break;
      }
      if (b.size() - at < kEntryBytes) {
        bad = at_end;
        break;
      }
      std::string_view raw = b.substr(at, 11);
      const size_t z = raw.find('\0');
      const size_t len = bytes::get16(b, at + 16);
      if (z == std::string_view::npos || z == 0 || static_cast<uint8_t>(b[at + 11]) != 0xC3 ||
          len == 0) {
        bad = true;
        break;
      }
      const size_t data_at = at + kEntryBytes;
      if (b.size() - data_at < len) {
        bad = at_end;
        break;
      }
      const std::string_view name = raw.substr(0, z);
      for (char c : name)
        if (c >= 'a' && c <= 'z') bad = true;
      if (bad) break;
      const size_t i = element_of(name);
      if (i > out.size()) ++beyond;
      if (i >= 1 && i <= out.size()) {
        std::string_view text = b.substr(data_at, len);
        if (text.back() == '\0') text.remove_suffix(1);
        out[i - 1].assign(text);
        if (!seen[i - 1]) {
          seen[i - 1] = true;
          ++have;
        }
      }
      at = data_at + len;
    }
    return at;
  }
  bool whole() const { return done && !bad && have == out.size(); }
};

std::optional<std::vector<std::string>> parse_plain_array(std::string_view b, size_t size,
                                                          size_t& beyond) {
  std::vector<std::string> out(size);
  PlainArray plain(out);
  plain.take(b, true);
  beyond = plain.beyond;
  if (!plain.whole()) return std::nullopt;
  return out;
}

// The same read from the file a piece at a time, into `array`; false when
// the general reader must decide (the elements are then not to be used).
bool read_plain_array(const std::filesystem::path& file, std::vector<std::string>& array,
                      size_t* beyond = nullptr) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw base::FileError(file.string(), errno, "cannot open " + file.string());
  PlainArray plain(array);
  std::string buf;
  size_t kept = 0;  // bytes of an entry not yet whole, at the front of buf
  constexpr size_t kPiece = size_t{1} << 20;
  while (!plain.done && !plain.bad) {
    buf.resize(std::max(kPiece, 2 * kept));
    in.read(buf.data() + kept, static_cast<std::streamsize>(buf.size() - kept));
    const size_t got = static_cast<size_t>(in.gcount());
    const bool at_end = got < buf.size() - kept;
    const size_t have = kept + got;
    const size_t took = plain.take(std::string_view(buf.data(), have), at_end);
    if (at_end) break;
    kept = have - took;
    std::memmove(buf.data(), buf.data() + took, kept);
  }
  if (beyond != nullptr) *beyond = plain.beyond;
  return plain.whole();
}

}  // namespace

std::vector<std::string> parse_array(std::string_view b, size_t size, const std::string& file,
                                     size_t* beyond) {
  size_t past = 0;
  if (auto plain = parse_plain_array(b, size, past)) {
    if (beyond != nullptr) *beyond = past;
    return std::move(*plain);
  }
  MemVars vars = parse_mem(b, file);
  if (beyond != nullptr) {
    *beyond = 0;
    for (const MemVar& v : vars.all())
      if (element_of(v.name) > size) ++*beyond;
  }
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
  // The count is in the first entry; only the file's size is needed besides.
  std::ifstream in(*p, std::ios::binary);
  if (!in) throw base::FileError(p->string(), errno, "cannot open " + p->string());
  std::string head(kEntryBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  int n = array_count(head);
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(*p, ec);
  if (ec) throw base::FileError(p->string(), ec.value(), "cannot open " + p->string());
  // Every element takes bytes of the file: a count the file cannot hold is
  // damage, and no array is sized by it.
  if (static_cast<uint64_t>(n) > size)
    throw base::DataError(p->filename().string() + ": element count " + std::to_string(n) +
                          " is more than the file holds");
  return n;
}

void RESTARRAY(const std::filesystem::path& dir, std::string_view name,
               std::vector<std::string>& array) {
  std::string f = file_name(name);
  auto p = base::find_file(dir, f);
  if (!p) throw base::FileError(f, ENOENT, "cannot open " + f);
  if (read_plain_array(*p, array)) return;
  array = parse_array(base::read_file(*p), array.size(), f);
}

std::vector<std::string> read_array(const std::filesystem::path& dir, std::string_view name) {
  std::string f = file_name(name);
  auto p = base::find_file(dir, f);
  if (!p) throw base::FileError(f, ENOENT, "cannot open " + f);
  std::vector<std::string> out(static_cast<size_t>(DEC_ARRAY(dir, name)));
  const size_t count = out.size();
  size_t beyond = 0;
  if (!read_plain_array(*p, out, &beyond))
    out = parse_array(base::read_file(*p), count, p->filename().string(), &beyond);
  if (beyond > 0)
    throw base::DataError(p->filename().string() + ": element count " + std::to_string(count) +
                          " is less than the " + std::to_string(count + beyond) +
                          " elements the file holds");
  return out;
}

}  // namespace data
