// Closing casefiles: the search and confirmation of the closing screen, and
// the move of the confirmed casefiles into CLOSED when the screen is left,
// also after a move that was interrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "casefiles/closedc.h"
#include "data/arrays.h"
#include "data/workspace.h"
#include "office/backup.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"
#include "upkeep/lookup.h"

namespace {

namespace fs = std::filesystem;
namespace keys = ui::keys;
using support::answer;
using support::TestOffice;

using Numbers = std::vector<std::string>;

// Every FILE_NMBR of a table in record order, with "*" after a marked one.
Numbers numbers_of(data::Area& a) {
  Numbers out;
  const int was = a.order();
  a.set_order(0);
  for (a.go_top(); !a.eof(); a.skip())
    out.push_back(base::rtrim(a.str("FILE_NMBR")) + (a.deleted() ? "*" : ""));
  a.set_order(was);
  return out;
}

// The same for a table that is not open, read in a workspace of its own.
Numbers numbers_in(const fs::path& dir, const std::string& table) {
  data::Workspace db(dir);
  db.use(table);
  return numbers_of(db.current());
}

class Closing : public ::testing::Test {
 protected:
  // Three open casefiles, two of them 123 and 1234; entries and carried
  // entries of each; one docket event of 123; one casefile closed before.
  void SetUp() override {
    o.add_current("1234", "SMITH JOHNNY", {{"REFERENCE", "LEASE"}});
    o.add_current("123", "SMITH JOHN", {{"REFERENCE", "CAR WRECK"}, {"OPA_MEMO", "ADJUSTER SUE"}});
    o.add_current("200", "ADAMS ANN", {{"REFERENCE", "ESTATE"}, {"BEGIN_BAL", "75.00"}});
    for (const char* n : {"123", "1234", "200"}) {
      o.add_service(n, "12/01/26", "SER", "10.00");
      o.add_service(n, "12/02/26", "EXP", "5.00");
      o.add("CODEFIVE",
            {{"FILE_NMBR", n}, {"DATE", "11/30/26"}, {"KIND", "SER"}, {"AMOUNT", "1.00"}});
    }
    o.add("REMCAL",
          {{"DAY", "12/30/26"}, {"TIME", "09:00"}, {"FILE_NMBR", "123"}, {"EVENT1", "Hearing"}});
    o.add("CLOSED", {{"FILE_NMBR", "900"}, {"CLIENTNAME", "OLD CLIENT"}});
    // The client array as the run keeps it, line by line with its records.
    run::MAKE_NAME(o.run);
    o.run.use_data_dir();
    ASSERT_EQ(o.run.A1, (std::vector<std::string>{"ADAMS ANN  - ESTATE     200   ",
                                                  "SMITH JOHN - CAR WRECK  123   ",
                                                  "SMITH JOHN - LEASE      1234  "}));
    o.open_clients();
  }

  bool visit(std::string_view first = "currname", std::string_view second = "currnmbr") {
    return o.play([&] { casefiles::CLOSEDC(o.run, first, second); });
  }

  // The rows (CP437) of snapshot n (TestOffice::snapshot).
  const std::vector<std::string>& shot(size_t n) const { return o.shot(n).cp437; }
  size_t shots() const { return o.shots_taken(); }

  // Marks a casefile and its entries as a visit that was cut short leaves them.
  void mark(const std::string& number) {
    const std::string n = base::pad(number, 6);
    for (const char* t : {"CURRENT", "SERVICE"}) {
      data::Area& a = o.db[t];
      const int was = a.order();
      a.set_order(0);
      for (a.go_top(); !a.eof(); a.skip())
        if (a.str("FILE_NMBR") == n) a.delete_record();
      a.set_order(was);
    }
    int was = o.db.selected();
    o.db.select(o.db.next_free_area());
    o.db.use("CODEFIVE");
    o.db.current().delete_where([&](const data::Area& a) { return a.str("FILE_NMBR") == n; });
    o.db.close();
    o.db.select(was);
  }

  // Marks an entry and the carried entry of 1234, as the edit grid marks
  // one the user deletes.
  void mark_entries_of_1234() {
    const std::string n = base::pad("1234", 6);
    data::Area& service = o.db["SERVICE"];
    service.set_order(0);
    for (service.go_top(); !service.eof(); service.skip())
      if (service.str("FILE_NMBR") == n && base::rtrim(service.str("KIND")) == "EXP")
        service.delete_record();
    service.set_order(1);
    int was = o.db.selected();
    o.db.select(o.db.next_free_area());
    o.db.use("CODEFIVE");
    o.db.current().delete_where([&](const data::Area& a) { return a.str("FILE_NMBR") == n; });
    o.db.close();
    o.db.select(was);
  }

  bool exists(const std::string& name) { return o.db.file_exists(name); }

  // 123 and 200 are closed; everything else is as it was (1234's entries
  // marked by mark_entries_of_1234 still marked).
  void expect_closed_123_and_200(bool marked_1234 = false) {
    o.db.close_all();
    EXPECT_EQ(numbers_in(o.dir, "CURRENT"), (Numbers{"1234"}));
    EXPECT_EQ(numbers_in(o.dir, "SERVICE"), (Numbers{"1234", marked_1234 ? "1234*" : "1234"}));
    EXPECT_EQ(numbers_in(o.dir, "CODEFIVE"), (Numbers{marked_1234 ? "1234*" : "1234"}));
    EXPECT_EQ(numbers_in(o.dir, "REMCAL"), (Numbers{"123"}));
    Numbers closed = numbers_in(o.dir, "CLOSED");
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed[0], "900");
    std::sort(closed.begin() + 1, closed.end());
    EXPECT_EQ(closed, (Numbers{"900", "123", "200"}));
    EXPECT_FALSE(exists("TEMP.DBF"));
    EXPECT_FALSE(exists(casefiles::closing::kProgressFile));
    // The rebuilt indexes know the closed casefiles.
    o.open_clients();
    data::Area& c = o.db["CLOSED"];
    ASSERT_TRUE(c.seek("123   "));
    EXPECT_EQ(base::rtrim(c.str("CLIENTNAME")), "SMITH JOHN");
    EXPECT_EQ(base::rtrim(c.str("OPA_MEMO")), "ADJUSTER SUE");
    EXPECT_FALSE(o.db["CURRENT"].seek("123   "));
  }

  TestOffice o;
};

// Two casefiles confirmed in one visit (one typed, one picked) stay only
// marked until the visit ends, then move together; Esc in the pick list
// ends the visit.
TEST_F(Closing, ConfirmedCasefilesMoveTogetherWhenTheVisitEnds) {
  Numbers while_open;
  answer(o, {"SMITH JOHN"});
  o.type("Y");
  o.key(' ');  // ends the pause of "1 case(s) closed"
  o.key(keys::Up);
  o.key(keys::Enter);  // ADAMS ANN, the first line
  o.type("y");
  o.key(' ');
  o.at_next_wait([&] { while_open = numbers_of(o.db["CURRENT"]); });
  o.key(keys::Up);
  o.key(keys::Esc);
  EXPECT_TRUE(visit());

  EXPECT_EQ(while_open, (Numbers{"1234", "123*", "200*"}));
  // Back as the casefile menus keep CURRENT, with the logo screen.
  EXPECT_EQ(o.db.selected(), 1);
  EXPECT_EQ(o.db.current().alias(), "CURRENT");
  EXPECT_EQ(o.db.current().order(), 1);
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
  // In the name order of the search, appended unmarked.
  EXPECT_EQ(numbers_of(o.db["CLOSED"]), (Numbers{"900", "200", "123"}));
  // The client pick list no longer offers them, nor does NAME.ARR.
  const std::vector<std::string> left{"SMITH JOHN - LEASE      1234  "};
  EXPECT_EQ(o.run.A1, left);
  std::vector<std::string> file(static_cast<size_t>(data::DEC_ARRAY(o.dir, "NAME")));
  data::RESTARRAY(o.dir, "NAME", file);
  EXPECT_EQ(file, left);
  expect_closed_123_and_200();
}

// The backup is of the tables as they were before the visit marked anything.
TEST_F(Closing, ABackupOfTheFourTablesPrecedesTheFirstMark) {
  answer(o, {"SMITH JOHN"});
  o.type("Y");
  answer(o, {"ADAMS ANN"});
  o.type("Y");
  o.key(keys::Esc);
  EXPECT_TRUE(visit());
  auto backups = run::list_backups(o.dir);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(backups[0].filename().string().ends_with("-CLOSEDC")) << backups[0];
  for (const char* f : {"CURRENT.DBF", "CURRENT.DBT", "CURRNAME.NTX", "SERVICE.DBF", "CODEFIVE.DBF",
                        "CODEFIVE.NTX", "CLOSED.DBF", "CLOSNMBR.NTX"})
    EXPECT_TRUE(fs::exists(backups[0] / f)) << f;
  EXPECT_EQ(numbers_in(backups[0], "CURRENT"), (Numbers{"1234", "123", "200"}));
  EXPECT_EQ(numbers_in(backups[0], "CLOSED"), (Numbers{"900"}));
}

// A name is found only whole (its first 20 characters), a file number only
// as its six characters; the pick list finds what its line names.
TEST_F(Closing, TheSearchComparesTheWholeEntry) {
  struct Case {
    const char* first;
    const char* typed;
    const char* shown;  // the client found, "" for none
  } cases[] = {
      {"currname", "SMITH", ""},
      {"currname", "SMITH JOHN", "SMITH JOHN"},
      {"currname", "smith johnny", "SMITH JOHNNY"},
      {"currnmbr", "12", ""},
      {"currnmbr", "123", "SMITH JOHN"},
      {"currnmbr", "1234", "SMITH JOHNNY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    answer(o, {c.typed});
    if (*c.shown == '\0') o.key(' ');  // ends the message's pause
    const size_t n = o.snapshot();     // on the question, or on the next search after the message
    o.key(keys::Esc);
    if (*c.shown != '\0') {
      o.key(' ');  // after "case NOT closed ..."
      o.key(keys::Esc);
    }
    o.key(' ');  // "no cases closed - hit any key"
    EXPECT_TRUE(visit(c.first, std::string(c.first) == "currname" ? "currnmbr" : "currname"));
    ASSERT_EQ(shots(), n + 1);
    const auto& rows = shot(n);
    if (*c.shown == '\0') {
      EXPECT_EQ(rows[15].substr(26, 36), "no client with that name - try again");
      EXPECT_EQ(base::rtrim(rows[10]), "");
    } else {
      EXPECT_EQ(base::rtrim(rows[10]), "         client  - " + std::string(c.shown));
    }
  }
  EXPECT_EQ(numbers_of(o.db["CURRENT"]), (Numbers{"1234", "123", "200"}));
}

// A search of nothing finds nothing, even where a casefile has no number:
// the prompt comes again, with no question and no message.
TEST_F(Closing, AnEmptySearchAsksAgain) {
  o.add_current("", "NO NUMBER");
  o.key(keys::Enter);
  o.snapshot();
  o.key(keys::Esc);
  o.key(' ');  // "no cases closed - hit any key"
  EXPECT_TRUE(visit("currnmbr", "currname"));
  ASSERT_EQ(shots(), 1u);
  EXPECT_EQ(base::rtrim(shot(0)[10]), "");
  EXPECT_EQ(base::rtrim(shot(0)[15]), "");
  EXPECT_EQ(o.db["CURRENT"].count([](const data::Area& a) { return a.deleted(); }), 0);
}

// The bell of "no client with that name" and of "case NOT closed" is a beep
// of the terminal, never a character on the screen.
TEST_F(Closing, TheBellRingsAndTakesNoGlyph) {
  answer(o, {"ZZZ"});
  o.key(' ');  // ends the message's pause
  o.snapshot();
  answer(o, {"ADAMS ANN"});
  o.type("n");
  o.snapshot();
  o.key(' ');
  o.key(keys::Esc);
  o.key(' ');
  EXPECT_TRUE(visit());
  ASSERT_EQ(shots(), 2u);
  EXPECT_EQ(shot(0)[15].substr(25, 37), " no client with that name - try again");
  EXPECT_EQ(shot(1)[21].substr(15, 32), " case NOT closed because you did");
  EXPECT_EQ(o.terminal.bells(), 2);
}

// The screen's texts, and an answer other than Y, which marks nothing.
TEST_F(Closing, AnAnswerOtherThanYClosesNothing) {
  answer(o, {"ADAMS ANN"});
  o.snapshot();
  o.type("n");
  o.snapshot();
  o.key(' ');
  o.snapshot();
  o.key(keys::Esc);
  o.snapshot();
  o.key(' ');
  EXPECT_TRUE(visit());
  ASSERT_EQ(shots(), 4u);
  // The question on the casefile found.
  EXPECT_TRUE(support::screen_is(o.shot(0), R"(





     Enter client, ↑ to use lookup table or
     (ESC) to exit                                    ADAMS ANN



         client  - ADAMS ANN
       reference - ESTATE
     file number - 200


  is this the case to close? (Y) or (N)








                                                           December 22nd, 2026
)"));
  // N, and the message.
  EXPECT_TRUE(support::screen_is(o.shot(1), R"(





     Enter client, ↑ to use lookup table or
     (ESC) to exit                                    ADAMS ANN



         client  - ADAMS ANN
       reference - ESTATE
     file number - 200


  is this the case to close? (Y) or (N) N





                case NOT closed because you did
               not select (Y) - hit any key

                                                           December 22nd, 2026
)"));
  // Cleared for the next search.
  EXPECT_TRUE(support::screen_is(o.shot(2), R"(





     Enter client, ↑ to use lookup table or
     (ESC) to exit

















                                                           December 22nd, 2026
)"));
  // Esc: nothing closed.
  EXPECT_TRUE(support::screen_is(o.shot(3), R"(

 no cases closed - hit any key



     Enter client, ↑ to use lookup table or
     (ESC) to exit

















                                                           December 22nd, 2026
)"));

  EXPECT_EQ(numbers_of(o.db["CURRENT"]), (Numbers{"1234", "123", "200"}));
  EXPECT_TRUE(run::list_backups(o.dir).empty());
  EXPECT_EQ(o.db["SERVICE"].count([](const data::Area& a) { return a.deleted(); }), 0);
}

// The move takes out the closed casefiles' entries only: another
// casefile's entries marked deleted stay, marked, in SERVICE and CODEFIVE.
TEST_F(Closing, OtherCasefilesMarkedEntriesStayAsTheyAre) {
  mark_entries_of_1234();
  for (const char* number : {"123", "200"}) {
    answer(o, {number});
    o.type("Y");
    o.key(' ');  // ends the pause of "n case(s) closed"
  }
  o.key(keys::Esc);
  EXPECT_TRUE(visit("currnmbr", "currname"));
  expect_closed_123_and_200(true);
}

// A casefile left marked by a visit that was cut short before the move
// stays marked through a visit that confirms nothing, and moves with the
// next visit that confirms one.
TEST_F(Closing, CasefilesLeftMarkedMoveWithTheNextConfirmedOne) {
  mark("123");
  o.key(keys::Esc);
  o.key(' ');
  EXPECT_TRUE(visit());
  EXPECT_EQ(numbers_of(o.db["CURRENT"]), (Numbers{"1234", "123*", "200"}));

  answer(o, {"200"});
  o.type("Y");
  o.key(' ');  // ends the pause of "1 case(s) closed"
  o.key(keys::Esc);
  EXPECT_TRUE(visit("currnmbr", "currname"));
  expect_closed_123_and_200();
}

// A move interrupted at any point is finished by the next visit, before it
// asks for anything, and no casefile reaches CLOSED twice.
TEST_F(Closing, AnInterruptedMoveIsFinishedOnceByTheNextVisit) {
  namespace closing = casefiles::closing;
  auto start_move = [&] {
    mark("123");
    mark("200");
    o.db.select("CURRENT");
    o.db.current().set_order(2);
    return closing::copy_marked(o.run);
  };
  struct Case {
    const char* what;
    std::function<void()> interrupt;
  } cases[] = {
      {"after the copy into TEMP", [&] { start_move(); }},
      {"part way through the append",
       [&] {
         start_move();
         o.db.use("CLOSED");
         o.db.current().append_from("TEMP", [](const data::Area& a) { return a.recno() == 1; });
         o.db.current().append_blank();
         o.db.close();
       }},
      {"after the append", [&] { closing::append_to_closed(o.run, start_move()); }},
      {"after CURRENT was packed",
       [&] {
         closing::append_to_closed(o.run, start_move());
         o.db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
         o.db.current().pack();
         o.db.close();
       }},
      {"after SERVICE lost the moved entries",
       [&] {
         closing::append_to_closed(o.run, start_move());
         o.db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
         o.db.current().pack();
         o.db.close();
         o.db.erase("TEMP.DBF");
         o.db.use("SERVICE", {"SFILE_NMBR"});
         o.db.current().remove_where([](const data::Area& a) {
           const std::string n = a.str("FILE_NMBR");
           return n == base::pad("123", 6) || n == base::pad("200", 6);
         });
         o.db.close();
       }},
      {"before the reindex",
       [&] {
         closing::Progress p = start_move();
         closing::append_to_closed(o.run, p);
         p.stage = closing::Progress::Stage::Pack;
         closing::pack_tables(o.run, p);
       }},
  };
  // Another casefile's marked entries live through every interruption.
  mark_entries_of_1234();
  const fs::path fresh = o.dir.parent_path() / (o.dir.filename().string() + "-fresh");
  o.db.close_all();
  fs::copy(o.dir, fresh);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    o.db.close_all();
    for (const auto& f : fs::directory_iterator(o.dir)) fs::remove_all(f.path());
    fs::copy(fresh, o.dir, fs::copy_options::recursive);
    o.open_clients();
    c.interrupt();
    o.db.close_all();
    ASSERT_TRUE(closing::read_progress(o.run).has_value());

    // The Clients menu opens its tables; the visit confirms nothing.  Its
    // prompt stands on a cleared screen again after the move.
    o.open_clients();
    const size_t n = o.snapshot();
    o.key(keys::Esc);
    o.key(' ');
    EXPECT_TRUE(visit());
    ASSERT_EQ(shots(), n + 1);
    for (int r : {1, 2, 10, 22}) EXPECT_EQ(base::rtrim(shot(n)[static_cast<size_t>(r)]), "") << r;
    expect_closed_123_and_200(true);
  }
  fs::remove_all(fresh);
}

// A move finished at start-up, before the main screen is built, says so on
// two lines of their own over the loading notice.
TEST_F(Closing, AMoveFinishedAtStartUpReplacesTheLinesOfTheLoadingNotice) {
  mark("123");
  o.db.select("CURRENT");
  casefiles::closing::copy_marked(o.run);
  o.run.SCR_BACK_G = {};
  o.run.SCR_LOGO = {};
  o.screen.clear(0, 0, 23, 79);
  o.screen.say(1, 15, "The program is now loading and building the");
  o.screen.say(2, 15, "look up arrays that it will use.");
  ASSERT_TRUE(casefiles::closing::finish_interrupted_move(o.run));
  EXPECT_EQ(base::rtrim(o.row_cp437(1)), "closing cases - please standby");
  EXPECT_EQ(base::rtrim(o.row_cp437(2)), "number of cases we are closing is         1");
}

}  // namespace
