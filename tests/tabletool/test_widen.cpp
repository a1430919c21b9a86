// lawdesk-table widen: an older office's N 8,2 balance fields widened to
// N 12,2 with every record as it was, after a backup; a widening cut short
// finished by the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/recovery.h"
#include "base/files.h"
#include "billing/widen.h"
#include "data/schema.h"
#include "office/backup.h"
#include "office/journal.h"
#include "support/office.h"
#include "tabletool/commands.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int rc = 0;
  std::string out, err;
};

Result tool(const tabletool::Args& args) {
  std::ostringstream out, err;
  Result r;
  r.rc = tabletool::dispatch(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// An office whose CURRENT has its balance fields N 8,2, as older offices
// have them: a casefile with a memo, a deleted one, one with a credit.
class Widen : public ::testing::Test {
 protected:
  support::TestOffice o;
  void SetUp() override {
    o.db.close_all();
    base::erase_file(o.dir, "CURRENT.DBF");
    base::erase_file(o.dir, "CURRENT.DBT");
    data::TableDef def = data::table_def("CURRENT");
    for (data::FieldDef& f : def.fields)
      if (f.type == data::FieldType::Numeric) f.width = 8;
    o.db.create_table(def);
    for (const data::IndexDef& ix : data::office_indexes()) {
      if (ix.table != "CURRENT") continue;
      o.db.use("CURRENT");
      o.db.current().create_index(ix.file, ix.key);
    }
    o.db.close_all();
    o.open_clients();
    o.add_current("100001", "ADAMS", {{"PREV_BAL", "99999.99"}, {"OPA_MEMO", "Judge Roe"}});
    o.add_current("100002", "GONE", {{"TPREV_BAL", "-9999.99"}});
    o.db["CURRENT"].delete_record();
    o.add_current("100003", "CLARK", {{"BEGIN_BAL", "12.50"}});
    o.db.close_all();
    ASSERT_EQ(tool({"reindex", o.dir.string()}).rc, 0);
  }

  // Each record as its deletion mark, number, name, memo and balances.
  std::vector<std::string> casefiles() {
    data::Workspace db(o.dir);
    db.use("CURRENT");
    data::Area& a = db.current();
    std::vector<std::string> out;
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      a.go_to(r);
      std::string rec = std::string(a.deleted() ? "*" : " ") + a.str("FILE_NMBR") + "|" +
                        a.str("CLIENTNAME") + "|" + a.str("OPA_MEMO");
      for (const char* f : {"BEGIN_BAL", "PREV_BAL", "SER_BAL", "EXP_BAL", "PAY_BAL", "TPREV_BAL"})
        rec += "|" + a.num(f).to_string();
      out.push_back(rec);
    }
    return out;
  }

  std::vector<int> balance_widths() {
    data::Workspace db(o.dir);
    db.use("CURRENT");
    std::vector<int> out;
    for (const data::FieldDef& f : db.current().fields())
      if (f.type == data::FieldType::Numeric) out.push_back(f.width * 100 + f.decimals);
    return out;
  }
};

TEST_F(Widen, WidensTheBalanceFieldsKeepingEveryRecordAfterABackup) {
  const auto before = casefiles();
  const std::string narrow_dbf = base::read_file(o.dir / "CURRENT.DBF");
  const Result told = tool({"check", o.dir.string()});
  EXPECT_EQ(told.rc, 0) << told.out;
  EXPECT_NE(told.out.find("CURRENT.DBF: ok, 3 records; warning: its balance fields are N 8,2 as "
                          "an older office's (\"lawdesk-table widen\" makes them N 12,2)"),
            std::string::npos)
      << told.out;
  const Result r = tool({"widen", o.dir.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("CURRENT: BEGIN_BAL N 8,2, PREV_BAL N 8,2, SER_BAL N 8,2, EXP_BAL N 8,2, "
                       "PAY_BAL N 8,2, TPREV_BAL N 8,2 widened to N 12,2"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(balance_widths(), std::vector<int>(6, 1202));
  EXPECT_EQ(casefiles(), before);
  EXPECT_FALSE(base::file_exists(o.dir, "LAWDESK.JNL"));
  EXPECT_FALSE(base::file_exists(o.dir, "WIDENTMP.DBF"));
  const auto backups = run::list_backups(o.dir);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(run::backup_step(backups[0]), "WIDEN");
  EXPECT_EQ(base::read_file(backups[0] / "CURRENT.DBF"), narrow_dbf);
  const Result check = tool({"check", o.dir.string()});
  EXPECT_EQ(check.rc, 0) << check.out;
  EXPECT_EQ(check.out.find("warning"), std::string::npos) << check.out;

  // A figure of 100,000.00 and more now fits.
  {
    data::Workspace db(o.dir);
    db.use("CURRENT");
    db.current().go_to(1);
    db.current().replace("PREV_BAL", base::Decimal::from_cents(12345678901));
    EXPECT_EQ(db.current().num("PREV_BAL").to_string(), "123456789.01");
  }
  // Wide already: nothing changed, no backup.
  const Result again = tool({"widen", o.dir.string()});
  EXPECT_EQ(again.rc, 0);
  EXPECT_NE(again.out.find("are N 12,2 already; nothing changed"), std::string::npos) << again.out;
  EXPECT_EQ(run::list_backups(o.dir).size(), 1u);
}

// The step's journal written and nothing more (a kill before the wide copy
// was whole): the next start finishes the widening.
TEST_F(Widen, AWideningCutShortIsFinishedByTheNextStart) {
  const auto before = casefiles();
  { run::Step left(o.dir, billing::kWidenStep, {{"table", "CURRENT"}}); }
  base::write_file_atomic(o.dir / "WIDENTMP.DBF", "half a table", false);
  ASSERT_TRUE(base::file_exists(o.dir, "LAWDESK.JNL"));
  const std::vector<std::string> told = app::finish_interrupted(o.run);
  ASSERT_FALSE(told.empty());
  EXPECT_NE(told[0].find("widening of the balance fields of CURRENT"), std::string::npos)
      << told[0];
  EXPECT_FALSE(base::file_exists(o.dir, "LAWDESK.JNL"));
  EXPECT_FALSE(base::file_exists(o.dir, "WIDENTMP.DBF"));
  EXPECT_EQ(balance_widths(), std::vector<int>(6, 1202));
  EXPECT_EQ(casefiles(), before);
}

}  // namespace
