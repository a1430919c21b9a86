/*
 * Checks the records of one table against rules chosen by the table's name, and tells each fault
 * through a callback with its field and place. The constructor looks up the fields the rules need,
 * and a field left at -1 switches its rule off. For tables of entries, set_casefiles has to come
 * before the first record(). record() judges a record by itself and gathers its key,
 * add_existing() adds keys already in the table, and finish() then compares them all.
 */
#include "tabletool/rules.h"

#include <algorithm>
#include <cstdio>

#include "base/text.h"
#include "tabletool/csvfile.h"

namespace tabletool {

namespace {

int field_of(const std::vector<data::FieldDef>& fields, std::string_view name) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return static_cast<int>(i);
  return -1;
}

// Takes exactly two digits from 00 up to `most`: with 23, "07" passes while "7" and "24" do not.
bool two_digits(std::string_view s, int most) {
  if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
  return (s[0] - '0') * 10 + (s[1] - '0') <= most;
}

// A docket time: two-digit hours of a 24-hour clock, ":", two-digit
// minutes, or "REM  " for a reminder without a time.
bool docket_time(std::string_view t) {
  if (t == "REM  ") return true;
  return t.size() == 5 && t[2] == ':' && two_digits(t.substr(0, 2), 23) &&
         two_digits(t.substr(3, 2), 59);
}

std::string quoted(std::string_view stored) {
  return "\"" + to_utf8(base::rtrim(stored)) + "\"";
}

}  // namespace

// The first character lands in the highest byte and short texts are filled with zero bytes, so
// "AB" gives 0x4142000000000000 and blank text gives 0. Characters past the eighth are dropped, so
// longer texts that differ only there share a key.
uint64_t packed_key(std::string_view text) {
  const std::string t = base::rtrim(text);
  uint64_t k = 0;
  for (size_t i = 0; i < 8; ++i)
    k = k << 8 | (i < t.size() ? static_cast<unsigned char>(t[i]) : 0u);
  return k;
}

std::string unpacked_key(uint64_t key) {
  std::string t;
  // Zero bytes are the filling of packed_key and are left out, so a short key comes back at its
  // own length.
  for (int i = 7; i >= 0; --i)
    if (const char c = static_cast<char>(key >> (8 * i) & 0xFF)) t += c;
  return t;
}

std::string control_fault(std::string_view text) {
  for (unsigned char c : text) {
    // Bytes from 0x80 up pass, as code page 437 has printable characters there. Only the first
    // control character of a text is told.
    if (c >= 0x20 && c != 0x7F) continue;
    switch (c) {
      case '\t':
        return "holds a tab";
      case '\n':
        return "holds a line feed";
      case '\r':
        return "holds a carriage return";
      case '\a':
        return "holds a bell";
      case '\0':
        return "holds a zero byte";
      default: {
        char b[48];
        std::snprintf(b, sizeof b, "holds the control character 0x%02X", c);
        return b;
      }
    }
  }
  return "";
}

Rules::Rules(std::string table, const std::vector<data::FieldDef>& fields)
    : table_(std::move(table)), fields_(fields) {
  nmbr_ = field_of(fields_, "FILE_NMBR");
  if (table_ == "CURRENT") unique_ = nmbr_;
  if (table_ == "TWO") unique_ = field_of(fields_, "CODE");
  if (table_ == "SERVICE" || table_ == "CODEFIVE") kind_ = field_of(fields_, "KIND");
  if (table_ == "REMCAL") time_ = field_of(fields_, "TIME");
}

void Rules::set_casefiles(std::vector<uint64_t> numbers) {
  // record() looks numbers up by binary search, which needs them sorted.
  std::sort(numbers.begin(), numbers.end());
  casefiles_ = std::move(numbers);
}

void Rules::record(const std::function<std::string(int field)>& text, int64_t place,
                   const Report& report) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].type != data::FieldType::Character) continue;
    const std::string t = text(static_cast<int>(i));
    if (std::string bad = control_fault(t); !bad.empty())
      report(place, {static_cast<int>(i), bad + " (no screen lets one in)"});
  }
  // A blank key is told here and not gathered, so several blank records are not also told as
  // duplicates of each other.
  if (unique_ >= 0) {
    const std::string t = text(unique_);
    if (base::trim(t).empty())
      report(place, {unique_, table_ == "CURRENT" ? "a casefile without a number (blank)"
                                                  : "a billing code without a code (blank)"});
    else
      keys_.emplace_back(packed_key(t), place);
  }
  if (names_casefiles()) {
    const std::string t = text(nmbr_);
    if (!std::binary_search(casefiles_.begin(), casefiles_.end(), packed_key(t))) {
      ++unknown_;
      // The closing `true` marks the fault as an unknown casefile, for a blank number too.
      report(place, {nmbr_,
                     base::trim(t).empty()
                         ? "an entry without a casefile number (blank), which CURRENT does not have"
                         : "an entry of casefile " + quoted(t) + ", which CURRENT does not have",
                     true});
    }
  }
  if (kind_ >= 0) {
    const std::string k = text(kind_);
    if (k != "SER" && k != "EXP" && k != "PAY")
      report(place, {kind_, quoted(k) + " is not a kind of entry (SER, EXP or PAY)"});
  }
  if (time_ >= 0) {
    std::string t = text(time_);
    // The text may come without its padding, so "REM" is filled up to the "REM  " that docket_time
    // compares with.
    t.resize(5, ' ');
    if (!docket_time(t))
      report(place,
             {time_, quoted(t) + " is not a docket time (HH:MM of a 24-hour clock, or REM for a "
                                 "reminder)"});
  }
}

void Rules::add_existing(std::string_view text, int64_t place) {
  if (unique_ >= 0 && !base::trim(text).empty()) keys_.emplace_back(packed_key(text), place);
}

void Rules::finish(const std::function<std::string(int64_t place)>& first_where,
                   const Report& report) {
  // Sorted by key, and by place within a key: the first of each is kept.
  std::sort(keys_.begin(), keys_.end());
  // Records already in the table have places below 0 and sort ahead of new ones with the same key,
  // so a new record that repeats one is told against it.
  for (size_t i = 1; i < keys_.size(); ++i) {
    // A place below 0 is a record already in the table: not told.
    if (keys_[i].first != keys_[i - 1].first || keys_[i].second < 0) continue;
    // Walks back to the start of the run of equal keys: for places 4, 9 and 12, both 9 and 12 are
    // told with 4 as the first.
    size_t first = i - 1;
    while (first > 0 && keys_[first - 1].first == keys_[i].first) --first;
    const std::string key = to_utf8(unpacked_key(keys_[i].first));
    report(keys_[i].second,
           {unique_, (table_ == "CURRENT" ? "a second casefile " : "a second billing code \"") +
                         key + (table_ == "CURRENT" ? "" : "\"") + " (the first is " +
                         first_where(keys_[first].second) + ")"});
  }
  // Emptied so that another finish() does not tell the same duplicates again; the count of unknown
  // casefiles stays.
  keys_.clear();
}

}  // namespace tabletool
