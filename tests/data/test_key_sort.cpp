#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/key_sort.h"
#include "tmpdir.h"

namespace {

// Keys of casefile numbers and dates (many equal, many sharing their first
// bytes), sorted by the sorter in pieces of `piece` keys, against a plain
// sort by key and record number.
std::vector<std::pair<std::string, uint32_t>> sorted_by(size_t key_len, size_t piece,
                                                        const std::vector<std::string>& keys,
                                                        const std::filesystem::path& dir) {
  data::KeySort sort(key_len, piece, dir, "TEST.NTX");
  for (size_t r = 0; r < keys.size(); ++r) sort.take(static_cast<uint32_t>(r + 1), keys[r].data());
  std::vector<std::pair<std::string, uint32_t>> out;
  std::string key(key_len, ' ');
  for (size_t i = 0; i < sort.count(); ++i) {
    uint32_t recno = 0;
    sort.next(key.data(), recno);
    out.emplace_back(key, recno);
  }
  return out;
}

TEST(KeySort, PiecesThroughAScratchFileGiveTheOrderOfOneSort) {
  datatest::TempDir dir;
  std::mt19937 rng(7);
  for (size_t key_len : {6, 14, 22}) {
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; ++i) {
      std::string k =
          "1" + std::to_string(rng() % 300) + "A" + std::to_string(20260000 + rng() % 40);
      k.resize(key_len, k.size() < key_len ? ' ' : k.back());
      if (key_len > 16 && rng() % 3 == 0) k[20] = static_cast<char>('A' + rng() % 3);
      keys.push_back(k);
    }
    std::vector<std::pair<std::string, uint32_t>> want;
    for (size_t r = 0; r < keys.size(); ++r)
      want.emplace_back(keys[r], static_cast<uint32_t>(r + 1));
    std::sort(want.begin(), want.end());
    // one piece in memory; pieces of uneven size; many small pieces
    for (size_t piece : {size_t{100000}, size_t{4999}, size_t{4096}, size_t{37}}) {
      EXPECT_EQ(sorted_by(key_len, piece, keys, dir.path), want)
          << "key length " << key_len << ", pieces of " << piece;
    }
  }
  // The scratch file has no name in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(KeySort, EmptyAndAllEqual) {
  datatest::TempDir dir;
  EXPECT_TRUE(sorted_by(10, 3, {}, dir.path).empty());
  std::vector<std::string> same(10, "SAMEKEY123");
  auto got = sorted_by(10, 3, same, dir.path);
  ASSERT_EQ(got.size(), 10u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(got[i], std::make_pair(same[0], i + 1));
}

}  // namespace
