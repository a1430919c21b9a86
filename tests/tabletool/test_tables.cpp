// lawdesk-table export, import, check and reindex on test offices: tables
// out to CSV and back unchanged, a file with a fault changing nothing,
// imported records reaching the indexes and lookup arrays, and damaged
// files named by the check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "data/arrays.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "office/backup.h"
#include "office/lock.h"
#include "support/office.h"
#include "tabletool/commands.h"

namespace {

namespace fs = std::filesystem;

// What one run of the tool leaves behind: the exit code and the text of both streams, kept apart
// so that a test can tell a result from a complaint. In the tests below 0 is success, 1 a failed
// run and 2 a bad command line.
struct Result {
  int rc = 0;
  std::string out, err;
};

// Runs the command inside the test process, with string streams in place of the console. The first
// argument is the command's name, the rest are its own arguments.
Result tool(const tabletool::Args& args) {
  std::ostringstream out, err;
  Result r;
  r.rc = tabletool::dispatch(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Binary mode keeps CR LF pairs and code page bytes as given. The unnamed stream is closed at the
// end of the statement, so the file is complete on disk before the next line of a test reads it.
// An existing file is replaced.
void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Every record of a table as its deletion flag and raw field values.
std::vector<std::string> records(const fs::path& dir, const std::string& table) {
  // The table is opened without an index and read by record number, so two calls can be compared
  // line by line. The workspace ends with the function, leaving the files free for the tool.
  data::Workspace db(dir);
  db.use(table);
  data::Area& a = db.current();
  std::vector<std::string> out;
  // Record numbers start at 1 and the last one is included. Deleted records are visited too, since
  // a lost deletion mark has to show as a difference.
  for (uint32_t r = 1; r <= a.reccount(); ++r) {
    a.go_to(r);
    // A deleted record starts with a star and a live one with a blank, so casefile 200002 marked
    // deleted begins "*|200002|".
    std::string rec = a.deleted() ? "*" : " ";
    for (const auto& f : a.fields()) rec += "|" + a.str(f.name);
    out.push_back(rec);
  }
  return out;
}

// A small office with something of every kind a field holds.
class Tables : public ::testing::Test {
 protected:
  support::TestOffice o;
  std::string dir() const { return o.dir.string(); }
  void SetUp() override {
    o.open_clients();
    // This record carries what CSV finds hardest: byte 0x9A, which is Ü in code page 437, leading
    // blanks, and a memo with a comma, quotes and a line break.
    o.add_current("100001", "M\x9aLLER, ANNA",
                  {{"REFERENCE", "  leading blanks"},
                   {"OPA_MEMO", "Judge \"Roe\", room 2\r\nsecond line"},
                   {"HOLD", "T"},
                   {"BEGIN_BAL", "-12.50"}});
    o.add_current("100002", "SMITH, JOHN", {{"PREV_BAL", "1234567.89"}});
    o.add_current("100003", "GONE", {});
    // Marks the record just added, GONE, so that the table holds a deleted record for the tests of
    // --deleted.
    o.db["CURRENT"].delete_record();
    o.add_two("10", "Conference with");
    // The leading blank is part of the code, and the comma in the next record's description is
    // part of its text; both have to be quoted to survive a CSV file.
    o.add_two(" 1", "leading blank code");
    o.add_two("A1", "client, the");
    o.add_service("100001", "12/01/26", "SER", "225.00",
                  {{"HOURS", "1.50"}, {"HOURLYRATE", "150"}});
    o.add_service("100002", "01/31/27", "PAY", "-10.00", {{"SECOND", "Payment"}});
    o.add("REMCAL", {{"DAY", "12/24/26"},
                     {"TIME", "REM  "},
                     {"FILE_NMBR", "100001"},
                     {"EVENT1", "CALL"},
                     {"LENGTH", "1.5"}});
    // The tool opens the tables itself, so the fixture lets go of them first.
    o.db.close_all();
  }
};

TEST_F(Tables, ExportThenImportWithReplaceLeavesEveryTableAsItWas) {
  for (const data::TableDef& t : data::office_tables()) {
    if (!base::file_exists(o.dir, t.name + ".DBF")) continue;  // INHELP, TEMP
    const auto before = records(o.dir, t.name);
    const fs::path csv = o.dir / (t.name + ".csv");
    // Without --deleted the casefile GONE would be missing from the CSV, and the import with
    // --replace would then drop it from the table.
    ASSERT_EQ(tool({"export", t.name, csv.string(), "--deleted", "--office", dir()}).rc, 0);
    const Result in = tool({"import", t.name, csv.string(), "--replace", "--office", dir()});
    ASSERT_EQ(in.rc, 0) << t.name << in.err;
    EXPECT_EQ(records(o.dir, t.name), before) << t.name;
  }
  // Equal records are not enough: the indexes have to agree with the replaced tables as well,
  // which the check looks at.
  const Result check = tool({"check", dir()});
  EXPECT_EQ(check.rc, 0) << check.out;
}

TEST_F(Tables, ExportWritesFieldsAsASpreadsheetReadsThem) {
  // The table name may be given in lower case, and without a file name the CSV goes to the output
  // stream, as it does for "-" below.
  const Result two = tool({"export", "two", "--office", dir()});
  ASSERT_EQ(two.rc, 0) << two.err;
  // Only fields that need quotes get them: \" 1\" for its leading blank and the last description
  // for its comma. The blanks that pad a field in the table are dropped.
  EXPECT_EQ(two.out,
            "CODE,DESCRIPT\r\n10,Conference with\r\n\" 1\",leading blank code\r\n"
            "A1,\"client, the\"\r\n");

  const Result current = tool({"export", "CURRENT", "-", "--office", dir()});
  ASSERT_EQ(current.rc, 0) << current.err;
  // The deleted casefile is left out; UTF-8 text, the memo whole and quoted.
  EXPECT_EQ(current.out.find("GONE"), std::string::npos);
  // The single byte 0x9A has become the two UTF-8 bytes of Ü. The closing quote follows ANNA
  // directly, so the padding of the name field is gone.
  EXPECT_NE(current.out.find("\r\n100001,\"MÜLLER, ANNA\","), std::string::npos) << current.out;
  EXPECT_NE(
      current.out.find(",\"  leading blanks\",,\"Judge \"\"Roe\"\", room 2\r\nsecond line\",T,1,"
                       "-12.50,"),
      std::string::npos)
      << current.out;

  // Dates are written year first with the century, 12/01/26 as 2026-12-01, and the empty SECOND
  // field still keeps its place between two commas.
  const Result service = tool({"export", "SERVICE", "--office", dir()});
  EXPECT_NE(service.out.find("100001,2026-12-01,SER,,150,1.50,225.00\r\n"), std::string::npos)
      << service.out;
  // A payment has no rate and no hours; these blank numbers come out as empty columns, not as
  // zeros, so an import can leave them blank again.
  EXPECT_NE(service.out.find("100002,2027-01-31,PAY,Payment,,,-10.00\r\n"), std::string::npos)
      << service.out;

  const Result with_deleted = tool({"export", "CURRENT", "--deleted", "--office", dir()});
  // The mark is an extra first column. \"DELETED,\" has 8 characters and \"FILE_NMBR,\" has 10,
  // hence the 18.
  EXPECT_EQ(with_deleted.out.substr(0, 18), "DELETED,FILE_NMBR,");
  EXPECT_NE(with_deleted.out.find("\r\n*,100003,GONE,"), std::string::npos);
}

TEST_F(Tables, AFileWithAFaultImportsNothingAndNamesLineAndColumn) {
  const std::string header = "FILE_NMBR,DATE,KIND,SECOND,HOURLYRATE,HOURS,AMOUNT\n";
  std::string good;
  for (int i = 1; i <= 5; ++i)
    good += "100001,2026-12-0" + std::to_string(i) + ",SER,x,150,1,150\n";
  struct Case {
    std::string table, csv, fault;
  } cases[] = {
      {"SERVICE", header + good + "100001,2026-02-30,SER,x,150,1,150\n",
       "line 7, column 2 (DATE): \"2026-02-30\" is not a date"},
      {"SERVICE", header + good + "100001,12/07/26,SER,x,150,1,150\n", "line 7, column 2 (DATE)"},
      {"SERVICE", header + good + "100001,,SER,x,150,1.255,150\n",
       "line 7, column 6 (HOURS): 1.255 has more than the field's 2 decimals"},
      {"SERVICE", header + good + "100001,,SER,x,1500,1,150\n",
       "line 7, column 5 (HOURLYRATE): 1500 does not fit the field's width of 3"},
      {"SERVICE", header + good + "100001,,SER,x,150,1,1e3\n",
       "line 7, column 7 (AMOUNT): \"1e3\" is not a number"},
      {"SERVICE", header + good + "100001,,SER\n", "line 7: 3 columns, the header has 7"},
      {"SERVICE",
       header + "100001,,SER,\"two\nlines\",150,1,150\n" + good + "1000011,,SER,x,150,1,150\n",
       "line 9, column 1 (FILE_NMBR): \"1000011\" is longer than the field's 6 characters"},
      {"TWO", "CODE,DESCRIPTION\n", "line 1, column 2: \"DESCRIPTION\" is not a field"},
      {"TWO", "CODE,DESCRIPT\n50,\"open quote\n", "line 2: a quoted field is not closed"},
      {"TWO", "CODE,DESCRIPT\n50,costs \xE2\x82\xAC\n", "which code page 437 has no byte for"},
      {"TWO", "CODE,DESCRIPT\n50,\xC3\n",
       "line 2, column 2 (DESCRIPT): holds a byte that is not UTF-8"},
      {"CURRENT", "FILE_NMBR,HOLD\n100009,maybe\n", "\"maybe\" is not a logical"},
      {"CURRENT", "DELETED,FILE_NMBR\nx,100009\n", "\"x\" is not a deletion mark"},
  };
  // All cases share one office. They can, because each import has to leave it exactly as it was.
  for (const Case& c : cases) {
    // The whole file is compared byte for byte, so a changed header or an appended and withdrawn
    // record would show too.
    const std::string dbf = base::read_file(o.dir / (c.table + ".DBF"));
    write(o.dir / "in.csv", c.csv);
    const Result r = tool({"import", c.table, (o.dir / "in.csv").string(), "--office", dir()});
    EXPECT_EQ(r.rc, 1) << c.fault;
    EXPECT_NE(r.err.find(c.fault), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing imported"), std::string::npos) << r.err;
    EXPECT_EQ(base::read_file(o.dir / (c.table + ".DBF")), dbf) << c.fault;
  }
  // A backup belongs to an import that goes on to write, as the next test shows; a refused file
  // must not leave one.
  EXPECT_TRUE(run::list_backups(o.dir).empty());
  // Refused before any write, the import leaves no in-use mark either.
  run::OfficeLock next(o.dir, "lawdesk", true);
  EXPECT_FALSE(next.unclean_before());
}

TEST_F(Tables, ImportedCodesReachTheIndexAndTheCodeArraysAfterABackup) {
  const std::string before = base::read_file(o.dir / "TWO.DBF");
  // The column names are in lower case and the lines end in CR LF, unlike the other imports here;
  // both forms are taken.
  write(o.dir / "codes.csv", "code,descript\r\n77,Reviewed file\r\nZZ,opposing counsel\r\n");
  const Result r = tool({"import", "TWO", (o.dir / "codes.csv").string(), "--office", dir()});
  ASSERT_EQ(r.rc, 0) << r.err;
  // The fixture's three codes and the two from the file make five.
  EXPECT_NE(r.out.find("2 records appended to TWO (5 now)"), std::string::npos) << r.out;

  const auto backups = run::list_backups(o.dir);
  ASSERT_EQ(backups.size(), 1u);
  // The backup has to be taken before the append, so its table equals the bytes read at the start.
  EXPECT_EQ(base::read_file(backups[0] / "TWO.DBF"), before);

  data::Workspace db(o.dir);
  // Opened with its index, so that the seek below succeeds only if the import put the new key
  // there as well as in the table.
  db.use("TWO", {"CODE"});
  EXPECT_TRUE(db.current().seek("77"));
  EXPECT_EQ(db.current().str("DESCRIPT"), "Reviewed file       ");
  db.close_all();
  // DEC_ARRAY tells how many elements the array file holds; the vector needs that size before
  // RESTARRAY fills it.
  std::vector<std::string> first(static_cast<size_t>(data::DEC_ARRAY(o.dir, "CODE1")));
  data::RESTARRAY(o.dir, "CODE1", first);
  // Each element is the description padded to 20 characters, then " - " and the code with its
  // blanks. The new code stands after the old one in the order of the descriptions.
  EXPECT_EQ(first, (std::vector<std::string>{"Conference with      - 10  ",
                                             "Reviewed file        - 77  "}));
  std::vector<std::string> second(static_cast<size_t>(data::DEC_ARRAY(o.dir, "CODE2")));
  data::RESTARRAY(o.dir, "CODE2", second);
  // CODE1 holds two of the five codes, 10 and 77; the other three, the imported ZZ among them, are
  // here.
  EXPECT_EQ(second.size(), 3u);
  EXPECT_EQ(tool({"check", dir()}).rc, 0);
}

TEST_F(Tables, ImportedCasefilesReachTheClientArrayAndReplaceKeepsDeletionMarks) {
  // An empty DELETED column means a live record and a star a deleted one. Fields the header does
  // not name are simply not given.
  write(o.dir / "cases.csv", "DELETED,FILE_NMBR,CLIENTNAME\n,200001,AARON\n*,200002,ZED\n");
  ASSERT_EQ(
      tool({"import", "CURRENT", (o.dir / "cases.csv").string(), "--replace", "--office", dir()})
          .rc,
      0);
  const auto recs = records(o.dir, "CURRENT");
  // The fixture's three casefiles are gone, which tells --replace from an append.
  ASSERT_EQ(recs.size(), 2u);
  // Nine characters cover the mark, a bar, the six digits of the file number and the next bar.
  EXPECT_EQ(recs[0].substr(0, 9), " |200001|");
  EXPECT_EQ(recs[1].substr(0, 9), "*|200002|");
  std::vector<std::string> a1(static_cast<size_t>(data::DEC_ARRAY(o.dir, "NAME")));
  data::RESTARRAY(o.dir, "NAME", a1);
  // The lookup array lists the deleted casefile ZED along with the live one, so the deletion mark
  // does not keep a name out of it.
  EXPECT_EQ(a1, (std::vector<std::string>{"AARON      -            200001",
                                          "ZED        -            200002"}));
}

// A record the screens never let in: the import refuses it in a file,
// naming line and column, and the check reports it, naming record and
// field, when another program put it into the table.
TEST_F(Tables, WhatNoScreenLetsInIsRefusedByImportAndReportedByCheck) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string table;
    Fields fields;  // as stored and as the CSV file holds them
    std::string column, fault;
  } const cases[] = {
      {"CURRENT",
       {{"FILE_NMBR", "100001"}, {"CLIENTNAME", "AGAIN"}},
       "column 1 (FILE_NMBR)",
       "a second casefile 100001 (the first is "},
      {"CURRENT",
       {{"FILE_NMBR", ""}, {"CLIENTNAME", "NO NUMBER"}},
       "column 1 (FILE_NMBR)",
       "a casefile without a number (blank)"},
      {"TWO",
       {{"CODE", "10"}, {"DESCRIPT", "again"}},
       "column 1 (CODE)",
       "a second billing code \"10\" (the first is "},
      {"SERVICE",
       {{"FILE_NMBR", "999999"}, {"KIND", "SER"}},
       "column 1 (FILE_NMBR)",
       "an entry of casefile \"999999\", which CURRENT does not have"},
      {"CODEFIVE",
       {{"FILE_NMBR", "999999"}, {"KIND", "EXP"}},
       "column 1 (FILE_NMBR)",
       "an entry of casefile \"999999\", which CURRENT does not have"},
      {"SERVICE",
       {{"FILE_NMBR", ""}, {"KIND", "SER"}},
       "column 1 (FILE_NMBR)",
       "an entry without a casefile number (blank)"},
      {"SERVICE",
       {{"FILE_NMBR", "100001"}, {"KIND", "XYZ"}},
       "column 2 (KIND)",
       "\"XYZ\" is not a kind of entry (SER, EXP or PAY)"},
      {"REMCAL",
       {{"FILE_NMBR", "100001"}, {"TIME", "25:99"}},
       "column 2 (TIME)",
       "\"25:99\" is not a docket time"},
      {"SERVICE",
       {{"FILE_NMBR", "100001"}, {"KIND", "SER"}, {"SECOND", "a\tb"}},
       "column 3 (SECOND)",
       "holds a tab"},
      {"CURRENT",
       {{"FILE_NMBR", "100009"}, {"CLIENTNAME", "TWO\nLINES"}},
       "column 2 (CLIENTNAME)",
       "holds a line feed"},
      {"REMCAL", {{"TIME", "REM  "}, {"EVENT1", "ring\a"}}, "column 2 (EVENT1)", "holds a bell"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names, values;
    for (const auto& [f, v] : c.fields) {
      names.push_back(f);
      values.push_back(v);
    }
    auto csv_line = [](const std::vector<std::string>& row) {
      std::string l;
      for (const std::string& v : row) l += (l.empty() ? "\"" : ",\"") + v + "\"";
      return l + "\n";
    };
    const std::string dbf = base::read_file(o.dir / (c.table + ".DBF"));
    write(o.dir / "in.csv", csv_line(names) + csv_line(values));
    const Result in = tool({"import", c.table, (o.dir / "in.csv").string(), "--office", dir()});
    EXPECT_EQ(in.rc, 1) << c.fault;
    EXPECT_NE(in.err.find("in.csv: line 2, " + c.column + ": " + c.fault), std::string::npos)
        << in.err;
    EXPECT_EQ(base::read_file(o.dir / (c.table + ".DBF")), dbf) << c.fault;

    // The same record put in by another program.
    uint32_t rec = 0;
    {
      data::Workspace db(o.dir);
      db.use(c.table);
      db.current().append_blank();
      for (const auto& [f, v] : c.fields) db.current().replace(f, std::string_view(v));
      rec = db.current().recno();
    }
    const Result check = tool({"check", dir()});
    EXPECT_EQ(check.rc, 1) << c.fault;
    const std::string field =
        c.column.substr(c.column.find('(') + 1, c.column.size() - c.column.find('(') - 2);
    EXPECT_NE(check.out.find(c.table + ".DBF: WRONG: record " + std::to_string(rec) + " " + field +
                             ": " + c.fault),
              std::string::npos)
        << check.out;
    write(o.dir / (c.table + ".DBF"), dbf);
  }
  EXPECT_TRUE(run::list_backups(o.dir).empty());
}

// Entries of casefiles CURRENT lacks: refused, told how many; --force
// takes them after saying how many.
TEST_F(Tables, ImportForceTakesEntriesOfUnknownCasefilesAfterSayingHowMany) {
  write(o.dir / "in.csv",
        "FILE_NMBR,KIND,AMOUNT\n100001,SER,1.00\n700001,SER,2.00\n700002,EXP,3.00\n");
  const Result refused =
      tool({"import", "SERVICE", (o.dir / "in.csv").string(), "--office", dir()});
  EXPECT_EQ(refused.rc, 1);
  EXPECT_NE(refused.err.find("2 entries name a casefile CURRENT does not have; --force takes"),
            std::string::npos)
      << refused.err;
  const Result forced =
      tool({"import", "SERVICE", (o.dir / "in.csv").string(), "--force", "--office", dir()});
  ASSERT_EQ(forced.rc, 0) << forced.err;
  EXPECT_NE(forced.out.find("2 entries name a casefile CURRENT does not have; taken"),
            std::string::npos)
      << forced.out;
  EXPECT_NE(forced.out.find("3 records appended to SERVICE (5 now)"), std::string::npos)
      << forced.out;
  // --force takes only that: a wrong kind is refused still.
  write(o.dir / "in.csv", "FILE_NMBR,KIND\n700001,XYZ\n");
  EXPECT_EQ(
      tool({"import", "SERVICE", (o.dir / "in.csv").string(), "--force", "--office", dir()}).rc, 1);
}

// A number with more decimals than its field: the import refuses it (as
// the screens' masks do); one another program stored is read by lawdesk
// rounded half away from zero to the hundredth, and the check warns so.
TEST_F(Tables, MoreDecimalsThanTheFieldAreRefusedOrReadRoundedWithAWarning) {
  write(o.dir / "in.csv", "FILE_NMBR,KIND,AMOUNT\n100001,SER,0.125\n");
  const Result in = tool({"import", "SERVICE", (o.dir / "in.csv").string(), "--office", dir()});
  EXPECT_EQ(in.rc, 1);
  EXPECT_NE(in.err.find("line 2, column 3 (AMOUNT): 0.125 has more than the field's 2 decimals"),
            std::string::npos)
      << in.err;
  // The first record's AMOUNT (the last 8 bytes of the record) set to 0.125.
  const std::string b = base::read_file(o.dir / "SERVICE.DBF");
  const size_t header = static_cast<unsigned char>(b[8]) | static_cast<unsigned char>(b[9]) << 8;
  const size_t rec = static_cast<unsigned char>(b[10]) | static_cast<unsigned char>(b[11]) << 8;
  std::string patched = b;
  patched.replace(header + rec - 8, 8, "   0.125");
  write(o.dir / "SERVICE.DBF", patched);
  {
    data::Workspace db(o.dir);
    db.use("SERVICE");
    db.current().go_to(1);
    EXPECT_EQ(db.current().num("AMOUNT"), base::Decimal::from_cents(13));
  }
  const Result check = tool({"check", dir()});
  EXPECT_EQ(check.rc, 0) << check.out;
  EXPECT_NE(check.out.find("SERVICE.DBF: ok, 2 records; warning: record 1 AMOUNT holds 0.125, "
                           "more decimals than the field's 2: lawdesk reads it as 0.13"),
            std::string::npos)
      << check.out;
}

// A table whose code page mark a program wiped: the check tells it;
// --repair marks it again after a backup of it, and a second --repair
// finds nothing to do and takes no backup.
TEST_F(Tables, CheckTellsAWipedCodePageMarkAndRepairPutsItBack) {
  std::string two = base::read_file(o.dir / "TWO.DBF");
  ASSERT_EQ(two[29], '\x01');
  two[29] = '\0';
  write(o.dir / "TWO.DBF", two);
  const Result told = tool({"check", dir()});
  EXPECT_EQ(told.rc, 1);
  EXPECT_NE(told.out.find("TWO.DBF: WRONG: its code page mark is blank"), std::string::npos)
      << told.out;
  const Result repaired = tool({"check", dir(), "--repair"});
  EXPECT_EQ(repaired.rc, 0) << repaired.out;
  EXPECT_NE(repaired.out.find("TWO.DBF: code page mark of code page 437 put back"),
            std::string::npos)
      << repaired.out;
  EXPECT_EQ(base::read_file(o.dir / "TWO.DBF")[29], '\x01');
  const auto backups = run::list_backups(o.dir);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(base::read_file(backups[0] / "TWO.DBF"), two);
  EXPECT_EQ(tool({"check", dir(), "--repair"}).rc, 0);
  EXPECT_EQ(run::list_backups(o.dir).size(), 1u);
}

// --bom: the UTF-8 byte order mark first, which the import passes over.
TEST_F(Tables, ExportWithBomBeginsWithTheMarkAndImportsBack) {
  const fs::path csv = o.dir / "codes.csv";
  ASSERT_EQ(tool({"export", "TWO", csv.string(), "--bom", "--office", dir()}).rc, 0);
  EXPECT_EQ(base::read_file(csv).substr(0, 18),
            "\xEF\xBB\xBF"
            "CODE,DESCRIPT\r\n");
  const auto before = records(o.dir, "TWO");
  const Result in = tool({"import", "TWO", csv.string(), "--replace", "--office", dir()});
  ASSERT_EQ(in.rc, 0) << in.err;
  EXPECT_EQ(records(o.dir, "TWO"), before);
  EXPECT_EQ(tool({"export", "TWO", "--office", dir()}).out.substr(0, 4), "CODE");
}

// Backups are kept by kind ("backups = 2" here): imports keep their two
// newest and never push out the close's backup the README restores from;
// an import of a header alone writes nothing and takes no backup; the
// restores' own backups are kept the same way, the one restored from spared.
TEST_F(Tables, BackupsAreKeptByKindAndAnImportOfNothingTakesNone) {
  write(o.dir / "LAWDESK.CFG", "backups = 2\n");
  const fs::path close = run::make_backup(o.dir, "20261201-090000", "CLOSE", {"CURRENT"}, 2);
  write(o.dir / "none.csv", "CODE,DESCRIPT\n");
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(tool({"import", "TWO", (o.dir / "none.csv").string(), "--office", dir()}).rc, 0);
  EXPECT_EQ(run::list_backups(o.dir), std::vector<fs::path>{close});
  for (int i = 0; i < 4; ++i) {
    write(o.dir / "one.csv", "CODE,DESCRIPT\n7" + std::to_string(i) + ",code\n");
    ASSERT_EQ(tool({"import", "TWO", (o.dir / "one.csv").string(), "--office", dir()}).rc, 0);
  }
  std::vector<std::string> kinds;
  for (const fs::path& b : run::list_backups(o.dir)) kinds.push_back(run::backup_step(b));
  EXPECT_EQ(kinds, (std::vector<std::string>{"CLOSE", "IMPORT", "IMPORT"}));
  EXPECT_TRUE(fs::exists(close));

  // Three restores of the close's backup: two RESTORE backups stay, and the
  // close's backup restored from is never taken.
  const fs::path was = fs::current_path();
  fs::current_path(o.dir);
  for (int i = 0; i < 3; ++i) {
    std::istringstream in;
    std::ostringstream out, err;
    ASSERT_EQ(tabletool::restore_from({close.string(), "--yes"}, in, out, err), 0) << err.str();
  }
  fs::current_path(was);
  kinds.clear();
  for (const fs::path& b : run::list_backups(o.dir)) kinds.push_back(run::backup_step(b));
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::string>{"CLOSE", "IMPORT", "IMPORT", "RESTORE", "RESTORE"}));
}

// Damage done to a file of the office, and the file the check must name.
struct Damage {
  // The name with which the check has to begin its finding.
  const char* file;
  // Run on an office that is closed and has just passed the check.
  std::function<void(support::TestOffice&)> harm;
};

// Overwrites bytes in place and keeps the length of the file, provided the new bytes end within
// it. A start beyond the end makes replace throw.
void patch(const fs::path& file, size_t at, const std::string& bytes) {
  std::string b = base::read_file(file);
  b.replace(at, bytes.size(), bytes);
  write(file, b);
}

TEST_F(Tables, CheckNamesEachDamagedFileAndReindexMendsTheIndexes) {
  const Damage damages[] = {
      // Two item offsets of the name index's page swapped: keys out of order.
      {"CURRNAME.NTX",
       [](support::TestOffice& t) {
         // The offsets are two bytes each, at 1026 and 1028. Only they trade places; the keys they
         // point to stay where they are, so the page remains readable but out of order.
         const std::string b = base::read_file(t.dir / "CURRNAME.NTX");
         patch(t.dir / "CURRNAME.NTX", 1026, b.substr(1028, 2) + b.substr(1026, 2));
       }},
      // A casefile renamed by a program that left the indexes behind.
      {"CURRNAME.NTX",
       [](support::TestOffice& t) {
         // No index is named when the table is opened, so record 2 changes from BAKER to ZZTOP
         // while the index still holds BAKER. The workspace closes at the end of the lambda,
         // before the check runs.
         data::Workspace db(t.dir);
         db.use("CURRENT");
         db.current().go_to(2);
         db.current().replace("CLIENTNAME", "ZZTOP");
       }},
      // A code appended the same way.
      {"CODE.NTX",
       [](support::TestOffice& t) {
         data::Workspace db(t.dir);
         db.use("TWO");
         db.current().append_blank();
         db.current().replace("CODE", "99");
       }},
      {"SERVICE.DBF",
       [](support::TestOffice& t) {
         // The first record's AMOUNT (the last 8 bytes of the record).
         const std::string b = base::read_file(t.dir / "SERVICE.DBF");
         // A DBF header keeps its own length in bytes 8 and 9 and the record length in bytes 10
         // and 11, low byte first. The casts to unsigned char stop a byte of 0x80 or more from
         // turning negative and spoiling the sum.
         const size_t header = static_cast<unsigned char>(b[8]) | static_cast<unsigned char>(b[9])
                                                                      << 8;
         const size_t rec = static_cast<unsigned char>(b[10]) | static_cast<unsigned char>(b[11])
                                                                    << 8;
         // The first record starts right after the header, so header + rec is its end and 8 less
         // is the start of AMOUNT. The new text is 8 characters too, with a letter among the
         // digits.
         patch(t.dir / "SERVICE.DBF", header + rec - 8, "  12x.00");
       }},
      {"CURRENT.DBT", [](support::TestOffice& t) { fs::resize_file(t.dir / "CURRENT.DBT", 516); }},
      {"TWO.DBF", [](support::TestOffice& t) { fs::resize_file(t.dir / "TWO.DBF", 40); }},
      {"REMCAL.NTX", [](support::TestOffice& t) { fs::resize_file(t.dir / "REMCAL.NTX", 1500); }},
      {"FILENMBR.NTX", [](support::TestOffice& t) { fs::remove(t.dir / "FILENMBR.NTX"); }},
      {"VARO.MEM", [](support::TestOffice& t) { fs::resize_file(t.dir / "VARO.MEM", 20); }},
  };
  // Each damage gets an office of its own, so a finding cannot come from the damage before it.
  for (const Damage& d : damages) {
    support::TestOffice t;
    t.add_current("100001", "ADAMS");
    t.add_current("100002", "BAKER", {{"OPA_MEMO", "a memo"}});
    t.add_current("100003", "CLARK");
    t.add_two("10", "Conference with");
    t.add_service("100001", "12/01/26", "EXP", "5.00");
    t.add("REMCAL", {{"DAY", "12/24/26"}, {"TIME", "REM  "}, {"EVENT1", "CALL"}});
    t.db.close_all();
    // The office passes first; whatever the second check reports is therefore due to the harm done
    // in between.
    ASSERT_EQ(tool({"check", t.dir.string()}).rc, 0);
    d.harm(t);
    const Result r = tool({"check", t.dir.string()});
    EXPECT_EQ(r.rc, 1) << d.file << "\n" << r.out;
    EXPECT_NE(r.out.find(std::string(d.file) + ": WRONG: "), std::string::npos) << d.file << "\n"
                                                                                << r.out;
    EXPECT_NE(r.out.find("wrong\n"), std::string::npos);
    // An index can be made again from its table, even when the file is missing. The tables, the
    // memo file and VARO.MEM hold data of their own, so no mending is expected of them.
    if (fs::path(d.file).extension() == ".NTX") {
      ASSERT_EQ(tool({"reindex", t.dir.string()}).rc, 0);
      const Result again = tool({"check", t.dir.string()});
      EXPECT_EQ(again.rc, 0) << d.file << "\n" << again.out;
    }
  }
}

TEST_F(Tables, ReindexMakesTheLookupArraysOfACodeAddedElsewhere) {
  {
    // The inner block closes this workspace, and with it the table, before the reindex opens the
    // same files.
    data::Workspace db(o.dir);
    db.use("TWO");
    db.current().append_blank();
    db.current().replace("CODE", "55");
    db.current().replace("DESCRIPT", "Added elsewhere");
  }
  ASSERT_EQ(tool({"reindex", dir()}).rc, 0);
  std::vector<std::string> first(static_cast<size_t>(data::DEC_ARRAY(o.dir, "CODE1")));
  data::RESTARRAY(o.dir, "CODE1", first);
  // "Added elsewhere" sorts before the fixture's "Conference with", so the new element comes
  // first.
  EXPECT_EQ(first.front(), "Added elsewhere      - 55  ");
  data::Workspace db(o.dir);
  db.use("TWO", {"CODE"});
  EXPECT_TRUE(db.current().seek("55"));
}

// Beside a desk of lawdesk the commands that read run and end with 0; those
// that write need the office alone and are refused, naming the desk.  While
// lawdesk has the office alone (its close, a reindex) every command is
// refused.  The office is named by its full path, also when the command is
// given none (the current directory); a refused command writes nothing,
// not even a part of a calendar.
TEST_F(Tables, CommandsBesideADeskOfLawdesk) {
  write(o.dir / "codes.csv", "CODE,DESCRIPT\n77,Reviewed file\n");
  const std::string two = base::read_file(o.dir / "TWO.DBF");
  run::OfficeLock lawdesk(o.dir, "lawdesk", true);
  const fs::path was = fs::current_path();
  fs::current_path(o.dir);
  const std::string held = "the office in " + fs::current_path().string() + " is in use by lawdesk";
  struct Case {
    tabletool::Args args;
    bool beside;  // runs beside an open desk
  } const cases[] = {
      {{"import", "TWO", "codes.csv"}, false}, {{"export", "TWO"}, true}, {{"check"}, true},
      {{"check", "--repair"}, false},          {{"reindex"}, false},      {{"ical"}, true},
      {{"ical", "docket.ics"}, true},
  };
  for (bool alone : {false, true}) {
    if (alone) {
      ASSERT_TRUE(lawdesk.try_alone());
      fs::remove(o.dir / "docket.ics");
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args[0] + (alone ? " (lawdesk alone)" : " (beside lawdesk)"));
      const Result r = tool(c.args);
      if (c.beside && !alone) {
        EXPECT_EQ(r.rc, 0) << r.err;
        continue;
      }
      EXPECT_EQ(r.rc, 1);
      EXPECT_NE(r.err.find(held), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  fs::current_path(was);
  EXPECT_FALSE(fs::exists(o.dir / "docket.ics"));
  EXPECT_FALSE(fs::exists(o.dir / "docket.ics.part"));
  EXPECT_EQ(base::read_file(o.dir / "TWO.DBF"), two);
}

// A bad command line ends with 2 before the office is looked at; a table
// name that is not one of the kept tables is one (TEMP is lawdesk's own,
// made and erased within one step), told with the tables there are.
TEST(TableCommands, BadCommandLinesAndUnknownTables) {
  const std::string tables =
      "(the tables: CURRENT, CLOSED, SERVICE, CODEFIVE, TWO, REMCAL, DBPRINT, INHELP, HISTORY, "
      "BILLS)";
  struct Case {
    tabletool::Args args;
    const char* told;
  } const cases[] = {
      {{"export"}, "usage: lawdesk-table export"},
      {{"import", "TWO"}, "usage: lawdesk-table import"},
      {{"check", "--bogus"}, "unknown option --bogus"},
      {{"reindex", "a", "b"}, "usage: lawdesk-table reindex"},
      {{"export", "TWO", "--office="}, "--office needs a directory"},
      {{"export", "NOSUCH", "--office", "/nonexistent"}, "no table NOSUCH "},
      {{"export", "TEMP", "--office", "/nonexistent"}, "no table TEMP "},
      {{"import", "temp.dbf", "x.csv", "--office", "/nonexistent"}, "no table temp.dbf "},
      {{"ical", "--from", "2026-02-30"}, "not a date"},
      {{"frobnicate"}, "no command \"frobnicate\""},
  };
  for (const Case& c : cases) {
    const Result r = tool(c.args);
    EXPECT_EQ(r.rc, 2) << c.args[0] << " " << r.err;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    if (std::string(c.told).starts_with("no table")) {
      EXPECT_NE(r.err.find(tables), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("usage: lawdesk-table"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(tool({"check", "/nonexistent/office"}).rc, 1);
  EXPECT_EQ(tool({"export", "two", "--office", "/nonexistent/office"}).rc, 1);
}

// The damaged files of the fuzz targets' corpus (the files named
// "damaged_<file>_<what>"), each put into an office in place of its file.
TEST(TableCheck, EveryDamagedFileOfTheFuzzCorpusIsWrong) {
  int seen = 0;
  for (const char* kind : {"dbf", "ntx", "arr", "mem"}) {
    const fs::path folder = fs::path(LAWDESK_SOURCE_DIR) / "fuzz" / "corpus" / kind;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // The corpus also holds files without this prefix; they make no claim of being wrong and are
      // passed over.
      if (name.rfind("damaged_", 0) != 0) continue;
      ++seen;
      // The prefix has 8 characters and the stem runs to the next underscore: in
      // "damaged_two_short" that is at 11, which leaves 3 characters, "two", made upper case
      // below.
      std::string stem = name.substr(8, name.find('_', 8) - 8);
      for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      support::TestOffice t;
      t.db.close_all();
      const std::string bytes = base::read_file(entry.path());
      std::string file;
      if (std::string(kind) == "dbf") {
        // The table file's length (4 bytes, low byte first), the table, the memo file.
        size_t cut = 0;
        // Starting from byte 3 puts the highest byte first: 00 02 00 00 gives 512.
        for (int i = 3; i >= 0; --i) cut = cut << 8 | static_cast<unsigned char>(bytes[i]);
        // The stored length may be larger than what follows it. Then the table takes all the
        // remaining bytes and no memo file is written. The four length bytes themselves must be
        // there.
        cut = std::min(cut, bytes.size() - 4);
        write(t.dir / (stem + ".DBF"), bytes.substr(4, cut));
        if (bytes.size() > 4 + cut) write(t.dir / (stem + ".DBT"), bytes.substr(4 + cut));
        // Cut short on purpose: the fault may lie in the table or in its memo, and ".D" matches a
        // finding on either .DBF or .DBT.
        file = stem + ".D";
      } else {
        file = stem + "." +
               (std::string(kind) == "ntx"   ? "NTX"
                : std::string(kind) == "arr" ? "ARR"
                                             : "MEM");
        write(t.dir / file, bytes);
      }
      const Result r = tool({"check", t.dir.string()});
      EXPECT_EQ(r.rc, 1) << name << "\n" << r.out;
      // The output is searched line by line, so that the file's name and the word WRONG have to
      // stand in the same finding.
      std::istringstream lines(r.out);
      bool named = false;
      for (std::string line; std::getline(lines, line);)
        named = named || (line.rfind(file, 0) == 0 && line.find(": WRONG: ") != std::string::npos);
      EXPECT_TRUE(named) << name << "\n" << r.out;
    }
  }
  // Without this the test would pass on folders that hold no damaged file at all.
  EXPECT_GT(seen, 0);
}

}  // namespace
