/*
 * Stores a list of strings as a run of entries and reads it back into a vector the caller has
 * sized. DEC_ARRAY gives the size to use: RESTARRAY does not resize its vector, it only fills the
 * slots that are there. SAVEARRAY builds the whole file in memory and hands it over in one write.
 */
#include "run/array_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"

namespace run::array_file {

namespace {

std::string file_name(std::string_view name) {
  std::string n = base::upper(base::trim(name));
  if (n.find('.') == std::string::npos) n += ".ARR";
  return n;
}

// `name` must fit in 11 bytes, because byte 11 of the header is overwritten and the reader looks
// no further for the name.
std::string entry(const std::string& name, std::string_view text) {
  std::string h(32, '\0');
  std::copy(name.begin(), name.end(), h.begin());
  h[11] = static_cast<char>(0xC3);
  // The length counts the closing zero byte and is stored low byte first in 16 bits: 299
  // characters give 300, stored as 2C 01.
  size_t len = text.size() + 1;
  h[16] = static_cast<char>(len & 0xFF);
  h[17] = static_cast<char>((len >> 8) & 0xFF);
  return h + std::string(text) + '\0';
}

}  // namespace

void SAVEARRAY(const std::filesystem::path& dir, std::string_view name,
               const std::vector<std::string>& array) {
  // The map sorts names as text, so "AAAB10" comes before "AAAB2". "AAAA..." sorts ahead of them
  // all, which puts the count's digits at offset 4, where DEC_ARRAY reads them.
  std::map<std::string, std::string> entries;
  entries["AAAA" + std::to_string(array.size())] = "";
  for (size_t i = 0; i < array.size(); ++i) entries["AAAB" + std::to_string(i + 1)] = array[i];
  std::string bytes;
  for (const auto& [n, text] : entries) bytes += entry(n, text);
  bytes += '\x1A';
  base::write_file_atomic(base::path_for_write(dir, file_name(name)), bytes);
}

int DEC_ARRAY(const std::filesystem::path& dir, std::string_view name) {
  auto path = base::find_file(dir, file_name(name));
  if (!path) return 0;
  std::string bytes = base::read_file(*path);
  int n = 0;
  // Bytes 4 to 10 are the rest of the first name; the zero padding after the digits ends the loop.
  for (size_t i = 4;
       i < bytes.size() && i < 11 && std::isdigit(static_cast<unsigned char>(bytes[i])); ++i)
    n = n * 10 + (bytes[i] - '0');
  return n;
}

void RESTARRAY(const std::filesystem::path& dir, std::string_view name,
               std::vector<std::string>& array) {
  std::string fname = file_name(name);
  auto path = base::find_file(dir, fname);
  if (!path) throw base::FileError(fname, 2, "cannot open " + fname);
  std::string bytes = base::read_file(*path);
  // Elements arrive in name order, not number order, so filled slots are ticked off one by one.
  std::vector<bool> seen(array.size(), false);
  size_t pos = 0;
  while (pos < bytes.size() && bytes[pos] != '\x1A') {
    if (pos + 32 > bytes.size()) throw base::DataError(fname + ": entry header cut short");
    std::string n(bytes.data() + pos, strnlen(bytes.data() + pos, 11));
    size_t len =
        static_cast<uint8_t>(bytes[pos + 16]) | (static_cast<uint8_t>(bytes[pos + 17]) << 8);
    if (pos + 32 + len > bytes.size()) throw base::DataError(fname + ": entry " + n + " cut short");
    // The stored length includes the closing zero byte, which is left out of the text.
    std::string text(bytes.data() + pos + 32, len == 0 ? 0 : len - 1);
    if (n.rfind("AAAB", 0) == 0 && n.size() > 4) {
      size_t i = 0;
      bool digits = std::all_of(n.begin() + 4, n.end(),
                                [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
      // The name has at most 11 bytes, so at most 7 digits are converted here and the number
      // cannot overflow.
      if (digits) i = std::stoul(n.substr(4));
      // Numbers outside the vector are skipped; a repeated number overwrites the earlier text.
      if (i >= 1 && i <= array.size()) {
        array[i - 1] = text;
        seen[i - 1] = true;
      }
    }
    pos += 32 + len;
  }
  if (std::find(seen.begin(), seen.end(), false) != seen.end())
    throw base::DataError(fname + ": fewer elements than its count says");
}

}  // namespace run::array_file
