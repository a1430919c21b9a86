/*
 * Parses a subcommand's arguments into an Options and writes its result. read_command_line runs
 * read_options first, then answers help, then checks how many positional arguments there are;
 * nullopt lets the caller go on, and a code tells it to end. write_output sends the result to the
 * given stream, or through a temporary file that is renamed over the target once it is complete.
 */
#include "tabletool/options.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tabletool {

std::optional<std::string> read_options(const Args& args, const std::set<std::string>& allowed,
                                        Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--office") {
      if (i + 1 >= args.size()) return "--office needs a directory";
      o.office = args[++i];
    } else if (a.rfind("--office=", 0) == 0) {
      // The prefix is nine characters long, so a size of 9 means an empty directory, and
      // "--office=/data" yields "/data" from substr(9).
      if (a.size() == 9) return "--office needs a directory";
      o.office = a.substr(9);
    } else if (allowed.count(a)) {
      o.flags.insert(a);
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" has size 1 and is kept as a positional argument instead.
      return "unknown option " + a;
    } else {
      o.positional.push_back(a);
    }
  }
  return std::nullopt;
}

std::optional<int> read_command_line(const Args& args, const CommandLine& line, Options& o,
                                     std::ostream& out, std::ostream& err) {
  // All arguments are parsed before help is answered, so "--help --bogus" reports the unknown
  // option.
  if (auto bad = read_options(args, line.flags, o)) {
    err << "lawdesk-table " << line.name << ": " << *bad << "\n" << line.usage;
    return kBadLine;
  }
  if (o.help) {
    line.help(out);
    return kDone;
  }
  if (o.positional.size() < line.least || o.positional.size() > line.most) {
    err << line.usage;
    return kBadLine;
  }
  // A positional DIR wins over --office.
  if (line.dir_only && o.positional.size() == 1) o.office = o.positional[0];
  return std::nullopt;
}

void write_output(const std::string& target, const std::function<void(std::ostream&)>& write,
                  std::ostream& out) {
  if (target.empty() || target == "-") {
    write(out);
    out.flush();
    if (!out) throw std::runtime_error("cannot write the standard output");
    return;
  }
  std::filesystem::path temp = target;
  temp += ".part";
  try {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot write " + temp.string());
    write(file);
    // Closing here flushes the buffered bytes, so a late write error shows in the stream state
    // before the rename.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + temp.string());
  } catch (...) {
    std::error_code ec;
    // The error_code form does not throw, so the exception being rethrown stays the one reported.
    std::filesystem::remove(temp, ec);
    throw;
  }
  std::filesystem::rename(temp, target);
}

void write_output(const std::string& target, const std::string& bytes, std::ostream& out) {
  write_output(
      target, [&](std::ostream& os) { os << bytes; }, out);
}

}  // namespace tabletool
