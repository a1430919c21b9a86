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

}  // namespace run
