// The docket's groups of entries (a critical deadline with its reminders,
// a trial set, the appeal ticklers) under a write that fails half-way
// through the group, through the menus as the user reaches them: the
// retry question; Y stores the whole group once, N leaves the screen with
// none of it, and REMCAL's three indexes hold exactly its records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "base/text.h"
#include "docket_steps.h"
#include "menus/tree.h"
#include "run/failure.h"
#include "support/disk_limits.h"
#include "support/office.h"
#include "ui/keys.h"

namespace fs = std::filesystem;

namespace {

namespace keys = ui::keys;
using docket_test::Lines;

// A little-endian number of the table file's header.
uint32_t header_number(const fs::path& dbf, int at, int bytes) {
  std::ifstream in(dbf, std::ios::binary);
  unsigned char h[12] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  uint32_t n = 0;
  for (int i = bytes - 1; i >= 0; --i) n = n << 8 | h[at + i];
  return n;
}
uint32_t record_count(const fs::path& dbf) {
  return header_number(dbf, 4, 4);
}

struct Case {
  const char* what;
  std::function<void(support::TestOffice&)> keys;  // from the main menu to the stored group
  std::string first_of_line;                       // the failure line's place
  Lines group;                                     // the records the group stores
  std::string menu;                                // the bar the screen was reached from
};

const std::string kRe = "SMITH VS. JONES-> 06/30/88";

// From the main menu: Docket, Add, one entry; then Esc leaves the screen.
std::function<void(support::TestOffice&)> add_screen(
    std::function<void(support::TestOffice&)> entry) {
  return [entry](support::TestOffice& o) {
    o.type("da");
    entry(o);
  };
}

const Case kCases[] = {
    {"a critical deadline with its reminders",
     add_screen([](support::TestOffice& o) {
       docket_test::Typed t;
       t.time = "1000";
       t.length = "1.5";
       t.event1 = "FILE RESPONSE";
       t.event2 = "HEARING";
       t.kind = "3";
       docket_test::post(o, t);
     }),
     "Proc M_DA line 9",
     {"03/10/88|10:00|100001|FILE RESPONSE|HEARING|3|1.5",
      "03/08/88|REM  |100001|FILE RESPONSE|HEARING->03/10/88| |0.0",
      "03/05/88|REM  |100001|FILE RESPONSE|HEARING->03/10/88| |0.0",
      "03/03/88|REM  |100001|FILE RESPONSE|HEARING->03/10/88| |0.0"},
     "Return Add Print Display Clear"},
    {"a trial set",
     add_screen([](support::TestOffice& o) {
       docket_test::fill(o, "063088", 6);
       docket_test::fill(o, "200002", 6);
       docket_test::fill(o, "0130", 4);
       docket_test::fill(o, "3.0", 3);
       o.key(keys::Up);  // the case-name box instead of the event lines
       o.type("smith vs. jones");
       o.key(keys::Enter);
       o.type("y");
     }),
     "Proc TRIAL1 line ",
     {"06/30/88|13:30|200002|**** TRIAL TODAY ****  RE: -->|SMITH VS. JONES|3|0.0",
      "06/25/88|REM  |200002|PREPARE MOTION IN LIMINE RE:|" + kRe + "|2|0.0",
      "06/23/88|REM  |200002|PREPARE TRIAL NOTEBOOK RE:|" + kRe + "|2|0.0",
      "06/19/88|REM  |200002|MUST AMEND PETITION NOW RE:|" + kRe + "|2|0.0",
      "05/31/88|REM  |200002|PREPARE SPECIAL ISSUES RE:|" + kRe + "|2|0.0",
      "05/21/88|REM  |200002|MUST SUPPLEMENT DISCOVERY RE:|" + kRe + "|2|0.0",
      "05/01/88|REM  |200002|TWO MONTHS UNTIL TRIAL RE:|" + kRe + "|2|0.0"},
     "Return Add Print Display Clear"},
    {"the appeal ticklers",
     [](support::TestOffice& o) {
       o.type("dpa");  // Docket, Print, Appeals
       o.type("100001");
       o.type("010488");
       o.type("Y");
       o.key(keys::Enter);  // the printer is ready
       o.type("Y");         // ticklers
     },
     "Proc M_DPAM line ",
     {"01/29/88|REM  |100001|Must file New Trial|SMITH JOHN|3|0.0",
      "03/14/88|REM  |100001|File app. limit|SMITH JOHN|3|0.0",
      "03/29/88|REM  |100001|File app. bond|SMITH JOHN|3|0.0",
      "04/08/88|REM  |100001|File record ct. app.|SMITH JOHN|3|0.0"},
     "Return Date File# Critical Appeals"},
};

// An office whose docket holds a hundred entries, so that REMCAL.DBF is
// larger than every index file: a limit on the size of files lets the
// table take two more records of a group and fails the third.
struct DocketOffice {
  DocketOffice() {
    o.add_current("100001", "SMITH JOHN");
    for (int i = 0; i < 100; ++i)
      docket_test::add_entry(o, "02/" + base::pad(std::to_string(1 + i % 28), 2) + "/88", "REM  ",
                             "1", "OLD ENTRY " + std::to_string(i));
    before = stored();
    limit = fs::file_size(dbf) + 2 * header_number(dbf, 10, 2);
    for (const char* ix : {"REMCAL.NTX", "FILENMBR.NTX", "CRITICAL.NTX"})
      EXPECT_LT(fs::file_size(o.dir / ix) + 2048, limit) << ix;
  }

  // Runs the main menu until the key script ends.
  void main_menu() {
    try {
      o.play([&] { menus::M_(o.run); });
    } catch (const run::ProgramExit& e) {
      ADD_FAILURE() << "the program ended: " << e.message;
    }
  }

  // REMCAL read back from its files; every index order lists each record
  // once.
  Lines stored() {
    o.db.close_all();
    o.open_docket();
    Lines got = docket_test::records(o);
    for (int order = 1; order <= 3; ++order) {
      std::vector<uint32_t> in = docket_test::in_order(o, order);
      std::sort(in.begin(), in.end());
      std::vector<uint32_t> all(got.size());
      std::iota(all.begin(), all.end(), 1u);
      EXPECT_EQ(in, all) << "index order " << order;
    }
    o.db.close_all();
    return got;
  }

  support::TestOffice o;
  fs::path dbf = o.dir / "REMCAL.DBF";
  Lines before;
  uintmax_t limit = 0;
};

TEST(DocketGroupWrite, YStoresTheWholeGroupOnceNStoresNoneOfIt) {
  for (const Case& c : kCases) {
    for (bool retry : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (retry ? ", Y" : ", N"));
      DocketOffice d;
      support::TestOffice& o = d.o;
      // The question, with the table's count and size while it is asked.
      std::vector<std::string> asked;
      uint32_t count_asked = 0;
      uintmax_t size_asked = 0;
      const uintmax_t size_before = fs::file_size(d.dbf);
      {
        support::FileSizeLimit small(d.limit);
        bool showing = false;
        o.terminal.on_present = [&](const ui::Screen& s) {
          const std::string row0 = s.row_text(0);
          const bool question = row0.find("Retry? (Y/N)") != std::string::npos;
          if (question && !showing) {
            asked.push_back(row0);
            count_asked = record_count(d.dbf);
            size_asked = fs::file_size(d.dbf);
            if (retry) small.lift();  // the user freed space
          }
          showing = question;
        };
        c.keys(o);
        o.type(retry ? "y" : "n");
        if (retry) o.key(keys::Esc);  // the screen goes on after the group; Esc leaves it
        d.main_menu();
      }
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].substr(0, c.first_of_line.size()), c.first_of_line);
      EXPECT_NE(asked[0].find(", write error REMCAL.DBF (27) file too large"), std::string::npos)
          << asked[0];
      // The records of the group written before the failure were taken
      // back before the question, out of the file too: a reader that reads
      // to the end mark reads none of them.
      EXPECT_EQ(size_asked, size_before);
      EXPECT_EQ(count_asked, d.before.size());
      // The screen was left; its menu is back.
      EXPECT_EQ(base::rtrim(o.text(0, 0, 40)), c.menu);
      Lines want = d.before;
      if (retry) want.insert(want.end(), c.group.begin(), c.group.end());
      EXPECT_EQ(d.stored(), want);
    }
  }
}

}  // namespace
