// Bytes sent to the terminal against the floor of the cells that changed
// (ui::term_floor: per run of changed cells one absolute move, one
// attribute sequence at each change of look, and the characters), for
// three updates a user makes all day: a highlight move on the menu bar, a
// character typed into a field, and the client pick list opened over the
// full main screen.  The program's own procedures draw the screens; the
// terminal's bytes are what ui::TermOutput sends a real one.
//
//   build/bench/bench_terminal      "ratio" = bytes / floor (goal: at most 1.5)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "entry/pb1.h"
#include "entry/pick_lists.h"
#include "menus/tree.h"
#include "support/office.h"
#include "ui/keys.h"
#include "ui/term_output.h"

namespace {

// Runs `body` with the office's terminal encoding every present, and
// reports the last change the body made: its bytes against its floor.
template <typename Setup, typename Body>
void measure(benchmark::State& state, Setup setup, Body body) {
  size_t bytes = 0, floor = 0;
  int cells = 0;
  for (auto _ : state) {
    support::TestOffice office;
    setup(office);
    ui::TermOutput out{ui::TermCaps{}};
    office.terminal.set_output(&out);
    office.play([&] { body(office); });
    const auto& sent = office.terminal.sent();
    if (sent.size() < 2) {
      state.SkipWithError("the update was never presented");
      return;
    }
    bytes = sent.back().bytes;
    floor = sent.back().floor.bytes;
    cells = sent.back().floor.cells;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["floor"] = static_cast<double>(floor);
  state.counters["cells"] = cells;
  state.counters["ratio"] = floor == 0 ? 0.0 : static_cast<double>(bytes) / floor;
}

void BM_MenuHighlightMove(benchmark::State& state) {
  measure(
      state, [](support::TestOffice& o) { o.key(ui::keys::Right); },
      [](support::TestOffice& o) { menus::M_(o.run); });
}

void BM_TypedCharacter(benchmark::State& state) {
  measure(
      state,
      [](support::TestOffice& o) {
        o.open_clients();
        o.type("1");  // the first character of the date on the service entry screen
      },
      [](support::TestOffice& o) {
        entry::PB1(o.run, {"Return", "Service"}, 2);
      });
}

void BM_PickListOverFullScreen(benchmark::State& state) {
  measure(
      state,
      [](support::TestOffice& o) {
        for (int i = 0; i < 40; ++i) {
          char line[31];
          std::snprintf(line, sizeof line, "CLIENT %03d - MATTER %03d %06d", i, i, 100000 + i);
          o.run.A1.emplace_back(line);
        }
        o.screen.restore(o.run.SCR_LOGO);
      },
      [](support::TestOffice& o) {
        o.keys.inkey_now();  // the main screen as the terminal shows it
        entry::pick_client(o.run);
      });
}

}  // namespace

BENCHMARK(BM_MenuHighlightMove)->Iterations(3);
BENCHMARK(BM_TypedCharacter)->Iterations(3);
BENCHMARK(BM_PickListOverFullScreen)->Iterations(3);
BENCHMARK_MAIN();
