/*
 * Checks the lookup arrays from table to memory to disk, and the rebuilding of the indexes.
 * Casefiles put into CURRENT become lines in run.A1 through MAKE_NAME, which also leaves them in
 * NAME.ARR; codes in TWO are split between A2 and A3 in the same manner. The array files are also
 * written and read directly with SAVEARRAY, DEC_ARRAY and RESTARRAY. A parameterised suite makes
 * one change at a time, tells the array of it, and compares the outcome with a full rebuild. Each
 * test has its own office directory, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/arrays.h"
#include "support/office.h"
#include "upkeep/lookup.h"
#include "upkeep/rindex.h"

namespace {

// Options for an office without the main screen; the tests here work on tables, files and single
// messages.
support::TestOfficeOptions bare() {
  support::TestOfficeOptions o;
  o.main_screen = false;
  return o;
}

}  // namespace

TEST(ArrayFiles, TwelveElementsStoredInNameOrderAndReadBack) {
  support::TestOffice office(bare());
  std::vector<std::string> a;
  for (int i = 1; i <= 12; ++i) a.push_back("line " + std::to_string(i));
  data::SAVEARRAY(office.dir, "Name", a);
  std::string bytes = base::read_file(office.dir / "NAME.ARR");
  // The first entry is named AAAA plus the number of elements. The length 7 is given so that the
  // zero byte after the name is compared too.
  EXPECT_EQ(bytes.substr(0, 7), std::string("AAAA12\0", 7));
  EXPECT_EQ(bytes.back(), '\x1A');
  // AAAB10..12 come between AAAB1 and AAAB2.
  auto at = [&](const std::string& n) { return bytes.find(std::string(n + '\0')); };
  // The search text includes the zero byte that ends a name; without it AAAB1 could match the
  // beginning of AAAB10.
  EXPECT_LT(at("AAAB1"), at("AAAB10"));
  EXPECT_LT(at("AAAB12"), at("AAAB2"));
  // The array is found whatever the case of its name, and below with the .ARR extension written
  // out as well.
  EXPECT_EQ(data::DEC_ARRAY(office.dir, "name"), 12);
  // The vector is sized before RESTARRAY fills it; elsewhere that size comes from DEC_ARRAY.
  std::vector<std::string> back(12);
  data::RESTARRAY(office.dir, "NAME.ARR", back);
  EXPECT_EQ(back, a);
  // An array that was not saved counts as 0 elements and is no error.
  EXPECT_EQ(data::DEC_ARRAY(office.dir, "CODE9"), 0);
}

// Every element of an array of any size is stored under its name, the
// names in ascending byte order whatever their number of digits.
TEST(ArrayFiles, ElementEntriesStandInNameOrderForEverySize) {
  support::TestOffice office(bare());
  // The sizes lie on both sides of a change in the number of digits, where number order and byte
  // order part: AAAB10 sorts before AAAB2. Size 0 leaves the count entry alone.
  for (size_t n : {0u, 1u, 9u, 10u, 11u, 100u, 1234u}) {
    SCOPED_TRACE(n);
    std::vector<std::string> a;
    for (size_t i = 1; i <= n; ++i) a.push_back("line " + std::to_string(i));
    data::SAVEARRAY(office.dir, "Name", a);
    const std::string bytes = base::read_file(office.dir / "NAME.ARR");
    std::vector<std::string> names;
    // Walks the entries up to the end mark. An entry is 32 bytes of header, beginning with its
    // zero-ended name, and then its data.
    for (size_t at = 0; at < bytes.size() && bytes[at] != '\x1A';) {
      names.emplace_back(bytes.c_str() + at);
      // The data length is at bytes 16 and 17, low byte first: 44 and 1 would mean 44 + 256 = 300,
      // putting the next entry 332 bytes further on.
      at += 32 + (static_cast<unsigned char>(bytes[at + 16]) |
                  static_cast<unsigned char>(bytes[at + 17]) << 8);
    }
    // One entry for the count and one for each element.
    ASSERT_EQ(names.size(), n + 1);
    EXPECT_EQ(names[0], "AAAA" + std::to_string(n));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // The names are sorted, so equal ones would stand side by side and adjacent_find would meet
    // them.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    std::vector<std::string> back(n);
    data::RESTARRAY(office.dir, "NAME", back);
    EXPECT_EQ(back, a);
  }
}

TEST(ArrayFiles, AFileShorterThanItsCountIsRefused) {
  support::TestOffice office(bare());
  data::SAVEARRAY(office.dir, "Code1", {"a", "b", "c"});
  std::string bytes = base::read_file(office.dir / "CODE1.ARR");
  // Cuts off more than the end mark and a 32-byte header, so the last element is no longer whole
  // while the first entry still counts three.
  base::write_file_atomic(office.dir / "CODE1.ARR", bytes.substr(0, bytes.size() - 40));
  std::vector<std::string> back(3);
  EXPECT_THROW(data::RESTARRAY(office.dir, "Code1", back), base::DataError);
}

TEST(Lookup, ClientLinesInNameOrderAndNoneForAnEmptyTable) {
  support::TestOffice office(bare());
  run::MAKE_NAME(office.run);
  // No invented casefile: the table stays empty and so does the array.
  EXPECT_TRUE(office.run.A1.empty());
  office.db.use("CURRENT");
  EXPECT_EQ(office.db.current().reccount(), 0u);
  office.db.close_all();
  EXPECT_EQ(data::DEC_ARRAY(office.dir, "NAME"), 0);

  // Added out of name order, and with a name and a reference longer than the ten characters a line
  // has for each.
  office.add_current("100002", "ZEBRA HOLDINGS LIMITED", {{"REFERENCE", "CLAIM 4471-B"}});
  office.add_current("100001", "ABLE", {{"REFERENCE", "R1"}});
  office.add_current("100003", "MIDDLE");
  office.db.use("CURRENT");
  office.db.current().go_to(3);
  office.db.current().delete_record();  // a deleted casefile keeps its line
  office.db.close_all();
  base::erase_file(office.dir, "CURRNAME.NTX");  // the lines do not depend on the name index
  run::MAKE_NAME(office.run);
  ASSERT_EQ(office.run.A1.size(), 3u);
  // A line is the name in 10 characters, " - ", the reference in 10, a space and the 6-digit
  // number: 10 + 3 + 10 + 1 + 6 = 30. The number therefore starts at offset 24.
  EXPECT_EQ(office.run.A1[0], "ABLE       - R1         100001");
  EXPECT_EQ(office.run.A1[1], "MIDDLE     -            100003");
  EXPECT_EQ(office.run.A1[2], "ZEBRA HOLD - CLAIM 4471 100002");
  EXPECT_EQ(office.run.A1[0].size(), 30u);
  EXPECT_EQ(office.db.directory(), office.dir);
  EXPECT_EQ(data::DEC_ARRAY(office.dir, "NAME"), 3);
}

TEST(Lookup, MoreClientsThanTheCodeArraysHold) {
  support::TestOffice office(bare());
  // Both indexes are opened with the table so that they take in the records appended below.
  office.db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  data::Area& a = office.db.current();
  for (int i = 0; i < 5000; ++i) {
    a.append_blank();
    a.replace("FILE_NMBR", std::to_string(200000 + i));
    // Names fall as file numbers rise: 200000 is CLIENT 99999 and 204999 is CLIENT 95000. A line
    // shows ten characters, "CLIENT 950" for a hundred clients, so the order has to come from the
    // whole name.
    a.replace("CLIENTNAME", "CLIENT " + std::to_string(99999 - i));
  }
  office.db.close_all();
  run::MAKE_NAME(office.run);
  ASSERT_EQ(office.run.A1.size(), 5000u);
  EXPECT_EQ(office.run.A1.front().substr(24), "204999");
  EXPECT_EQ(office.run.A1.back().substr(24), "200000");
  EXPECT_EQ(data::DEC_ARRAY(office.dir, "NAME"), 5000);
}

// A change to CURRENT made by a screen, and the client lines that must follow.
struct ClientChange {
  // Printed when a test fails and also turned into the test's name, so two changes must not have
  // the same text.
  const char* what;
  // Runs twice on the same office, so it has to work on a table it has already changed. It must
  // also tell the array through one of the run functions.
  std::function<void(support::TestOffice&, data::Area&)> change;
};
// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// ClientChange.
void PrintTo(const ClientChange& c, std::ostream* os) {
  *os << c.what;
}

class ClientArrayFollows : public ::testing::TestWithParam<ClientChange> {};

// After each change A1 and NAME.ARR are what a rebuild from the table gives:
// once for the first change after start-up (A1 read from NAME.ARR), once for
// a change after that.
TEST_P(ClientArrayFollows, TheTableAtOnce) {
  support::TestOffice office(bare());
  office.add_current("100001", "SMITH JOHN", {{"REFERENCE", "CAR"}});
  office.add_current("100002", "ADAMS ANN");
  // Shows the same ten letters as SMITH JOHN, so the finished lines cannot tell which name comes
  // first.
  office.add_current("100003", "SMITH JOHNATHAN", {{"REFERENCE", "HOUSE"}});
  office.add_current("100004", "WILSON", {{"REFERENCE", "LEASE"}});
  run::MAKE_NAME(office.run);
  // A1 keeps its lines and loses only the keys, so the first round has to update the array without
  // them. The rebuild at the end of that round comes before the second.
  office.run.a1_keys.clear();  // as start-up leaves it
  office.open_clients();
  for (const char* round : {"first change after start-up", "a change after that"}) {
    SCOPED_TRACE(round);
    GetParam().change(office, office.db["CURRENT"]);
    // Copied now, because MAKE_NAME below makes A1 anew.
    const std::vector<std::string> kept = office.run.A1;
    std::vector<std::string> file(static_cast<size_t>(data::DEC_ARRAY(office.dir, "NAME")));
    data::RESTARRAY(office.dir, "NAME", file);
    // The file must match before the rebuild, which writes it again and would hide a missed
    // update.
    EXPECT_EQ(file, kept);
    office.db.close_all();
    run::MAKE_NAME(office.run);
    EXPECT_EQ(kept, office.run.A1);
    office.open_clients();
  }
}

// Appends a casefile as the add screen does and tells the array.
void add_casefile(data::Area& current, support::TestOffice& office, const std::string& number,
                  const std::string& name) {
  current.append_blank();
  current.replace("FILE_NMBR", number);
  current.replace("CLIENTNAME", name);
  // Called last, while the area still stands on the new record and its fields are filled.
  run::client_added(office.run, current);
}

// Changes one field of the casefile with that number as the edit screen does.
void edit_casefile(data::Area& current, support::TestOffice& office, const std::string& number,
                   const char* field, const std::string& value) {
  // Needs the file number index in control. A failed assertion leaves this function only; the
  // calling test goes on.
  ASSERT_TRUE(current.seek(number));
  current.replace(field, value);
  run::client_changed(office.run, current);
}

// Shared by all the changes. The first number is 500001, clear of the 100001 to 100004 the test
// starts with, and the two rounds get different ones.
int serial = 0;
std::string next_number() {
  return std::to_string(500000 + ++serial);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ClientArrayFollows,
    ::testing::Values(ClientChange{"a casefile added first in name order",
                                   [](support::TestOffice& o, data::Area& c) {
                                     // The second round adds another AARON, so a first place
                                     // shared by equal names is covered too.
                                     add_casefile(c, o, next_number(), "AARON");
                                   }},
                      ClientChange{"added between two names of the same first ten letters",
                                   [](support::TestOffice& o, data::Area& c) {
                                     add_casefile(c, o, next_number(), "SMITH JOHNA");
                                   }},
                      ClientChange{"added with a name that is there already (after it)",
                                   [](support::TestOffice& o, data::Area& c) {
                                     add_casefile(c, o, next_number(), "SMITH JOHN");
                                   }},
                      ClientChange{"added last",
                                   [](support::TestOffice& o, data::Area& c) {
                                     // Sorts after WILSON, so the line goes in past the end of the
                                     // array.
                                     add_casefile(c, o, next_number(), "ZZ TOP");
                                   }},
                      ClientChange{"a name changed moves the line",
                                   [](support::TestOffice& o, data::Area& c) {
                                     // Makes the two rounds differ: WILSON goes from last to first
                                     // as AAA FIRST, then to a place after ADAMS as BAKER.
                                     static int n = 0;
                                     edit_casefile(c, o, "100004", "CLIENTNAME",
                                                   n++ ? "BAKER" : "AAA FIRST");
                                   }},
                      ClientChange{"a reference changed",
                                   [](support::TestOffice& o, data::Area& c) {
                                     edit_casefile(c, o, "100002", "REFERENCE",
                                                   "NEW REF " + next_number());
                                   }},
                      ClientChange{"a file number changed",
                                   [](support::TestOffice& o, data::Area& c) {
                                     // Reached by record number, since after the first round a
                                     // search for 100001 finds nothing.
                                     c.go_to(1);
                                     c.replace("FILE_NMBR", next_number());
                                     run::client_changed(o.run, c);
                                   }},
                      ClientChange{"casefiles packed away",
                                   [](support::TestOffice& o, data::Area& c) {
                                     // Order 0 takes the indexes out of control while records are
                                     // picked by number; order 1 is put back after the pack.
                                     c.set_order(0);
                                     std::vector<uint32_t> gone;
                                     for (uint32_t r : {1u, 3u}) {
                                       // The first round removes records 1 and 3 of four. Two are
                                       // left, so the second round removes record 1 and passes
                                       // over 3.
                                       if (r > c.reccount()) continue;
                                       c.go_to(r);
                                       c.delete_record();
                                       // These are the record numbers from before the pack, which
                                       // moves the remaining records up: 2 and 4 become 1 and 2.
                                       gone.push_back(r);
                                     }
                                     c.pack();
                                     c.set_order(1);
                                     run::clients_packed(o.run, gone);
                                   }}),
    [](const auto& info) {
      // A GoogleTest name may hold letters, digits and underscores, so "added last" becomes
      // added_last.
      std::string n;
      for (char ch : std::string(info.param.what))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(Lookup, ADamagedArrayFileIsRebuiltAtStartUp) {
  support::TestOffice office(bare());
  office.add_current("100001", "SMITH");
  // Three elements that match nothing in CURRENT, so the single SMITH line expected below can come
  // only from the table.
  data::SAVEARRAY(office.dir, "Name", {"a", "b", "c"});
  std::string bytes = base::read_file(office.dir / "NAME.ARR");
  base::write_file_atomic(office.dir / "NAME.ARR", bytes.substr(0, bytes.size() - 40));
  run::load_arrays(office.run);
  EXPECT_EQ(office.run.A1, (std::vector<std::string>{"SMITH      -            100001"}));
  EXPECT_EQ(data::DEC_ARRAY(office.dir, "NAME"), 1);
  // The user is told of the rebuild on the top row; start-up does not stop for it.
  EXPECT_EQ(base::rtrim(office.row(0)), "NAME.ARR could not be read: rebuilt from CURRENT");
}

TEST(Lookup, CodesSplitByTheirFirstCharacter) {
  support::TestOffice office(bare());
  // A code that begins with a digit goes to A2, others to A3, even " 1" with its leading blank.
  office.add_two("1A", "conference");
  office.add_two("A1", "Client");
  office.add_two(" 1", "blank first");
  office.add_two("20", "Letter");
  run::MAKE_1CODE(office.run);
  run::MAKE_2CODE(office.run);
  ASSERT_EQ(office.run.A2.size(), 2u);
  // The order ignores case: in plain byte order Letter would come before conference, and Client
  // before "blank first".
  EXPECT_EQ(office.run.A2[0], "conference           - 1A  ");
  EXPECT_EQ(office.run.A2[1], "Letter               - 20  ");
  ASSERT_EQ(office.run.A3.size(), 2u);
  EXPECT_EQ(office.run.A3[0], "blank first          -  1  ");
  EXPECT_EQ(office.run.A3[1], "Client               - A1  ");
  EXPECT_EQ(data::DEC_ARRAY(office.dir, "CODE2"), 2);
}

TEST(Rindex, RebuildsEveryIndexAndLeavesTablesClosed) {
  support::TestOffice office(bare());
  for (const char* f : {"CURRNMBR.NTX", "CURRNAME.NTX", "CLOSNMBR.NTX", "CLOSNAME.NTX",
                        "SFILE_NMBR.NTX", "CODE.NTX", "REMCAL.NTX", "CRITICAL.NTX", "FILENMBR.NTX"})
    base::erase_file(office.dir, f);
  office.add_current("100001", "SMITH");
  office.db.use("CURRENT");
  office.db.current().delete_record();
  office.db.close();
  // Keeps the screens as they are shown, so the message box can be examined after it has been
  // taken away.
  office.terminal.keep_presents(true);
  run::RINDEX(office.run);
  for (const char* f : {"CURRNMBR.NTX", "CURRNAME.NTX", "CLOSNMBR.NTX", "CLOSNAME.NTX",
                        "SFILE_NMBR.NTX", "CODE.NTX", "REMCAL.NTX", "CRITICAL.NTX", "FILENMBR.NTX"})
    EXPECT_TRUE(base::file_exists(office.dir, f)) << f;
  EXPECT_FALSE(office.db.area(1).used());
  // The deleted record is in the rebuilt index.
  office.db.use("CURRENT", {"CURRNMBR"});
  EXPECT_TRUE(office.db.current().seek("100001"));
  // The last message was shown in its box; the box goes with the rebuild.
  ASSERT_FALSE(office.terminal.kept().empty());
  // Looks at the last screen kept, not the present one; the text is 18 characters long.
  EXPECT_EQ(office.terminal.kept().back()[11].substr(26, 18), "Rebuilding indexes");
  // On the present screen rows 10 to 13 are blank from column 24 to 56, the area of the box.
  for (int r = 10; r <= 13; ++r) EXPECT_EQ(office.text(r, 24, 33), std::string(33, ' ')) << r;
}
