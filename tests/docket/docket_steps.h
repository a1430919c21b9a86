// What the docket tests share: the docket's records read back, the keys
// of its three index orders, and an entry typed on the Add screen.
#pragma once
#include <string>
#include <vector>

#include "base/text.h"
#include "support/office.h"
#include "ui/keys.h"

namespace docket_test {

using Lines = std::vector<std::string>;

// Every docket record in stored order as
// "mm/dd/yy|TIME|FILE_NMBR|EVENT1|EVENT2|KIND|LENGTH", texts without their
// trailing blanks, a deletion mark as "*" in front.  REMCAL must be open;
// its order and record are put back.
inline Lines records(support::TestOffice& o) {
  data::Area& a = o.db["REMCAL"];
  const int order = a.order();
  const uint32_t recno = a.recno();
  a.set_order(0);
  Lines out;
  for (a.go_top(); !a.eof(); a.skip())
    out.push_back((a.deleted() ? "*" : "") + a.date("DAY").mdy() + "|" + a.str("TIME") + "|" +
                  base::rtrim(a.str("FILE_NMBR")) + "|" + base::rtrim(a.str("EVENT1")) + "|" +
                  base::rtrim(a.str("EVENT2")) + "|" + a.str("CRITICAL") + "|" +
                  a.num("LENGTH").to_string(1));
  a.set_order(order);
  a.go_to(recno);
  return out;
}

// The record numbers in the order of index `order` (1 date and time,
// 2 casefile, 3 kind).
inline std::vector<uint32_t> in_order(support::TestOffice& o, int order) {
  data::Area& a = o.db["REMCAL"];
  const int was = a.order();
  a.set_order(order);
  std::vector<uint32_t> out;
  for (a.go_top(); !a.eof(); a.skip()) out.push_back(a.recno());
  a.set_order(was);
  return out;
}

// One docket entry written straight into REMCAL (open or not).
inline void add_entry(support::TestOffice& o, std::string_view day, std::string_view time,
                      std::string_view kind, std::string_view event1 = "EVENT",
                      std::string_view file = "100001") {
  o.add(
      "REMCAL",
      {{"DAY", day}, {"TIME", time}, {"CRITICAL", kind}, {"EVENT1", event1}, {"FILE_NMBR", file}});
}

// Types a field's text; Enter after it unless the text fills the field's
// `slots` (a full field is left by itself).
inline void fill(support::TestOffice& o, std::string_view text, size_t slots) {
  o.type(text);
  if (text.size() < slots) o.key(ui::keys::Enter);
}

// An entry of the Add screen as typed.
struct Typed {
  std::string date = "031088", file = "100001", time = "0900", length = "", event1 = "CALL CLERK",
              event2 = "", kind = "1";
};

// The date, file number and time of an entry.
inline void type_head(support::TestOffice& o, const Typed& t) {
  fill(o, t.date, 6);
  fill(o, t.file, 6);
  fill(o, t.time, 4);
}
// Its length and event lines.
inline void type_tail(support::TestOffice& o, const Typed& t) {
  fill(o, t.length, 3);  // "1.5": the point typed, as the digits never run on into the decimals
  fill(o, t.event1, 35);
  fill(o, t.event2, 35);
}
// One entry up to the confirmation.
inline void type_entry(support::TestOffice& o, const Typed& t) {
  type_head(o, t);
  type_tail(o, t);
}
// The same entry confirmed, with its kind.
inline void post(support::TestOffice& o, const Typed& t) {
  type_entry(o, t);
  o.type("y");
  o.type(t.kind);
}

}  // namespace docket_test
