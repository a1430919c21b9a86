// make-big-office DIR --casefiles N --entries M --docket K [--carried P]
//     [--closed C] [--carried-entries E] [--seed S] [--settings] [--arrays]
// Makes a large office in DIR for tests and benchmarks (see big_office.h).
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "big_office.h"

namespace {

int usage() {
  std::cerr << "usage: make-big-office DIR --casefiles N --entries M --docket K [--carried P]\n"
               "         [--closed C] [--carried-entries E] [--seed S] [--settings] [--arrays]\n";
  return 2;
}

bool number(std::string_view text, int64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  bigoffice::Spec spec;
  for (int i = 2; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--settings") {
      spec.settings = true;
      continue;
    }
    if (a == "--arrays") {
      spec.arrays = true;
      continue;
    }
    int64_t v = 0;
    if (i + 1 >= argc || !number(argv[i + 1], v)) return usage();
    ++i;
    if (a == "--casefiles")
      spec.casefiles = static_cast<int>(v);
    else if (a == "--entries")
      spec.entries = static_cast<int>(v);
    else if (a == "--docket")
      spec.docket = static_cast<int>(v);
    else if (a == "--carried")
      spec.carried_percent = static_cast<int>(v);
    else if (a == "--closed")
      spec.closed = static_cast<int>(v);
    else if (a == "--carried-entries")
      spec.carried_entries = static_cast<int>(v);
    else if (a == "--seed")
      spec.seed = static_cast<uint64_t>(v);
    else
      return usage();
  }
  try {
    bigoffice::make(argv[1], spec);
  } catch (const std::exception& e) {
    std::cerr << "make-big-office: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
