// The steps of one workspace on an office shared with other desks: every
// read and write of the tables happens inside a step (see data/desks.h),
// begun by the first touch of a table after the last step ended and ended
// before the program waits for a key.  At the start of a step the change
// counters are read, and the workspace is told of the tables another desk
// changed since its last step, to drop what it holds of them.  A write
// step moves the counters of the tables it wrote before it lets go.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/desks.h"

namespace data {

class DeskSteps {
 public:
  using Hold = OfficeDesks::Hold;
  DeskSteps() = default;
  ~DeskSteps();
  DeskSteps(const DeskSteps&) = delete;
  DeskSteps& operator=(const DeskSteps&) = delete;

  void attach(OfficeDesks* desks);
  OfficeDesks* desks() const { return desks_; }
  bool shared() const { return desks_ != nullptr; }
  Hold hold() const { return desks_ ? desks_->hold() : Hold::None; }

  // The counters of these tables moved (another desk wrote them): what is
  // held of them is to be read again.  Set by the workspace.
  std::function<void(const std::vector<int>& counters)> on_moved;
  // The desk of a write step that was killed in it named these tables:
  // their indexes are to be rebuilt (at the next step begun by begin()).
  std::function<void(const std::vector<std::string>& tables)> on_killed_step;

  // Before a read: a read step, unless one is under way.
  void reading() {
    if (desks_ != nullptr && desks_->hold() == Hold::None) begin(Hold::Read);
  }
  // Before a write of `table` (its name, upper case): a write step.
  void writing(std::string_view table);
  // The step at an end: the counters of the tables written moved, every
  // lock let go.  Nothing when no step is under way.
  void end();
  // A step begun now (at the program's own pace, before it draws its next
  // screen), and a killed desk's step seen to.
  void begin(Hold h);
  // The tables written in this step.
  const std::vector<std::string>& written() const { return tables_; }
  // Called before a write step lets go, when it wrote: the files written
  // synced to a network file system's server.
  std::function<void()> before_release;
  // The killed desk's step passed to on_killed_step was seen to (its
  // tables' indexes rebuilt); called inside a write step.
  void seen_to();
  bool killed_step_pending() const { return killed_.has_value(); }

 private:
  void check();
  OfficeDesks* desks_ = nullptr;
  OfficeDesks::Counters seen_{};
  bool seen_valid_ = false;
  std::vector<std::string> tables_;
  std::vector<int> counters_;
  bool marked_ = false;
  bool others_ = false;  // others were in when this step began to write
  std::optional<OfficeDesks::StepMark> killed_;
};

}  // namespace data
