// The engine's own steps the office's table definitions use beyond the
// work-area interface.
#pragma once
#include <filesystem>
#include <string>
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
