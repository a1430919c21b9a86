// Conditions over an area's records: its filter, locate, and the commands
// over a scope of records.
#include "data/area_impl.h"

namespace data {

// ---- conditions ----

void Area::set_filter(Condition c) {
  impl_->filter = std::move(c);
}
void Area::clear_filter() {
  impl_->filter.reset();
}

bool Area::locate(Condition c) {
  impl_->locate = std::move(c);
  go_top();
  while (!eof()) {
    if (!impl_->locate->test || impl_->locate->test(*this)) return impl_->found = true;
    skip(1);
  }
  return impl_->found = false;
}

bool Area::continue_locate() {
  if (!impl_->locate) return impl_->found = false;
  skip(1);
  while (!eof()) {
    if (!impl_->locate->test || impl_->locate->test(*this)) return impl_->found = true;
    skip(1);
  }
  return impl_->found = false;
}

// The records a scope command reaches, in the area's order.
std::vector<uint32_t> in_scope(Area& area, const Predicate& p, bool rest) {
  std::vector<uint32_t> out;
  if (!rest) area.go_top();
  while (!area.eof()) {
    if (!p || p(area)) out.push_back(area.recno());
    area.skip(1);
  }
  return out;
}

int Area::count(const Predicate& p, bool rest) {
  return static_cast<int>(in_scope(*this, p, rest).size());
}

void Area::delete_where(const Predicate& p, bool rest) {
  for (uint32_t r : in_scope(*this, p, rest)) {
    go_to(r);
    delete_record();
  }
  set_eof(*impl_);
}

void Area::replace_where(const Predicate& p, const std::function<void(Area&)>& change, bool rest) {
  // The records are chosen first, so that a change of a key field does not
  // move the walk.
  for (uint32_t r : in_scope(*this, p, rest)) {
    go_to(r);
    change(*this);
  }
  commit();
  set_eof(*impl_);
}

}  // namespace data
