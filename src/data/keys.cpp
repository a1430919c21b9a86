// The key texts of the office's index files, each with its builder.
#include <deque>

#include "base/text.h"
#include "data/workspace.h"

namespace data {
namespace {

std::string field(const Area& a, std::string_view name) {
  return a.str(name);
}

std::deque<KeyDef>& registry() {
  static std::deque<KeyDef> keys = [] {
    std::deque<KeyDef> k;
    k.push_back({"file_nmbr", 6, [](const Area& a) { return field(a, "FILE_NMBR"); }});
    k.push_back({"clientname", 30, [](const Area& a) { return field(a, "CLIENTNAME"); }});
    k.push_back({"SUBSTR(clientname,1,10)", 10,
                 [](const Area& a) { return base::substr(field(a, "CLIENTNAME"), 1, 10); }});
    k.push_back({"file_nmbr+DTOS(DATE)", 14,
                 [](const Area& a) { return field(a, "FILE_NMBR") + field(a, "DATE"); }});
    k.push_back({"code", 4, [](const Area& a) { return field(a, "CODE"); }});
    k.push_back(
        {"UPPER(descript)", 20, [](const Area& a) { return base::upper(field(a, "DESCRIPT")); }});
    k.push_back(
        {"DTOS(DAY)+TIME", 13, [](const Area& a) { return field(a, "DAY") + field(a, "TIME"); }});
    k.push_back({"critical+DTOS(DAY)+TIME", 14, [](const Area& a) {
                   return field(a, "CRITICAL") + field(a, "DAY") + field(a, "TIME");
                 }});
    k.push_back({"file_nmbr+DTOS(DAY)+TIME", 19, [](const Area& a) {
                   return field(a, "FILE_NMBR") + field(a, "DAY") + field(a, "TIME");
                 }});
    k.push_back({"lookit", 24, [](const Area& a) { return field(a, "LOOKIT"); }});
    return k;
  }();
  return keys;
}

}  // namespace

namespace {

// A key text as compared: upper case, without blanks (another program may
// have written "FILE_NMBR + DTOS(DATE)").
std::string plain(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return base::upper(out);
}

}  // namespace

const KeyDef* find_key(std::string_view text) {
  std::string want = plain(text);
  for (const auto& k : registry())
    if (plain(k.text) == want) return &k;
  return nullptr;
}

void register_key(KeyDef def) {
  for (auto& k : registry()) {
    if (plain(k.text) == plain(def.text)) {
      k = std::move(def);
      return;
    }
  }
  registry().push_back(std::move(def));
}

}  // namespace data
