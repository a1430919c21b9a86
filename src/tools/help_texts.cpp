/*
 * Turns the embedded help files into entries, then looks one up by its place or stores them in
 * INHELP. Each file goes through parse_help_file, and shipped_help joins the results and refuses a
 * place given twice. Both the lookup and the writing start from that joined list, so a single
 * malformed file makes either of them throw. Only the lookup's map is kept between calls.
 */
#include "tools/help_texts.h"

#include <map>
#include <sstream>
#include <stdexcept>

#include "base/cp437.h"
#include "base/text.h"
#include "data/workspace.h"
#include "tools/help_data.h"
#include "tools/help_table.h"

namespace tools {

namespace {

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else if (c != '\r')
      lines.back() += c;
  }
  // A final newline leaves an empty last element: "a\nb\n" gives two lines, and an empty text
  // none.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<std::string> words(std::string_view s) {
  std::istringstream in{std::string(s)};
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::optional<int> number(const std::string& s) {
  // At most four digits and no sign, so stoi cannot overflow and the value keeps to 0 to 9999.
  if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoi(s);
}

// Drops the blank lines at both ends of a text and joins it with CR LF.
std::string finish_text(std::vector<std::string>& lines) {
  while (!lines.empty() && base::trim(lines.back()).empty()) lines.pop_back();
  size_t first = 0;
  while (first < lines.size() && base::trim(lines[first]).empty()) ++first;
  std::string text;
  for (size_t i = first; i < lines.size(); ++i) {
    if (i > first) text += "\r\n";
    text += base::utf8_to_cp437(base::rtrim(lines[i]));
  }
  return text;
}

}  // namespace

std::vector<ShippedHelp> parse_help_file(std::string_view name, std::string_view text) {
  std::vector<ShippedHelp> out;
  std::vector<std::string> body;
  bool box_given = false;
  auto fail = [&](size_t line, const std::string& why) {
    throw std::runtime_error(std::string(name) + ":" + std::to_string(line) + ": " + why);
  };
  // Completes the entry begun last, once its whole body is known; it runs at the next place and
  // again after the last line. The fitted box needs the finished text, so the text is set first.
  auto finish = [&] {
    if (out.empty()) return;
    ShippedHelp& h = out.back();
    h.text = finish_text(body);
    body.clear();
    if (!box_given) h.box = fitting_box(h.text);
    box_given = false;
  };
  const std::vector<std::string> lines = split_lines(text);
  for (size_t n = 1; n <= lines.size(); ++n) {
    const std::string& l = lines[n - 1];
    if (!l.empty() && l[0] == '#') continue;
    if (!l.empty() && l[0] == '[') {
      finish();
      const size_t close = l.find(']');
      const std::vector<std::string> w = words(l.substr(1, close - 1));
      // The order matters: the bracket is known to exist before the rest of the line is looked at,
      // and w has three words before w[2] is read.
      if (close == std::string::npos || !base::trim(l.substr(close + 1)).empty() || w.size() != 3 ||
          !number(w[2]))
        fail(n, "a place is [PROCEDURE FIELD LINE], with - for no field");
      out.push_back({help_lookit(w[0], w[1] == "-" ? "" : w[1], *number(w[2])),
                     {},
                     {},
                     std::string(name) + ":" + std::to_string(n)});
      continue;
    }
    if (out.empty()) {
      if (!base::trim(l).empty()) fail(n, "text before the first place");
      continue;
    }
    const std::vector<std::string> w = words(l);
    // A box line counts only directly below its place. After any body line, even a blank one, or
    // after a first box, "box 6 10 16 69" is ordinary text.
    if (body.empty() && !box_given && w.size() == 5 && w[0] == "box") {
      Box b{number(w[1]).value_or(-1), number(w[2]).value_or(-1), number(w[3]).value_or(-1),
            number(w[4]).value_or(-1)};
      // A word that is no number has become -1 and fails here. A box that usable_box would adjust
      // or reject also differs from b, so it is refused rather than quietly changed.
      if (b.top < 0 || b.left < 0 || b.bottom > 24 || b.right > 79 || usable_box(b) != b)
        fail(n, "a box is top, left, bottom, right on the screen, with room for a line");
      out.back().box = b;
      box_given = true;
      continue;
    }
    body.push_back(l);
  }
  finish();
  for (const ShippedHelp& h : out)
    if (h.text.empty()) throw std::runtime_error(h.where + ": a place without text");
  return out;
}

std::vector<ShippedHelp> shipped_help() {
  std::vector<ShippedHelp> all;
  std::map<std::string, std::string> seen;
  for (size_t i = 0; i < help_data::kFileCount; ++i) {
    const help_data::File& f = help_data::kFiles[i];
    const std::string_view text(reinterpret_cast<const char*>(f.bytes), f.size);
    for (ShippedHelp& h : parse_help_file(f.name, text)) {
      // emplace leaves an earlier entry alone, so it->second still names where the place was first
      // given.
      auto [it, fresh] = seen.emplace(h.lookit, h.where);
      if (!fresh)
        throw std::runtime_error(h.where + ": the same place as " + it->second + " (" + h.lookit +
                                 ")");
      all.push_back(std::move(h));
    }
  }
  return all;
}

std::optional<ShippedHelp> shipped_help_for(std::string_view lookit) {
  // Built on the first call only; if parsing throws, the next call tries again.
  static const std::map<std::string, ShippedHelp, std::less<>> by_place = [] {
    std::map<std::string, ShippedHelp, std::less<>> m;
    for (ShippedHelp& h : shipped_help()) m.emplace(h.lookit, std::move(h));
    return m;
  }();
  auto it = by_place.find(lookit);
  if (it == by_place.end()) return std::nullopt;
  return it->second;
}

int write_help_texts(data::Workspace& db) {
  // Parsed before the table is opened, so a malformed text throws before INHELP is made or
  // changed.
  const std::vector<ShippedHelp> texts = shipped_help();
  HelpTable table(db, true);
  data::Area& inhelp = table.area();
  int written = 0;
  for (const ShippedHelp& h : texts) {
    // A record already there is kept, whatever its text, and is not counted.
    if (find_help(inhelp, h.lookit)) continue;
    store_help(inhelp, h.lookit, HelpEntry{h.box, h.text, "", 0});
    ++written;
  }
  inhelp.flush();
  return written;
}

int write_help_texts(const std::filesystem::path& dir) {
  data::Workspace db(dir);
  const int written = write_help_texts(db);
  db.close_all();
  return written;
}

}  // namespace tools
