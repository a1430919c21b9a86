// An index file as another program lays it out: a smaller page capacity
// than ours and each page's items stored back to front (the item offset
// table says where each one is).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "data/bytes.h"

namespace datatest {

struct ForeignPage {
  std::vector<std::pair<uint32_t, std::string>> items;  // record number, key
  std::vector<uint32_t> lefts;                          // items + 1 page offsets
};

// Pages at 1024, 2048, ...; the root is the page at `root`.
inline std::string foreign_ntx(const std::string& expr, int key_len, int max_items, uint32_t root,
                               const std::vector<ForeignPage>& pages) {
  const int item = key_len + 8;
  std::string b((pages.size() + 1) * 1024, '\0');
  auto put16 = [&](size_t at, int v) { data::bytes::put16(b, at, static_cast<uint32_t>(v)); };
  auto put32 = [&](size_t at, uint32_t v) { data::bytes::put32(b, at, v); };
  put16(0, 6);
  put32(4, root);
  put16(12, item);
  put16(14, key_len);
  put16(18, max_items);
  put16(20, max_items / 2);
  b.replace(22, expr.size(), expr);
  for (size_t p = 0; p < pages.size(); ++p) {
    size_t at = (p + 1) * 1024;
    const auto& pg = pages[p];
    put16(at, static_cast<int>(pg.items.size()));
    for (size_t i = 0; i <= pg.items.size(); ++i) {
      size_t off = 2 + 2 * (max_items + 1) + (pg.items.size() - i) * item;
      put16(at + 2 + 2 * i, static_cast<int>(off));
      put32(at + off, pg.lefts[i]);
      if (i < pg.items.size()) {
        put32(at + off + 4, pg.items[i].first);
        b.replace(at + off + 8, key_len, pg.items[i].second);
      }
    }
  }
  return b;
}

// The pages of an index file's tree that hold no key, the root of an empty
// index apart.
inline int empty_pages(const std::string& b) {
  using data::bytes::get16;
  using data::bytes::get32;
  int empty = 0;
  std::vector<uint32_t> todo{get32(b, 4)};
  while (!todo.empty()) {
    uint32_t page = todo.back();
    todo.pop_back();
    size_t count = get16(b, page);
    for (size_t i = 0; i <= count; ++i) {
      uint32_t left = get32(b, page + get16(b, page + 2 + 2 * i));
      if (left != 0) todo.push_back(left);
    }
    if (count == 0 && (page != get32(b, 4) || get32(b, page + get16(b, page + 2)) != 0)) ++empty;
  }
  return empty;
}

}  // namespace datatest
