// make-big-office DIR [--casefiles N] [--entries M] [--docket K] [--carried P]
//     [--closed C] [--carried-entries E] [--seed S] [--settings] [--arrays]
// Makes a large office in DIR for tests and benchmarks (see big_office.h).
// Options may stand before or after DIR; "--" ends them, so that DIR may
// begin with "-".  --help prints the usage and ends with 0; an option it
// does not know, a number that is not one, or no DIR or two end with 2,
// making nothing.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "big_office.h"

namespace {

// Turns the command line into a bigoffice::Plan and one directory, then hands both to
// bigoffice::make, which does the building. The loop in main writes each option straight into the
// plan, so an option given twice keeps its last value. Nothing is made until every argument has
// been read and exactly one directory is left. The exit code is 0 for success or help, 2 for a bad
// command line and 1 when make throws.
constexpr const char* kUsage =
    "usage: make-big-office DIR [--casefiles N] [--entries M] [--docket K] [--carried P]\n"
    "         [--closed C] [--carried-entries E] [--history-months H]\n"
    "         [--history-entries K] [--seed S] [--settings] [--arrays]\n";

// Prints defaults out of a fresh Plan, so those follow the struct. The defaults for --closed,
// --carried-entries and the two history options are plain text here and must be changed by hand.
void help() {
  bigoffice::Plan d;
  std::cout << kUsage << "\n"
            << "Makes a large office in DIR (an empty or missing directory) in seconds, for\n"
               "tests and benchmarks: the tables written directly, then every index built.\n\n"
               "  --casefiles N        casefiles in CURRENT (default "
            << d.casefiles << ", at most " << bigoffice::kMostCasefiles << ")\n"
            << "  --entries M          entries in SERVICE (default " << d.entries << ")\n"
            << "  --docket K           docket entries in REMCAL (default " << d.docket << ")\n"
            << "  --carried P          percent of casefiles whose entries are carried (default "
            << d.carried_percent << ")\n"
            << "  --closed C           casefiles in CLOSED (default a tenth of the casefiles)\n"
               "  --carried-entries E  entries in CODEFIVE (default a fiftieth of the entries)\n"
               "  --history-months H   closed months in HISTORY and BILLS (default 0)\n"
               "  --history-entries K  entries of each casefile in a closed month (default 1)\n"
               "  --seed S             the seed the office is made from (default "
            << d.seed << ")\n"
            << "  --settings           SCREEN.SYS, VARO.MEM and PRINTER.SYS, so that start-up\n"
               "                       asks nothing\n"
               "  --arrays             the lookup arrays NAME.ARR, CODE1.ARR and CODE2.ARR\n"
               "  --help               this text\n";
}

// Returns the exit code, so that main can report and leave in one statement.
int bad_usage(const std::string& why) {
  std::cerr << "make-big-office: " << why << "\n" << kUsage;
  return 2;
}

// The whole text must be digits: "12x" fails because end stops before the x, and an empty text or
// "+5" fails in from_chars. "-5" parses but is refused by the sign test, with `out` already set,
// so use `out` only after true.
bool number(std::string_view text, int64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  bigoffice::Plan plan;
  std::vector<std::string> dirs;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // The size test keeps a[0] off an empty argument and lets a lone "-" count as a directory.
    if (options_done || a.size() < 2 || a[0] != '-') {
      dirs.emplace_back(a);
      continue;
    }
    // Acts at once, so arguments after it are not checked.
    if (a == "--help" || a == "-h") {
      help();
      return 0;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    if (a == "--settings") {
      plan.settings = true;
      continue;
    }
    if (a == "--arrays") {
      plan.arrays = true;
      continue;
    }
    // Stays null for --seed too, whose field is 64 bits wide and is set apart below.
    int* field = a == "--casefiles"         ? &plan.casefiles
                 : a == "--entries"         ? &plan.entries
                 : a == "--docket"          ? &plan.docket
                 : a == "--carried"         ? &plan.carried_percent
                 : a == "--closed"          ? &plan.closed
                 : a == "--carried-entries" ? &plan.carried_entries
                 : a == "--history-months"  ? &plan.history_months
                 : a == "--history-entries" ? &plan.history_per_casefile
                                            : nullptr;
    if (field == nullptr && a != "--seed") return bad_usage("unknown option " + std::string(a));
    int64_t v = 0;
    // The bound is the largest 32-bit int, so the cast to int below loses nothing: 2147483647
    // passes and 2147483648 is refused. The seed has the same bound.
    if (i + 1 >= argc || !number(argv[i + 1], v) || v > 0x7FFFFFFF)
      return bad_usage(std::string(a) + " needs a number");
    // Steps over the value, which would otherwise be read as a directory.
    ++i;
    if (field != nullptr)
      *field = static_cast<int>(v);
    else
      plan.seed = static_cast<uint64_t>(v);
  }
  if (dirs.size() != 1) return bad_usage(dirs.empty() ? "no DIR given" : "more than one DIR");
  try {
    bigoffice::make(dirs[0], plan);
  } catch (const std::exception& e) {
    std::cerr << "make-big-office: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
