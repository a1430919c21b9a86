// The bill run's read-ahead gives each casefile the same record and
// entries, in the same order, as reading it alone through the indexes,
// however many passes its memory makes it take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "billing/bill_data.h"
#include "data/workspace.h"
#include "support/office.h"

namespace {

// A casefile's data as one text, to compare the two ways whole.
std::string text_of(const billing::BillData& d) {
  if (!d.found) return "not found";
  const billing::Casefile& c = d.casefile;
  std::string t = c.file_nmbr + "|" + c.clientname + "|" + c.prev_bal.to_string() + "|" +
                  (c.hold ? "H" : "-") + "|" + std::to_string(c.recno) + "\n";
  const std::pair<const char*, const std::vector<billing::Entry>*> kinds[] = {
      {"SER", &d.entries.services}, {"EXP", &d.entries.expenses}, {"PAY", &d.entries.payments}};
  for (const auto& [kind, list] : kinds)
    for (const billing::Entry& e : *list)
      t += std::string(kind) + " " + e.date.mdy() + " " + e.second + " " +
           e.hourlyrate.to_string() + " " + e.hours.to_string() + " " + e.amount.to_string() + "\n";
  return t;
}

struct FeedCase {
  const char* name;
  size_t pass_bytes;  // 1: a pass for each casefile
  bool hide_deleted;
  size_t noted_records = billing::BillFeed::kNotedRecords;
};

class BillFeedTest : public ::testing::TestWithParam<FeedCase> {};

TEST_P(BillFeedTest, GivesWhatTheIndexesGive) {
  support::TestOffice office;
  office.open_clients();
  for (const char* n : {"100001", "100002", "100003", "100004", "100005"})
    office.add_current(n, std::string("CLIENT ") + n);
  // Entries of the casefiles mixed, dates out of order, two on one date
  // (kept as posted), one of no kind the bill knows, one deleted.
  struct Posted {
    const char *number, *date, *kind, *amount, *second;
  };
  const Posted posted[] = {
      {"100003", "12/09/26", "SER", "90.00", "LATE"},
      {"100001", "12/05/26", "SER", "10.00", "FIRST OF FIFTH"},
      {"100002", "12/01/26", "PAY", "5.00", "Payment"},
      {"100001", "12/02/26", "EXP", "3.50", "COPIES"},
      {"100003", "12/01/26", "EXP", "1.25", "POSTAGE"},
      {"100001", "12/05/26", "SER", "20.00", "SECOND OF FIFTH"},
      {"100005", "12/07/26", "XXX", "7.00", "NO KIND"},
      {"100001", "12/01/26", "PAY", "40.00", "Payment"},
      {"100003", "12/03/26", "SER", "30.00", "DELETED"},
      {"100002", "12/04/26", "SER", "60.00", "CALL"},
      {"999999", "12/04/26", "SER", "60.00", "NO CASEFILE"},
  };
  for (const Posted& p : posted)
    office.add_service(p.number, p.date, p.kind, p.amount, {{"SECOND", p.second}});
  office.db.select("SERVICE");
  data::Area& service = office.db.current();
  service.go_to(9);
  ASSERT_EQ(service.str("SECOND"), std::string("DELETED").append(34, ' '));
  service.delete_record();
  office.db.set_deleted(GetParam().hide_deleted);

  // In the run's order, with a number twice, one not in CURRENT and one
  // of no entries.
  const std::vector<std::string> numbers{"100003", "100001", "100004", "123456",
                                         "100002", "100001", "100005"};
  std::vector<std::string> alone;
  for (const std::string& n : numbers) {
    billing::BillData d;
    billing::read_bill_data(office.run, n, d);
    alone.push_back(text_of(d));
  }
  billing::BillFeed feed(office.run, numbers, GetParam().pass_bytes, GetParam().noted_records);
  for (size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(text_of(feed.next(numbers[i])), alone[i]) << numbers[i];
    EXPECT_EQ(office.db.current().alias(), "CURRENT");
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, BillFeedTest,
                         ::testing::Values(FeedCase{"OnePass", billing::BillFeed::kPassBytes, true},
                                           FeedCase{"PassPerCasefile", 1, true},
                                           FeedCase{"FewRecordsAPass", 300, true},
                                           FeedCase{"DeletedShown", 300, false},
                                           FeedCase{"FewRecordsNoted", 300, true, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
