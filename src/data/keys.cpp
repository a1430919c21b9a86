// The key texts of the office's index files, each with its builder and
// the pieces of fields it is made of.
#include "data/keys.h"

#include <deque>
#include <optional>

#include "base/text.h"
#include "data/workspace.h"

namespace data {
namespace {

struct Known {
  KeyDef def;
  std::optional<std::vector<KeyPiece>> pieces;
};

std::string field(const Area& a, std::string_view name) {
  return a.str(name);
}

// A deque, because appending to it leaves pointers to its elements valid: find_key and key_pieces
// hand out such pointers, and register_key may append later. The table is filled on the first
// call.
std::deque<Known>& registry() {
  static std::deque<Known> keys = [] {
    std::deque<Known> k;
    auto add = [&](std::string text, int length, std::vector<KeyPiece> pieces) {
      // The builder keeps its own copy of the pieces, so the list can be moved into the entry
      // below.
      KeyDef def{text, length, [pieces](const Area& a) {
                   std::string key;
                   for (const auto& p : pieces) {
                     std::string v = field(a, p.field);
                     // A start past the end of the value is cut to its size, because substr throws
                     // beyond it; the piece is then empty.
                     v = v.substr(std::min(p.from, v.size()), p.length);
                     key += p.upper ? base::upper(v) : v;
                   }
                   return key;
                 }};
      k.push_back({std::move(def), std::move(pieces)});
    };
    add("file_nmbr", 6, {{"FILE_NMBR"}});
    add("clientname", 30, {{"CLIENTNAME"}});
    add("SUBSTR(clientname,1,10)", 10, {{"CLIENTNAME", 0, 10}});
    add("file_nmbr+DTOS(DATE)", 14, {{"FILE_NMBR"}, {"DATE"}});
    add("code", 4, {{"CODE"}});
    add("UPPER(descript)", 20, {{"DESCRIPT", 0, std::string::npos, true}});
    add("DTOS(DAY)+TIME", 13, {{"DAY"}, {"TIME"}});
    add("critical+DTOS(DAY)+TIME", 14, {{"CRITICAL"}, {"DAY"}, {"TIME"}});
    // A length is the sum of its pieces: 6 for FILE_NMBR, 8 for DTOS(DAY) and 5 for TIME make 19.
    add("file_nmbr+DTOS(DAY)+TIME", 19, {{"FILE_NMBR"}, {"DAY"}, {"TIME"}});
    add("lookit", 24, {{"LOOKIT"}});
    add("DTOS(DATE)", 8, {{"DATE"}});
    add("file_nmbr+DTOS(BILL_DATE)", 14, {{"FILE_NMBR"}, {"BILL_DATE"}});
    add("DTOS(BILL_DATE)", 8, {{"BILL_DATE"}});
    return k;
  }();
  return keys;
}

// A key text as compared: upper case, without blanks (another program may
// have written "FILE_NMBR + DTOS(DATE)").
std::string plain(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return base::upper(out);
}

Known* find_known(std::string_view text) {
  std::string want = plain(text);
  // Both texts go through plain, so "File_Nmbr + dtos(date)" finds "file_nmbr+DTOS(DATE)".
  for (auto& k : registry())
    if (plain(k.def.text) == want) return &k;
  return nullptr;
}

}  // namespace

const KeyDef* find_key(std::string_view text) {
  Known* k = find_known(text);
  return k ? &k->def : nullptr;
}

const std::vector<KeyPiece>* key_pieces(std::string_view text) {
  Known* k = find_known(text);
  return k && k->pieces ? &*k->pieces : nullptr;
}

void register_key(KeyDef def) {
  if (Known* k = find_known(def.text)) {
    // Replaced in place, so a pointer find_key gave earlier sees the new definition.
    k->def = std::move(def);
    k->pieces.reset();  // the builder given now is the key
    return;
  }
  registry().push_back({std::move(def), std::nullopt});
}

}  // namespace data
