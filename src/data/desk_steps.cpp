#include "data/desk_steps.h"

#include <algorithm>
#include <exception>

namespace data {

DeskSteps::~DeskSteps() {
  if (desks_ != nullptr) desks_->remove_user(this);
}

void DeskSteps::attach(OfficeDesks* desks) {
  if (desks_ != nullptr) {
    try {
      end();
    } catch (const std::exception&) {
      // The desk is let go either way; what it wrote is in the files.
    }
    desks_->remove_user(this);
  }
  desks_ = desks;
  if (desks_ != nullptr) desks_->add_user(this);
  seen_valid_ = false;
  killed_.reset();
}

void DeskSteps::begin(Hold h) {
  if (desks_ == nullptr || h == Hold::None) return;
  const Hold was = desks_->hold();
  if (was == h || was == Hold::Write) return;
  desks_->begin(h);
  check();
}

// What changed since this desk's last step, read under the step's lock.
void DeskSteps::check() {
  OfficeDesks::Counters now;
  std::optional<OfficeDesks::StepMark> mark;
  desks_->read_state(now, &mark);
  if (seen_valid_ && now != seen_) {
    std::vector<int> moved;
    for (int i = 0; i < OfficeDesks::kCounters; ++i)
      if (now[static_cast<size_t>(i)] != seen_[static_cast<size_t>(i)]) moved.push_back(i);
    seen_ = now;
    if (on_moved) on_moved(moved);
  }
  seen_ = now;
  seen_valid_ = true;
  // A write step whose desk was killed in it: its tables are seen to at
  // the next step this desk begins at its own pace.
  if (!killed_) {
    if (mark && mark->place != desks_->place() && !desks_->place_live(mark->place)) {
      killed_ = *mark;
      if (on_killed_step) on_killed_step(mark->tables);
    }
  }
}

void DeskSteps::writing(std::string_view table) {
  if (desks_ == nullptr) return;
  if (desks_->hold() != Hold::Write) begin(Hold::Write);
  if (std::find(tables_.begin(), tables_.end(), table) != tables_.end()) return;
  // Whether others are in is seen once a step, when it begins to write:
  // one who comes in later reads nothing held from before.
  if (tables_.empty()) others_ = desks_->others_in();
  tables_.emplace_back(table);
  counters_.push_back(OfficeDesks::counter_of(table));
  // The mark of the step is written while others are in, so that they can
  // see to it if this desk is killed before the step ends.
  if (others_) {
    std::vector<std::string> all = tables_;
    if (killed_)
      for (const std::string& t : killed_->tables)
        if (std::find(all.begin(), all.end(), t) == all.end()) all.push_back(t);
    desks_->mark_step(all);
    marked_ = true;
  }
}

void DeskSteps::seen_to() {
  if (desks_ == nullptr || !killed_) return;
  killed_.reset();
  if (desks_->hold() == Hold::Write && !marked_) desks_->clear_step();
}

void DeskSteps::end() {
  if (desks_ == nullptr || desks_->hold() == Hold::None) return;
  if (desks_->hold() == Hold::Write) {
    if (before_release && !tables_.empty()) before_release();
    // A killed desk's step not yet seen to keeps its mark.
    std::optional<std::string> mark;
    if (killed_)
      mark = desks_->mark_text(killed_->tables, killed_->place);
    else if (marked_)
      mark = "";
    OfficeDesks::Counters after;
    if (desks_->end(counters_, &after, others_ ? 1 : 0, mark ? &*mark : nullptr)) seen_ = after;
  } else {
    desks_->end({});
  }
  tables_.clear();
  counters_.clear();
  marked_ = others_ = false;
}

}  // namespace data
