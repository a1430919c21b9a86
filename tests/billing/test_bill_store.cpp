// A bill and the balances it stores are one step: the balances are stored
// once the port has the bill, never without it, and a start after a kill
// or a power cut stores those of the bills that reached the port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/recovery.h"
#include "base/files.h"
#include "billing/bill.h"
#include "billing/bill_run.h"
#include "billing/bill_store.h"
#include "office/journal.h"
#include "printer/ports.h"
#include "run/failure.h"
#include "support/disk_limits.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"

namespace {

namespace fs = std::filesystem;
namespace keys = ui::keys;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

class BillStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    office.open_clients();
    support::set_firm(office);
    office.add_current("107256", "ACME TOOLS", {{"PREV_BAL", "100.00"}, {"TPREV_BAL", "100.00"}});
    office.add_service("107256", "12/01/26", "SER", "250.00", {{"SECOND", "CONFERENCE"}});
    office.add_service("107256", "12/05/26", "PAY", "50.00", {{"SECOND", "Payment"}});
    office.add_current("107257", "BAKER BOB", {{"PREV_BAL", "10.00"}, {"TPREV_BAL", "10.00"}});
    office.add_service("107257", "12/02/26", "EXP", "7.50", {{"SECOND", "COPIES"}});
    port_file = office.dir / "LPT1.PRN";
    spit(port_file, std::string(8000, 'o') + "\f");  // the jobs printed before
  }

  // Bills go to LPT1.PRN through a file port that asks the run's retry
  // question, as the program's own port does.
  void use_file_port() {
    printer::RetryHook retry = [this](const std::function<void()>& deliver) {
      run::with_retry(office.run, deliver);
    };
    office.printer.set_port(std::make_unique<printer::FilePort>(
        "LPT1", port_file.string(), retry, office.dir / printer::kJobRecordFile));
  }

  std::string balance(const std::string& number, const char* field) {
    office.db.select("CURRENT");
    data::Area& cur = office.db.current();
    EXPECT_TRUE(cur.seek(number));
    return cur.num(field).to_string();
  }

  // False when the user gave the bill up (N to a question).
  bool bill(const std::string& number) {
    office.run.MFILE_NMBR = number;
    office.db.select("CURRENT");
    try {
      return office.play([&] { billing::BILL(office.run); });
    } catch (const run::WriteAbandoned&) {
      return false;
    }
  }

  // The first retry question shown; `then` runs when it shows.
  void on_question(std::string& question, std::function<void()> then) {
    office.terminal.on_present = [&question, then, this](const ui::Screen&) {
      if (!question.empty() || office.row(0).find("Retry?") == std::string::npos) return;
      question = office.row(0);
      then();
    };
  }

  support::TestOffice office;
  fs::path port_file;
};

TEST_F(BillStoreTest, ABillStoresItsBalancesOnceThePortHasIt) {
  use_file_port();
  const std::string before = slurp(port_file);
  EXPECT_TRUE(bill("107256"));
  EXPECT_EQ(balance("107256", "TPREV_BAL"), "300.00");
  EXPECT_EQ(balance("107256", "SER_BAL"), "250.00");
  EXPECT_EQ(balance("107256", "PAY_BAL"), "50.00");
  const std::string after = slurp(port_file);
  ASSERT_GT(after.size(), before.size());
  EXPECT_NE(after.find("AMOUNT DUE", before.size()), std::string::npos);
  EXPECT_FALSE(base::file_exists(office.dir, run::kJournalFile));
  EXPECT_FALSE(base::file_exists(office.dir, printer::kJobRecordFile));
}

// A port file that cannot grow (a file-size limit as a full disk would
// refuse it): the question names the file and the reason; N leaves the
// casefile and the port as before the bill, Y after room is made gives the
// bill and its balances once.
struct FullPort {
  const char* name;
  char answer;
  const char* tprev;  // TPREV_BAL afterwards
  bool printed;
};

class BillOnAFullPort : public BillStoreTest, public ::testing::WithParamInterface<FullPort> {};

TEST_P(BillOnAFullPort, AsksAndStoresBillAndBalancesTogetherOrNeither) {
  use_file_port();
  const std::string before = slurp(port_file);
  std::string question;
  {
    support::FileSizeLimit limit(fs::file_size(port_file) + 100);
    on_question(question, [&] { limit.lift(); });
    office.type(std::string(1, GetParam().answer));
    bill("107256");
  }
  EXPECT_NE(question.find("write error LPT1.PRN (27) file too large"), std::string::npos)
      << question;
  EXPECT_NE(question.find("Retry? (Y/N)"), std::string::npos) << question;
  EXPECT_EQ(balance("107256", "TPREV_BAL"), GetParam().tprev);
  const std::string after = slurp(port_file);
  EXPECT_EQ(after.size() > before.size(), GetParam().printed);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_FALSE(base::file_exists(office.dir, run::kJournalFile));
  EXPECT_FALSE(base::file_exists(office.dir, printer::kJobRecordFile));
}

INSTANTIATE_TEST_SUITE_P(
    Bills, BillOnAFullPort,
    ::testing::Values(FullPort{"NLeavesTheCasefileAsBefore", 'N', "100.00", false},
                      FullPort{"YAfterRoomIsMadeStoresTheBill", 'Y', "300.00", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A bill run given up half-way (N to the port's question): the batch is
// taken out of the file whole, and no bill of it keeps a balance.
TEST_F(BillStoreTest, ABillRunGivenUpLeavesNoBillAndNoBalance) {
  use_file_port();
  office.run.A1 = {"ACME TOOLS  - REF 107256", "BAKER BOB   - REF 107257"};
  const std::string before = slurp(port_file);
  support::FileSizeLimit limit(fs::file_size(port_file) + 100);
  office.type("R");
  office.key(keys::Enter);  // no beginning number: all of them
  office.type("N");         // to the question about LPT1.PRN
  office.key(keys::Esc);
  std::string question;
  on_question(question, [] {});
  try {
    office.play([&] { billing::BB(office.run, false); });
  } catch (const run::WriteAbandoned&) {
  }
  limit.lift();
  EXPECT_NE(question.find("write error LPT1.PRN (27) file too large"), std::string::npos)
      << question;
  EXPECT_EQ(slurp(port_file), before);
  EXPECT_EQ(balance("107256", "TPREV_BAL"), "100.00");
  EXPECT_EQ(balance("107257", "TPREV_BAL"), "10.00");
  EXPECT_FALSE(base::file_exists(office.dir, run::kJournalFile));
  EXPECT_FALSE(base::file_exists(office.dir, printer::kJobRecordFile));
}

// What a kill or a power cut leaves: the journal of the bills, the port as
// it was or with the bills.  The next start stores the balances of the
// bills the port holds, and of bills to a device or a queue (which may
// have printed), and says which it did.
struct Left {
  const char* name;
  std::string port;    // the journal's port line; "%" the port file, "#" its length before
  bool bills_written;  // the bills reached the port file
  const char* tprev;   // 107256's TPREV_BAL after the start
  const char* said;
};

class BillLeftByAKill : public BillStoreTest, public ::testing::WithParamInterface<Left> {};

TEST_P(BillLeftByAKill, TheStartStoresTheBalancesOfTheBillsThePortHolds) {
  std::string port = GetParam().port;
  const std::string length = std::to_string(fs::file_size(port_file));
  if (size_t at = port.find('#'); at != std::string::npos) port.replace(at, 1, length);
  if (size_t at = port.find('%'); at != std::string::npos) port.replace(at, 1, port_file.string());
  spit(office.dir / run::kJournalFile, "STEP BILL\nport " + port +
                                           "\nbill 1 C 250.00 0.00 50.00 300.00 107256\n"
                                           "bill 2 C 0.00 7.50 0.00 17.50 107257\n");
  if (GetParam().bills_written) {
    std::ofstream(port_file, std::ios::app | std::ios::binary) << "the bills\f";
  }
  office.db.close_all();
  const std::vector<std::string> said = app::finish_interrupted(office.run);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], GetParam().said);
  office.open_clients();
  EXPECT_EQ(balance("107256", "TPREV_BAL"), GetParam().tprev);
  EXPECT_FALSE(base::file_exists(office.dir, run::kJournalFile));
}

INSTANTIATE_TEST_SUITE_P(
    Kills, BillLeftByAKill,
    ::testing::Values(
        Left{"BillsInThePortFile", "file # %", true, "300.00",
             "The balances of 2 bills printed when the last run ended have been stored"},
        Left{"BillsNotInThePortFile", "file # %", false, "100.00",
             "2 bills not printed when the last run ended: their balances are as before"},
        Left{"BillsToADevice", "other", false, "300.00",
             "The balances of 2 bills printed when the last run ended have been stored"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
