// The engine's own steps the office's table definitions use beyond the
// work-area interface.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/workspace.h"

namespace data {

// Index files built over every record of the area's table, the table read
// once for all of them, each beside the file it will replace
// (NAME.NTX.tmp), which it gives; the caller renames them into place
// (bytes::rename_synced) when it chooses.  Not `synced`: the files are left
// to the caller to sync (bytes::sync_file) before it renames them.
std::vector<std::filesystem::path> build_indexes_beside(
    Area& area, const std::vector<std::pair<std::string, std::string>>& files_and_keys,
    bool synced = true);

// A number stored into a record's bytes as Area::replace_field stores it
// (the field by its place in fields()); base::DataError when it does not
// fit.
using SetNumber = std::function<void(int field, base::Decimal value)>;

// The area's table written whole at `to` and synced, as replacing numbers
// of its records in place would leave it: `change` is given each record's
// number (deleted records too, in record order) and stores what it
// changes through `set`, telling whether it stored anything.  The table,
// its memo file and its index files stay as they are (for a table renewed
// by a rename: CURRENT at the month-end close).
void write_changed_copy(Area& area, const std::filesystem::path& to,
                        const std::function<bool(uint32_t recno, const SetNumber& set)>& change);

// The files a zap of the area's table writes (the table without records, a
// new memo file when it has one, each open index over no records), made
// in `dir` under the names of the files they are to replace with `suffix`
// added, synced; the (new file, file it replaces) pairs, nothing renamed
// and nothing of the table changed.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>> write_emptied_files(
    Area& area, const std::filesystem::path& dir, std::string_view suffix);

// While it lives, tables found changed by another program as they are
// opened are only noted (their indexes are being rebuilt anyway); done()
// then tells the workspace's handler of them, if it has one.
class RebuildingAll {
 public:
  explicit RebuildingAll(Workspace& db);
  ~RebuildingAll();
  RebuildingAll(const RebuildingAll&) = delete;
  RebuildingAll& operator=(const RebuildingAll&) = delete;
  void done();

 private:
  Workspace& db_;
  std::vector<std::string> changed_;
};

}  // namespace data
