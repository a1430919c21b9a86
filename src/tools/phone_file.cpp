#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/text.h"
#include "tools/phone.h"

namespace tools {

namespace {

constexpr int kTab = 8;

bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80             ? 1
                 : (b & 0xE0) == 0xC0 ? 2
                 : (b & 0xF0) == 0xE0 ? 3
                 : (b & 0xF8) == 0xF0 ? 4
                                      : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

bool has_high_bytes(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace

std::vector<std::string> directory_lines(std::string bytes) {
  // A DOS text file may end at Ctrl-Z; one written on this system is most
  // likely UTF-8, and the screen shows code page 437.
  if (size_t eof = bytes.find('\x1A'); eof != std::string::npos) bytes.resize(eof);
  // High bytes that do not form UTF-8 are taken to be in the screen's code page already and are
  // kept.
  const bool utf8 = has_high_bytes(bytes) && valid_utf8(bytes);
  std::vector<std::string> lines(1);
  std::string run;  // the characters since the last control character
  auto flush = [&] {
    lines.back() += utf8 ? base::utf8_to_cp437(run) : run;
    run.clear();
  };
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 32) {
      run += c;
      continue;
    }
    // Converted before a tab is handled, since its stop is counted in the line's converted
    // characters.
    flush();
    if (c == '\n') {
      lines.emplace_back();
    } else if (c == '\t') {
      // A tab gives at least one blank: 3 characters become 8, and 8 become 16.
      do lines.back() += ' ';
      while (lines.back().size() % kTab != 0);
    } else if (c != '\r') {
      lines.back() += ' ';
    }
  }
  flush();
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

size_t find_line(const std::vector<std::string>& lines, std::string_view text, size_t from) {
  // Capitals within code page 437: MÜLLER finds Müller.
  const std::string wanted = base::upper_cp437(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const size_t i = (from + n) % lines.size();
    if (base::upper_cp437(lines[i]).find(wanted) != std::string::npos) return i;
  }
  return lines.size();
}

}  // namespace tools
