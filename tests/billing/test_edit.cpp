// Entry correction: the grid over SERVICE, its marks, edits and new entries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "billing/edit.h"
#include "support/office.h"
#include "ui/keys.h"

namespace {

namespace k = ui::keys;
using Lines = std::vector<std::string>;

// SERVICE in index order as "FILE_NMBR DATE AMOUNT", a mark as "*" in front.
Lines in_order(support::TestOffice& o) {
  // The walk goes through the area's index order and includes entries marked for deletion, so a
  // mark left behind shows up as "*". It ends with the record pointer at eof and does not put it
  // back.
  data::Area& a = o.db["SERVICE"];
  Lines out;
  for (a.go_top(); !a.eof(); a.skip())
    out.push_back((a.deleted() ? "*" : "") + a.str("FILE_NMBR") + " " + a.date("DATE").mdy() + " " +
                  a.num("AMOUNT").to_string());
  return out;
}

// Each test gets its own office, so marks, edits and removals don't carry over from one test to
// the next.
class EntryGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    o.open_clients();
    // The amount agrees with its parts: 125 an hour for 2.50 hours is 312.50. The three entries
    // are added in ascending casefile order, so record numbers and index order match until a test
    // edits a key.
    o.add_service("100001", "12/01/26", "SER", "312.50",
                  {{"SECOND", "Conference client"}, {"HOURLYRATE", "125"}, {"HOURS", "2.50"}});
    o.add_service("200002", "12/02/26", "EXP", "20.00", {{"SECOND", "Filing fee"}});
    o.add_service("300003", "12/03/26", "PAY", "100.00", {{"SECOND", "Payment"}});
  }
  // Runs the grid over the keys; true when it returned by itself.
  bool edit(std::initializer_list<int> keys) {
    for (int key : keys) o.key(key);
    // A false result means the keys ran out while the grid was still waiting for one. Tests that
    // read the grid off the screen therefore leave out the last Esc and expect false.
    return o.play([&] { billing::EDIT(o.run); });
  }
  support::TestOffice o;
};

TEST_F(EntryGrid, DrawsFrameHeadingsStatusAndHelp) {
  EXPECT_FALSE(edit({}));
  EXPECT_TRUE(support::screen_is(o.shot_now(), R"(
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒Hit ESC to exit▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒╒═════════════════════════════════════════════════════════════════════════╕▒▒
▒▒▒│                                             Record 1/3                  │▒▒
▒▒▒│ACTIVITY DATE     KIND SECOND                                            │▒▒
▒▒▒╞═════════════════════════════════════════════════════════════════════════╡▒▒
▒▒▒│100001   12/01/26 SER  Conference client                                 │▒▒
▒▒▒│200002   12/02/26 EXP  Filing fee                                        │▒▒
▒▒▒│300003   12/03/26 PAY  Payment                                           │▒▒
▒▒▒│                                                                         │▒▒
▒▒▒│                                                                         │▒▒
▒▒▒│                                                                         │▒▒
▒▒▒│                                                                         │▒▒
▒▒▒│                                                                         │▒▒
▒▒▒│                                                                         │▒▒
▒▒▒│                                                                         │▒▒
▒▒▒│                                                                         │▒▒
▒▒▒╘═════════════════════════════════════════════════════════════════════════╛▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒Hit (CR) to edit an entry when it is highlighted▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒Hit (delete) key to delete an entire entry▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
                                                           December 22nd, 2026
)"));
  // The highlight stands on the first cell.
  EXPECT_EQ(o.screen.at(8, 4).attr, o.screen.colors().enhanced);
  // The first column is as wide as its heading, ACTIVITY: eight cells from column 4, then a blank,
  // so the date starts at column 13.
  EXPECT_NE(o.screen.at(8, 13).attr, o.screen.colors().enhanced);
}

TEST_F(EntryGrid, StatusRowFollowsTheHighlight) {
  struct Case {
    std::vector<int> keys;
    // The 41 cells are a 9-wide mark, a 4-wide gap, "Record 1/3" (10) and 18 more for the end
    // flags; "Record" thus starts at column 36 + 9 + 4 = 49.
    std::string status;  // columns 36 to 76
  };
  const std::string gap(4, ' ');
  for (const Case& c : std::vector<Case>{
           {{k::Down}, "         " + gap + "Record 2/3" + std::string(18, ' ')},
           {{k::Up}, "         " + gap + "Record 1/3" + std::string(12, ' ') + " <bof>"},
           {{k::Del}, "<Deleted>" + gap + "Record 1/3" + std::string(18, ' ')},
           {{k::Down, k::Down, k::Down},
            "         " + gap + "Record " + std::string(16, ' ') + "<eof>"},
           {{k::PgDn, k::PgDn}, "         " + gap + "Record 3/3" + std::string(12, ' ') + " <eof>"},
           // A value of a new entry being typed.
           {{k::Down, k::Down, k::Down, k::Enter},
            "         " + gap + "Record " + std::string(16, ' ') + "<new>"},
       }) {
    SCOPED_TRACE(c.status);
    support::TestOffice& office = o;
    // No case ends with Esc, so the grid is still open when its status row is read. Three Downs
    // step past the last entry onto the blank row, which has no record number, while PgDn stops on
    // record 3.
    for (int key : c.keys) office.key(key);
    EXPECT_FALSE(office.play([&] { billing::EDIT(office.run); }));
    EXPECT_EQ(office.text(5, 36, 41), c.status);
    // Take the grid's mark away for the next case.
    data::Area& a = office.db["SERVICE"];
    // The cases share one office, so a mark left by the Del case would still be there when the
    // next one opens the grid.
    for (a.go_top(); !a.eof(); a.skip()) a.recall();
  }
}

TEST_F(EntryGrid, DelTwiceLeavesTheEntryUnmarked) {
  // Del toggles the mark and leaves the highlight where it is, so the second Del reaches the same
  // entry.
  EXPECT_TRUE(edit({k::Down, k::Del, k::Del, k::Esc}));
  EXPECT_EQ(in_order(o),
            (Lines{"100001 12/01/26 312.50", "200002 12/02/26 20.00", "300003 12/03/26 100.00"}));
  EXPECT_EQ(o.db.current().alias(), "CURRENT");
}

TEST_F(EntryGrid, LeavingWithAMarkedEntryRemovesIt) {
  EXPECT_TRUE(edit({k::Down, k::Del, k::Esc}));
  EXPECT_EQ(in_order(o), (Lines{"100001 12/01/26 312.50", "300003 12/03/26 100.00"}));
  // The record count includes marked records, so 2 shows that the entry is really gone and not
  // just hidden.
  EXPECT_EQ(o.db["SERVICE"].reccount(), 2u);
  EXPECT_EQ(o.db.current().alias(), "CURRENT");
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
}

// The sixth digit fills the field, which ends the edit and writes the value without an Enter.
TEST_F(EntryGrid, ANewCasefileNumberMovesTheEntry) {
  // The first entry gets 400004: it goes to the end, the highlight with it.
  EXPECT_FALSE(edit({k::Enter, '4', '0', '0', '0', '0', '4'}));
  EXPECT_EQ(in_order(o),
            (Lines{"200002 12/02/26 20.00", "300003 12/03/26 100.00", "400004 12/01/26 312.50"}));
  EXPECT_EQ(o.text(8, 4, 6), "200002");
  EXPECT_EQ(o.text(9, 4, 6), "300003");
  EXPECT_EQ(o.text(10, 4, 6), "400004");
  // Enter moved the highlight one column right, onto the date.
  EXPECT_EQ(o.screen.at(10, 13).attr, o.screen.colors().enhanced);
  // The entry is now last in index order but keeps its record number, 1, because only its key
  // changed.
  EXPECT_EQ(o.text(5, 49, 10), "Record 1/3");
}

TEST_F(EntryGrid, ANewDateMovesTheEntryWithinItsCasefile) {
  o.add_service("100001", "12/05/26", "EXP", "7.00");
  // The 12/01 entry of 100001 becomes 12/09 and goes after the 12/05 one.
  EXPECT_TRUE(edit({k::Right, k::Enter, '1', '2', '0', '9', '2', '6', k::Esc}));
  // The casefile number sorts before the date: 100001's 12/09 entry still comes ahead of 200002's
  // 12/02.
  EXPECT_EQ(in_order(o), (Lines{"100001 12/05/26 7.00", "100001 12/09/26 312.50",
                                "200002 12/02/26 20.00", "300003 12/03/26 100.00"}));
}

TEST_F(EntryGrid, EscDropsAnEdit) {
  // The first Esc gives up the half-typed number, the second leaves the grid.
  EXPECT_TRUE(edit({k::Enter, '9', '9', k::Esc, k::Esc}));
  EXPECT_EQ(in_order(o).front(), "100001 12/01/26 312.50");
}

TEST_F(EntryGrid, UpAndDownFinishAnEditAndMove) {
  // A new amount for the second entry, then Up: the first entry is lit.
  EXPECT_FALSE(edit({k::Down, k::End, k::Enter, '4', '5', '.', '5', '0', k::Up}));
  // End went to AMOUNT, the last column; Up then stored 45.50 without an Enter before moving.
  EXPECT_EQ(in_order(o)[1], "200002 12/02/26 45.50");
  EXPECT_EQ(o.text(5, 49, 10), "Record 1/3");
}

// An amount wider than AMOUNT is refused with the field's range, never
// stored cut (123456789.999 was once kept as 12345.67).
TEST_F(EntryGrid, AnAmountTooLargeIsRefusedNotCut) {
  std::string message;
  std::function<void()> look = [&] { message = base::rtrim(o.text(24, 0, 80)); };
  o.key(k::End);
  o.key(k::Enter);  // the first entry's AMOUNT
  o.type("123456789.999");
  o.key(k::Enter);
  // The look is queued between the refused Enter and the two Escs, so it reads row 24 while the
  // message is still showing.
  o.at_next_wait(look);
  EXPECT_TRUE(edit({k::Esc, k::Esc}));
  // Both limits are eight characters long with two decimals; the minus sign costs the negative one
  // a digit.
  EXPECT_EQ(message, "Too large: this field holds -9999.99 to 99999.99 - correct it, or Esc");
  EXPECT_EQ(in_order(o).front(), "100001 12/01/26 312.50");
}

TEST_F(EntryGrid, ANewEntryIsAppendedWhenItsFirstValueIsWritten) {
  // Below the last entry nothing is added until a value is written.
  EXPECT_TRUE(edit({k::Down, k::Down, k::Down, k::Enter, k::Esc, k::Up, k::Esc}));
  EXPECT_EQ(o.db["SERVICE"].reccount(), 3u);

  // CtrlPgDn and Down reach the blank row. 500005 fills its field, which appends the record and
  // moves the highlight to the date; Enter opens that and 122026 becomes 12/20/26. AMOUNT is never
  // typed and stays 0.00.
  EXPECT_TRUE(edit({k::CtrlPgDn, k::Down, k::Enter, '5', '0', '0', '0', '0', '5', k::Enter, '1',
                    '2', '2', '0', '2', '6', k::Esc}));
  EXPECT_EQ(in_order(o), (Lines{"100001 12/01/26 312.50", "200002 12/02/26 20.00",
                                "300003 12/03/26 100.00", "500005 12/20/26 0.00"}));
}

TEST_F(EntryGrid, AnEmptyTableStartsWithANewEntry) {
  o.db["SERVICE"].zap();
  EXPECT_FALSE(edit({}));
  EXPECT_EQ(o.text(5, 56, 21), "<none>               ");
  EXPECT_TRUE(edit({k::Down, k::Enter, '1', '2', '3', '4', '5', '6', k::Esc}));
  // Only the number was written, so the date prints as blanks around its slashes.
  EXPECT_EQ(in_order(o), (Lines{"123456   /  /   0.00"}));
}

TEST_F(EntryGrid, TheColumnsScrollSideways) {
  // HOURLYRATE, the fifth column, does not fit beside the first four.
  EXPECT_FALSE(edit({k::End}));
  EXPECT_NE(o.text(6, 4, 73).find("AMOUNT"), std::string::npos);
  EXPECT_EQ(o.text(6, 4, 73).find("ACTIVITY"), std::string::npos);
  // The amount is right-aligned in eight cells, hence two blanks before 312.50.
  EXPECT_NE(o.text(8, 4, 73).find("  312.50"), std::string::npos);
}

}  // namespace
