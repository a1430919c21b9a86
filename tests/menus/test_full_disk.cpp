// An entry that meets a full disk, through the menus as the user reaches
// it, on a 2 MB tmpfs the test office is made on (root only).
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "base/text.h"
#include "menus/tree.h"
#include "run/failure.h"
#include "support/disk_limits.h"
#include "support/office.h"
#include "ui/keys.h"

namespace fs = std::filesystem;

namespace {

using support::SmallDisk;

// Entries are added until the next one takes a new block of SERVICE.DBF.
void fill_last_block_of_service(support::TestOffice& office) {
  const fs::path file = office.dir / "SERVICE.DBF";
  office.add_service("100001", "12/01/26", "PAY", "1.00");
  const uintmax_t one = fs::file_size(file);
  office.add_service("100001", "12/01/26", "PAY", "1.00");
  const uintmax_t reclen = fs::file_size(file) - one;
  auto blocks = [](uintmax_t size) { return (size + 4095) / 4096; };
  while (blocks(fs::file_size(file) + reclen) == blocks(fs::file_size(file)))
    office.add_service("100001", "12/01/26", "PAY", "1.00");
}

// The SERVICE entries of AMOUNT `amount`, and whether the index holds
// exactly the table's records.
struct Stored {
  int records = 0, with_amount = 0;
  bool index_whole = false;
};
Stored stored(support::TestOffice& office, const std::string& amount) {
  office.db.close_all();
  office.db.use("SERVICE", {"SFILE_NMBR"});
  data::Area& s = office.db.current();
  Stored out;
  out.records = static_cast<int>(s.reccount());
  int walked = 0;
  for (s.go_top(); !s.eof(); s.skip()) {
    ++walked;
    if (s.num("AMOUNT").to_string() == amount) ++out.with_amount;
  }
  out.index_whole = walked == out.records;
  office.db.close_all();
  return out;
}

// One payment on the payment screen of the Add menu, confirmed.
void pay(support::TestOffice& office, const std::string& amount) {
  office.type("p");
  office.type("120126");
  office.key(ui::keys::Enter);
  office.type("100001");
  office.key(ui::keys::Enter);
  office.type(amount);
  office.key(ui::keys::Enter);
  office.type("y");
  office.key(ui::keys::Enter);
}

}  // namespace

TEST(FullDisk, AnEntryAsksToRetryYStoresItOnceNStoresNothingAndTheMenuGoesOn) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  support::TestOffice office;
  office.add_current("100001", "SMITH JOHN");
  fill_last_block_of_service(office);
  const int before = stored(office, "1.00").records;
  disk.fill();

  // The question is answered N for 11.00; for 22.00 the user frees space
  // while it is asked, then answers Y.
  std::vector<std::string> asked;
  bool showing = false;
  office.terminal.on_present = [&](const ui::Screen& s) {
    const std::string row0 = s.row_text(0);
    const bool question = row0.find("Retry? (Y/N)") != std::string::npos;
    if (question && !showing) asked.push_back(row0);
    showing = question;
    if (asked.size() == 2) disk.free_space();
  };
  office.type("cba");  // Clients, Billing, Add
  pay(office, "11.00");
  office.type("n");
  pay(office, "22.00");
  office.type("Y");
  office.key(ui::keys::Esc);  // leaves the payment screen at its date
  try {
    office.play([&] { menus::M_(office.run); });
  } catch (const run::ProgramExit& e) {
    FAIL() << "the program ended: " << e.message;
  }
  ASSERT_EQ(asked.size(), 2u);
  for (const auto& row : asked)
    EXPECT_EQ(base::rtrim(row.substr(0, 65)),
              "Proc PB1 line 7, write error SERVICE.DBF (28) disk full");
  // After N the Add menu came back, and it is there at the end.
  EXPECT_EQ(base::rtrim(office.text(0, 0, 40)), "Return Service Expenses  Payments");

  Stored s = stored(office, "22.00");
  EXPECT_EQ(s.records, before + 1);
  EXPECT_EQ(s.with_amount, 1);
  EXPECT_EQ(stored(office, "11.00").with_amount, 0);
  EXPECT_TRUE(s.index_whole);
}

TEST(FullDisk, ATableChangedElsewhereThatCannotBeReindexedLeavesTheMainMenuGoingOn) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  support::TestOffice office;
  office.add_service("100001", "12/01/26", "PAY", "1.00");
  office.db.close_all();
  // Another program wrote SERVICE.DBF: its indexes are rebuilt when the
  // Clients menu opens it, and there is no room for them.
  fs::last_write_time(office.dir / "SERVICE.DBF",
                      fs::last_write_time(office.dir / "SERVICE.DBF") + std::chrono::hours(1));
  disk.fill();

  bool asked = false;
  office.terminal.on_present = [&](const ui::Screen& s) {
    asked = asked || s.row_text(0).find("Retry? (Y/N)") != std::string::npos;
  };
  office.type("cn");  // Clients; N to the retry question
  office.type("u");   // the main menu is still there: Utilities
  try {
    office.play([&] { menus::M_(office.run); });
  } catch (const run::ProgramExit& e) {
    FAIL() << "the program ended: " << e.message;
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(base::rtrim(office.text(0, 0, 40)), "Return Files Name Lookup Printer");
}
