/*
 * Tests whether the configured directories, drives and ports can be used and whether the office's
 * files can be written, then turns the findings into one line and a yes or no question.
 * check_office joins two separate findings: config_problems gathers every bad setting, while
 * read_only_reason stops at the first directory or file that refuses writing. Both go through
 * office_dirs, which takes the data and program directories from SCREEN.SYS. Among the helpers an
 * empty string means no problem, so a caller only has to put its own prefix before the rest.
 */
#include "upkeep/office_check.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/commands.h"
#include "base/files.h"
#include "base/text.h"
#include "data/memfile.h"
#include "run/failure.h"
#include "run/run.h"

namespace run {
namespace fs = std::filesystem;

namespace {

// 0 when `path` can be written, else the error number that says why not.
int write_refused(const fs::path& path) {
  // access() judges by the real user id and opens nothing, so a device or file is not disturbed by
  // the test. errno is read at once, before another call can change it.
  return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

// Why a directory cannot be used: not there, not a directory, or not
// writable; empty when it can.
std::string directory_problem(const fs::path& dir) {
  std::error_code ec;
  if (!fs::exists(dir, ec)) return "not found";
  if (!fs::is_directory(dir, ec)) return "not a directory";
  if (int e = write_refused(dir)) return reason(e);
  return {};
}

// Why a folder made when first needed cannot be: it, or the nearest of
// its parents that is there, is not a writable directory.
std::string folder_problem(const fs::path& folder) {
  std::error_code ec;
  // Climbs to the nearest ancestor that exists: for /a/b/c with only /a there, /a is tested,
  // because the missing folders would be made in it. The root is its own parent, which ends the
  // climb.
  fs::path p = folder;
  while (!fs::exists(p, ec) && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
  return directory_problem(p);
}

std::string port_problem(const PortDestination& d, const fs::path& program_dir) {
  using Kind = PortDestination::Kind;
  std::error_code ec;
  switch (d.kind) {
    case Kind::File: {
      const fs::path file(d.target);
      // A file already there needs only its own write permission; a missing one has to be created,
      // so its folder is tested instead.
      if (fs::exists(file, ec)) {
        if (fs::is_directory(file, ec)) return "a directory, not a file";
        if (int e = write_refused(file)) return reason(e);
        return {};
      }
      const fs::path folder = file.parent_path();
      if (std::string p = directory_problem(folder); !p.empty()) return "folder " + p;
      return {};
    }
    case Kind::Device:
      if (::access(d.target.c_str(), F_OK) != 0) return reason(errno);
      if (int e = write_refused(d.target)) return reason(e);
      return {};
    case Kind::Queue:
    case Kind::PdfQueue:
      // Only the command is looked for; the queue named in the target is not asked about.
      if (!base::system_command("lp")) return "the lp command is not installed";
      return {};
    case Kind::Pdf: {
      // A relative folder is taken from the program directory.
      const fs::path folder(d.target.empty() ? std::string("PDF") : d.target);
      return folder_problem(folder.is_absolute() ? folder : program_dir / folder);
    }
  }
  return {};
}

const char* kind_word(PortDestination::Kind k) {
  switch (k) {
    case PortDestination::Kind::Device:
      return "device";
    case PortDestination::Kind::Queue:
      return "queue";
    case PortDestination::Kind::Pdf:
      return "pdf";
    case PortDestination::Kind::PdfQueue:
      return "pdf-queue";
    case PortDestination::Kind::File:
      break;
  }
  return "file";
}

// The first file lawdesk writes in `dir` (by its ending) that cannot be written.
std::string file_refused(const fs::path& dir, const std::vector<std::string_view>& endings) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    // A failure here leaves ec set, but `continue` still runs increment(ec), which sets it anew
    // before the loop tests it, so one unreadable entry does not end the search.
    if (!it->is_regular_file(ec)) continue;
    // Raised to upper case so that clients.dbf matches ".DBF"; the endings passed in must be upper
    // case and keep their dot.
    const std::string ext = base::upper(it->path().extension().string());
    bool ours = false;
    for (std::string_view e : endings) ours = ours || ext == e;
    if (!ours) continue;
    if (int e = write_refused(it->path())) return it->path().string() + ": " + reason(e);
  }
  return {};
}

}  // namespace

std::vector<std::string> config_problems(const Drives& drives) {
  std::vector<std::string> out;
  if (drives.office_named())
    if (std::string p = directory_problem(drives.office_dir()); !p.empty())
      out.push_back("office = " + drives.office_dir().string() + ": " + p);
  for (const auto& [letter, dir] : drives.mapped_drives()) {
    if (std::string p = directory_problem(dir); !p.empty())
      out.push_back(std::string("drive ") + letter + " = " + dir.string() + ": " + p);
  }
  // A relative pdf folder hangs from this directory: target "out" with /srv/prog is tested as
  // /srv/prog/out.
  const fs::path program_dir = office_dirs(drives).program;
  for (const auto& [port, given] : drives.mapped_ports()) {
    const PortDestination d = drives.port(port);
    if (std::string p = port_problem(d, program_dir); !p.empty())
      out.push_back("port " + port + " = " + kind_word(d.kind) + " " + d.target + ": " + p);
  }
  return out;
}

OfficeDirs office_dirs(const Drives& drives) {
  Settings s;
  if (auto file = base::find_file(drives.office_dir(), "SCREEN.SYS")) {
    try {
      s.read(data::restore_mem(*file));
    } catch (const std::exception&) {
      // The read may have filled some fields before it threw; starting again from the defaults
      // keeps the two directories from mixing old and new values.
      s = Settings{};
    }
  }
  return {drives.resolve(s.SCRDATA), drives.resolve(s.SCRPROG)};
}

std::string read_only_reason(const Drives& drives) {
  const OfficeDirs dirs = office_dirs(drives);
  struct Place {
    const char* what;
    fs::path dir;
    std::vector<std::string_view> endings;
  } const places[] = {{"data directory", dirs.data, {".DBF", ".DBT", ".NTX"}},
                      {"program directory", dirs.program, {".SYS", ".MEM", ".ARR"}}};
  for (const Place& p : places) {
    std::error_code ec;
    if (!fs::is_directory(p.dir, ec)) continue;  // start-up names a directory that is not there
    if (int e = write_refused(p.dir))
      return std::string(p.what) + " " + p.dir.string() + ": " + reason(e);
    if (std::string f = file_refused(p.dir, p.endings); !f.empty()) return f;
  }
  return {};
}

StartChoice check_office(const Drives& drives, std::istream& in, std::ostream& err, bool ask) {
  const std::vector<std::string> problems = config_problems(drives);
  const std::string read_only = read_only_reason(drives);
  if (problems.empty() && read_only.empty()) return {};

  std::string line = "lawdesk: ";
  if (!problems.empty()) {
    line += "LAWDESK.CFG: ";
    for (size_t i = 0; i < problems.size(); ++i) line += (i ? "; " : "") + problems[i];
  }
  if (!read_only.empty()) {
    if (!problems.empty()) line += "; ";
    line += "the office cannot be written (" + read_only + ")";
  }
  StartChoice quit{false, false, 2};
  if (!ask) {
    err << line << "\n";
    return quit;
  }
  err << line << (read_only.empty() ? " - start anyway? [y/N] " : " - run read-only? [y/N] ")
      << std::flush;
  std::string answer;
  // At end of input the answer stays empty, which counts as no.
  std::getline(in, answer);
  answer = base::lower(base::trim(answer));
  if (answer != "y" && answer != "yes") return quit;
  // Read-only follows from the second finding alone: a yes to configuration problems by themselves
  // starts with writing allowed.
  return {true, !read_only.empty(), 0};
}

}  // namespace run
