/*
 * Keeps a step's progress on disk so that an interrupted step can be taken up again. Step writes
 * the journal when it is made, gathers added lines in memory and appends them on sync; Journal
 * reads the same text back into the step's name, its key and value lines and the stages done. mark
 * and remove need only a directory, not a Step. copy_record stands apart and copies one table
 * record into another.
 */
#include "office/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"

namespace run {

namespace fs = std::filesystem;

std::optional<Journal> Journal::read(const fs::path& dir) {
  const auto file = base::find_file(dir, kJournalFile);
  if (!file) return std::nullopt;
  const std::string text = base::read_file(*file);
  Journal j;
  size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // cut short by a crash: not a line
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // Split at the first blank only, so a value may hold blanks; a line without one is all key
    // with an empty value.
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (first) {
      if (key != "STEP" || value.empty())
        throw base::DataError(std::string(kJournalFile) + " is not a journal");
      j.step_ = value;
      first = false;
    } else if (key == "DONE") {
      // Stages are kept apart from the other lines, so a step cannot use DONE as a key of its own.
      j.done_.push_back(value);
    } else {
      j.lines_.emplace_back(key, value);
    }
  }
  // A journal whose first lines are not whole was never begun: the step
  // writes them whole before it changes anything.
  if (first) return std::nullopt;
  return j;
}

std::string Journal::value(std::string_view key) const {
  for (const auto& [k, v] : lines_)
    if (k == key) return v;
  return "";
}

std::vector<std::string> Journal::values(std::string_view key) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : lines_)
    if (k == key) out.push_back(v);
  return out;
}

bool Journal::done(std::string_view stage) const {
  for (const std::string& d : done_)
    if (d == stage) return true;
  return false;
}

Step::Step(const fs::path& dir, std::string_view name, const JournalLines& lines) : dir_(dir) {
  // One step at a time: a journal still there is a step the start did not
  // finish, and must not be written over.
  if (base::file_exists(dir_, kJournalFile))
    throw base::DataError(std::string(kJournalFile) + ": another step is still under way");
  std::string text = "STEP " + std::string(name) + "\n";
  // Neither part may hold a newline, nor the key a blank, since read splits the text there.
  for (const auto& [k, v] : lines) text += k + " " + v + "\n";
  base::write_file_atomic(base::path_for_write(dir_, kJournalFile), text);
}

void Step::add(std::string_view key, std::string_view value) {
  added_.append(key).append(" ").append(value).append("\n");
}

void Step::sync() {
  if (added_.empty()) return;
  const fs::path file = base::path_for_write(dir_, kJournalFile);
  // Without O_CREAT a journal that is gone is an error, not a new file lacking its STEP line.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) throw base::FileError(kJournalFile, errno, "cannot open " + file.string());
  size_t at = 0;
  bool ok = true;
  while (ok && at < added_.size()) {
    const ssize_t n = ::write(fd, added_.data() + at, added_.size() - at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += static_cast<size_t>(n);
  }
  ok = ok && ::fdatasync(fd) == 0;
  // Saved before the clean-up calls below can change errno.
  const int err = errno;
  if (!ok) {
    // What went in of the lines is taken out again: a retry writes them whole.
    struct stat st {};
    // st_size already counts the new bytes: with 200 before and 30 written it is 230, and 230 - 30
    // restores 200.
    if (::fstat(fd, &st) == 0 && at > 0) {
      [[maybe_unused]] int ignored = ::ftruncate(fd, st.st_size - static_cast<off_t>(at));
    }
  }
  ::close(fd);
  if (!ok) throw base::FileError(kJournalFile, err, "cannot write " + file.string());
  // Reached only on success, so after a failure the lines are still held for the next sync.
  added_.clear();
}

void Step::done(std::string_view stage) {
  // Added lines go to disk first, so a stage is not marked while its notes are missing; if this
  // throws, no mark is written.
  sync();
  mark(dir_, stage);
}

void Step::finish() {
  remove(dir_);
}

void Step::mark(const fs::path& dir, std::string_view stage) {
  const fs::path file = base::path_for_write(dir, kJournalFile);
  const std::string line = "DONE " + std::string(stage) + "\n";
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) throw base::FileError(kJournalFile, errno, "cannot open " + file.string());
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                  ::fdatasync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!ok) throw base::FileError(kJournalFile, err, "cannot write " + file.string());
}

void Step::remove(const fs::path& dir) {
  // Syncing the directory makes the removal last; otherwise a crash could bring the journal back
  // and a finished step would look unfinished.
  if (base::erase_file(dir, kJournalFile)) base::sync_dir(dir);
}

void copy_record(data::Area& to, const data::Area& from) {
  // Goes by the target's fields and types; a field the source lacks keeps what the target record
  // held.
  for (const data::FieldDef& f : to.fields()) {
    if (!from.has_field(f.name)) continue;
    switch (f.type) {
      case data::FieldType::Numeric: {
        // A blank number stays blank, as APPEND FROM copies it.
        const std::string text = from.str(f.name);
        if (text.find_first_not_of(' ') == std::string::npos)
          to.replace(f.name, std::string_view(text));
        else
          to.replace(f.name, from.num(f.name));
        break;
      }
      case data::FieldType::Date:
        to.replace(f.name, from.date(f.name));
        break;
      case data::FieldType::Logical:
        to.replace(f.name, from.logical(f.name));
        break;
      default:
        to.replace(f.name, from.str(f.name));
        break;
    }
  }
  // The mark is carried both ways, so a target record deleted before is recalled when the source
  // is not deleted.
  if (from.deleted() && !to.deleted()) to.delete_record();
  if (!from.deleted() && to.deleted()) to.recall();
}

}  // namespace run
