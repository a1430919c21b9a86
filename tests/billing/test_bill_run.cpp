// The bill run: which casefiles get printed, in which order, for each way
// of choosing, and the prompts and messages on the way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/text.h"
#include "billing/bill_run.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"
#include "ui/print_device.h"
#include "ui/screen.h"

namespace {

using support::answer;
using support::Pages;
using Numbers = std::vector<std::string>;
namespace keys = ui::keys;
// No key: in a list of keys, the test's look at the next key wait.
constexpr int kLook = -1;

// The casefile numbers of the printed documents in order: a bill names
// its casefile on line 10; a casefile that could not be found is "?" and
// its number.
Numbers printed_casefiles(const Pages& pages) {
  Numbers out;
  for (const auto& page : pages) {
    if (page.size() > 10 && page[10].size() >= 71 && page[10].substr(51, 14) == "File number - ")
      out.push_back(page[10].substr(65, 6));
    else if (page.size() > 14 && base::begins_with(page[14], "    Can't find -> "))
      out.push_back("?" + page[14].substr(18, 6));
  }
  return out;
}

std::string client_line(const std::string& name, const std::string& number) {
  return base::pad(name, 10) + " - " + base::pad("REF", 10) + " " + number;
}

class BillRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    office.open_clients();
    // In client name order, as the client array holds them.  140000 is a
    // carried casefile; "15728 " a number with a trailing blank.
    const std::pair<const char*, const char*> casefiles[] = {
        {"ADAMS", "157287"}, {"BROWN", "140000"}, {"CLARK", "15728 "}, {"DAVIS", "107256"},
        {"EVANS", "120000"}, {"FROST", "107255"}, {"GREEN", "157288"}};
    for (const auto& [name, number] : casefiles) {
      office.add_current(number, name, {{"PREV_BAL", "10.00"}});
      office.run.A1.push_back(client_line(name, number));
    }
    office.db.select("CURRENT");
  }

  // Runs the bill run to the end of the script; true when it left by itself.
  bool bill_run(bool review = false) {
    return office.play([&] { billing::BB(office.run, review); });
  }
  void keys_in(const std::vector<int>& codes) {
    for (int k : codes) office.key(k);
  }
  Numbers printed() const { return printed_casefiles(office.pages()); }

  base::Decimal prev_bal(const std::string& number) {
    office.db.select("CURRENT");
    EXPECT_TRUE(office.db.current().seek(number));
    return office.db.current().num("PREV_BAL");
  }

  // 140000 carries an entry of November in CODEFIVE and has one of December.
  void add_carried_entries() {
    office.add("CODEFIVE", {{"FILE_NMBR", "140000"},
                            {"DATE", "11/02/26"},
                            {"KIND", "SER"},
                            {"SECOND", "EARLIER WORK"},
                            {"AMOUNT", "80.00"}});
    office.add_service("140000", "12/02/26", "SER", "20.00", {{"SECOND", "THIS MONTH"}});
  }

  support::TestOffice office;
};

// A way of choosing, by the keys pressed, and the casefiles it prints.
struct Choice {
  const char* name;
  std::vector<int> keys;
  Numbers printed;
};
void PrintTo(const Choice& c, std::ostream* os) {
  *os << c.name;
}

TEST_F(BillRunTest, OneCasefileByNumber) {
  answer(office, {"S107256"});  // POSITION PRINTER AND HIT RETURN
  office.key(keys::Esc);        // the next pass
  EXPECT_TRUE(bill_run());
  EXPECT_EQ(printed(), Numbers{"107256"});
  EXPECT_EQ(office.screen.save(0, 0, 23, 79).cells, office.run.SCR_LOGO.cells);
}

// Nothing typed is no casefile, even where one has no number: a new pass.
TEST_F(BillRunTest, AnEmptyNumberPrintsNothing) {
  office.add_current("      ", "NONUMBER", {{"PREV_BAL", "10.00"}});
  answer(office, {"S", ""});
  office.key(keys::Esc);  // the next pass
  EXPECT_TRUE(bill_run());
  EXPECT_EQ(printed(), Numbers{});
}

TEST_F(BillRunTest, ChoicePromptShowsItsTextsAndTakesOnlySOrR) {
  office.type("X");
  EXPECT_FALSE(bill_run());
  EXPECT_EQ(office.text(5, 9, 52), "Print(S)elected account[s] (optionally from list) or");
  EXPECT_EQ(office.text(6, 14, 44), "(R)ange of accounts (187256 to and including");
  EXPECT_EQ(office.text(7, 35, 23), "187287 for instance) or");
  EXPECT_EQ(office.text(8, 14, 13), "(ESC) to exit");
  EXPECT_EQ(office.text(9, 14, 24), "Enter \"S\", \"R\" or \"ESC\" ");
  ui::Attr help = ui::parse_colors(office.run.colors.COLORHELP).normal;
  EXPECT_EQ(office.screen.at(5, 14).attr, help);
  EXPECT_NE(office.screen.at(5, 17).attr, help);
  EXPECT_EQ(office.printed(), "");
}

TEST_F(BillRunTest, EscAtThePrinterPromptPrintsNothing) {
  office.type("S107256");
  office.key(keys::Esc);
  office.key(keys::Esc);
  EXPECT_TRUE(bill_run());
  EXPECT_EQ(office.printed(), "");
}

// A message of the dialogue, shown while it waits for a key.
struct Message {
  const char* name;
  std::vector<int> keys;
  int row, col;
  const char* text;
};
void PrintTo(const Message& m, std::ostream* os) {
  *os << m.name;
}

class BillRunMessageTest : public BillRunTest, public ::testing::WithParamInterface<Message> {};

TEST_P(BillRunMessageTest, WaitsWithItsText) {
  keys_in(GetParam().keys);
  EXPECT_FALSE(bill_run());
  const std::string text = GetParam().text;
  EXPECT_EQ(office.text(GetParam().row, GetParam().col, static_cast<int>(text.size())), text);
  EXPECT_EQ(office.printed(), "");
}

std::vector<int> typed(const std::string& s, std::vector<int> more = {}) {
  std::vector<int> out(s.begin(), s.end());
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

INSTANTIATE_TEST_SUITE_P(BB, BillRunMessageTest,
                         ::testing::Values(Message{"NumberNotFound", typed("S999999"), 17, 20,
                                                   "no file with that number - hit any key"},
                                           Message{"CarriedAsksForCurrentEntries", typed("S140000"),
                                                   17, 22, "Print current entries only? Y/N "},
                                           Message{"PrinterPrompt", typed("S107256"), 17, 10,
                                                   "POSITION PRINTER AND HIT RETURN"},
                                           Message{"BeginningNotFound", typed("R999999"), 17, 20,
                                                   "inproper input - try again (hit any key)"},
                                           Message{"EndingPrompt", typed("R107256"), 19, 20,
                                                   "last case or ESC to exit without printing "},
                                           Message{"EndingNotFound", typed("R107256999999"), 17, 20,
                                                   "inproper input - try again"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BillRunTest, RangePrintsEveryNumberBetweenAsTextBothEndsIncluded) {
  answer(office, {"R107256157287"});
  office.key(keys::Esc);
  EXPECT_TRUE(bill_run());
  // "15728 " lies between the ends as text; 140000 is carried.
  EXPECT_EQ(printed(), (Numbers{"107256", "120000", "15728 ", "157287"}));
}

TEST_F(BillRunTest, RangeWithoutEndingNumberRunsToTheLastCasefile) {
  answer(office, {"R120000", ""});  // no ending number, then the printer prompt
  office.key(keys::Esc);
  EXPECT_TRUE(bill_run());
  EXPECT_EQ(printed(), (Numbers{"120000", "15728 ", "157287", "157288"}));
}

TEST_F(BillRunTest, RangeOverARepeatedNumberEnds) {
  office.add_current("120000", "EVANS TWO");
  answer(office, {"R120000157287"});
  office.key(keys::Esc);
  EXPECT_TRUE(bill_run());
  EXPECT_EQ(printed(), (Numbers{"120000", "120000", "15728 ", "157287"}));
}

TEST_F(BillRunTest, PrintAllFollowsTheClientArrayAndSkipsStaleLines) {
  // A line of the array whose casefile has left CURRENT.
  office.run.A1.insert(office.run.A1.begin() + 1, client_line("BAKER", "107300"));
  answer(office, {"R"});  // no beginning number: all casefiles, no printer prompt
  office.key(keys::Esc);
  EXPECT_TRUE(bill_run());
  EXPECT_EQ(printed(),
            (Numbers{"157287", "?107300", "15728 ", "107256", "120000", "107255", "157288"}));
  // The casefile after the stale line gets its whole bill on a new sheet.
  Pages pages = office.pages();
  ASSERT_GE(pages.size(), 3u);
  ASSERT_GT(pages[2].size(), 60u);
  EXPECT_EQ(base::trim(pages[2][60]), "DUE-NO LATER THAN-THE 10TH OF THE MONTH");
}

// A port that notes the screen as each bill begins: the "Printing" line of
// that bill in its message frame.
class ScreenAtEachBill : public ui::MemoryPort {
 public:
  explicit ScreenAtEachBill(const ui::Screen& screen) : screen_(screen) {}
  void begin_job() override {
    ui::MemoryPort::begin_job();
    seen.push_back(screen_);
  }
  std::vector<ui::Screen> seen;

 private:
  const ui::Screen& screen_;
};

TEST_F(BillRunTest, PrintAllShowsEachLineInAFrameAsNewlyDrawn) {
  // Lines of every length: one runs past the frame's right edge, the next
  // is short again.
  office.run.A1 = {client_line("ADAMS", "157287"),
                   base::pad("CLARK AND SONS OF THE UPPER VALLEY FARMS", 44) + " - REF " + "15728 ",
                   client_line("DAVIS", "107256"), "EVANS 120000"};
  auto port = std::make_unique<ScreenAtEachBill>(office.screen);
  ScreenAtEachBill& watch = *port;
  office.printer.set_port(std::move(port));
  answer(office, {"R"});
  office.key(keys::Esc);
  EXPECT_TRUE(bill_run());
  ASSERT_EQ(watch.seen.size(), 4u);
  for (size_t i = 0; i < watch.seen.size(); ++i) {
    // The same screen with its frame drawn afresh and the line said again.
    ui::Screen fresh = watch.seen[i];
    const std::string& line = office.run.A1[i];
    fresh.box(15, 5, 21, 74, ui::kFrameSingle + " ");
    fresh.say(17, 10, "Printing " + line.substr(0, 11) + "-" + line.substr(12));
    for (int row = 15; row <= 21; ++row)
      EXPECT_EQ(watch.seen[i].row_text(row), fresh.row_text(row)) << "bill " << i << " row " << row;
    EXPECT_EQ(watch.seen[i].save().cells, fresh.save().cells) << "bill " << i;
  }
}

// A port whose every bill takes `ms` of the clock and, as the program's
// file port does before it writes, asks for the screen to be shown.
class TimedPort : public ui::MemoryPort {
 public:
  TimedPort(support::TestOffice& office, int64_t ms) : office_(office), ms_(ms) {}
  void begin_job() override {
    ui::MemoryPort::begin_job();
    office_.run.keys.present();
    office_.clock.advance_ms(ms_);
    ++jobs;
  }
  int jobs = 0;

 private:
  support::TestOffice& office_;
  int64_t ms_;
};

// A run of many bills brings its "Printing" line to the terminal every 50
// to 100 ms, not at each bill, and the last line is on the terminal when
// the run ends.
TEST_F(BillRunTest, PrintAllShowsItsLineEveryFiftyToAHundredMilliseconds) {
  office.run.A1.clear();
  for (int i = 0; i < 60; ++i) {
    const std::string number = std::to_string(170000 + i);
    office.add_current(number, "CLIENT " + std::to_string(i), {{"PREV_BAL", "10.00"}});
    office.run.A1.push_back(client_line("C" + std::to_string(100 + i), number));
  }
  office.db.select("CURRENT");
  constexpr int64_t kPerBill = 10;
  auto port = std::make_unique<TimedPort>(office, kPerBill);
  TimedPort& bills = *port;
  office.printer.set_port(std::move(port));
  office.terminal.keep_presents(true);
  answer(office, {"R"});
  office.key(keys::Esc);
  EXPECT_TRUE(bill_run());
  EXPECT_EQ(bills.jobs, 60);
  std::vector<std::string> shown;  // the "Printing" lines that reached the terminal
  for (const auto& rows : office.terminal.kept())
    if (rows[17].find("Printing ") != std::string::npos) shown.push_back(rows[17]);
  const int64_t run_ms = 60 * kPerBill;
  EXPECT_GE(shown.size(), static_cast<size_t>(run_ms / 100));
  EXPECT_LE(shown.size(), static_cast<size_t>(run_ms / 50 + 1));
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.back().find("C159"), std::string::npos) << shown.back();
}

class MultiselTest : public BillRunTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(MultiselTest, PrintsTheTickedCasefilesAndLeavesNoTick) {
  office.type("S");
  office.key(keys::Up);
  keys_in(GetParam().keys);
  office.key(keys::Esc);  // the next pass
  EXPECT_TRUE(bill_run());
  EXPECT_EQ(printed(), GetParam().printed);
  for (const std::string& line : office.run.A1) EXPECT_EQ(line[11], '-') << line;
}

INSTANTIATE_TEST_SUITE_P(
    BB, MultiselTest,
    ::testing::Values(Choice{"F5TicksAllButCarriedArePrinted",
                             {keys::F5, keys::Enter},
                             {"157287", "15728 ", "107256", "120000", "107255", "157288"}},
                      Choice{"SpaceTicksTheHighlightedLine",
                             {keys::Down, keys::Down, ' ', keys::Enter},
                             {"15728 "}},
                      Choice{"SpaceTwiceUnticks",
                             {' ', ' ', keys::Down, keys::Down, keys::Down, ' ', keys::Enter},
                             {"107256"}},
                      Choice{"F6UntagsAll", {keys::F5, keys::F6, ' ', keys::Enter}, {"157287"}},
                      Choice{"TickedCarriedIsPassedOver", {keys::Down, ' ', keys::Enter}, {}},
                      Choice{"EscPrintsNothing", {keys::F5, keys::Esc}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Up on the number of choice S opens the multiple choice.
TEST_F(BillRunTest, MultipleChoiceShowsItsListAndTicks) {
  office.type("S");
  office.key(keys::Up);
  office.key(' ');
  const size_t n = office.snapshot();  // while the list waits
  EXPECT_FALSE(bill_run());
  // ADAMS ticked, under the bar (the enhanced colour); the help box below.
  EXPECT_TRUE(support::screen_is(
      office.shot(n), R"(
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒┌──────────────────────────────┐▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒┌───│ADAMS      √ REF        157287│─────────────┐▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│   │BROWN      - REF        140000│             │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│   │CLARK      - REF        15728 │             │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│   │DAVIS      - REF        107256│it           │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│   │EVANS      - REF        120000│             │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒└───│FROST      - REF        107255│─────────────┘▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│GREEN      - REF        157288│▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│                              │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│                              │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│                              │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│                              │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│                              │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒└──────────────────────────────┘▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒┌──────────────────────────────┐▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│Press Space to check off each │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│client to print.  F5 tags all,│▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│F6 untags all. Return to print│▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│ESC to exit without printing  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒└──────────────────────────────┘▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
                                                           December 22nd, 2026
)",
      R"(



                    EEEEEEEEEEEEEEEEEEEEEEEEEEEEEE
                    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
                    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
                    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
                    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
                    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
                    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN















)",
      {{'E', office.run.screen.colors().enhanced}, {'N', office.run.screen.colors().normal}}));
}

TEST_F(BillRunTest, MultipleChoicePutsTheScreenBack) {
  office.screen.say(10, 0, std::string(80, 'x'));
  const ui::Image before = office.screen.save();
  office.key(keys::F5);
  office.key(keys::Esc);
  EXPECT_TRUE(office.play([&] { billing::MULTISEL(office.run, false); }));
  EXPECT_EQ(office.screen.save().cells, before.cells);
  EXPECT_EQ(office.screen.color_string(), office.run.colors.COLORNORM);
}

// A carried casefile chosen by number: "No" brings its carried entries back
// and starts the bill from the balance the casefile was opened with, even
// when the print is then abandoned; "Yes" prints the month's entries on the
// old balance.
TEST_F(BillRunTest, CarriedCasefileAnsweredNoRestoresItsHistory) {
  add_carried_entries();
  office.db.select("CURRENT");
  ASSERT_TRUE(office.db.current().seek("140000"));
  office.db.current().replace("BEGIN_BAL", base::Decimal::from_int(300));
  office.type("S140000N");
  office.key(keys::Esc);  // printer prompt: nothing printed
  office.key(keys::Esc);
  EXPECT_TRUE(bill_run());
  EXPECT_EQ(office.printed(), "");
  EXPECT_EQ(prev_bal("140000").to_string(), "300.00");
  office.db.select("SERVICE");
  EXPECT_EQ(
      office.db.current().count([](const data::Area& a) { return a.str("FILE_NMBR") == "140000"; }),
      2);
  office.db.select(office.db.next_free_area());
  office.db.use("CODEFIVE");
  EXPECT_EQ(office.db.current().reccount(), 0u);
  office.db.close();
}

TEST_F(BillRunTest, CarriedCasefileAnsweredYesPrintsTheCurrentEntries) {
  add_carried_entries();
  answer(office, {"S140000Y"});
  office.key(keys::Esc);
  EXPECT_TRUE(bill_run());
  EXPECT_EQ(printed(), Numbers{"140000"});
  Pages pages = office.pages();
  EXPECT_EQ(base::rtrim(pages[0][21]), "12/02/26 - THIS MONTH");
  EXPECT_EQ(prev_bal("140000").cents(), 1000);
}

TEST(Getfield, RemembersThePlaceAndChooses) {
  billing::ListPlace place;
  EXPECT_EQ(billing::GETFIELD(place, ui::PickMode::Exception, 7, 4), ui::PickAnswer::Select);
  EXPECT_EQ(place.MEL, 7);
  EXPECT_EQ(place.MRE, 4);
}

// The client list on both numbers of a range: each picked number is an
// end of the range, the first shown beside its field; an empty pick leaves.
class RangePickTest : public BillRunTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(RangePickTest, TheClientListGivesTheNumbers) {
  // The number beside the beginning field, read at the printer prompt.
  std::string beside_field;
  office.type("R");
  for (int k : GetParam().keys) {
    if (k == kLook)
      office.at_next_wait([&] { beside_field = office.text(6, 55, 6); });
    else
      office.key(k);
  }
  EXPECT_TRUE(bill_run());
  EXPECT_EQ(printed(), GetParam().printed);
  if (!GetParam().printed.empty()) {
    EXPECT_EQ(beside_field, "107256");
  }
}

INSTANTIATE_TEST_SUITE_P(
    BB, RangePickTest,
    ::testing::Values(
        Choice{"BothEndsPicked",
               {keys::Up, keys::Down, keys::Down, keys::Down, keys::Enter,  // DAVIS 107256
                keys::Up, keys::End, keys::Enter,                           // GREEN 157288
                kLook, keys::Enter, keys::Esc},
               {"107256", "120000", "15728 ", "157287", "157288"}},
        Choice{"EmptyPickOfTheBeginningLeaves", {keys::Up, keys::Esc}, {}},
        Choice{"EmptyPickOfTheEndLeaves",
               {keys::Up, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Up, keys::Esc},
               {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The review switch reaches every way of choosing: each document printed
// is an office preview (rate and hours heading, no foot note) or a client
// bill, by the switch.
struct Way {
  const char* name;
  std::vector<int> keys;
  size_t documents;
};
void PrintTo(const Way& w, std::ostream* os) {
  *os << w.name;
}

class ReviewSwitchTest : public BillRunTest,
                         public ::testing::WithParamInterface<std::tuple<Way, bool>> {};

TEST_P(ReviewSwitchTest, PrintsTheKindItIsAskedFor) {
  const auto& [way, review] = GetParam();
  keys_in(way.keys);
  office.key(keys::Esc);  // the next pass
  EXPECT_TRUE(bill_run(review));
  const Pages pages = office.pages();
  ASSERT_EQ(printed_casefiles(pages).size(), way.documents);
  for (const auto& page : pages) {
    if (page.size() <= 19 || page[19].substr(0, 4) != "DATE") continue;
    EXPECT_EQ(page[19].size() >= 62 && page[19].substr(51, 11) == "INDIV HOURS", review);
    EXPECT_EQ(page.size() > 60 && base::trim(page[60]) == "DUE-NO LATER THAN-THE 10TH OF THE MONTH",
              !review);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BB, ReviewSwitchTest,
    ::testing::Combine(::testing::Values(Way{"ByNumber", typed("S107256", {keys::Enter}), 1},
                                         Way{"Range", typed("R107256120000", {keys::Enter}), 2},
                                         Way{"All", typed("R", {keys::Enter}), 6},
                                         Way{"Ticked",
                                             typed("S", {keys::Up, keys::F5, keys::Enter}), 6}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "Preview" : "Bill");
    });

}  // namespace
