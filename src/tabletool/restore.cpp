// lawdesk-table restore [BACKUPDIR] [--yes]: puts a dated backup of the
// office's tables back, after asking, keeping what it replaces in a backup
// of its own (office/backup.h does the file work); without BACKUPDIR, lists
// the backups of the office in the current directory.
#include <ctime>
#include <iostream>
#include <optional>
#include <string>

#include "base/files.h"
#include "base/text.h"
#include "office/backup.h"
#include "office/drives.h"
#include "office/lock.h"
#include "tabletool/commands.h"

namespace tabletool {

namespace fs = std::filesystem;

namespace {

// Printed by the help and also after each bad command line, hence the line break at its end.
constexpr std::string_view kUsage = "usage: lawdesk-table restore [BACKUPDIR] [--yes]\n";

void restore_help(std::ostream& os) {
  os << kUsage
     << "\nPuts the tables of a dated backup back into the office's data directory.\n"
        "lawdesk takes a backup, BACKUP/YYYYMMDD-HHMMSS-STEP in the data directory,\n"
        "before every step that removes or rewrites entries: the month-end close\n"
        "(CLOSE), closing casefiles (CLOSEDC) and the removal of docket entries\n"
        "(DOCKET); lawdesk-table before an import (IMPORT), a repair of code page\n"
        "marks (REPAIR) and a widening of the balance fields (WIDEN).  The newest\n"
        "backups of each kind are kept (\"backups = N\" in LAWDESK.CFG, 12 unless\n"
        "set), a restore's own (RESTORE) too.  BACKUPDIR is such a folder, or its\n"
        "name alone for a backup of the office in the current directory.  The command lists the "
        "files, asks\n"
        "before it replaces anything (--yes: do not ask), and first copies the files\n"
        "it replaces into a backup of their own (STEP RESTORE), so that a restore can\n"
        "be undone the same way.  Anything entered since the backup was taken is in\n"
        "that copy only.  While lawdesk has the office open, nothing is restored.\n"
        "Without BACKUPDIR the backups of the office in the current directory are\n"
        "listed.\n";
}

// The backups of each kind kept: the "backups" entry of the LAWDESK.CFG of
// the office in the current directory, when that office's data directory
// is the backup's, else of the data directory itself (12 unless set).
int backups_kept(const fs::path& data_dir) {
  for (const fs::path& dir : {fs::current_path(), data_dir}) {
    try {
      if (dir != data_dir && data_directory(dir) != full_path(data_dir)) continue;
      run::Drives drives(dir);
      drives.load_config();
      return drives.backups_kept();
    } catch (const std::exception&) {  // a malformed setting: the default
    }
  }
  return run::Drives(data_dir).backups_kept();
}

std::string step_words(const std::string& step) {
  if (step == "CLOSE") return "before the month-end close";
  if (step == "CLOSEDC") return "before casefiles were closed";
  if (step == "DOCKET") return "before docket entries were removed";
  if (step == "RESTORE") return "of the files a restore replaced";
  if (step == "IMPORT") return "before an import into a table";
  if (step == "REPAIR") return "before a table's code page mark was put back";
  if (step == "WIDEN") return "before the balance fields were widened";
  return "before " + step;
}

// "2026-12-22 10:15:00" from a backup folder's name.
std::string taken_at(const std::string& name) {
  // The positions count on the form YYYYMMDD-HHMMSS with its hyphen at index 8: in
  // "20261222-101500-CLOSE" the hour is at 9, the minute at 11 and the second at 13. A name
  // shorter than 13 characters would make substr throw std::out_of_range.
  return name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + " " +
         name.substr(9, 2) + ":" + name.substr(11, 2) + ":" + name.substr(13, 2);
}

void list_backups(const fs::path& data_dir, std::ostream& os) {
  // Nothing is sorted here: the "oldest first" of the heading rests on the order in which
  // run::list_backups returns the folders.
  const auto all = run::list_backups(data_dir);
  if (all.empty()) {
    os << "no backups in " << (data_dir / "BACKUP").string() << "\n";
    return;
  }
  os << "backups of " << data_dir.string() << ", oldest first:\n";
  for (const auto& b : all) {
    const std::string name = b.filename().string();
    os << "  " << name << "  taken " << taken_at(name) << " " << step_words(run::backup_step(b))
       << "\n";
  }
}

// The backup folder an argument names: a folder BACKUP/<backup name>, or
// the name of one in the office of the current directory.
std::optional<fs::path> find_backup(const std::string& arg, std::string& why) {
  std::error_code ec;
  fs::path p(arg);
  while (p.has_parent_path() && p.filename().empty()) p = p.parent_path();  // "dir/"
  // A folder reachable as given wins. Only a bare name, one without a parent path such as
  // "20261222-101500-CLOSE", is looked up in the BACKUP folder of the current directory's office.
  // When that finds nothing, p is unchanged and the next test reports it.
  if (!fs::is_directory(p, ec) && p.parent_path().empty()) {
    const fs::path data_dir = data_directory(".");
    if (auto root = base::find_file(data_dir, "BACKUP")) {
      if (auto found = base::find_file(*root, arg)) p = *found;
    }
  }
  if (!fs::is_directory(p, ec)) {
    why = "no backup folder " + arg;
    return std::nullopt;
  }
  // The caller takes the data directory from two levels above this path, so a relative
  // "BACKUP/20261222-101500-CLOSE" must first become absolute; otherwise that parent would be
  // empty.
  p = fs::absolute(p).lexically_normal();
  // Both conditions are needed: the name must give a step, and the folder must sit directly in one
  // called BACKUP, in upper or lower case, because the files go back into whatever holds that
  // BACKUP.
  if (run::backup_step(p).empty() || base::upper(p.parent_path().filename().string()) != "BACKUP") {
    why = arg + " is not a backup folder (BACKUP/YYYYMMDD-HHMMSS-STEP of a data directory)";
    return std::nullopt;
  }
  return p;
}

// The present local time in the form that starts a backup folder's name, 15 characters such as
// "20261222-101500".
std::string now_stamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

}  // namespace

int restore_from(const Args& args, std::istream& in, std::ostream& out, std::ostream& err) {
  std::optional<std::string> folder;
  bool yes = false;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      restore_help(out);
      return kDone;
    }
    if (a == "--yes" || a == "-y") {
      yes = true;
    } else if (!a.empty() && a[0] == '-') {
      err << "lawdesk-table restore: unknown option " << a << "\n" << kUsage;
      return kBadLine;
    } else if (folder) {
      err << "lawdesk-table restore: one backup at a time\n" << kUsage;
      return kBadLine;
    } else {
      folder = a;
    }
  }
  try {
    if (!folder) {
      list_backups(data_directory("."), out);
      return kDone;
    }
    std::string why;
    const auto backup = find_backup(*folder, why);
    if (!backup) {
      err << "lawdesk-table restore: " << why << "\n";
      return kBadLine;
    }
    const fs::path data_dir = backup->parent_path().parent_path();
    // Not while lawdesk (or another command) has the office open; the
    // office is marked in use only once the restore begins to write.
    run::OfficeLock lock(data_dir, "lawdesk-table", false);
    if (!lock.try_alone()) throw run::OfficeInUse(lock.in_use_line(lock.others()));
    // The files it puts back (a backup's own list of how it keeps them is
    // none of them).
    std::vector<std::string> names;
    for (const fs::path& f : run::backup_files(*backup)) names.push_back(f.filename().string());
    if (names.empty()) {
      err << "lawdesk-table restore: " << backup->string() << " holds no files\n";
      return kFailed;
    }
    const std::string name = backup->filename().string();
    out << "Backup " << name << ", taken " << taken_at(name) << " "
        << step_words(run::backup_step(*backup)) << ", holds:\n ";
    for (const auto& n : names) out << " " << n;
    out << "\nRestoring writes these files over the ones in " << data_dir.string()
        << ";\nwhat was entered since the backup is lost from the tables (the files there\n"
           "now are copied first into a backup of their own).\n";
    for (const auto& left : run::unfinished_step_files(run::backup_step(*backup))) {
      if (base::find_file(data_dir, left))
        out << left << " of the step left unfinished goes too.\n";
    }
    if (!yes) {
      out << "Restore? [y/N] " << std::flush;
      std::string answer;
      std::getline(in, answer);
      answer = base::lower(base::trim(answer));
      if (answer != "y" && answer != "yes") {
        out << "Nothing restored.\n";
        return kFailed;
      }
    }
    lock.mark_in_use();
    const fs::path kept =
        run::restore_backup(data_dir, *backup, now_stamp(), backups_kept(data_dir));
    // An office whose last run ended uncleanly keeps that mark (its other
    // indexes are rebuilt at the next start), and so does one whose
    // restore failed on the way.
    if (!lock.unclean_before()) lock.end_cleanly();
    out << "Restored " << names.size() << " files into " << data_dir.string()
        << ".\nThe files they replaced are in " << kept.string() << ".\n";
    bool arrays = false;
    for (const auto& n : names) {
      const std::string u = base::upper(n);
      arrays = arrays || u == "CURRENT.DBF" || u == "TWO.DBF";
    }
    if (arrays)
      out << "Run lawdesk-table reindex (or in lawdesk Utilities, Lookup) so that the pick\n"
             "lists follow the restored tables.\n";
    return kDone;
  } catch (const std::exception& e) {
    err << "lawdesk-table restore: " << e.what() << "\n";
    return kFailed;
  }
}

int restore(const Args& args, std::ostream& out, std::ostream& err) {
  return restore_from(args, std::cin, out, err);
}

}  // namespace tabletool
