/*
 * Checks how a new office directory is set up and how its indexes are rebuilt. Apart from the test
 * of the table definitions, each test has create_office fill a temporary directory and then opens
 * a Workspace on it. What is found there is compared with table_def and office_indexes, or with
 * values written out in the test.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/schema.h"
#include "tmpdir.h"

namespace {

TEST(NewOffice, NewOfficeHasEveryTableAndIndex) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  data::Workspace db(dir.path);
  for (const char* t : {"CURRENT", "CLOSED", "SERVICE", "CODEFIVE", "TWO", "REMCAL", "DBPRINT"}) {
    db.use(t);
    EXPECT_EQ(db.current().fields().size(), data::table_def(t).fields.size()) << t;
    // DBPRINT is the one table here that does not start empty: it comes with three printer
    // records.
    if (std::string(t) != "DBPRINT") {
      EXPECT_EQ(db.current().reccount(), 0u) << t;
    }
  }
  EXPECT_TRUE(db.file_exists("CURRENT.DBT"));
  EXPECT_FALSE(db.file_exists("INHELP.DBF"));  // made when help is first written
  for (const auto& ix : data::office_indexes()) {
    // The INHELP table does not exist yet, so use would throw a FileError here.
    if (ix.table == "INHELP") continue;
    db.use(ix.table, {ix.file});
    // One index is opened at a time, so the list must hold just that index's key text.
    EXPECT_EQ(db.current().index_keys(), std::vector<std::string>{ix.key}) << ix.file;
  }
}

TEST(NewOffice, AnExistingOfficeIsNeverWrittenOver) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  {
    // The inner block ends this Workspace before create_office runs again; the count below comes
    // from a second Workspace, so from the files.
    data::Workspace db(dir.path);
    db.use("CURRENT");
    db.current().append_blank();
  }
  EXPECT_THROW(data::create_office(dir.path), base::DataError);
  data::Workspace db(dir.path);
  db.use("CURRENT");
  EXPECT_EQ(db.current().reccount(), 1u);
}

TEST(NewOffice, PrinterDefinitions) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  data::Workspace db(dir.path);
  db.use("DBPRINT");
  auto& a = db.current();
  ASSERT_EQ(a.reccount(), 3u);
  a.go_to(1);
  EXPECT_EQ(base::rtrim(a.str("PARA_3")), "027/069");  // ESC E, bold on
  EXPECT_EQ(base::rtrim(a.str("PARA_R")), "027/064");  // ESC @
  a.go_to(2);
  EXPECT_EQ(base::rtrim(a.str("PARA_R")), "027/069");  // ESC E, PCL reset
  a.go_to(3);
  EXPECT_EQ(base::rtrim(a.str("PTR_DESC")), "Generic / text only");
  // The text-only printer must have every PARA_ field blank; rfind at position 0 matches only
  // names that begin so.
  for (const auto& f : a.fields()) {
    if (f.name.rfind("PARA_", 0) == 0) {
      EXPECT_EQ(base::trim(a.str(f.name)), "") << f.name;
    }
  }
}

TEST(NewOffice, TableDefinitionsMatchTheScreens) {
  // Lower case on purpose: a table is found whatever the case of its name.
  const auto& cur = data::table_def("current");
  ASSERT_EQ(cur.fields.size(), 18u);
  EXPECT_EQ(cur.fields[1].name, "CLIENTNAME");
  EXPECT_EQ(cur.fields[1].width, 30);
  const auto& help = data::table_def("INHELP");
  std::vector<std::string> names;
  for (const auto& f : help.fields) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"LOOKIT", "TOP", "LEFT", "BOTTOM", "RIGHT", "HELPSCR",
                                             "PRGSCR"}));
  EXPECT_EQ(data::table_def("TEMP").fields[2].name, "FIELD_LEN");
  EXPECT_THROW(data::table_def("NOSUCH"), base::DataError);
}

TEST(Reindex, MessagesInOrderAndDeletedRecordsIndexed) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  data::Workspace db(dir.path);
  db.use("CURRENT");  // no index open: the index files fall behind
  db.current().append_blank();
  db.current().replace("FILE_NMBR", "200002");
  db.current().append_blank();
  db.current().replace("FILE_NMBR", "100001");
  // Marks the record just appended, 100001, which is record 2.
  db.current().delete_record();
  // a spoiled docket index is deleted before it is made again
  base::write_file_atomic(dir.path / "REMCAL.NTX", "spoiled");
  std::vector<std::string> said;
  data::rebuild_indexes(db, [&](const std::string& m) { said.push_back(m); });
  // Compared letter by letter, with the uneven blanks before the dots, so any change of wording or
  // order fails.
  EXPECT_EQ(said, (std::vector<std::string>{
                      "Rebuilding indexes ... standby", "Rebuilding Current indexes ...",
                      "currnmbr index ready...", "currname index ready ...",
                      "Rebuilding Closed indexes ...", "closnmbr index ready ...",
                      "closname index ready ...", "Rebuilding Service indexes ...",
                      "sfile_nmbr index ready", "Rebuilding Code index", "Deleting remcal.ntx",
                      "Deleting critical.ntx", "Deleting filenmbr.ntx", "Rebuilding indexes"}));
  // CURRENT was still open in area 1 when the rebuild began; the rebuild leaves that area closed.
  EXPECT_FALSE(db.area(1).used());
  db.use("CURRENT", {"CURRNMBR"});
  auto& a = db.current();
  // Both records were appended with no index open, so only a rebuilt CURRNMBR can find this key,
  // and the deletion mark must not have kept it out.
  EXPECT_TRUE(a.seek("100001"));
  EXPECT_TRUE(a.deleted());
  db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
  EXPECT_EQ(db.current().order(), 1);
}

TEST(Reindex, MissingDocketIndexesArePassedOver) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  // CURRNAME stands for the indexes rebuilt without a "Deleting" message; the other three are the
  // ones deleted first.
  for (const char* f : {"REMCAL.NTX", "CRITICAL.NTX", "FILENMBR.NTX", "CURRNAME.NTX"})
    std::filesystem::remove(dir.path / f);
  data::Workspace db(dir.path);
  // With nullptr for the callback the rebuild must run without telling its messages.
  data::rebuild_indexes(db, nullptr);
  for (const char* f : {"REMCAL.NTX", "CRITICAL.NTX", "FILENMBR.NTX", "CURRNAME.NTX"})
    EXPECT_TRUE(db.file_exists(f)) << f;
}

}  // namespace
