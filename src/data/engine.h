// The engine's own steps the office's table definitions use beyond the
// work-area interface.
#pragma once
#include <filesystem>
#include <string_view>

#include "data/workspace.h"

namespace data {

// An index file built over every record of the area's table beside the
// file it will replace (NAME.NTX.tmp), which it gives; the caller renames
// it into place (bytes::rename_synced) when it chooses.
std::filesystem::path build_index_beside(Area& area, std::string_view file,
                                         std::string_view key_text);

}  // namespace data
