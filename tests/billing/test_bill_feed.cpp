// The bill run's read-ahead gives each casefile the same record and
// entries, in the same order, as reading it alone through the indexes,
// however many parts its memory makes it take.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "billing/bill_data.h"
#include "data/workspace.h"
#include "support/office.h"

namespace {

// Bytes written over fields of SERVICE's records in the file itself: texts
// of numbers no REPLACE writes but old files hold.
struct Poke {
  uint32_t recno;
  const char* field;
  std::string_view bytes;
};

// `mark`: the code page the table's header then gives (0: as it was).
void poke_service(support::TestOffice& office, const std::vector<Poke>& pokes, char mark = 0) {
  office.db.select("SERVICE");
  const int area = office.db.selected();
  std::vector<size_t> at;
  {
    const data::RecordReader reader(office.db.current());
    for (const Poke& p : pokes) {
      const int f = reader.field(p.field);
      ASSERT_EQ(reader.raw(std::string(reader.record_length(), ' '), f).size(), p.bytes.size());
      at.push_back(reader.offset(f));
    }
  }
  office.db.close();
  {
    std::fstream file(office.dir / "SERVICE.DBF", std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.good());
    unsigned char head[12];
    file.read(reinterpret_cast<char*>(head), sizeof head);
    const size_t header = head[8] | head[9] << 8, record = head[10] | head[11] << 8;
    if (mark != 0) {
      file.seekp(29);
      file.put(mark);
    }
    for (size_t i = 0; i < pokes.size(); ++i) {
      file.seekp(static_cast<std::streamoff>(header + (pokes[i].recno - 1) * record + at[i]));
      file.write(pokes[i].bytes.data(), static_cast<std::streamsize>(pokes[i].bytes.size()));
    }
  }
  office.db.select(area);
  office.db.use("SERVICE", {"SFILE_NMBR"});
  office.db.select("CURRENT");
}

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
  size_t budget;  // 1: a part for each casefile
  bool hide_deleted;
  bool spill = true;        // false: parts gathered by reads of the tables of their own
  char code_page_mark = 0;  // SERVICE then marked so (0: the program's own)
};

class BillFeedTest : public ::testing::TestWithParam<FeedCase> {};

TEST_P(BillFeedTest, GivesWhatTheIndexesGive) {
  support::TestOffice office;
  office.open_clients();
  for (const char* n : {"100001", "100002", "100003", "100004", "100005"})
    office.add_current(n, std::string("CLIENT ") + n);
  office.add_current("100006", "CLIENT OF NO ENTRIES");
  // Entries of the casefiles mixed, dates out of order, two on one date
  // (kept as posted), one of no date, one of no kind the bill knows, one
  // deleted; texts of every length, blanks inside and before them.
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
      {"100004", "12/06/26", "SER", "1.00", "A FULL LINE OF WORK DONE FOR THE CLIENT.."},
      {"100004", "12/06/26", "EXP", "2.00", ""},
      {"100004", "12/02/26", "SER", "3.00", "   INDENTED  TEXT"},
      {"100004", "12/08/26", "SER", "4.00", "NUMBERS AS OLD FILES HOLD THEM"},
      {"100004", "12/08/26", "EXP", "5.00", "AND MORE OF THEM"},
      {"100004", "12/09/26", "SER", "6.00", "CALL WITH M\xDCLLER"},
  };
  for (const Posted& p : posted)
    office.add_service(p.number, p.date, p.kind, p.amount, {{"SECOND", p.second}});
  // A casefile of many entries, dates all over the month.
  for (int k = 0; k < 70; ++k) {
    const std::string date = "12/" + std::to_string(10 + k * 7 % 19) + "/26";
    office.add_service("100005", date, k % 3 == 0 ? "EXP" : "SER", std::to_string(k) + ".00",
                       {{"SECOND", "ITEM " + std::to_string(k)}});
  }
  poke_service(office,
               {{13, "DATE", "        "},
                {15, "AMOUNT", "-  12.50"},
                {15, "HOURS", " 1.5 "},
                {15, "HOURLYRATE", "+50"},
                {16, "AMOUNT", "  12.345"},
                {16, "HOURS", "  .25"},
                {16, "HOURLYRATE", "   "},
                {14, "AMOUNT", "    12.5"},
                {14, "HOURS", "    7"}},
               GetParam().code_page_mark);
  office.db.select("SERVICE");
  data::Area& service = office.db.current();
  service.go_to(9);
  ASSERT_EQ(service.str("SECOND"), std::string("DELETED").append(34, ' '));
  service.delete_record();
  office.db.set_deleted(GetParam().hide_deleted);

  // In the run's order, with a number twice, one not in CURRENT and one
  // of no entries.
  const std::vector<std::string> numbers{"100003", "100001", "100004", "123456",
                                         "100002", "100001", "100005", "100006"};
  std::vector<std::string> alone;
  for (const std::string& n : numbers) {
    billing::BillData d;
    billing::read_bill_data(office.run, n, d);
    alone.push_back(text_of(d));
  }
  billing::BillFeed feed(office.run, numbers, GetParam().budget, GetParam().spill);
  for (size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(text_of(feed.next(numbers[i])), alone[i]) << numbers[i];
    EXPECT_EQ(office.db.current().alias(), "CURRENT");
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, BillFeedTest,
                         ::testing::Values(FeedCase{"AllHeld", billing::BillFeed::kBudget, true},
                                           FeedCase{"PartPerCasefile", 1, true},
                                           FeedCase{"FewRecordsAPart", 600, true},
                                           FeedCase{"DeletedShown", 600, false},
                                           FeedCase{"PartsReadAgain", 600, true, false},
                                           FeedCase{"PartPerCasefileReadAgain", 1, true, false},
                                           FeedCase{"Windows1252", 600, true, true, 0x57}),
                         [](const auto& info) { return std::string(info.param.name); });

// A field that holds no number stops the casefile's bill with the error the
// walk through the index gives; the casefiles around it are read as ever.
TEST(BillFeed, FieldOfNoNumberGivesTheIndexesError) {
  support::TestOffice office;
  office.open_clients();
  for (const char* n : {"100001", "100002", "100003"}) {
    office.add_current(n, std::string("CLIENT ") + n);
    office.add_service(n, "12/01/26", "SER", "10.00", {{"SECOND", "WORK"}});
    office.add_service(n, "12/02/26", "EXP", "2.00", {{"SECOND", "COPIES"}});
  }
  poke_service(office, {{4, "AMOUNT", "   12,50"}});
  auto error_of = [](const auto& read) -> std::string {
    try {
      read();
    } catch (const base::DataError& e) {
      return e.what();
    }
    return "no error";
  };
  const std::string alone = error_of([&] {
    billing::BillData d;
    billing::read_bill_data(office.run, "100002", d);
  });
  EXPECT_NE(alone.find("holds \"   12,50\""), std::string::npos) << alone;

  const std::vector<std::string> numbers{"100001", "100002", "100003"};
  billing::BillData first, last;
  billing::read_bill_data(office.run, "100001", first);
  billing::read_bill_data(office.run, "100003", last);
  billing::BillFeed feed(office.run, numbers, 2);
  EXPECT_EQ(text_of(feed.next("100001")), text_of(first));
  EXPECT_EQ(error_of([&] { feed.next("100002"); }), alone);
  EXPECT_EQ(text_of(feed.next("100003")), text_of(last));
}

}  // namespace
