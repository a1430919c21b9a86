// Dated backups of the office's tables, taken before every step that removes
// or rewrites entries (the month-end close, closing casefiles, clearing the
// docket).  A backup is a folder BACKUP/YYYYMMDD-HHMMSS-STEP/ of the data
// directory holding a copy of each table the step changes with its memo file
// and its index files, every file and the folder synced before the step
// starts.  The newest backups of each kind are kept (the "backups" entry of
// LAWDESK.CFG, 12 unless set, counts each kind for itself: the close, closing
// casefiles, the docket removal, an import, a restore ...); the oldest of the
// kind go first, so that no other kind ever pushes out a close's backup.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace run {

// The files of a table that a backup holds, as they are named in `dir`:
// the table, its memo file, and the office's index files of it; only those
// that exist.
std::vector<std::filesystem::path> table_files(const std::filesystem::path& dir,
                                               std::string_view table);

// Copies the tables of `data_dir` into a new folder
// <data_dir>/BACKUP/<stamp>-<step>/ (stamp "YYYYMMDD-HHMMSS"; a "-2", "-3"
// ... is added when that folder already exists), syncs them, then removes
// the oldest backup folders of the same step beyond `keep`.  Gives the new folder.  A file
// that cannot be read or written raises base::FileError; the half-made
// folder is removed and no older backup is touched.
std::filesystem::path make_backup(const std::filesystem::path& data_dir, std::string_view stamp,
                                  std::string_view step, const std::vector<std::string>& tables,
                                  int keep);

// The backup folders of `data_dir`, oldest first.
std::vector<std::filesystem::path> list_backups(const std::filesystem::path& data_dir);

// The step a backup folder was taken before ("CLOSE" for
// 20261222-101500-CLOSE or 20261222-101500-CLOSE-2); empty for a folder
// that is not a backup.
std::string backup_step(const std::filesystem::path& backup);

// The files a step left unfinished keeps in the data directory, so that the
// next run finishes it (closing casefiles: CLOSING.MEM and TEMP).
std::vector<std::string> unfinished_step_files(std::string_view step);

// Puts a backup back into `data_dir`: first a backup (step "RESTORE") of the
// files it is about to replace or remove, then every file of the backup
// copied beside its office file, then all put in place (a failure before
// that changes nothing in the office).  The files of the backup's step left
// unfinished are removed, so that an old step is never finished over the
// tables put back.  Gives the folder that holds what was replaced.  With
// `keep`, the oldest RESTORE backups beyond it are removed (never `backup`
// itself); no backup of another kind is removed by a restore.
std::filesystem::path restore_backup(const std::filesystem::path& data_dir,
                                     const std::filesystem::path& backup, std::string_view stamp,
                                     int keep = 0);

// ---- A backup that copies next to nothing (the month-end close's).
//
// A step that writes some tables anew and only appends to others keeps
// what it replaces without copying it:
// - `renewed` (CURRENT): the table file is kept by a hard link; the step
//   writes the new one in the folder (NAME.new) and renames it over the
//   office's (replace_from_backup), so the old file is the backup's alone;
//   the memo file is kept by length (below), the index files, which the
//   step leaves as they are, by a hard link and their size and time;
// - `emptied` (SERVICE): every file of the table kept by a hard link and
//   replaced the same way by an empty one;
// - `appended` (CODEFIVE, HISTORY, BILLS): the table and memo files by
//   length: a hard link and the length, first bytes (the header) and last
//   bytes they have now, which is all that appending changes; their index
//   files copied.
// The folder's BACKUP.LST says which file is kept how.  A restore puts
// back the first `length` bytes of a file kept by length with its first
// and last bytes as they were (after checking pieces of the rest against
// the check taken with them: a file changed in place since is refused),
// an index file kept by its size and time as it is while they are
// unchanged, and builds it anew from the table put back once the office
// changed it.  The backup of a step whose journal still names it is not
// restored.
struct LightBackup {
  std::vector<std::string> renewed, emptied, appended;
};

inline constexpr const char* kBackupList = "BACKUP.LST";

// The folder <data_dir>/BACKUP/<stamp>-<step>[-2, -3 ...] that is not taken
// yet; nothing is made.
std::filesystem::path new_backup_folder(const std::filesystem::path& data_dir,
                                        std::string_view stamp, std::string_view step);

// Makes `folder` (emptied first when a try before left it) as the step's
// backup of `what`, `write_new` writing the step's new files (NAME.new) in
// it: every office file it keeps synced first, every file it holds synced
// at the end; then the oldest backups of the folder's kind beyond `keep`
// removed.  base::FileError when a file cannot be read or written: the
// folder is removed again.
void make_light_backup(const std::filesystem::path& data_dir, const std::filesystem::path& folder,
                       const LightBackup& what, int keep,
                       const std::function<void()>& write_new = nullptr);

// The office's files of `table` that the step replaces, as BACKUP.LST
// names them.
std::vector<std::string> replaced_files(const std::filesystem::path& folder,
                                        std::string_view table);

// Each of `names` whose new file (written and synced before in `folder` as
// NAME.new) is still there renamed over the office's file, each rename
// synced in both directories; a name already replaced is passed over.
void replace_from_backup(const std::filesystem::path& data_dir, const std::filesystem::path& folder,
                         const std::vector<std::string>& names);

// The files of a backup folder that a restore puts back (its list aside).
std::vector<std::filesystem::path> backup_files(const std::filesystem::path& backup);

}  // namespace run
