/*
 * Checks NTX index files from both sides: the bytes written for a sorted list of entries, and the
 * entries read back from bytes, including files laid out differently and damaged ones. The tests
 * of changes parse a file into a tree, insert or remove entries, then copy the page images from
 * take_changes into the file string at their offsets. They parse that string afresh, so what is
 * compared is the written file and not the tree's memory. A plain vector of entries serves as the
 * expected result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/error.h"
#include "data/bytes.h"
#include "data/ntx.h"
#include "foreign_ntx.h"

namespace {

using data::IndexEntry;
using data::bytes::get16;
using data::bytes::get32;

data::NtxContents contents(std::string key_text, int len, std::vector<IndexEntry> e) {
  data::NtxContents n;
  n.key_text = std::move(key_text);
  n.key_length = len;
  // Entries may come in any order; the sort puts them in the order the index is to hold and gives
  // the tests an expected list to compare with.
  std::sort(e.begin(), e.end());
  n.entries = std::move(e);
  return n;
}

// Zero padding makes text order agree with number order: key(7) is 000007 and sorts before
// key(10), 000010. The number must not have more digits than len, or the unsigned subtraction
// wraps.
std::string key(int i, int len = 6) {
  std::string s = std::to_string(i);
  return std::string(static_cast<size_t>(len) - s.size(), '0') + s;
}

TEST(Ntx, HeaderLayout) {
  std::string b = data::serialize_ntx(contents("file_nmbr+DTOS(DATE)", 14, {{key(1, 14), 1}}));
  // A 1024-byte header and one 1024-byte page, the root.
  ASSERT_EQ(b.size(), 2048u);
  EXPECT_EQ(get16(b, 0), 6);      // signature
  EXPECT_EQ(get32(b, 4), 1024u);  // root page
  EXPECT_EQ(get32(b, 8), 0u);     // no free page
  EXPECT_EQ(get16(b, 12), 22);    // item size = key + 8
  EXPECT_EQ(get16(b, 14), 14);    // key length
  EXPECT_EQ(get16(b, 16), 0);     // decimals
  // The page's 2-byte count leaves 1022 bytes, and each item takes 22 bytes plus a 2-byte offset.
  // 1022 / 24 is 42, less one gives 41 items at most; the next field is half of that, 20.
  EXPECT_EQ(get16(b, 18), 1022 / 24 - 1);
  EXPECT_EQ(get16(b, 20), (1022 / 24 - 1) / 2);
  EXPECT_EQ(std::string(b.data() + 22), "file_nmbr+DTOS(DATE)");
  EXPECT_EQ(b[278], 0);  // not unique
  // the root page: one item, its offset from the table, then left page, record, key
  size_t item = get16(b, 1024 + 2);
  EXPECT_EQ(get16(b, 1024), 1);
  EXPECT_EQ(get32(b, 1024 + item), 0u);
  EXPECT_EQ(get32(b, 1024 + item + 4), 1u);
  EXPECT_EQ(b.substr(1024 + item + 8, 14), key(1, 14));
}

TEST(Ntx, EmptyIndexHasAnEmptyRootPage) {
  std::string b = data::serialize_ntx(contents("code", 4, {}));
  ASSERT_EQ(b.size(), 2048u);
  EXPECT_EQ(get16(b, 1024), 0);
  EXPECT_TRUE(data::parse_ntx(b, "CODE.NTX").entries.empty());
}

TEST(Ntx, BulkBuiltTreesReadBackInOrder) {
  for (int n : {0, 1, 90, 91, 92, 183, 5000, 9000}) {
    std::vector<IndexEntry> e;
    // Keys repeat after 1000 entries, so the run of 5000 gives each key five records and also
    // tests the order among equal keys.
    for (int i = 0; i < n; ++i) e.push_back({key(i % 1000), static_cast<uint32_t>(i + 1)});
    auto c = contents("file_nmbr", 6, e);
    auto back = data::parse_ntx(data::serialize_ntx(c), "X.NTX");
    EXPECT_EQ(back.entries, c.entries) << n;
    EXPECT_EQ(back.key_text, "file_nmbr");
  }
}

// A file of another program: two levels, the item offset table not in
// item order, a smaller page capacity than ours.
TEST(Ntx, ForeignLayoutOpens) {
  // The root is the last page, at 3072. Its item B has the leaf at 1024 on its left and the leaf
  // at 2048 on its right, so a walk gives A1, A2, B, C. Each page lists one more child than it has
  // items.
  std::string b = datatest::foreign_ntx("CODE", 4, 3, 3072,
                                        {{{{3, "A1  "}, {1, "A2  "}}, {0, 0, 0}},
                                         {{{4, "C   "}}, {0, 0}},
                                         {{{2, "B   "}}, {1024, 2048}}});
  auto n = data::parse_ntx(b, "CODE.NTX");
  std::vector<IndexEntry> want{{"A1  ", 3}, {"A2  ", 1}, {"B   ", 2}, {"C   ", 4}};
  EXPECT_EQ(n.entries, want);
}

TEST(Ntx, EqualKeysOutOfRecordOrderAreStillRemoved) {
  std::string file = datatest::foreign_ntx(
      "CODE", 4, 3, 1024, {{{{3, "A   "}, {1, "A   "}, {2, "A   "}}, {0, 0, 0, 0}}});
  data::NtxContents c;
  auto tree = data::NtxTree::parse(file, "CODE.NTX", c);
  // The equal keys stand as records 3, 1, 2, so a search that relies on ascending record numbers
  // could miss record 1. The two left must keep their stored order, 3 before 2.
  ASSERT_TRUE(tree.remove({"A   ", 1}));
  for (auto& [off, bytes] : tree.take_changes()) file.replace(off, bytes.size(), bytes);
  std::vector<IndexEntry> want{{"A   ", 3}, {"A   ", 2}};
  EXPECT_EQ(data::parse_ntx(file, "CODE.NTX").entries, want);
}

TEST(Ntx, MalformedFilesAreReportedByName) {
  std::string good = data::serialize_ntx(contents("code", 4, {{"A   ", 1}, {"B   ", 2}}));
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
  };
  // Each case spoils one thing in a sound two-entry file. With 4-byte keys an item is 12 bytes, so
  // an item offset of 1020 runs past the 1024-byte page; the loop case makes the root its own left
  // child.
  std::vector<Case> cases = {
      {"short header", [](std::string& b) { b.resize(500); }},
      {"cut page", [](std::string& b) { b.resize(1500); }},
      {"signature", [](std::string& b) { b[0] = 9; }},
      {"item size", [](std::string& b) { b[12] = 99; }},
      {"root past end", [](std::string& b) { data::bytes::put32(b, 4, 8192); }},
      {"root not on a page", [](std::string& b) { data::bytes::put32(b, 4, 1000); }},
      {"count", [](std::string& b) { data::bytes::put16(b, 1024, 500); }},
      {"item offset", [](std::string& b) { data::bytes::put16(b, 1026, 1020); }},
      {"loop",
       [](std::string& b) { data::bytes::put32(b, 1024 + data::bytes::get16(b, 1026), 1024); }},
  };
  for (auto& c : cases) {
    std::string b = good;
    c.spoil(b);
    try {
      data::parse_ntx(b, "CODE.NTX");
      // Reached only when the spoiled file was accepted without an exception.
      ADD_FAILURE() << c.what;
    } catch (const base::DataError& e) {
      EXPECT_NE(std::string(e.what()).find("CODE.NTX"), std::string::npos) << c.what;
    }
  }
}

// Changes made entry by entry, written back page by page, leave a file
// that reads back as the same ordered entries.
TEST(Ntx, TreeChangesMatchTheEntries) {
  std::mt19937 rng(7);
  std::vector<IndexEntry> live;
  std::string file = data::serialize_ntx(contents("file_nmbr", 6, {}));
  data::NtxContents c;
  auto tree = data::NtxTree::parse(file, "T.NTX", c);
  auto apply = [&] {
    for (auto& [off, bytes] : tree.take_changes()) {
      // A changed page may lie beyond the present end when the tree has grown, so the file is
      // lengthened before the page is written over it.
      if (file.size() < off + bytes.size()) file.resize(off + bytes.size(), '\0');
      file.replace(off, bytes.size(), bytes);
    }
  };
  uint32_t next = 1;
  for (int step = 0; step < 6000; ++step) {
    // Two steps in three insert, so the tree keeps growing while removals go on. Record numbers
    // are never reused, which makes each entry unique even though only 300 keys exist.
    if (live.empty() || rng() % 3 != 0) {
      IndexEntry e{key(static_cast<int>(rng() % 300)), next++};
      tree.insert(e);
      live.push_back(e);
    } else {
      size_t i = rng() % live.size();
      ASSERT_TRUE(tree.remove(live[i]));
      live.erase(live.begin() + static_cast<long>(i));
    }
    apply();
    if (step % 500 == 0 || step == 5999) {
      auto sorted = live;
      std::sort(sorted.begin(), sorted.end());
      ASSERT_EQ(data::parse_ntx(file, "T.NTX").entries, sorted) << step;
    }
  }
  // Keys stop at 299, so this entry was never inserted and remove must report that it found
  // nothing.
  EXPECT_FALSE(tree.remove({key(999), 1}));
  uint16_t version = get16(file, 2);
  EXPECT_GT(version, 1);
}

}  // namespace

namespace {

// Random inserts and removals, equal keys among them, on trees of small
// pages (three and four items, so that splits and removals reach several
// levels): after every change the file as written reads back as the
// entries in order.
TEST(Ntx, SmallPageTreesStayInOrderUnderRandomChanges) {
  for (int max_items : {3, 4}) {
    std::mt19937 rng(static_cast<unsigned>(max_items));
    // Starts from a single empty root page whose one child is 0, meaning no page below.
    std::string file = datatest::foreign_ntx("code", 4, max_items, 1024, {{{}, {0}}});
    data::NtxContents c;
    auto tree = data::NtxTree::parse(file, "T.NTX", c);
    std::vector<IndexEntry> model;
    uint32_t next = 1;
    for (int step = 0; step < 3000; ++step) {
      bool add = model.empty() || rng() % 5 < 3;
      if (add) {
        IndexEntry e{key(static_cast<int>(rng() % 40), 4), next++};
        tree.insert(e);
        // Inserting at the upper bound keeps the model sorted, so it can be compared after each
        // step without sorting again.
        model.insert(std::upper_bound(model.begin(), model.end(), e), e);
      } else {
        size_t i = rng() % model.size();
        ASSERT_TRUE(tree.remove(model[i])) << step;
        model.erase(model.begin() + static_cast<long>(i));
      }
      for (auto& [off, bytes] : tree.take_changes()) {
        if (file.size() < off + bytes.size()) file.resize(off + bytes.size(), '\0');
        file.replace(off, bytes.size(), bytes);
      }
      // Parsing after every change makes a failure name the very step that broke the order.
      ASSERT_EQ(data::parse_ntx(file, "T.NTX").entries, model) << max_items << " step " << step;
    }
  }
}

}  // namespace
