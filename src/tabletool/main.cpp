// lawdesk-table COMMAND [ARGUMENTS]: the companion command for the office's
// tables (see tabletool/commands.h and README.md).
#include <iostream>

#include "tabletool/commands.h"

int main(int argc, char** argv) {
  tabletool::Args args(argv + 1, argv + argc);
  return tabletool::dispatch(args, std::cout, std::cerr);
}
