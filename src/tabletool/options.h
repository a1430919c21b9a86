// The command lines of the table subcommands: positional arguments, flags
// and "--office DIR" (also "--office=DIR"), with "--help".
#pragma once
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tabletool/commands.h"

namespace tabletool {

struct Options {
  std::vector<std::string> positional;
  std::set<std::string> flags;  // as given, "--replace"
  std::string office = ".";
  bool help = false;
};

// Reads `args` allowing the flags named; a message when they are not of
// that form.
std::optional<std::string> read_options(const Args& args, const std::set<std::string>& allowed,
                                        Options& o);

// Writes `bytes` to the file `target` (written beside it and renamed over
// it, so a failure leaves the old file) or, for an empty target or "-", to
// `out`.  std::runtime_error when it cannot be written.
void write_output(const std::string& target, const std::string& bytes, std::ostream& out);

}  // namespace tabletool
