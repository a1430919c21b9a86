#include "run/desks.h"

#include <cerrno>

#include "base/error.h"
#include "office/lock.h"
#include "run/dialogs.h"
#include "run/guards.h"
#include "ui/screen.h"

namespace run {

void share_office(Run& run) {
  if (!run.lock) return;
  data::OfficeDesks& desks = run.lock->desks();
  run.db.share(&desks);
  // A wait for another desk's step: told on row 0 once it lasts, put back
  // as it was when it ends; Esc gives it up.
  // The keys typed ahead before the wait was told are the screens' own:
  // an Esc typed after it gives the wait up.
  auto saved = std::make_shared<ui::Image>();
  auto ahead = std::make_shared<size_t>(0);
  desks.on_wait([&run, saved, ahead](bool waiting) {
    if (!waiting) {
      run.screen.restore(*saved);
      *saved = {};
      run.keys.present();
      return;
    }
    if (saved->cells.empty()) {
      *saved = run.screen.save(0, 0, 0, 79);
      run.screen.clear_eol(0, 0);
      run.screen.say(0, 0, "Another desk is writing - waiting (Esc gives up)");
      *ahead = run.keys.typed_ahead();
    }
    if (run.keys.escape_typed(*ahead)) {
      run.screen.restore(*saved);
      *saved = {};
      run.keys.present();
      throw base::FileError(kLockFile, EBUSY, "another desk is writing in the office");
    }
  });
}

OneWriter::OneWriter(Run& run) {
  if (!run.lock) return;
  run.lock->desks().lock_files();
  desks_ = &run.lock->desks();
}

OneWriter::~OneWriter() {
  if (desks_ != nullptr) desks_->unlock_files();
}

std::vector<std::string> desk_lines(const std::vector<data::DeskInfo>& desks, size_t width) {
  std::vector<std::string> out;
  for (const data::DeskInfo& d : desks) out.push_back(d.line().substr(0, width));
  return out;
}

OfficeAlone::OfficeAlone(Run& run, std::string_view step) : run_(run) {
  if (!run.lock || run.lock->alone()) {
    had_ = true;
    return;
  }
  if (run.lock->try_alone()) {
    had_ = took_ = true;
    return;
  }
  // Others are in: named in a box until they have gone or the user gives up.
  ScreenGuard screen(run.screen);
  for (;;) {
    const std::vector<std::string> lines = desk_lines(run.lock->others(), 60);
    const int shown = static_cast<int>(std::min<size_t>(lines.size(), 8));
    const int top = 7, bottom = top + shown + 5;
    run.screen.clear(top, 7, bottom, 72);
    run.screen.box(top, 7, bottom, 72, ui::kFrameDouble);
    run.screen.say(top + 1, 9,
                   std::string(step).substr(0, 30) + " needs the office alone; in it now:");
    for (int i = 0; i < shown; ++i) run.screen.say(top + 2 + i, 10, lines[static_cast<size_t>(i)]);
    run.screen.say(bottom - 2, 9, "Waiting for them to leave the program ...");
    run.screen.say(bottom - 1, 9, "Esc gives up");
    if (run.keys.inkey(0.5) == 27) return;
    if (run.lock->try_alone()) {
      had_ = took_ = true;
      return;
    }
  }
}

OfficeAlone::~OfficeAlone() {
  if (took_ && run_.lock) run_.lock->end_alone();
}

}  // namespace run
