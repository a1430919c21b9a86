/*
 * Turns a list of named values into bytes and back: an entry is a 32-byte header with name, type
 * and size, then its data, and a byte 0x1A closes the list. save_mem writes what serialize_mem
 * builds, and restore_mem hands the file to parse_mem, which checks lengths before it reads and
 * throws base::DataError at the first entry it cannot accept. Both directions meet in MemVars,
 * where a vector keeps the order and a map from name to position finds a value; set alone changes
 * the two, which keeps them in step.
 */
#include "data/memfile.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/bytes.h"

namespace data {
namespace {

constexpr size_t kEntryHeader = 32;
// The type byte at offset 11 is the capital letter C, N, D or L with its high bit set: C is 0x43,
// and 0x43 + 0x80 is 0xC3.
constexpr uint8_t kChar = 0xC3, kNum = 0xCE, kDate = 0xC4, kLogical = 0xCC;

[[noreturn]] void bad(const std::string& file, const std::string& why) {
  throw base::DataError(file + ": " + why);
}

// "*" any run of characters, "?" any one; ignoring case.
bool wild_match(std::string_view pat, std::string_view name) {
  // star and mark remember the last "*" and how far its run reaches. When a later character fails,
  // the run takes one more and the pattern resumes after the star. "S*R" on "SCRAR" first matches
  // the R in the middle, finds "AR" left over, and retries until the last R is the one matched.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || up(pat[p]) == up(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

double read_double(std::string_view b, size_t at) {
  // The low half comes first in the file; joining the halves by shifts keeps the result free of
  // the machine's own byte order.
  uint64_t bits = static_cast<uint64_t>(bytes::get32(b, at)) |
                  (static_cast<uint64_t>(bytes::get32(b, at + 4)) << 32);
  return std::bit_cast<double>(bits);
}

void write_double(std::string& b, double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  std::string d(8, '\0');
  bytes::put32(d, 0, static_cast<uint32_t>(bits & 0xFFFFFFFFu));
  bytes::put32(d, 4, static_cast<uint32_t>(bits >> 32));
  b += d;
}

}  // namespace

const MemValue* MemVars::find(std::string_view name) const {
  // The pointer leads into vars_, so a later set that appends may leave it dangling; use it before
  // the next change.
  auto it = at_.find(base::upper(name));
  return it == at_.end() ? nullptr : &vars_[it->second].value;
}

// A name is kept as its first ten characters in upper case, as the file
// holds it.
void MemVars::set(std::string_view name, MemValue v) {
  std::string key = base::upper(name.substr(0, 10));
  auto it = at_.find(key);
  if (it != at_.end()) {
    vars_[it->second].value = std::move(v);
    return;
  }
  // The position is taken before the push, when vars_.size() is the index the new value will get;
  // the map has its own copy of the key before the string is moved away.
  at_.emplace(key, vars_.size());
  vars_.push_back({std::move(key), std::move(v)});
}

MemVars MemVars::matching(std::string_view pattern) const {
  MemVars out;
  for (const auto& v : vars_)
    if (wild_match(pattern, v.name)) out.set(v.name, v.value);
  return out;
}

void MemVars::add(const MemVars& other) {
  for (const auto& v : other.vars_) set(v.name, v.value);
}

// A value of another type counts as missing: asking for the text of a number gives the fallback,
// with no conversion.
std::string MemVars::text(std::string_view name, std::string_view fallback) const {
  const MemValue* v = find(name);
  if (v == nullptr) return std::string(fallback);
  if (const auto* s = std::get_if<std::string>(v)) return *s;
  return std::string(fallback);
}

double MemVars::number(std::string_view name, double fallback) const {
  const MemValue* v = find(name);
  if (v == nullptr) return fallback;
  if (const auto* n = std::get_if<MemNumber>(v)) return n->value;
  return fallback;
}

bool MemVars::logical(std::string_view name, bool fallback) const {
  const MemValue* v = find(name);
  if (v == nullptr) return fallback;
  if (const auto* b = std::get_if<bool>(v)) return *b;
  return fallback;
}

std::string serialize_mem(const MemVars& vars) {
  std::string out;
  for (const auto& var : vars.all()) {
    std::string h(kEntryHeader, '\0');
    // At most ten bytes are copied, so byte 10 stays zero and ends the name, which parse_mem
    // insists on.
    std::string name = base::upper(var.name.substr(0, 10));
    std::memcpy(h.data(), name.data(), name.size());
    std::string data;
    if (const auto* s = std::get_if<std::string>(&var.value)) {
      // The 16-bit length counts the closing zero too, so the longest text is 65534 bytes.
      if (s->size() + 1 > 0xFFFF) throw base::DataError(var.name + ": text too long to save");
      h[11] = static_cast<char>(kChar);
      bytes::put16(h, 16, static_cast<uint32_t>(s->size() + 1));
      data = *s;
      data.push_back('\0');
    } else if (const auto* n = std::get_if<MemNumber>(&var.value)) {
      h[11] = static_cast<char>(kNum);
      h[16] = static_cast<char>(n->width);
      h[17] = static_cast<char>(n->decimals);
      write_double(data, n->value);
    } else if (const auto* d = std::get_if<base::Date>(&var.value)) {
      h[11] = static_cast<char>(kDate);
      h[16] = 8;
      write_double(data, static_cast<double>(d->julian()));
    } else {
      h[11] = static_cast<char>(kLogical);
      h[16] = 1;
      data.push_back(std::get<bool>(var.value) ? 1 : 0);
    }
    out += h;
    out += data;
  }
  out.push_back('\x1A');
  return out;
}

MemVars parse_mem(std::string_view b, const std::string& file) {
  MemVars vars;
  size_t at = 0;
  for (;;) {
    if (at >= b.size()) bad(file, "no end mark");  // the file must end with 0x1A
    if (b[at] == '\x1A') break;
    if (b.size() - at < kEntryHeader)
      bad(file, "entry header cut short at byte " + std::to_string(at));
    std::string_view raw = b.substr(at, 11);
    size_t z = raw.find('\0');
    if (z == std::string_view::npos || z == 0)
      bad(file, "entry name not ended at byte " + std::to_string(at));
    std::string name(raw.substr(0, z));
    uint8_t type = static_cast<uint8_t>(b[at + 11]);
    size_t data_at = at + kEntryHeader;
    size_t len = 0;
    MemValue value;
    switch (type) {
      case kChar: {
        len = bytes::get16(b, at + 16);
        if (len == 0) bad(file, name + ": text of no length");
        // The subtraction cannot wrap below zero: the whole 32-byte header was found to be present
        // above.
        if (b.size() - data_at < len) bad(file, name + ": text cut short");
        // The stored length counts the closing zero byte; a text may hold zero
        // bytes of its own (a printer code 000), so it is not cut at the first.
        std::string_view text = b.substr(data_at, len);
        if (text.back() == '\0') text.remove_suffix(1);
        value = std::string(text);
        break;
      }
      case kNum: {
        len = 8;
        if (b.size() - data_at < len) bad(file, name + ": number cut short");
        MemNumber n;
        n.value = read_double(b, data_at);
        n.width = static_cast<uint8_t>(b[at + 16]);
        n.decimals = static_cast<uint8_t>(b[at + 17]);
        value = n;
        break;
      }
      case kDate: {
        len = 8;  // whatever the header says
        if (b.size() - data_at < len) bad(file, name + ": date cut short");
        double d = read_double(b, data_at);
        // The range test comes before the rounding: NaN, infinity or a huge double has no int32_t
        // value, while 1e8 fits.
        if (!std::isfinite(d) || d < 0 || d > 1e8) bad(file, name + ": date out of range");
        value = base::Date::from_julian(static_cast<int32_t>(std::lround(d)));
        break;
      }
      case kLogical: {
        len = 1;
        if (b.size() - data_at < len) bad(file, name + ": logical cut short");
        value = b[data_at] != 0;
        break;
      }
      default:
        bad(file, name + ": unknown value type");
    }
    // A name that occurs twice keeps its first place with its last value.
    vars.set(name, std::move(value));
    at = data_at + len;
  }
  return vars;
}

void save_mem(const std::filesystem::path& file, const MemVars& vars) {
  base::write_file_atomic(file, serialize_mem(vars));
}

MemVars restore_mem(const std::filesystem::path& file) {
  return parse_mem(base::read_file(file), file.filename().string());
}

}  // namespace data
