// Linked into the program beside its main: the month-end close keeps no
// month in HISTORY and BILLS for as long as the program runs, as it was
// before it kept them; the peer that bench_program measures the close
// keeping the months against.
#include "billing/history.h"

namespace {

const billing::HistoryPaused paused;

}  // namespace
