#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/bytes.h"
#include "data/ntx.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "foreign_ntx.h"
#include "support/disk_limits.h"
#include "tmpdir.h"

namespace {

using base::Date;
using base::Decimal;

struct Office : ::testing::Test {
  datatest::TempDir dir;
  data::Workspace db{dir.path};

  void SetUp() override { data::create_office(dir.path); }

  data::Area& add(std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    auto& a = db.current();
    a.append_blank();
    for (auto [f, v] : values) a.replace(f, v);
    return a;
  }
  // The record numbers in the controlling order, top to bottom.
  std::vector<uint32_t> walk() {
    auto& a = db.current();
    std::vector<uint32_t> out;
    for (a.go_top(); !a.eof(); a.skip()) out.push_back(a.recno());
    return out;
  }
  std::vector<uint32_t> walk_back() {
    auto& a = db.current();
    std::vector<uint32_t> out;
    for (a.go_bottom(); !a.bof(); a.skip(-1)) out.push_back(a.recno());
    return out;
  }
  using V = std::vector<uint32_t>;

  // CURRENT open with both its indexes, holding ADAMS 100001 and BAKER
  // 100002, standing on ADAMS.
  data::Area& adams_then_baker() {
    db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
    add({{"FILE_NMBR", "100001"}, {"CLIENTNAME", "ADAMS"}});
    add({{"FILE_NMBR", "100002"}, {"CLIENTNAME", "BAKER"}});
    auto& a = db.current();
    a.go_to(1);
    return a;
  }

  // TWO holds the codes A2, B, A1 and C (records 1 to 4), closed, with a
  // CODE.NTX written by another program: three pages of up to three keys,
  // "B" in the root above "A1 A2" and "C".
  void write_foreign_code_index() {
    db.use("TWO");
    for (auto c : {"A2", "B", "A1", "C"}) add({{"CODE", c}});
    db.close();
    base::write_file_atomic(dir.path / "CODE.NTX",
                            datatest::foreign_ntx("CODE", 4, 3, 3072,
                                                  {{{{3, "A1  "}, {1, "A2  "}}, {0, 0, 0}},
                                                   {{{4, "C   "}}, {0, 0}},
                                                   {{{2, "B   "}}, {1024, 2048}}}));
  }
};

TEST_F(Office, FieldsRoundTripThroughTheFiles) {
  db.use("SERVICE", {"SFILE_NMBR"});
  add({{"FILE_NMBR", "100001"}, {"KIND", "SER"}});
  auto& a = db.current();
  a.replace("DATE", *Date::from_ymd(2026, 12, 1));
  a.replace("AMOUNT", Decimal::from_cents(31250));
  a.replace("HOURS", Decimal::from_cents(125));
  a.replace("SECOND", "Conference with client about the settlement offer and more text");
  db.flush();
  db.close();
  db.use("service", {"sfile_nmbr"});
  auto& b = db.current();
  ASSERT_EQ(b.reccount(), 1u);
  EXPECT_EQ(b.str("file_nmbr"), "100001");
  EXPECT_EQ(b.num("AMOUNT"), Decimal::from_cents(31250));
  EXPECT_EQ(b.str("AMOUNT"), "  312.50");
  EXPECT_EQ(b.str("HOURS"), " 1.25");
  EXPECT_EQ(b.num("HOURLYRATE"), Decimal());  // blank reads as 0
  EXPECT_EQ(b.date("DATE"), *Date::from_ymd(2026, 12, 1));
  EXPECT_EQ(b.str("SECOND"), "Conference with client about the settleme");  // cut to 41
  EXPECT_TRUE(b.seek("100001"));
}

TEST_F(Office, MemoAndLogicalFields) {
  db.use("CURRENT");
  add({{"FILE_NMBR", "100001"}});
  auto& a = db.current();
  a.replace("OPA_MEMO", "Other attorney: Jane Roe\r\nAdjuster: Bob");
  a.replace("HOLD", true);
  add({{"FILE_NMBR", "100002"}});
  a.replace("OPA_MEMO", std::string(1000, 'x'));  // spans two blocks
  a.go_to(1);
  a.replace("OPA_MEMO", "changed");
  db.close();
  db.use("CURRENT");
  auto& b = db.current();
  EXPECT_EQ(b.str("OPA_MEMO"), "changed");
  EXPECT_TRUE(b.logical("HOLD"));
  b.go_to(2);
  EXPECT_EQ(b.str("OPA_MEMO"), std::string(1000, 'x'));
  EXPECT_FALSE(b.logical("HOLD"));
}

// Numbers stand right-aligned with the field's own decimals.
TEST_F(Office, NumbersTakeTheFieldsDecimals) {
  db.create_table({"N",
                   {{"D0", data::FieldType::Numeric, 5},
                    {"D1", data::FieldType::Numeric, 5, 1},
                    {"D3", data::FieldType::Numeric, 8, 3}}});
  db.use("N");
  auto& a = db.current();
  a.append_blank();
  for (const char* f : {"D0", "D1", "D3"}) a.replace(f, Decimal::from_cents(-1255));
  EXPECT_EQ(a.str("D0"), "  -13");
  EXPECT_EQ(a.str("D1"), "-12.6");
  EXPECT_EQ(a.str("D3"), " -12.550");
  EXPECT_EQ(a.num("D3"), Decimal::from_cents(-1255));
  a.replace("D3", Decimal::from_int(1000));
  EXPECT_EQ(a.str("D3"), "1000.000");
  EXPECT_THROW(a.replace("D3", Decimal::from_int(10000)), base::DataError);
}

// By the field's place: the same text as by its name, and no field past the last.
TEST_F(Office, NumberByTheFieldsPlace) {
  db.create_table(
      {"N", {{"D0", data::FieldType::Numeric, 5}, {"D1", data::FieldType::Numeric, 5, 1}}});
  db.use("N");
  auto& a = db.current();
  a.append_blank();
  a.replace_field(1, Decimal::from_cents(-1255));
  EXPECT_EQ(a.str("D1"), "-12.6");
  EXPECT_THROW(a.replace_field(2, Decimal()), base::DataError);
  EXPECT_THROW(a.replace_field(-1, Decimal()), base::DataError);
}

TEST_F(Office, NumberTooWideForItsFieldIsRefused) {
  db.use("SERVICE");
  add({{"FILE_NMBR", "1"}});
  EXPECT_THROW(db.current().replace("AMOUNT", Decimal::from_int(1000000)), base::DataError);
  EXPECT_EQ(db.current().num("AMOUNT"), Decimal());
}

TEST_F(Office, EndOfFileReadsBlankAndIgnoresReplace) {
  db.use("CURRENT", {"CURRNMBR"});
  auto& a = db.current();
  EXPECT_TRUE(a.eof());
  EXPECT_TRUE(a.bof());
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_EQ(a.str("FILE_NMBR"), "      ");
  a.replace("FILE_NMBR", "999999");
  EXPECT_EQ(a.reccount(), 0u);
}

TEST_F(Office, DuplicateKeysSeekTheFirstAndKeepRecordOrder) {
  db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  add({{"FILE_NMBR", "200002"}, {"CLIENTNAME", "BAKER"}});
  add({{"FILE_NMBR", "100001"}, {"CLIENTNAME", "ADAMS"}});
  add({{"FILE_NMBR", "200002"}, {"CLIENTNAME", "CARTER"}});
  add({{"FILE_NMBR", "200002"}, {"CLIENTNAME", "ABLE"}});
  EXPECT_EQ(walk(), (V{2, 1, 3, 4}));
  auto& a = db.current();
  EXPECT_TRUE(a.seek("200002"));
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_TRUE(a.found());
  a.set_order(2);
  EXPECT_EQ(walk(), (V{4, 2, 1, 3}));
  EXPECT_EQ(walk_back(), (V{3, 1, 2, 4}));
  a.set_order(0);
  EXPECT_EQ(walk(), (V{1, 2, 3, 4}));
}

TEST_F(Office, SeekOfAShorterTextAndNotFound) {
  db.use("CURRENT", {"CURRNAME"});
  add({{"CLIENTNAME", "SMITH JOHN"}});
  add({{"CLIENTNAME", "SMYTHE ANN"}});
  add({{"CLIENTNAME", "SMITH ALICE"}});
  auto& a = db.current();
  EXPECT_TRUE(a.seek("SMITH"));
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_TRUE(a.seek("SMY"));
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_FALSE(a.seek("SMZ"));
  EXPECT_FALSE(a.found());
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(a.recno(), 4u);
  EXPECT_FALSE(a.seek("A"));  // before every key
  EXPECT_TRUE(a.eof());
  EXPECT_TRUE(a.seek(""));
  EXPECT_EQ(a.recno(), 3u);
}

TEST_F(Office, ClosnameOrdersByTheFirstTenCharactersOnly) {
  db.use("CLOSED", {"CLOSNAME"});
  add({{"CLIENTNAME", "WASHINGTONZ"}});
  add({{"CLIENTNAME", "WASHINGTONA"}});
  add({{"CLIENTNAME", "WASHINGTO"}});
  EXPECT_EQ(walk(), (V{3, 1, 2}));
  // a full name is sought by its first ten characters
  EXPECT_TRUE(db.current().seek("WASHINGTON MUTUAL"));
  EXPECT_EQ(db.current().recno(), 1u);
  EXPECT_FALSE(db.current().seek("WASHINGTOZ MUTUAL"));
}

TEST_F(Office, DatesOrderWithinCasefileAndRemindersAfterClockTimes) {
  db.use("SERVICE", {"SFILE_NMBR"});
  add({{"FILE_NMBR", "100002"}, {"DATE", "20261201"}});
  add({{"FILE_NMBR", "100001"}, {"DATE", "20270105"}});
  add({{"FILE_NMBR", "100001"}, {"DATE", "20261130"}});
  add({{"FILE_NMBR", "100001"}, {"DATE", "19991231"}});
  EXPECT_EQ(walk(), (V{4, 3, 2, 1}));
  db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
  add({{"DAY", "20261222"}, {"TIME", "REM  "}, {"FILE_NMBR", "1"}, {"CRITICAL", "3"}});
  add({{"DAY", "20261222"}, {"TIME", "17:30"}, {"FILE_NMBR", "2"}, {"CRITICAL", "1"}});
  add({{"DAY", "20261221"}, {"TIME", "REM  "}, {"FILE_NMBR", "1"}, {"CRITICAL", "3"}});
  add({{"DAY", "20261222"}, {"TIME", "08:00"}, {"FILE_NMBR", "1"}, {"CRITICAL", "1"}});
  EXPECT_EQ(walk(), (V{3, 4, 2, 1}));
  db.current().set_order(2);
  EXPECT_EQ(walk(), (V{3, 4, 1, 2}));
  db.current().set_order(3);
  EXPECT_EQ(walk(), (V{4, 2, 3, 1}));
}

TEST_F(Office, ReplaceMovesTheRecordInEveryOpenIndex) {
  auto& a = adams_then_baker();
  a.replace("FILE_NMBR", "300003");
  a.replace("CLIENTNAME", "ZED");
  EXPECT_EQ(walk(), (V{2, 1}));
  EXPECT_FALSE(a.seek("100001"));
  db.close();
  // the files on disk agree after the table is opened again
  db.use("CURRENT", {"CURRNAME", "CURRNMBR"});
  EXPECT_EQ(walk(), (V{2, 1}));
  EXPECT_TRUE(db.current().seek("ZED"));
  EXPECT_EQ(db.current().recno(), 1u);
}

// A field of no key between two that are keys leaves every entry right.
TEST_F(Office, ReplaceOfNoKeyBetweenKeysKeepsTheIndexes) {
  auto& a = adams_then_baker();
  a.replace("FILE_NMBR", "300003");
  a.replace("PREV_BAL", Decimal::from_int(5));
  a.replace("CLIENTNAME", "ZED");
  a.replace("PAY_BAL", Decimal::from_int(7));
  db.close();
  db.use("CURRENT", {"CURRNAME", "CURRNMBR"});
  EXPECT_EQ(walk(), (V{2, 1}));
  EXPECT_TRUE(db.current().seek("ZED"));
  EXPECT_EQ(db.current().num("PREV_BAL"), Decimal::from_int(5));
  db.current().set_order(2);
  EXPECT_TRUE(db.current().seek("300003"));
  EXPECT_EQ(db.current().recno(), 1u);
}

TEST_F(Office, ManyRecordsKeepTheirOrderAcrossPages) {
  db.use("SERVICE", {"SFILE_NMBR"});
  // enough keys for a tree of three levels (a page holds 41 of these)
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    char nmbr[8];
    std::snprintf(nmbr, sizeof nmbr, "%06d", (i * 7919) % n);
    add({{"FILE_NMBR", nmbr}, {"DATE", "20261201"}});
  }
  db.close();
  db.use("SERVICE", {"SFILE_NMBR"});
  auto& a = db.current();
  std::string last;
  int seen = 0;
  for (a.go_top(); !a.eof(); a.skip()) {
    EXPECT_LT(last, a.str("FILE_NMBR"));
    last = a.str("FILE_NMBR");
    ++seen;
  }
  EXPECT_EQ(seen, n);
  ASSERT_TRUE(a.seek("001234"));
  EXPECT_EQ(a.str("FILE_NMBR"), "001234");
}

// Appends, key changes, deletions and packs at random, with many equal
// keys: after every step both index files as written list every record in
// key order (equal keys in record order), and the walk agrees both ways.
TEST_F(Office, IndexFilesFollowRandomChangesAndPacks) {
  db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  auto& a = db.current();
  std::mt19937 rng(11);
  struct Rec {
    std::string nmbr, name;
    bool deleted = false;
  };
  std::vector<Rec> model;
  auto nmbr = [&] { return "1000" + std::to_string(10 + rng() % 15); };
  auto name = [&] { return "CLIENT WITH A LONG NAME " + std::to_string(rng() % 30); };
  auto file_entries = [&](const char* file) {
    return data::parse_ntx(base::read_file(dir.path / file), file).entries;
  };
  auto want = [&](bool by_name) {
    std::vector<data::IndexEntry> e;
    for (size_t i = 0; i < model.size(); ++i)
      e.push_back({base::pad(by_name ? model[i].name : model[i].nmbr, by_name ? 30 : 6),
                   static_cast<uint32_t>(i + 1)});
    std::sort(e.begin(), e.end());
    return e;
  };
  for (int step = 0; step < 1500; ++step) {
    unsigned op = rng() % 20;
    if (model.empty() || op < 9) {
      model.push_back({nmbr(), name()});
      add({{"FILE_NMBR", model.back().nmbr}, {"CLIENTNAME", model.back().name}});
      a.commit();  // a new record reaches the files whole, at its commit
    } else if (op < 16) {
      size_t i = rng() % model.size();
      a.go_to(static_cast<uint32_t>(i + 1));
      if (op % 2) {
        model[i].nmbr = nmbr();
        a.replace("FILE_NMBR", model[i].nmbr);
      } else {
        model[i].name = name();
        a.replace("CLIENTNAME", model[i].name);
      }
    } else if (op < 19) {
      size_t i = rng() % model.size();
      a.go_to(static_cast<uint32_t>(i + 1));
      a.delete_record();
      model[i].deleted = true;
    } else if (step % 3 == 0) {
      a.pack();
      std::erase_if(model, [](const Rec& r) { return r.deleted; });
    }
    ASSERT_EQ(file_entries("CURRNMBR.NTX"), want(false)) << "step " << step;
    ASSERT_EQ(file_entries("CURRNAME.NTX"), want(true)) << "step " << step;
    ASSERT_EQ(datatest::empty_pages(base::read_file(dir.path / "CURRNAME.NTX")), 0) << step;
  }
  a.set_order(2);
  std::vector<uint32_t> order;
  for (const auto& e : want(true)) order.push_back(e.recno);
  EXPECT_EQ(walk(), order);
  std::reverse(order.begin(), order.end());
  EXPECT_EQ(walk_back(), order);
}

TEST_F(Office, DeletedRecordsStayVisibleUntilHidden) {
  db.use("TWO", {"CODE"});
  add({{"CODE", "B"}});
  add({{"CODE", "A"}});
  add({{"CODE", "C"}});
  auto& a = db.current();
  a.go_to(2);
  a.delete_record();
  EXPECT_TRUE(a.deleted());
  EXPECT_EQ(walk(), (V{2, 1, 3}));
  EXPECT_TRUE(a.seek("A"));
  db.set_deleted(true);
  EXPECT_EQ(walk(), (V{1, 3}));
  EXPECT_FALSE(a.seek("A"));
  db.set_deleted(false);
  a.go_to(2);
  a.recall();
  EXPECT_FALSE(a.deleted());
}

TEST_F(Office, SkipPastEitherEnd) {
  db.use("TWO", {"CODE"});
  add({{"CODE", "B"}});
  add({{"CODE", "A"}});
  auto& a = db.current();
  a.go_top();
  a.skip(-1);
  EXPECT_TRUE(a.bof());
  EXPECT_EQ(a.recno(), 2u);
  a.skip(5);
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(a.recno(), 3u);
  a.skip(-1);
  EXPECT_FALSE(a.eof());
  EXPECT_EQ(a.recno(), 1u);
  for (uint32_t r : {0u, 3u, 99u}) {  // not a record: end of file, and beginning too
    a.go_to(r);
    EXPECT_TRUE(a.eof()) << r;
    EXPECT_TRUE(a.bof()) << r;
    EXPECT_EQ(a.recno(), 3u) << r;
  }
  a.go_to(1);
  EXPECT_FALSE(a.eof());
  EXPECT_FALSE(a.bof());
}

// The found flag tells of the last seek or locate; any other move clears it.
TEST_F(Office, FoundIsClearedByEveryOtherMove) {
  db.use("TWO", {"CODE"});
  add({{"CODE", "B"}});
  add({{"CODE", "A"}});
  auto& a = db.current();
  std::vector<std::pair<const char*, std::function<void()>>> moves = {
      {"skip", [&] { a.skip(); }},   {"skip back", [&] { a.skip(-1); }},
      {"top", [&] { a.go_top(); }},  {"bottom", [&] { a.go_bottom(); }},
      {"goto", [&] { a.go_to(1); }}, {"append", [&] { a.append_blank(); }},
  };
  for (auto& [what, move] : moves) {
    ASSERT_TRUE(a.seek("B"));
    move();
    EXPECT_FALSE(a.found()) << what;
  }
  EXPECT_TRUE(
      a.locate({"CODE=\"A\"", [](const data::Area& x) { return x.str("CODE")[0] == 'A'; }}));
  EXPECT_TRUE(a.found());
}

TEST_F(Office, FilterAndLocate) {
  db.use("TWO", {"CODE"});
  for (auto c : {"1A", "B1", "2C", " 1"}) add({{"CODE", c}});
  auto& a = db.current();
  auto first_code = [](const data::Area& x) {
    return std::isdigit(static_cast<unsigned char>(x.str("CODE")[0])) != 0;
  };
  a.set_filter({"SUBSTR(CODE,1,1)$\"1234567890\"", first_code});
  EXPECT_EQ(walk(), (V{1, 3}));
  a.clear_filter();
  EXPECT_TRUE(
      a.locate({"CODE=\"B\"", [](const data::Area& x) { return x.str("CODE")[0] == 'B'; }}));
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_FALSE(a.continue_locate());
  EXPECT_TRUE(a.eof());
  EXPECT_TRUE(a.locate({"digit", first_code}));
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_TRUE(a.continue_locate());
  EXPECT_EQ(a.recno(), 3u);
}

TEST_F(Office, ScopeCommands) {
  db.use("SERVICE", {"SFILE_NMBR"});
  add({{"FILE_NMBR", "100001"}, {"AMOUNT", "10.00"}});
  add({{"FILE_NMBR", "140001"}, {"AMOUNT", "20.00"}});
  add({{"FILE_NMBR", "180001"}, {"AMOUNT", "30.00"}});
  auto& a = db.current();
  auto carried = [](const data::Area& x) {
    char c = x.str("FILE_NMBR")[1];
    return c == '4' || c == '8';
  };
  EXPECT_EQ(a.count(carried), 2);
  EXPECT_EQ(a.count(nullptr), 3);
  a.copy_to("CODEFIVE", carried);
  // a change of the key field while walking the index still reaches each record once
  a.replace_where(
      nullptr, [](data::Area& x) { x.replace("FILE_NMBR", "9" + x.str("FILE_NMBR").substr(1)); });
  EXPECT_EQ(walk(), (V{1, 2, 3}));
  EXPECT_TRUE(a.seek("940001"));
  a.delete_where(carried);
  a.go_top();
  EXPECT_FALSE(a.deleted());
  a.skip();
  EXPECT_TRUE(a.deleted());

  db.select(db.next_free_area());
  db.use("CODEFIVE", {"CODEFIVE"});
  auto& c = db.current();
  EXPECT_EQ(c.reccount(), 2u);  // copied without an index: rebuilt below
  c.reindex();
  EXPECT_EQ(walk(), (V{1, 2}));
  c.go_top();
  EXPECT_EQ(c.num("AMOUNT"), Decimal::from_int(20));
  c.append_from("SERVICE", [](const data::Area& x) { return x.str("FILE_NMBR") == "900001"; });
  EXPECT_EQ(c.reccount(), 3u);
  c.go_to(3);
  EXPECT_EQ(c.num("AMOUNT"), Decimal::from_int(10));
  EXPECT_TRUE(c.seek("900001"));
}

// An append of many records keeps the open index whole: every record is
// in it once, in key order, the new ones too, also when a write stops the
// append part way (the records stored are all indexed, and only they).
TEST_F(Office, ALargeAppendFromKeepsTheIndexWholeAlsoWhenAWriteStopsIt) {
  db.use("SERVICE");
  for (int i = 0; i < 12000; ++i)
    add({{"FILE_NMBR", std::to_string(100000 + (i * 7919) % 5000)}, {"KIND", "SER"}});
  db.close();
  auto indexed = [&] {
    auto& c = db.current();
    std::vector<std::string> keys;
    std::vector<uint32_t> seen;
    for (c.go_top(); !c.eof(); c.skip()) {
      keys.push_back(c.str("FILE_NMBR"));
      seen.push_back(c.recno());
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a record twice";
    return seen.size();
  };
  for (bool stopped : {false, true}) {
    db.use("CODEFIVE", {"CODEFIVE"});
    auto& c = db.current();
    c.zap();
    add({{"FILE_NMBR", "099999"}});
    c.commit();
    if (!stopped) {
      c.append_from("SERVICE", [](const data::Area& x) { return x.str("FILE_NMBR") != "100000"; });
      EXPECT_EQ(c.reccount(), 1u + 12000u - 3u);  // 100000 is every 5000th of them
      EXPECT_EQ(c.recno(), c.reccount());         // on the last one appended
    } else {
      const auto size = std::filesystem::file_size(dir.path / "CODEFIVE.DBF");
      support::FileSizeLimit limit(size + 9000 * 75);  // room for some 9,000 entries
      EXPECT_THROW(c.append_from("SERVICE"), base::FileError);
      limit.lift();
      EXPECT_GT(c.reccount(), 4097u);
      EXPECT_LT(c.reccount(), 12001u);
    }
    EXPECT_EQ(indexed(), c.reccount()) << stopped;
    EXPECT_TRUE(c.seek("104999"));
    db.close();
  }
}

// An append of many records to a table whose index holds many already:
// the new records' keys merged into the index give the very file a build
// over the whole table gives (equal keys in record order), for keys that
// fall between, before and after the old ones.
TEST_F(Office, ALargeAppendMergesTheNewKeysIntoTheIndexAsABuildWouldMakeIt) {
  db.use("SERVICE");
  for (int i = 0; i < 6000; ++i)
    add({{"FILE_NMBR", std::to_string(100000 + (i * 7919) % 7000)}, {"KIND", "SER"}});
  db.close();
  db.use("CODEFIVE", {"CODEFIVE"});
  auto& c = db.current();
  for (int i = 0; i < 8000; ++i) add({{"FILE_NMBR", std::to_string(103000 + (i * 31) % 6000)}});
  c.commit();
  c.append_from("SERVICE");
  ASSERT_EQ(c.reccount(), 14000u);
  db.close();
  const std::string merged = base::read_file(dir.path / "CODEFIVE.NTX");
  db.use("CODEFIVE", {"CODEFIVE"});
  db.current().reindex();
  db.close();
  EXPECT_EQ(merged, base::read_file(dir.path / "CODEFIVE.NTX"));
}

// Many records changed in one go: each as replace changes it (index entries
// follow a key that moves), the others untouched, the area back where it
// was; a change that fails leaves the records before it changed and the
// rest as they were.
TEST_F(Office, ChangeRecordsChangesEachRecordOfTheListInOneGo) {
  db.use("CURRENT", {"CURRNMBR"});
  for (const char* n : {"100001", "100002", "100003", "100004", "100005"})
    add({{"FILE_NMBR", n}, {"PREV_BAL", "1"}});
  auto& a = db.current();
  a.go_to(1);
  int calls = 0;
  a.change_records({2, 4, 5}, [&](data::Area& x) {
    ++calls;
    x.replace("PREV_BAL", Decimal::from_int(static_cast<int64_t>(x.recno())));
    if (x.recno() == 4) x.replace("FILE_NMBR", "900004");
  });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_EQ(a.num("PREV_BAL"), Decimal::from_int(1));
  EXPECT_FALSE(a.seek("100004"));
  ASSERT_TRUE(a.seek("900004"));
  EXPECT_EQ(a.recno(), 4u);
  EXPECT_EQ(a.num("PREV_BAL"), Decimal::from_int(4));
  EXPECT_EQ(walk(), (V{1, 2, 3, 5, 4}));

  EXPECT_THROW(a.change_records({1, 3},
                                [&](data::Area& x) {
                                  x.replace("PREV_BAL", Decimal::from_int(7));
                                  if (x.recno() != 3) return;
                                  x.replace("FILE_NMBR", "000003");
                                  x.replace("PREV_BAL",
                                            Decimal::from_int(1000000000000));  // too wide
                                }),
               base::DataError);
  db.close();
  db.use("CURRENT", {"CURRNMBR"});
  auto& b = db.current();
  std::vector<std::string> balances;
  for (b.set_order(0), b.go_top(); !b.eof(); b.skip())
    balances.push_back(base::trim(b.str("PREV_BAL")));
  EXPECT_EQ(balances, (std::vector<std::string>{"7.00", "2.00", "1.00", "4.00", "5.00"}));
  b.set_order(1);
  EXPECT_FALSE(b.seek("000003"));
  EXPECT_EQ(walk(), (V{1, 2, 3, 5, 4}));
}

// Records move whole: a casefile marked deleted arrives in the copy and in
// the table it is appended to still marked, in the controlling order.
TEST_F(Office, CopyAndAppendKeepTheDeletionMark) {
  db.use("CURRENT", {"CURRNAME"});
  add({{"FILE_NMBR", "100002"}, {"CLIENTNAME", "BAKER"}});
  add({{"FILE_NMBR", "100001"}, {"CLIENTNAME", "ADAMS"}});
  add({{"FILE_NMBR", "100003"}, {"CLIENTNAME", "CARTER"}});
  auto& a = db.current();
  a.go_to(1);
  a.delete_record();
  a.go_to(3);
  a.delete_record();
  a.copy_to("TEMP", [](const data::Area& x) { return x.deleted(); });
  db.select(4);
  db.use("CLOSED", {"CLOSNMBR"});
  auto& c = db.current();
  c.append_from("TEMP");
  ASSERT_EQ(c.reccount(), 2u);
  c.go_to(1);
  EXPECT_EQ(c.str("CLIENTNAME").substr(0, 5), "BAKER");  // name order of CURRENT
  EXPECT_TRUE(c.deleted());
  c.go_to(2);
  EXPECT_EQ(c.str("FILE_NMBR"), "100003");
  EXPECT_TRUE(c.deleted());
  db.select(1);
  a.go_to(2);
  a.copy_to("TEMP", nullptr);
  c.zap();
  c.append_from("TEMP");
  std::vector<bool> marks;
  for (c.set_order(0), c.go_top(); !c.eof(); c.skip()) marks.push_back(c.deleted());
  EXPECT_EQ(marks, (std::vector<bool>{false, true, true}));
}

TEST_F(Office, PackAndZapRewriteTheTableAndItsIndexes) {
  db.use("CURRENT", {"CURRNMBR"});
  add({{"FILE_NMBR", "3"}, {"OPA_MEMO", "third"}});
  add({{"FILE_NMBR", "1"}, {"OPA_MEMO", "first"}});
  add({{"FILE_NMBR", "2"}, {"OPA_MEMO", "second"}});
  auto& a = db.current();
  a.go_to(1);
  a.delete_record();
  a.pack();
  EXPECT_EQ(a.reccount(), 2u);
  EXPECT_EQ(walk(), (V{1, 2}));
  a.go_to(2);
  EXPECT_EQ(a.str("OPA_MEMO"), "second");
  EXPECT_FALSE(base::file_exists(dir.path, "CURRENT.DBF.tmp"));
  db.close();
  db.use("CURRENT", {"CURRNMBR"});
  EXPECT_TRUE(db.current().seek("2"));
  EXPECT_EQ(db.current().recno(), 2u);
  db.current().zap();
  EXPECT_EQ(db.current().reccount(), 0u);
  EXPECT_TRUE(db.current().eof());
  add({{"FILE_NMBR", "7"}, {"OPA_MEMO", "again"}});
  EXPECT_EQ(walk(), (V{1}));
  db.current().go_to(1);
  EXPECT_EQ(db.current().str("OPA_MEMO"), "again");
  // the memo file started again: the new text took its first block
  EXPECT_EQ(data::bytes::get32(base::read_file(dir.path / "CURRENT.DBT"), 0), 2u);
}

TEST_F(Office, AreasByNumberAndName) {
  db.select(4);
  db.use("CLOSED", {"CLOSNMBR", "CLOSNAME"});
  db.select(1);
  db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  EXPECT_EQ(db.next_free_area(), 2);
  db.select("closed");
  EXPECT_EQ(db.selected(), 4);
  EXPECT_EQ(db["CURRENT"].index_keys(), (std::vector<std::string>{"file_nmbr", "clientname"}));
  EXPECT_THROW(db.select("SERVICE"), base::DataError);
  db.select(2);
  EXPECT_THROW(db.use("CURRENT"), base::DataError);  // already open in area 1
  db.close_all();
  EXPECT_EQ(db.selected(), 1);
  EXPECT_FALSE(db.area(4).used());
}

TEST_F(Office, MissingFilesRaiseFileErrorWithTheSystemErrorNumber) {
  try {
    db.use("NOSUCH");
    FAIL();
  } catch (const base::FileError& e) {
    EXPECT_EQ(e.file(), "NOSUCH.DBF");
    EXPECT_EQ(e.sys_errno(), ENOENT);
  }
  try {
    db.use("CURRENT", {"NOSUCH"});
    FAIL();
  } catch (const base::FileError& e) {
    EXPECT_EQ(e.file(), "NOSUCH.NTX");
  }
  EXPECT_FALSE(db.erase("NOSUCH.NTX"));
  EXPECT_TRUE(db.file_exists("currname.ntx"));
}

// An index written by another program opens, orders the walk and takes
// new keys in its own page layout.
TEST_F(Office, ForeignIndexIsUsedAndKeptCurrent) {
  write_foreign_code_index();
  db.use("TWO", {"code"});
  EXPECT_EQ(walk(), (V{3, 1, 2, 4}));
  for (auto c : {"AA", "D", "A0", "BB", "B0", "0"}) add({{"CODE", c}});  // pages of 3 split
  db.current().go_to(2);
  db.current().replace("CODE", "ZZ");
  db.close();
  db.use("TWO", {"CODE"});
  EXPECT_EQ(walk(), (V{10, 7, 3, 1, 5, 9, 8, 4, 6, 2}));
  auto n = data::parse_ntx(base::read_file(dir.path / "CODE.NTX"), "CODE.NTX");
  EXPECT_EQ(n.entries.size(), 10u);
  EXPECT_EQ(n.key_text, "CODE");
}

// A key moved out of a page that held only it leaves no page without keys
// behind: the file is written anew.
TEST_F(Office, NoIndexPageIsLeftWithoutKeys) {
  write_foreign_code_index();
  db.use("TWO", {"CODE"});
  db.current().go_to(4);
  db.current().replace("CODE", "A0");  // the page of "C" alone
  std::string file = base::read_file(dir.path / "CODE.NTX");
  EXPECT_EQ(datatest::empty_pages(file), 0);
  EXPECT_EQ(walk(), (V{4, 3, 1, 2}));
  db.current().go_to(2);
  db.current().replace("CODE", "A3");
  EXPECT_EQ(walk(), (V{4, 3, 1, 2}));
  EXPECT_EQ(datatest::empty_pages(base::read_file(dir.path / "CODE.NTX")), 0);
  db.close();
  db.use("TWO", {"CODE"});
  EXPECT_EQ(walk(), (V{4, 3, 1, 2}));
}

TEST_F(Office, IndexOfAnotherTableIsRefused) {
  db.use("TWO");
  add({{"CODE", "1"}});
  db.close();
  // CODEFIVE.NTX holds no records; an index naming record 5 of a table of 1
  auto five = datatest::foreign_ntx("code", 4, 3, 1024, {{{{5, "X   "}}, {0, 0}}});
  base::write_file_atomic(dir.path / "BAD.NTX", five);
  EXPECT_THROW(db.use("TWO", {"BAD"}), base::DataError);
  base::write_file_atomic(dir.path / "BAD.NTX", five.substr(0, 1500));
  EXPECT_THROW(db.use("TWO", {"BAD"}), base::DataError);
  EXPECT_THROW(db.use("SERVICE", {"CODE"}), base::DataError);  // TWO's index on SERVICE
}

TEST_F(Office, IndexOnAnUnknownKeyTextIsRefused) {
  db.use("CURRENT");
  EXPECT_THROW(db.current().create_index("X", "UPPER(cstreet)"), base::DataError);
  EXPECT_NE(data::find_key("FILE_NMBR + dtos(date)"), nullptr);  // ignoring case and blanks
  data::register_key({"UPPER(cstreet)", 35, [](const data::Area& x) { return x.str("CSTREET"); }});
  db.current().create_index("X", "upper(CSTREET)");
  EXPECT_EQ(db.current().order(), 1);
}

}  // namespace
