// Context help and its editor: the help key of a place, INHELP made on
// first use (with the texts the program carries), the box placed and the
// text written, shown again by F1; and
// every tool leaving its caller's screen, work areas and form as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "casefiles/ac1.h"
#include "data/schema.h"
#include "docket/m_da.h"
#include "entry/pb1.h"
#include "menus/tree.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "tools/help_table.h"
#include "tools/help_texts.h"
#include "tools/hotkeys.h"
#include "tools_rig.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;
using tools_test::State;
using tools_test::text_of;

// The parts are joined with nothing between them, and only the line number is padded, to four
// places: "PB1", "MFILE_NMBR" and 0 give "PB1MFILE_NMBR   0". Help already stored is found by this
// key, so a change to its form would lose it.
TEST(HelpKey, ProcedureFieldAndLineAsTheyAreJoined) {
  struct Case {
    const char* proc;
    const char* var;
    int line;
    const char* key;
  } const cases[] = {
      {"PB1", "MFILE_NMBR", 0, "PB1MFILE_NMBR   0"},
      {"Start", "liocti", 229, "Startliocti 229"},
      {"BB", "", 1, "BB   1"},
      {"ABCDEFGHIJKL", "MNOPQRSTUVWX", 12, "ABCDEFGHIJMNOPQRSTUV  12"},  // 10 and 10
      {"PB1", "MDATE", 12345, "PB1MDATE****"},  // too wide for its four places
  };
  for (const Case& c : cases) EXPECT_EQ(tools::help_lookit(c.proc, c.var, c.line), c.key);
}

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    tools::bind_hot_keys(office.run);
    // Something under the boxes, so that what they cover shows.
    for (int r = 2; r <= 22; ++r) office.screen.say(r, 0, std::string(80, char('a' + r % 26)));
  }
  // The fields of PB1 the tests write help for have no carried text; MFILE_NMBR has one.
  bool edit(const char* var = "MOURS") {
    return office.play([&] { tools::HELP_EDIT(office.run, "PB1", 0, var); });
  }
  bool help(const char* var = "MOURS") {
    return office.play([&] { tools::HELP(office.run, "PB1", 0, var); });
  }
  // Writes a help text through the editor, the box left where it is offered.
  void write_help(const char* text, const char* var = "MOURS") {
    office.key(keys::Enter);
    office.type(text);
    office.key(keys::CtrlW);
    ASSERT_TRUE(edit(var));
  }
  struct Stored {
    std::string lookit, text, prgscr;
    tools::Box box;
    uint32_t recno = 0;
  };
  // INHELP's entries in record order; `carried` false: only those of places
  // the program carries no text for (the ones the tests wrote).
  std::vector<Stored> stored(bool carried = false) {
    std::vector<Stored> out;
    tools::HelpTable table(office.db, false);
    if (!table.is_open()) return out;
    data::Area& a = table.area();
    a.set_order(0);
    for (a.go_top(); !a.eof(); a.skip()) {
      const std::string lookit = base::rtrim(a.str("LOOKIT"));
      if (!carried && tools::shipped_help_for(lookit)) continue;
      out.push_back({lookit,
                     a.str("HELPSCR"),
                     base::rtrim(a.str("PRGSCR")),
                     {int(a.num("TOP").whole()), int(a.num("LEFT").whole()),
                      int(a.num("BOTTOM").whole()), int(a.num("RIGHT").whole())},
                     a.recno()});
    }
    return out;
  }
  // The number of texts the program carries, the records INHELP is made with.
  static uint32_t carried_count() { return static_cast<uint32_t>(tools::shipped_help().size()); }

  support::TestOffice office;
  // Indexed in the order of the F10 presses, whatever was on the screen at the time.
  std::vector<State> seen;
};

// The first edit makes INHELP with every text the program carries (the
// help F1 showed without it), then stores the new entry after them.
TEST_F(Help, FirstEditMakesTheHelpTableThroughTheFieldListAndStoresTheEntry) {
  ASSERT_FALSE(office.db.file_exists("INHELP.DBF"));
  const ui::Image under = office.screen.save(6, 15, 17, 64);
  const State before = tools_test::state_of(office);
  write_help("Type the casefile number.");
  tools_test::expect_same(before, tools_test::state_of(office), "after the editor");

  EXPECT_TRUE(office.db.file_exists("INHELP.DBT"));
  EXPECT_TRUE(office.db.file_exists("INHELP.NTX"));
  EXPECT_FALSE(office.db.file_exists("TEMP.DBF"));
  {
    tools::HelpTable table(office.db, false);
    ASSERT_TRUE(table.is_open());
    const auto& want = data::table_def("INHELP").fields;
    const auto& got = table.area().fields();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].name, want[i].name);
      EXPECT_EQ(got[i].type, want[i].type) << want[i].name;
      EXPECT_EQ(got[i].width, want[i].width) << want[i].name;
      EXPECT_EQ(got[i].decimals, want[i].decimals) << want[i].name;
    }
    EXPECT_EQ(table.area().index_keys(), (std::vector<std::string>{"lookit"}));
  }
  const std::vector<tools::ShippedHelp> carried = tools::shipped_help();
  const auto all = stored(true);
  ASSERT_EQ(all.size(), carried.size() + 1);
  for (size_t i = 0; i < carried.size(); ++i) {
    EXPECT_EQ(all[i].lookit, carried[i].lookit);
    EXPECT_EQ(all[i].text, carried[i].text) << carried[i].where;
    EXPECT_EQ(all[i].box, carried[i].box) << carried[i].where;
    EXPECT_EQ(all[i].prgscr, "") << carried[i].where;
  }
  const auto s = stored();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].lookit, "PB1MOURS   0");
  EXPECT_EQ(s[0].text, "Type the casefile number.");
  EXPECT_EQ(s[0].box, (tools::Box{6, 15, 17, 64}));
  EXPECT_EQ(s[0].recno, carried_count() + 1);
  const std::string file = tools::screen_file_name(s[0].recno);
  EXPECT_EQ(s[0].prgscr, file.substr(0, 8));
  // The screen under the box as it was before the editor drew anything.
  EXPECT_EQ(base::read_file(office.dir / file), tools::screen_file_bytes(under));
  EXPECT_EQ(under.cells.size(), 12u * 50u);
}

// Alt-F1 at a place the program carries a text for, in an office without
// INHELP: the editor starts from that text and its box, and saving it
// untouched keeps one entry of the place, the carried one.
TEST_F(Help, TheFirstEditOfACarriedPlaceStartsFromItsText) {
  const auto carried = tools::shipped_help_for("PB1MFILE_NMBR   0");
  ASSERT_TRUE(carried);
  tools_test::record_at_next_wait(office, seen);  // the box offered
  office.key(keys::Enter);
  tools_test::record_at_next_wait(office, seen);  // the text in the editor
  office.key(keys::CtrlW);
  ASSERT_TRUE(edit("MFILE_NMBR"));
  ASSERT_EQ(seen.size(), 2u);
  // The box offered is the carried text's box.
  EXPECT_NE(text_of(seen[0], carried->box.top, 0, 80).find(" Place the help box "),
            std::string::npos);
  EXPECT_EQ(text_of(seen[0], carried->box.top, carried->box.left, 1), "\xC9");
  const std::string first_line = carried->text.substr(0, carried->text.find("\r\n"));
  std::string shown;
  for (int r = carried->box.top + 1; r < carried->box.bottom; ++r)
    shown += text_of(seen[1], r, 0, 80);
  EXPECT_NE(shown.find(first_line.substr(0, 30)), std::string::npos) << first_line;
  const auto all = stored(true);
  EXPECT_EQ(all.size(), carried_count());
  const auto mine = std::find_if(all.begin(), all.end(),
                                 [](const Stored& e) { return e.lookit == "PB1MFILE_NMBR   0"; });
  ASSERT_NE(mine, all.end());
  EXPECT_EQ(mine->text, carried->text);
  EXPECT_EQ(mine->box, carried->box);
  EXPECT_EQ(mine->prgscr, tools::screen_file_name(mine->recno).substr(0, 8));
}

TEST_F(Help, F1ShowsTheTextWrittenForThePlaceInItsBox) {
  write_help("Type the casefile number, or press Up for the client list.");
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::Esc);
  EXPECT_TRUE(help());
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::Esc);
  EXPECT_TRUE(help("MNOHELP"));  // another field has none, written or carried
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(text_of(seen[0], 6, 15, 50),
            "\xC9" + std::string(21, '\xCD') + " Help " + std::string(21, '\xCD') + "\xBB");
  EXPECT_EQ(text_of(seen[0], 7, 15, 50),
            "\xBA Type the casefile number, or press Up for the  \xBA");
  EXPECT_EQ(text_of(seen[0], 8, 15, 50),
            "\xBA client list.                                   \xBA");
  EXPECT_EQ(tools_test::attr_of(seen[0], 7, 17),
            ui::parse_colors(office.run.colors.COLORINVE).normal);
  EXPECT_NE(text_of(seen[1], 11, 0, 80).find("No help has been written for this place yet."),
            std::string::npos);
}

// An office without INHELP (made by an older installation, or without the
// texts) shows the help the program carries for the place.
TEST_F(Help, WithoutInhelpTheCarriedTextIsShown) {
  ASSERT_FALSE(office.db.file_exists("INHELP.DBF"));
  const auto carried = tools::shipped_help_for(tools::help_lookit("PB1", "MFILE_NMBR", 0));
  ASSERT_TRUE(carried);
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::Esc);
  EXPECT_TRUE(help("MFILE_NMBR"));
  ASSERT_EQ(seen.size(), 1u);
  std::string shown;
  for (int r = 0; r < 25; ++r) shown += text_of(seen[0], r, 0, 80);
  const std::string first_words = carried->text.substr(0, 20);
  EXPECT_NE(shown.find(first_words), std::string::npos) << first_words;
  EXPECT_EQ(shown.find("No help has been written"), std::string::npos);
}

TEST_F(Help, AltF1InTheBoxThatSaysThereIsNoneWritesIt) {
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::AltF1);
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::Enter);
  office.type("Written from the box.");
  office.key(keys::CtrlW);
  const State before = tools_test::state_of(office);
  EXPECT_TRUE(office.play([&] { tools::HELP(office.run, "Start", 229, "nohelp"); }));
  tools_test::expect_same(before, tools_test::state_of(office), "after help");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(text_of(seen[0], 12, 0, 80).find("Alt-F1 writes it; any other key goes back."),
            std::string::npos);
  EXPECT_EQ(text_of(seen[1], 6, 30, 20), " Place the help box ");
  const auto s = stored();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].lookit, "Startnohelp 229");
  EXPECT_EQ(s[0].text, "Written from the box.");
}

// Each case starts from the offered box, rows 6 to 17 and columns 15 to 64. In the first, two
// Downs give rows 8 to 19, three Rights columns 18 to 67, PgUp takes one row off the bottom (18)
// and two Ctrl-Rights add two columns (69). The other cases press far more often than needed and
// have to stop at the edge of 25 rows by 80 columns, or at the smallest box.
TEST_F(Help, TheBoxMovesAndSizesWithinTheScreen) {
  struct Case {
    const char* name;  // the first letter names the field, one for each
    std::vector<int> keys;
    tools::Box box;
  } const cases[] = {
      {"Moved and sized",
       {keys::Down, keys::Down, keys::Right, keys::Right, keys::Right, keys::PgUp, keys::CtrlRight,
        keys::CtrlRight},
       {8, 18, 18, 69}},
      {"Top left at most", std::vector<int>(30, keys::Up), {0, 15, 11, 64}},
      {"Right at most", std::vector<int>(30, keys::Right), {6, 30, 17, 79}},
      {"Bottom at most", std::vector<int>(30, keys::Down), {13, 15, 24, 64}},
      {"One line high at least", std::vector<int>(30, keys::PgUp), {6, 15, 8, 64}},
      {"Narrow at least", std::vector<int>(60, keys::CtrlLeft), {6, 15, 17, 19}},
  };
  for (const Case& c : cases) {
    for (int k : c.keys) office.key(k);
    // A field of its own gives each case a new entry. With a repeated letter the editor would
    // start from the box stored before.
    const std::string field(c.name, 1);
    write_help(c.name, field.c_str());
    // The entries are read in record order, so the last is the one just written.
    EXPECT_EQ(stored().back().box, c.box) << c.name;
  }
}

// A DOS name: at most 8 characters before ".SCR", whatever the record.
TEST(HelpScreenFile, KeepsItsExtensionAndEightCharactersBeforeIt) {
  // The number keeps "HLP" in front while both fit in 8 characters: 99999 just does, and from
  // 100000 on the digits stand alone.
  struct Case {
    uint32_t recno;
    const char* name;
  } const cases[] = {
      {1, "HLP1.SCR"},         {10, "HLP10.SCR"},      {123, "HLP123.SCR"},
      {99999, "HLP99999.SCR"}, {100000, "100000.SCR"}, {99999999, "99999999.SCR"},
  };
  for (const Case& c : cases) EXPECT_EQ(tools::screen_file_name(c.recno), c.name);
}

// In an office with the shipped help, a new place's record is far past
// the ninth: its screen file still ends in ".SCR", and PRGSCR holds the
// name cut to the field's 8 characters.
TEST_F(Help, TheScreenFileOfALaterRecordKeepsItsExtension) {
  // The count of texts written is also the number of the last record here, so the next entry gets
  // one more.
  const uint32_t recno = static_cast<uint32_t>(tools::write_help_texts(office.db)) + 1;
  // Three digits make a name such as "HLP123.SCR", 10 characters long, which no longer fits the
  // field; with fewer records the test would not reach that case as clearly.
  ASSERT_GE(recno, 100u);
  const ui::Image under = office.screen.save(6, 15, 17, 64);
  write_help("Ours.", "MNEW");
  const std::string file = "HLP" + std::to_string(recno) + ".SCR";
  EXPECT_EQ(base::read_file(office.dir / file), tools::screen_file_bytes(under));
  tools::HelpTable table(office.db, false);
  const auto mine = tools::find_help(table.area(), "PB1MNEW   0");
  ASSERT_TRUE(mine);
  // find_help leaves the area on the record it found, so its number can be read here.
  EXPECT_EQ(table.area().recno(), recno);
  EXPECT_EQ(mine->text, "Ours.");
  // The record holds only the shortened name, so the name of the file on disk has to come from the
  // record number.
  EXPECT_EQ(mine->prgscr, file.substr(0, 8));
}

TEST_F(Help, EditingAgainStartsFromTheTextAndBoxAndKeepsOneEntry) {
  office.key(keys::Down);
  write_help("First.");
  office.key(keys::Right);
  office.key(keys::Enter);
  office.key(keys::End);
  office.type(" Second.");
  office.key(keys::CtrlW);
  EXPECT_TRUE(edit());
  auto s = stored();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].text, "First. Second.");
  EXPECT_EQ(s[0].box, (tools::Box{7, 16, 18, 65}));
  EXPECT_EQ(s[0].prgscr, tools::screen_file_name(carried_count() + 1).substr(0, 8));

  // Esc while placing, or while writing, leaves the entry as it was.
  office.key(keys::Down);
  office.key(keys::Esc);
  EXPECT_TRUE(edit());
  office.key(keys::Enter);
  office.type("Gone.");
  office.key(keys::Esc);
  EXPECT_TRUE(edit());
  s = stored();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].text, "First. Second.");
  EXPECT_EQ(s[0].box, (tools::Box{7, 16, 18, 65}));
}

TEST_F(Help, ALongTextScrollsInItsBox) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += (i > 1 ? "\r\n" : "") + ("Line " + std::to_string(i));
  {
    tools::HelpTable table(office.db, true);
    tools::store_help(table.area(), "PB1MOURS   0", {{5, 10, 10, 40}, text, "", 0});
  }
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::PgDn);
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::End);
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::Esc);
  EXPECT_TRUE(help());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(base::rtrim(text_of(seen[0], 6, 12, 27)), "Line 1");
  EXPECT_EQ(base::rtrim(text_of(seen[1], 6, 12, 27)), "Line 5");
  EXPECT_EQ(base::rtrim(text_of(seen[2], 9, 12, 27)), "Line 30");
  EXPECT_NE(text_of(seen[0], 10, 10, 31).find("PgDn"), std::string::npos);
}

// Every tool, from the places that call them, puts back what it found.
const std::vector<std::pair<const char*, std::vector<int>>> kToolKeys = {
    {"help", {keys::F1, keys::Esc}},
    {"help edit left while placing", {keys::AltF1, keys::Esc}},
    {"help edit left while writing", {keys::AltF1, keys::Enter, 'x', keys::Esc}},
    {"help edit saved", {keys::AltF1, keys::Enter, 'x', keys::CtrlW}},
    {"calculator", {keys::AltA, '1', '2', '+', keys::Esc}},
    {"phone directory", {keys::AltP, 'a', keys::PgDn, keys::Esc}},
};

class ToolsPutBack : public Help {
 protected:
  void SetUp() override {
    Help::SetUp();
    office.open_clients();
    office.add_current("100001", "SMITH JOHN");
    office.add_two("1", "TELEPHONE CALL WITH");
    office.add_two("CL", "CLIENT");
    std::ofstream(office.dir / "PHONE.DIR") << "Adams Ann 512-555-0101\n";
  }
  // Each tool's keys between two looks at the state.
  void tools_between_looks() {
    tools_test::record_at_next_wait(office, seen);
    for (const auto& [name, ks] : kToolKeys) {
      for (int k : ks) office.key(k);
      tools_test::record_at_next_wait(office, seen);
    }
  }
  void expect_all_alike() {
    ASSERT_EQ(seen.size(), kToolKeys.size() + 1);
    for (size_t i = 0; i < kToolKeys.size(); ++i)
      tools_test::expect_same(seen[0], seen[i + 1], kToolKeys[i].first);
    for (int k : {keys::F1, keys::AltF1, keys::AltA, keys::AltP})
      EXPECT_NE(office.keys.binding(k), nullptr) << k;
  }
};

TEST_F(ToolsPutBack, TheEntryScreen) {
  support::answer(office, {"122226", "", "100001", "1", "CL"});
  office.type("1.5");  // half typed when the tools open
  tools_between_looks();
  office.type("0");
  office.key(keys::Enter);
  support::answer(office, {"Y"});
  office.play([&] { entry::PB1(office.run, {"Return", "Service", "Expenses ", "Payments"}, 2); });
  expect_all_alike();
  // The form went on with what had been typed.
  data::Area& s = office.db["SERVICE"];
  s.go_top();
  ASSERT_FALSE(s.eof());
  EXPECT_EQ(s.num("HOURS"), base::Decimal::from_cents(150));
}

TEST_F(ToolsPutBack, TheCasefileAddScreen) {
  office.db["CURRENT"].set_order(2);
  office.db["CURRENT"].go_bottom();
  office.type("654321");
  office.type("SMI");
  tools_between_looks();
  office.type("TH ANN");
  office.key(keys::Esc);
  office.play([&] { casefiles::AC1(office.run); });
  expect_all_alike();
  EXPECT_EQ(seen[0].areas[0].order, 2);
}

TEST_F(ToolsPutBack, TheDocketAddScreenAndItsLength) {
  office.db.close_all();
  office.open_docket();
  office.db.current().set_order(2);
  office.type(
      "122226100001"
      "0930");  // date, file number and time fill their fields
  tools_between_looks();
  office.key(keys::AltA);
  office.type("3/2");
  office.key(keys::Enter);  // 1.5 hours into the length
  office.key(keys::Enter);
  support::answer(office, {"HEARING", ""});
  office.type("y1");
  office.play([&] { docket::M_DA(office.run); });
  expect_all_alike();
  EXPECT_EQ(seen[0].areas[0].alias, "REMCAL");
  data::Area& remcal = office.db.current();
  remcal.go_top();
  ASSERT_FALSE(remcal.eof());
  EXPECT_EQ(base::rtrim(remcal.str("EVENT1")), "HEARING");
  EXPECT_EQ(remcal.num("LENGTH"), base::Decimal::from_cents(150));
}

TEST_F(ToolsPutBack, AMenuBar) {
  tools::write_help_texts(office.db);
  office.play([&] { menus::M_(office.run); });
  const State bar = tools_test::state_of(office);
  for (const auto& [name, ks] : kToolKeys) {
    if (ks[0] == keys::AltF1) continue;  // a menu bar takes Alt-F1 only in its help box
    for (int k : ks) office.key(k);
  }
  office.key(keys::F1);
  tools_test::record_at_next_wait(office, seen);  // in the help box
  office.key(keys::Esc);
  office.play([&] { menus::M_(office.run); });
  tools_test::expect_same(bar, tools_test::state_of(office), "the main menu");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(text_of(seen[0], 8, 0, 80).find("The main menu."), std::string::npos);
}

}  // namespace
