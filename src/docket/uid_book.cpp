/*
 * Keeps a text file of calendar UIDs and matches its stored entries to the current docket, so that
 * an entry which moved or changed a little keeps its UID. Data runs from load through assign to
 * save: load parses the lines into entries_, assign claims a stored entry for each docket entry or
 * creates one, and save writes the result back. Cancellations and sequence numbers change only in
 * assign, so its result is lost unless save follows. The pointers given out point into entries_.
 */
#include "docket/uid_book.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "base/files.h"

namespace docket {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "# lawdesk docket UIDs 1";

// A field of the file: blanks, tabs, "%" and bytes outside ASCII as %XX.
std::string encode(std::string_view s) {
  // Fields must hold no blank, because load splits lines at whitespace: "9:30 AM" becomes
  // "9:30%20AM". A real "%" becomes "%25", which keeps the lone "%" unambiguous.
  std::string out;
  for (unsigned char c : s) {
    if (c <= 0x20 || c == '%' || c >= 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.empty() ? "%" : out;  // a lone "%" is the empty text
}

std::string decode(std::string_view s) {
  if (s == "%") return "";
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A "%" without two characters after it is kept as it stands. If stoi finds no hex digit it
    // throws, and load reports the line as damaged.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string hex64(uint64_t v) {
  char b[20];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

std::string new_uid() {
  static std::random_device rd;
  static std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd());
  return hex64(gen()) + "-" + hex64(gen()) + "@remcal.lawdesk";
}

// Joins the same six parts that operator== compares, without the record number. A part added to
// EntryPrint must be added here, in operator== and in alike.
std::string content_key(const EntryPrint& p) {
  return p.day.dtos() + "|" + p.time + "|" + p.file + "|" + p.kind + "|" + hex64(p.event1) + "|" +
         hex64(p.event2);
}

}  // namespace

// This is 64-bit FNV-1a. The digests are stored in the file, so another algorithm would make the
// texts of existing entries look changed.
uint64_t text_digest(std::string_view s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

int EntryPrint::alike(const EntryPrint& o) const {
  // Each comparison adds 0 or 1, giving 0 to 6; the record number does not count.
  return (day == o.day) + (time == o.time) + (file == o.file) + (kind == o.kind) +
         (event1 == o.event1) + (event2 == o.event2);
}

UidBook UidBook::load(const fs::path& data_dir) {
  UidBook book;
  const fs::path path = data_dir / kUidFile;
  std::error_code ec;
  if (!fs::exists(path, ec)) return book;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string(kUidFile) + " cannot be read");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string uid, seq, state, recno, day, time, file, kind, e1, e2;
    // All ten fields must be present, which is why an empty text is written as "%" and not left
    // out.
    if (!(f >> uid >> seq >> state >> recno >> day >> time >> file >> kind >> e1 >> e2))
      throw std::runtime_error(std::string(kUidFile) + " line " + std::to_string(n) +
                               " is damaged");
    UidEntry e;
    try {
      e.uid = uid;
      e.sequence = std::stoi(seq);
      e.cancelled = state == "C";
      e.print.recno = static_cast<uint32_t>(std::stoul(recno));
      e.print.day = base::Date::from_dtos(decode(day));
      e.print.time = decode(time);
      e.print.file = decode(file);
      e.print.kind = decode(kind);
      e.print.event1 = std::stoull(e1, nullptr, 16);
      e.print.event2 = std::stoull(e2, nullptr, 16);
    } catch (const std::exception&) {
      throw std::runtime_error(std::string(kUidFile) + " line " + std::to_string(n) +
                               " is damaged");
    }
    book.entries_.push_back(std::move(e));
  }
  return book;
}

void UidBook::save(const fs::path& data_dir) const {
  std::ostringstream out;
  out << kHeader << "\n";
  for (const UidEntry& e : entries_) {
    const EntryPrint& p = e.print;
    out << e.uid << '\t' << e.sequence << '\t' << (e.cancelled ? "C" : "L") << '\t' << p.recno
        << '\t' << encode(p.day.empty() ? "" : p.day.dtos()) << '\t' << encode(p.time) << '\t'
        << encode(p.file) << '\t' << encode(p.kind) << '\t' << hex64(p.event1) << '\t'
        << hex64(p.event2) << "\n";
  }
  const fs::path path = data_dir / kUidFile;
  const fs::path tmp = data_dir / (std::string(kUidFile) + ".NEW");
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << out.str();
    f.flush();
    // The flush brings a failed write to light here, before the rename, so the old book stays in
    // place. The enclosing block closes the stream before the file is renamed.
    if (!f) throw std::runtime_error(std::string(kUidFile) + " cannot be written");
  }
  fs::rename(tmp, path);
}

std::vector<const UidEntry*> UidBook::assign(const std::vector<EntryPrint>& docket,
                                             base::Date today, int keep_days) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  // claim[i] is the book index found for docket entry i, and used[j] keeps a book entry from being
  // claimed twice. Each pass finishes over the whole docket before a looser one starts, so a near
  // match cannot take an entry that matches exactly.
  std::vector<size_t> claim(docket.size(), kNone);
  std::vector<bool> used(entries_.size(), false);
  std::map<uint32_t, size_t> by_recno;
  std::map<std::string, std::vector<size_t>> by_content;
  for (size_t j = 0; j < entries_.size(); ++j) {
    // Cancelled entries stay out of both maps, so an entry that reappears gets a new UID.
    if (entries_[j].cancelled) continue;
    by_recno.emplace(entries_[j].print.recno, j);
    by_content[content_key(entries_[j].print)].push_back(j);
  }
  auto take = [&](size_t i, size_t j) {
    claim[i] = j;
    used[j] = true;
  };
  // 1. The same record, unchanged.
  for (size_t i = 0; i < docket.size(); ++i) {
    auto it = by_recno.find(docket[i].recno);
    if (it != by_recno.end() && !used[it->second] && entries_[it->second].print == docket[i])
      take(i, it->second);
  }
  // 2. An unchanged entry on another record (a pack closed the records up).
  for (size_t i = 0; i < docket.size(); ++i) {
    if (claim[i] != kNone) continue;
    auto it = by_content.find(content_key(docket[i]));
    if (it == by_content.end()) continue;
    // Identical entries share a key; each takes the next unused one, so two equal entries keep two
    // UIDs.
    for (size_t j : it->second) {
      if (!used[j]) {
        take(i, j);
        break;
      }
    }
  }
  // 3. The same record, changed in at most half its parts.
  for (size_t i = 0; i < docket.size(); ++i) {
    if (claim[i] != kNone) continue;
    auto it = by_recno.find(docket[i].recno);
    // The threshold guards against a record number that now holds a different entry. With a new
    // day and time, four parts agree and the UID stays; with four parts changed, only two agree
    // and it is not claimed here.
    if (it != by_recno.end() && !used[it->second] &&
        entries_[it->second].print.alike(docket[i]) >= 3)
      take(i, it->second);
  }
  // 4. Another record changed in one part (changed, and moved by a pack).
  for (size_t i = 0; i < docket.size(); ++i) {
    if (claim[i] != kNone) continue;
    for (size_t j = 0; j < entries_.size(); ++j) {
      if (!used[j] && !entries_[j].cancelled && entries_[j].print.alike(docket[i]) >= 5) {
        take(i, j);
        break;
      }
    }
  }
  // Gone from the docket: cancelled, with the day it had.
  for (size_t j = 0; j < entries_.size(); ++j) {
    // This must run before new entries are appended, because used has room only for the entries
    // the book held at the start.
    if (!used[j] && !entries_[j].cancelled) {
      entries_[j].cancelled = true;
      ++entries_[j].sequence;
    }
  }
  for (size_t i = 0; i < docket.size(); ++i) {
    if (claim[i] == kNone) {
      entries_.push_back(UidEntry{new_uid(), 0, false, docket[i]});
      claim[i] = entries_.size() - 1;
      continue;
    }
    UidEntry& e = entries_[claim[i]];
    // The comparison has to precede the overwrite below. It ignores the record number, so an entry
    // that only moved keeps its sequence while its new record number is stored.
    if (!(e.print == docket[i])) ++e.sequence;
    e.print = docket[i];
  }
  // Cancelled long ago: forgotten.  The live entries come first in the
  // docket's order, so that the file reads like the docket.
  std::vector<UidEntry> kept;
  kept.reserve(entries_.size());
  for (size_t i = 0; i < docket.size(); ++i) kept.push_back(entries_[claim[i]]);
  for (const UidEntry& e : entries_) {
    // The age counts from the entry's own day, not from its cancellation. With 400 days, one dated
    // exactly 400 days before today stays and one dated 401 days before goes; one without a day is
    // dropped at once.
    if (e.cancelled && !(e.print.day.empty() || e.print.day < today - keep_days)) kept.push_back(e);
  }
  entries_ = std::move(kept);
  std::vector<const UidEntry*> out;
  // The first docket.size() elements are the live entries in docket order. The pointers are taken
  // after the vector is replaced, and the next assign makes them invalid.
  for (size_t i = 0; i < docket.size(); ++i) out.push_back(&entries_[i]);
  return out;
}

std::vector<const UidEntry*> UidBook::cancelled() const {
  std::vector<const UidEntry*> out;
  for (const UidEntry& e : entries_)
    if (e.cancelled) out.push_back(&e);
  return out;
}

}  // namespace docket
