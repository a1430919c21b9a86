// The command lines of the table subcommands: positional arguments, flags
// and "--office DIR" (also "--office=DIR"), with "--help".
#pragma once
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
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

// What a subcommand's command line may hold.
struct CommandLine {
  std::string_view name;   // "export"
  std::string_view usage;  // the usage line, ended by a line break
  void (*help)(std::ostream&);
  std::set<std::string> flags;
  size_t least = 0, most = 0;  // positional arguments
  bool dir_only = false;       // the one positional argument is the office (DIR)
};

// Reads the arguments of a subcommand: nullopt to go on, or the exit code
// to end with (its help written for --help, or a bad command line told on
// `err` with its usage).
std::optional<int> read_command_line(const Args& args, const CommandLine& line, Options& o,
                                     std::ostream& out, std::ostream& err);

// Writes what `write` writes to the file `target` (written beside it and
// renamed over it, so a failure, an exception of `write` included, leaves
// the old file and nothing beside it) or, for an empty target or "-", to
// `out`.  std::runtime_error when it cannot be written.
void write_output(const std::string& target, const std::function<void(std::ostream&)>& write,
                  std::ostream& out);
void write_output(const std::string& target, const std::string& bytes, std::ostream& out);

}  // namespace tabletool
