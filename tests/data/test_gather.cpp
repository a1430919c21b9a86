// Records gathered by the value of a field give, value after value, what
// reading the table record by record gives, however the budget splits
// them; numeric texts read by the engine's one decoder as Decimal reads
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/text.h"
#include "data/gather.h"
#include "data/numbers.h"
#include "data/schema.h"
#include "tmpdir.h"

namespace {

TEST(FieldNumber, ReadsEveryTextAsDecimalParseDoes) {
  std::vector<std::string> texts = {"  593.75", "     125", "        ", "-  12.50", " 1.5 ",
                                    "+50",      "  12.345", "  .25",    "   12,50", "1 2",
                                    "99999999", "1234.567", " 0.00",    "00000.01", ".",
                                    "   -",     "12.",      " 12.5",    "1915.69",  "  1234567.89"};
  // Every text of up to eight characters of these, in a fixed sequence.
  const std::string chars = " 0123456789.-+,a";
  uint64_t seed = 12345;
  for (int k = 0; k < 50000; ++k) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const size_t n = 1 + (seed >> 60) % 8;
    std::string t;
    for (size_t i = 0; i < n; ++i) {
      // Mostly blanks and digits, so that many texts are numbers.
      const uint64_t r = (seed >> (4 + 5 * i)) & 31;
      t.push_back(r < 16 ? chars[r] : r < 20 ? ' ' : chars[1 + r % 10]);
    }
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    const auto mine = data::field_number(t), theirs = base::Decimal::parse(t);
    ASSERT_EQ(mine.has_value(), theirs.has_value()) << '"' << t << '"';
    if (mine) {
      EXPECT_EQ(mine->cents(), theirs->cents()) << '"' << t << '"';
    }
  }
}

struct GatherCase {
  const char* name;
  size_t budget;  // 1: a part for each value
  bool spill;
};

class GatherTest : public ::testing::TestWithParam<GatherCase> {};

// The records of `key` as a walk of the table in record order finds them,
// ordered by DATE (equal dates as they were written).
std::vector<uint32_t> by_walk(data::Area& a, const std::string& key, bool first_only) {
  std::vector<std::pair<std::string, uint32_t>> found;
  for (uint32_t r = 1; r <= a.reccount(); ++r) {
    a.go_to(r);
    if (a.deleted() || a.str("FILE_NMBR") != key) continue;
    found.emplace_back(first_only ? "" : a.str("DATE"), r);
    if (first_only) break;
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<uint32_t> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

TEST_P(GatherTest, GivesEachValueItsRecordsInTheirOrder) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  data::Workspace db(dir.path);
  db.set_deleted(true);
  db.use("SERVICE");
  data::Area& a = db.current();
  // Values mixed through the table, dates out of order, equal dates, texts
  // of every length, a deleted record, numbers in the tables' form and not.
  const char* numbers[] = {"100003", "100001", "100002", "100001", "999999", "100003"};
  for (int k = 0; k < 120; ++k) {
    a.append_blank();
    a.replace("FILE_NMBR", numbers[k % 6]);
    a.replace("DATE", base::Date::from_dtos("202612" + std::to_string(10 + (k * 7) % 13)));
    a.replace("KIND", k % 3 == 0 ? "EXP" : "SER");
    a.replace("SECOND", std::string(static_cast<size_t>(k % 41), static_cast<char>('A' + k % 26)));
    a.replace("AMOUNT", base::Decimal::from_cents(k * 101));
    a.replace("HOURS", k % 5 == 0 ? "- 1.5" : " 2.25");
  }
  a.go_to(7);
  a.delete_record();
  a.commit();

  // In the run's order: a value twice, one of no records, one of another
  // width, one of no plain ASCII.
  const std::vector<std::string> keys{"100001", "100002", "123456",   "100001",
                                      "1000",   "100003", "10000\xC9"};
  const data::GatherKeys gather_keys(keys, 6);
  for (const bool first_only : {false, true}) {
    data::Gather::Plan plan{"FILE_NMBR",
                            {"DATE", "SECOND", "AMOUNT", "HOURS", "KIND"},
                            first_only ? "" : "DATE",
                            first_only,
                            GetParam().budget,
                            GetParam().spill};
    data::Gather g(a, gather_keys, plan);
    ASSERT_TRUE(g.gathered());
    for (size_t place = 0; place < keys.size(); ++place) {
      const data::Group* group = g.at(place);
      if (keys[place].size() != 6 || keys[place][5] == '\xC9') {
        EXPECT_EQ(group, nullptr) << keys[place];
        continue;
      }
      // A value named again is given again, or left to the indexes once
      // its part is let go.
      if (group == nullptr) {
        EXPECT_EQ(place, 3u);
        continue;
      }
      g.prefetch(place + 1);
      const std::vector<uint32_t> want = by_walk(a, keys[place], first_only);
      std::vector<uint32_t> got;
      for (size_t i = 0; i < group->size(); ++i) got.push_back(group->recno(i));
      ASSERT_EQ(got, want) << keys[place];
      std::string text;
      for (size_t i = 0; i < group->size(); ++i) {
        a.go_to(group->recno(i));
        group->str(i, 1, text);
        EXPECT_EQ(text, a.str("SECOND"));
        EXPECT_EQ(group->bytes(i, 1), base::rtrim(a.str("SECOND")));
        EXPECT_EQ(group->date(i, 0), a.date("DATE"));
        EXPECT_EQ(group->num(i, 2), a.num("AMOUNT"));
        EXPECT_EQ(group->num(i, 3), a.num("HOURS"));
        group->str(i, 4, text);
        EXPECT_EQ(text, a.str("KIND"));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Budgets, GatherTest,
                         ::testing::Values(GatherCase{"AllHeld", data::Gather::kBudget, true},
                                           GatherCase{"PartsWrittenOut", 900, true},
                                           GatherCase{"BucketsWrittenOutWhole", 4500, true},
                                           GatherCase{"PartPerValue", 1, true},
                                           GatherCase{"PartsReadAgain", 900, false},
                                           GatherCase{"PartPerValueReadAgain", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A filtered area is not gathered: its values are read through the indexes.
TEST(Gather, AFilteredAreaIsNotGathered) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  data::Workspace db(dir.path);
  db.use("SERVICE");
  data::Area& a = db.current();
  a.append_blank();
  a.replace("FILE_NMBR", "100001");
  a.commit();
  const data::GatherKeys keys({"100001"}, 6);
  const data::Gather::Plan plan{"FILE_NMBR", {"AMOUNT"}, "", false, data::Gather::kBudget, true};
  EXPECT_TRUE(data::Gather(a, keys, plan).gathered());
  a.set_filter(
      {"AMOUNT > 0", [](const data::Area& r) { return r.num("AMOUNT") > base::Decimal(); }});
  data::Gather filtered(a, keys, plan);
  EXPECT_FALSE(filtered.gathered());
  EXPECT_EQ(filtered.at(0), nullptr);
}

}  // namespace
