// The printed casefile lists, read back from the printed pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "casefiles/cl_list.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;
using casefiles::ShortPage;
using support::expect_page;
using support::layout;
using support::line;
using support::Pages;
using support::TestOffice;

// "0007" for 7.
std::string four(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", n);
  return b;
}

class Lists : public ::testing::Test {
 protected:
  void SetUp() override {
    o.run.pr.PR_RESET = "[R]";
    o.run.pr.PR_COMPRES = "[C]";
    o.run.pr.PR_ONBOLD = "[B]";
    o.run.pr.PR_OFFBOLD = "[b]";
    o.open_clients();
  }
  bool run(const std::function<void(run::Run&)>& list) {
    return o.play([&] { list(o.run); });
  }
  // CURRENT and the other areas as the casefile menus keep them.
  void expect_put_back() {
    EXPECT_EQ(o.db.current().alias(), "CURRENT");
    EXPECT_EQ(o.db.current().order(), 1);
    EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
  }
  TestOffice o;
};

// ------------------------------------------------------------ long list

const std::string kDashes = std::string(22, ' ') + std::string(35, '-');

TEST_F(Lists, LongListBlocksTakeThreeLinesTheNotesAndABlankRow) {
  o.add_current("100002", "BAKER BOB",
                {{"OPA_MEMO",
                  "OTHER ATTY: R. ROE\r\nCOURT: 3RD DISTRICT\r\nJUDGE: LEE\r\n"
                  "ADJUSTER: SUE\r\nCLAIM 42-7"}});
  o.add_current("100001", "ADAMS ANN MARIE LOUISE SMITH",
                {{"CAUSE_NMBR", "D-1"},
                 {"REFERENCE", "ESTATE"},
                 {"CPHONE", "512-555-0101"},
                 {"ALTPHONE", "512-555-0199"},
                 {"CSTREET", "1 ELM ST"},
                 {"CCITY_ST", "AUSTIN TX 78701"},
                 {"OPA_MEMO", std::string(248, ' ')}});
  o.key(' ');
  EXPECT_TRUE(run(casefiles::CL_LIST));
  Pages pages = o.pages();
  ASSERT_EQ(pages.size(), 2u);
  expect_page(pages, 0,
              {{0, "[R][R]"},
               {1, layout({{1, "12/22/26"}, {28, "Current Cases by Client"}, {71, "Page 1"}})},
               {2, kDashes + "[C]"},
               // An empty memo: three lines and the blank row.
               {3, "      [B]ADAMS ANN MARIE LOUI[b] No.: [B]100001[b] Cause NO.: [B]D-1"},
               {4, "        [b]Ref: [B]ESTATE [b]Ph: 512-555-0101 512-555-0199"},
               {5, "        1 ELM ST, AUSTIN TX 78701"},
               // Five memo lines: nine rows.
               {7, "      [B]BAKER BOB[b] No.: [B]100002[b] Cause NO.: [B]"},
               {8, "        [b]Ref: [B] [b]Ph:"},
               {9, "        ,"},
               {10, "        OTHER ATTY: R. ROE"},
               {11, "        COURT: 3RD DISTRICT"},
               {12, "        JUDGE: LEE"},
               {13, "        ADJUSTER: SUE"},
               {14, "        CLAIM 42-7"},
               {17, kDashes}});
  EXPECT_EQ(pages[1], (std::vector<std::string>{"[R]"}));
  expect_put_back();
}

// A page ends once a whole block has passed row 50, so its last block may
// run past it; the next page has its title again.
TEST_F(Lists, LongListNeverSplitsABlock) {
  for (int i = 14; i >= 1; --i) o.add_current(four(i), "CLIENT " + four(i));
  o.key(' ');
  EXPECT_TRUE(run(casefiles::CL_LIST));
  Pages pages = o.pages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_TRUE(line(pages, 0, 51).starts_with("      [B]CLIENT 0013[b]"));
  EXPECT_EQ(line(pages, 0, 53), "        ,");
  EXPECT_EQ(line(pages, 0, 56), kDashes);
  EXPECT_EQ(pages[0].size(), 57u);
  EXPECT_EQ(line(pages, 1, 0), "[R]");
  EXPECT_EQ(line(pages, 1, 1).substr(71), "Page 2");
  EXPECT_TRUE(line(pages, 1, 3).starts_with("      [B]CLIENT 0014[b]"));
  EXPECT_EQ(line(pages, 1, 8), kDashes);
}

// Enter or Esc while the list prints (or as the key after the one read)
// ends it after the page bottom and form feed; other keys change nothing.
TEST_F(Lists, LongListStopsOnEnterOrEscOnly) {
  for (int i = 3; i >= 1; --i) o.add_current(four(i), "CLIENT " + four(i));
  struct Case {
    const char* what;
    std::vector<int> keys;
    int blocks;
  } cases[] = {
      {"Esc", {keys::Esc}, 0},
      {"Esc after another key", {'a', 'b', keys::Esc}, 1},
      {"Enter after another key", {'a', 'b', keys::Enter}, 1},
      {"other keys", {'a', 'b', 'c'}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    o.port->clear();
    o.key(' ');
    for (int k : c.keys) o.key(k);
    EXPECT_TRUE(run(casefiles::CL_LIST));
    Pages pages = o.pages();
    ASSERT_EQ(pages.size(), 2u);
    const size_t bottom = 2 + 4 * static_cast<size_t>(c.blocks) + 2;
    EXPECT_EQ(pages[0].size(), bottom + 1);
    EXPECT_EQ(line(pages, 0, bottom), kDashes);
    for (int b = 0; b < c.blocks; ++b)
      EXPECT_TRUE(line(pages, 0, 3 + 4 * static_cast<size_t>(b))
                      .starts_with("      [B]CLIENT " + four(b + 1) + "[b]"))
          << b;
    EXPECT_EQ(pages[1], (std::vector<std::string>{"[R]"}));
    expect_put_back();
  }
}

// The progress line names the record and the page each block is printed
// from, whole: a shorter record number leaves nothing of a longer one, and
// pages past 99 keep every digit.  Notes of 48 lines give a page a block.
TEST_F(Lists, LongListProgressShowsEachRecordAndPageWhole) {
  std::string notes;
  for (int i = 0; i < 48; ++i) notes += "NOTE\r\n";
  constexpr int kCasefiles = 101;
  // Record 1 is last in name order, record 101 first.
  for (int i = kCasefiles; i >= 1; --i)
    o.add_current(four(i), "CLIENT " + four(i), {{"OPA_MEMO", notes}});
  support::WatchPort& watch = o.watch_screen(15, 14, 46);
  o.key(' ');
  EXPECT_TRUE(run(casefiles::CL_LIST));
  ASSERT_EQ(o.pages().size(), static_cast<size_t>(kCasefiles) + 1);
  std::vector<std::string> expected{""};  // the reset goes out before the line is shown
  for (int page = 1; page <= kCasefiles; ++page) {
    const std::string number = std::to_string(page);
    expected.push_back(layout({{0, "Record No.: " + std::to_string(kCasefiles + 1 - page)},
                               {31, "Page: " + (page < 10 ? " " + number : number)}}));
  }
  EXPECT_EQ(watch.seen, expected);
}

TEST_F(Lists, LongListOfNoCasefilesSendsOnlyTheResets) {
  o.key(' ');
  EXPECT_TRUE(run(casefiles::CL_LIST));
  EXPECT_EQ(o.printed(), "[R][R]");
}

TEST_F(Lists, EscAtThePrinterPromptPrintsNothing) {
  o.add_current("0001", "CLIENT");
  o.add("CLOSED", {{"FILE_NMBR", "0002"}, {"CLIENTNAME", "GONE"}});
  for (auto list : {casefiles::CL_LIST, casefiles::PC3, casefiles::PC4, casefiles::PC5}) {
    o.key(keys::Esc);
    EXPECT_TRUE(run(list));
    EXPECT_EQ(o.printed(), "");
    expect_put_back();
  }
}

// ------------------------------------------------------------ the notes

TEST(MemoLines, WrapAtWordsWithinTheWidth) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"blank", std::string(248, ' '), {}},
      {"empty", "", {}},
      {"hard lines", "ONE\r\n\r\nTWO  ", {"ONE", "", "TWO"}},
      {"a blank just past the width", "AAAA BBBB CC", {"AAAA BBBB", "CC"}},
      {"the last blank that fits", "AAA BB CCCC", {"AAA BB", "CCCC"}},
      {"a word longer than a line", "ABCDEFGHIJKLM", {"ABCDEFGHI", "JKLM"}},
      {"tab stops every 3", "A\tB\tCD\tE", {"A  B  CD", "E"}},
      {"a soft line end is a blank", "AAA\x8D\nBB", {"AAA BB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(casefiles::memo_lines(c.text, 9, 3), c.lines);
  }
  // A line break of the notes leaves the first 50 columns whole.
  std::string fifty(50, 'X');
  EXPECT_EQ(casefiles::memo_lines(fifty + " Y", 50, 3), (std::vector<std::string>{fifty, "Y"}));
}

// ------------------------------------------------------------ short list

TEST(ShortListPages, TheSecondPageSplitsTheRestByHalfPlusOne) {
  using Split = std::vector<std::pair<int, int>>;
  struct Case {
    int total;
    Split pages;
  } cases[] = {
      {0, {}},
      {1, {{1, 0}}},
      {52, {{52, 0}}},
      {53, {{52, 1}}},
      {104, {{52, 52}}},
      {105, {{52, 52}, {1, 0}}},
      {106, {{52, 52}, {2, 0}}},
      {114, {{52, 52}, {6, 4}}},
      {115, {{52, 52}, {6, 5}}},
      {207, {{52, 52}, {52, 51}}},
      // A longer remainder: whole pages until the rest takes the split.
      {208, {{52, 52}, {52, 52}}},
      {209, {{52, 52}, {52, 52}, {1, 0}}},
      {250, {{52, 52}, {52, 52}, {22, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    Split got;
    for (const ShortPage& p : casefiles::short_list_pages(c.total))
      got.emplace_back(p.left, p.right);
    EXPECT_EQ(got, c.pages);
  }
}

class ShortList : public Lists {
 protected:
  // n casefiles, added against their name order.
  void casefiles(int n) {
    for (int i = n; i >= 1; --i)
      o.add_current(four(i), "CLIENT NUMBER " + four(i), {{"REFERENCE", "MATTER REF " + four(i)}});
  }
  // The entry of the i-th casefile in name order (from 1).
  static std::string entry(int i) {
    return base::pad(four(i), 6) + " CLIENT NUMBER  | " +
           base::substr("MATTER REF " + four(i), 1, 13);
  }
};

// Every page's left column runs down the name order and its right column
// continues it, rows 4 to 55; the date and title head the first page only.
TEST_F(ShortList, ColumnsFollowTheNameOrder) {
  for (int total : {52, 53, 104, 105, 250}) {
    SCOPED_TRACE(total);
    o.db.current().zap();
    o.port->clear();
    casefiles(total);
    o.key(' ');
    EXPECT_TRUE(run(casefiles::PC3));
    Pages pages = o.pages();
    const std::vector<ShortPage> split = casefiles::short_list_pages(total);
    ASSERT_EQ(pages.size(), split.size());
    int next = 1;
    for (size_t p = 0; p < split.size(); ++p) {
      std::map<size_t, std::string> expected;
      if (p == 0) expected[1] = layout({{0, "12/22/26"}, {30, "ATTORNEYS SHORT LIST"}});
      for (int r = 0; r < split[p].left; ++r) {
        expected[4 + static_cast<size_t>(r)] =
            r < split[p].right
                ? layout({{2, entry(next + r)}, {42, entry(next + split[p].left + r)}})
                : layout({{2, entry(next + r)}});
      }
      expect_page(pages, p, expected);
      next += split[p].left + split[p].right;
    }
    EXPECT_EQ(o.printed().substr(o.printed().size() - 2), "\r\f");
    expect_put_back();
  }
}

TEST_F(ShortList, EscWhilePrintingStillEndsThePage) {
  casefiles(5);
  o.key(' ');
  o.key('x');
  o.key('x');
  o.key(keys::Esc);
  EXPECT_TRUE(run(casefiles::PC3));
  Pages pages = o.pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].size(), 6u);  // rows 4 and 5, then the closing CR and form feed
  EXPECT_EQ(line(pages, 0, 5).substr(0, 6), "  0002");
  EXPECT_EQ(o.printed().substr(o.printed().size() - 2), "\r\f");
}

// ------------------------------------------------------------ closed lists

class ClosedLists : public Lists {
 protected:
  // 28 closed casefiles: name order 1 to 28, file-number order 28 to 1.
  void SetUp() override {
    Lists::SetUp();
    for (int i = 1; i <= 28; ++i)
      o.add("CLOSED", {{"FILE_NMBR", four(100 - i)},
                       {"CLIENTNAME", "GONE " + four(i)},
                       {"REFERENCE", "REF " + four(i)}});
  }
  static std::string by_name(int i) {
    return base::pad("GONE " + four(i), 30) + "  " + four(100 - i) + "    REF " + four(i);
  }
  static std::string by_number(int i) {
    return four(100 - i) + "    " + base::pad("GONE " + four(i), 30) + "  REF " + four(i);
  }
};

TEST_F(ClosedLists, TwentySevenEntriesAPageUnderTheHeading) {
  struct Case {
    const char* what;
    void (*list)(run::Run&);
    const char* prompt;
    const char* heading;
    std::function<std::string(int)> entry;  // the n-th entry printed (from 1)
  } cases[] = {
      {"by name", casefiles::PC4, "Position printer at top of paper and hit any key, ESC to exit",
       "                      CLOSED CASES BY CLIENT NAME", [](int n) { return by_name(n); }},
      {"by number", casefiles::PC5, "position printer at top of paper and hit any key, ESC to exit",
       "                      CLOSED CASES BY CLIENT NUMBER",
       [](int n) { return by_number(29 - n); }},
  };
  std::string prompt;
  std::function<void()> look = [&] { prompt = base::rtrim(o.row(3)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    o.port->clear();
    o.printer.setprc(0, 0);  // a fresh sheet: the list before ends without a form feed
    o.at_next_wait(look);
    o.key(' ');
    EXPECT_TRUE(run(c.list));
    EXPECT_EQ(prompt, " " + std::string(c.prompt));
    Pages pages = o.pages();
    ASSERT_EQ(pages.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
      std::map<size_t, std::string> expected{
          {2, "PAGE:         " + std::to_string(p + 1)}, {3, c.heading}, {4, "12/22/26"}};
      for (int n = 0; n < (p == 0 ? 27 : 1); ++n)
        expected[6 + 2 * static_cast<size_t>(n)] = c.entry(static_cast<int>(p) * 27 + n + 1);
      expect_page(pages, p, expected);
    }
    EXPECT_NE(o.printed().back(), '\f');  // no form feed after the last page
    expect_put_back();
  }
}

TEST_F(ClosedLists, EscWhilePrintingStopsTheList) {
  o.key(' ');
  o.key('x');
  o.key(keys::Esc);
  EXPECT_TRUE(run(casefiles::PC5));
  Pages pages = o.pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(line(pages, 0, 6), by_number(28));
  EXPECT_EQ(pages[0].size(), 7u);
}

TEST_F(Lists, ClosedListsOfNoCasefilesPrintNothing) {
  for (auto list : {casefiles::PC4, casefiles::PC5}) {
    o.key(' ');
    EXPECT_TRUE(run(list));
    EXPECT_EQ(o.printed(), "");
    expect_put_back();
  }
}

}  // namespace
