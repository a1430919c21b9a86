/*
 * Opens the docket table, turns typed times into stored codes, writes groups of entries and runs
 * input forms for the docket screens. A typed time should pass the check before it is coded, since
 * the coding step does not reject bad hours.
 */
#include "docket/docket_common.h"

#include <cctype>
#include <cstdio>

#include "base/text.h"
#include "run/failure.h"
#include "run/guards.h"

namespace docket {

const std::vector<std::string>& remcal_indexes() {
  static const std::vector<std::string> kIndexes{"REMCAL", "FILENMBR", "CRITICAL"};
  return kIndexes;
}

void open_remcal(run::Run& run) {
  run::with_retry(run, [&] { run.db.use("REMCAL", remcal_indexes()); });
  run.db.current().go_top();
}

int text_value(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  int sign = 1;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    if (s[i] == '-') sign = -1;
    ++i;
  }
  int v = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
    v = v * 10 + (s[i] - '0');
  return sign * v;
}

namespace {

bool untimed(std::string_view t) {
  return !t.empty() && (t[0] == 'R' || t[0] == 'r');
}

int hours_of(std::string_view t) {
  // Characters 1 and 2 are the hour and 4 and 5 the minute, so "01:30" gives 1 and 30; the
  // separator is not checked.
  return text_value(base::substr(t, 1, 2));
}

int minutes_of(std::string_view t) {
  return text_value(base::substr(t, 4, 2));
}

}  // namespace

bool time_text_ok(std::string_view t) {
  // Tested before the digits: "R" would read as hour 0 and be refused.
  if (untimed(t)) return true;
  const int h = hours_of(t), m = minutes_of(t);
  return h >= 1 && h <= 12 && m >= 0 && m <= 59;
}

std::string time_code(std::string_view t) {
  if (untimed(t)) return std::string(kUntimed);
  int h = hours_of(t);
  if (h >= 1 && h <= 6) h += 12;
  // Two digits each, so that the day's entries sort in time order.
  char buf[8];
  // The remainders hold each number to two digits whatever was passed in.
  std::snprintf(buf, sizeof buf, "%02d:%02d", h % 100, minutes_of(t) % 100);
  return buf;
}

void store_entries(run::Run& run, data::Area& remcal, const std::vector<Entry>& group,
                   std::source_location at) {
  // The callback fills the record for entry n from the group; the group must stay unchanged until
  // the call returns, since it is captured by reference.
  run::store_records(
      run, remcal, group.size(),
      [&](data::Area& a, size_t n) {
        const Entry& e = group[n];
        a.replace("LENGTH", e.length);
        a.replace("DAY", e.day);
        a.replace("FILE_NMBR", e.file_nmbr);
        a.replace("TIME", e.time);
        a.replace("EVENT1", e.event1);
        a.replace("EVENT2", e.event2);
        a.replace("CRITICAL", e.kind);
      },
      at);
}

int read_form(run::Run& run, std::vector<ui::Field> fields, bool up_down) {
  run::Setting<bool> read_exit(run.forms.read_exit, up_down);
  ui::Form form(run.screen, run.keys, run.forms);
  for (ui::Field& f : fields) form.add(std::move(f));
  return form.read().exit_key;
}

}  // namespace docket
