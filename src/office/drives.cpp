/*
 * Turns the office's configuration text into host paths and printer destinations. load_config
 * reads LAWDESK.CFG line by line and stores each accepted entry; the lookups then answer from what
 * was stored or fall back to a default. Relative directories are joined to the start directory
 * given at construction. Letters and port names are brought to upper case both when stored and
 * when looked up, so both sides must keep the same folding.
 */
#include "office/drives.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/files.h"
#include "base/text.h"

namespace run {
namespace fs = std::filesystem;

namespace {

bool is_letter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

std::string port_key(std::string_view port) {
  return base::upper(base::trim(port));
}

// The name of a docket setting, words joined by one blank, lower case; empty
// for any other entry.
std::string setting_key(std::string_view lhs) {
  // Reading word by word lets "Court   Days" and "court days" give the same key.
  std::istringstream words{std::string(lhs)};
  std::string word, key;
  while (words >> word) key += (key.empty() ? "" : " ") + base::lower(word);
  for (const char* known : {"holidays", "court days", "time zone", "event length", "alarm"})
    if (key == known) return key;
  return "";
}

// What is wrong with a docket setting's value, or empty.
std::string setting_fault(const std::string& key, const std::string& value) {
  const std::string v = base::lower(value);
  // The length is tested first because the indexing needs five characters. 09:00 passes with hour
  // 9 and minute tens 0; 24:00 and 12:60 fail.
  auto clock = [](std::string_view t) {
    return t.size() == 5 && t[2] == ':' && std::isdigit(static_cast<unsigned char>(t[0])) &&
           std::isdigit(static_cast<unsigned char>(t[1])) &&
           std::isdigit(static_cast<unsigned char>(t[3])) &&
           std::isdigit(static_cast<unsigned char>(t[4])) &&
           (t[0] - '0') * 10 + (t[1] - '0') < 24 && t[3] < '6';
  };
  if (value.empty()) return "nothing after \"=\"";
  if (key == "court days" && v != "mark" && v != "move") return "court days is mark or move";
  if (key == "event length") {
    char* end = nullptr;
    const double h = std::strtod(value.c_str(), &end);
    // Text left after the number is refused, so 1.5 passes and 1h does not. The range is a negated
    // condition so that NaN, which strtod accepts, fails too.
    if (*end != '\0' || !(h > 0 && h <= 24)) return "event length is hours, above 0 up to 24";
  }
  if (key == "alarm" && v != "none") {
    std::istringstream in(value);
    std::string at, days, extra;
    in >> at >> days >> extra;
    // "09:00 1" gives a time, one count and no third word. The count may be absent and has at most
    // two digits, so 0 to 99.
    if (!clock(at) || !extra.empty() ||
        (!days.empty() &&
         (days.size() > 2 || days.find_first_not_of("0123456789") != std::string::npos)))
      return "alarm is none, or HH:MM and the working days before (09:00 1)";
  }
  return "";
}

}  // namespace

bool known_port(std::string_view name) {
  const std::string p = port_key(name);
  return p == "LPT1" || p == "LPT2" || p == "LPT3" || p == "COM1" || p == "COM2";
}

bool valid_queue(std::string_view q) {
  if (q.empty() || q.front() == '-') return false;
  for (char c : q) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-')
      return false;
  }
  return true;
}

Drives::Drives(fs::path start_dir) : start_(std::move(start_dir)) {}

void Drives::map_drive(char letter, fs::path dir) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (dir.is_relative()) dir = start_ / dir;
  drives_[letter] = dir.lexically_normal();
}

fs::path Drives::drive(char letter) const {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  auto it = drives_.find(letter);
  // The fallback is worked out at lookup, so an office line placed after the drive lines still
  // counts for letters without one.
  return it == drives_.end() ? office_dir() : it->second;
}

void Drives::load_config() {
  auto file = base::find_file(start_, "LAWDESK.CFG");
  if (!file) return;
  std::ifstream in(*file);
  if (!in) throw std::runtime_error("LAWDESK.CFG cannot be read");
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    // Blank and comment lines count too, so that a message gives the line's real place in the
    // file.
    ++n;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string line = base::trim(raw);
    if (line.empty() || line.front() == '#') continue;
    auto bad = [&](const std::string& why) {
      return std::runtime_error("LAWDESK.CFG line " + std::to_string(n) + ": " + why);
    };
    size_t eq = line.find('=');
    if (eq == std::string::npos) throw bad("\"=\" missing");
    std::istringstream lhs(line.substr(0, eq));
    std::string word, name, extra;
    lhs >> word >> name >> extra;
    std::string value = base::trim(line.substr(eq + 1));
    word = base::lower(word);
    // Docket settings are tried first: "court days" would otherwise split into word "court" and
    // name "days" and end as an unknown entry.
    if (const std::string key = setting_key(line.substr(0, eq)); !key.empty()) {
      if (const std::string fault = setting_fault(key, value); !fault.empty()) throw bad(fault);
      set_setting(key, value);
      continue;
    }
    if (word == "office" && name.empty()) {
      if (value.empty()) throw bad("nothing after \"=\"");
      fs::path dir = value;
      if (dir.is_relative()) dir = start_ / dir;
      office_ = dir.lexically_normal();
      continue;
    }
    if (word == "backups" && name.empty()) {
      // Length and digits are checked before std::stoi, so the conversion can neither throw nor
      // overflow; 0 and 0000 reach it and fail the last test.
      if (value.empty() || value.size() > 4 ||
          value.find_first_not_of("0123456789") != std::string::npos || std::stoi(value) < 1)
        throw bad("backups is a number from 1 to 9999");
      set_backups_kept(std::stoi(value));
      continue;
    }
    if (!extra.empty() || name.empty()) throw bad("expected \"drive X =\" or \"port NAME =\"");
    if (value.empty()) throw bad("nothing after \"=\"");
    if (word == "drive") {
      if (name.size() != 1 || !is_letter(name[0])) throw bad("a drive is one letter A to Z");
      map_drive(name[0], value);
    } else if (word == "port") {
      std::string port = port_key(name);
      if (!known_port(port)) throw bad("ports are LPT1, LPT2, LPT3, COM1 and COM2");
      std::istringstream rhs(value);
      std::string kind;
      rhs >> kind;
      // The value is already trimmed, so the kind's length marks where the target begins: "file
      // LPT1.PRN" leaves "LPT1.PRN". Only the kind is lowered afterwards, which keeps the target's
      // case and inner blanks.
      std::string target = base::trim(value.substr(kind.size()));
      kind = base::lower(kind);
      if (target.empty() && kind == "pdf") target = "PDF";
      if (target.empty()) throw bad("the port's destination is missing");
      PortDestination d;
      if (kind == "file") {
        d.kind = PortDestination::Kind::File;
      } else if (kind == "device") {
        d.kind = PortDestination::Kind::Device;
      } else if (kind == "queue") {
        d.kind = PortDestination::Kind::Queue;
        if (!valid_queue(target)) throw bad("a queue name is letters, digits, \"_\", \".\", \"-\"");
      } else if (kind == "pdf") {
        d.kind = PortDestination::Kind::Pdf;
      } else if (kind == "pdf-queue") {
        d.kind = PortDestination::Kind::PdfQueue;
        if (!valid_queue(target)) throw bad("a queue name is letters, digits, \"_\", \".\", \"-\"");
      } else {
        throw bad("a port goes to \"file\", \"device\", \"queue\", \"pdf\" or \"pdf-queue\"");
      }
      d.target = target;
      map_port(port, d);
    } else {
      throw bad("unknown entry \"" + word + "\"");
    }
  }
}

std::string Drives::normalize(std::string_view dos_dir) {
  std::string d = base::rtrim(dos_dir);
  // The cut can leave blanks at the new end, hence the second trim. A closing backslash is added
  // after it, so the result can be 63 characters long.
  if (d.size() > 62) d = base::rtrim(d.substr(0, 62));
  if (d.size() == 1 && is_letter(d[0])) return d + ":";
  if (d.empty() || (d.back() != ':' && d.back() != '\\')) d += '\\';
  return d;
}

fs::path Drives::resolve(std::string_view dos_dir) const {
  std::string d = normalize(dos_dir);
  fs::path root = start_;
  std::string rest = d;
  if (d.size() >= 2 && d[1] == ':' && is_letter(d[0])) {
    root = drive(d[0]);
    rest = d.substr(2);
  }
  // Each part is found in its parent without regard to case; "." is
  // dropped and ".." never climbs above the drive's own directory.
  std::vector<std::string> parts;
  std::string part;
  // Ends the part being gathered; an empty one comes from a leading or doubled separator. For
  // "C:\LAW\..\..\DATA" the first ".." removes LAW, the second finds nothing to remove, and DATA
  // alone is left under the drive.
  auto flush = [&] {
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  fs::path p = root;
  for (const auto& name : parts) {
    if (auto found = base::find_file(p, name)) {
      p = *found;
    } else {
      // A part not found is added as typed, so a path to something not yet made can still be
      // returned.
      p /= name;
    }
  }
  return p;
}

std::string Drives::setting(std::string_view name) const {
  auto it = settings_.find(name);
  return it == settings_.end() ? std::string() : it->second;
}

void Drives::set_setting(std::string_view name, std::string value) {
  settings_[std::string(name)] = std::move(value);
}

void Drives::map_port(std::string_view port, PortDestination dest) {
  ports_[port_key(port)] = std::move(dest);
}

PortDestination Drives::port(std::string_view port) const {
  std::string key = port_key(port);
  PortDestination d;
  auto it = ports_.find(key);
  if (it != ports_.end()) {
    d = it->second;
  } else {
    // The name is not checked against the known ports here: an unmapped "lpt1" gives LPT1.PRN.
    d.kind = PortDestination::Kind::File;
    d.target = key + ".PRN";
  }
  // Only a relative file target is joined to the start directory; targets of the other kinds come
  // back as mapped.
  if (d.kind == PortDestination::Kind::File && fs::path(d.target).is_relative())
    d.target = (start_ / d.target).string();
  return d;
}

}  // namespace run
