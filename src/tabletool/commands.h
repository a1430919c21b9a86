// lawdesk-table: the companion command for the office's tables.  Each
// subcommand is a function of its own file, named in the table of
// commands; `dispatch` picks it by the first argument.
#pragma once
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tabletool {

using Args = std::vector<std::string>;

// Exit codes of every subcommand.
constexpr int kDone = 0;
constexpr int kFailed = 1;   // the tables could not be read, or the output written
constexpr int kBadLine = 2;  // a bad command line (usage on standard error)

struct Command {
  std::string_view name;
  std::string_view usage;    // the arguments after the name
  std::string_view summary;  // one line
  int (*run)(const Args& args, std::ostream& out, std::ostream& err);
};

const std::vector<Command>& commands();

// Runs `lawdesk-table ARGS...`: "--help" (or no arguments: usage and exit
// 2), "--version", or a subcommand and its arguments.
int dispatch(const Args& args, std::ostream& out, std::ostream& err);

// The office directory `dir` by its full path, as lawdesk names the office
// it was started in ("." is the current directory's path, without a
// trailing separator).
std::filesystem::path full_path(const std::filesystem::path& dir);

// The directory holding the tables of the office in `dir`: its data
// directory as SCREEN.SYS there names it (drive letters mapped as
// LAWDESK.CFG there maps them), or `dir` itself when it has no SCREEN.SYS;
// by its full path.
// std::runtime_error for a malformed LAWDESK.CFG or SCREEN.SYS.
std::filesystem::path data_directory(const std::filesystem::path& dir);

// The subcommands.
int ical(const Args& args, std::ostream& out, std::ostream& err);
int holidays(const Args& args, std::ostream& out, std::ostream& err);
int export_table(const Args& args, std::ostream& out, std::ostream& err);
int import_table(const Args& args, std::ostream& out, std::ostream& err);
int check(const Args& args, std::ostream& out, std::ostream& err);
int reindex(const Args& args, std::ostream& out, std::ostream& err);
int widen(const Args& args, std::ostream& out, std::ostream& err);
int restore(const Args& args, std::ostream& out, std::ostream& err);
int report(const Args& args, std::ostream& out, std::ostream& err);
int sql(const Args& args, std::ostream& out, std::ostream& err);
int ledes(const Args& args, std::ostream& out, std::ostream& err);
// restore with its answer read from `in`.
int restore_from(const Args& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tabletool
