// The system's own commands (the print spooler's lp), found where the
// system keeps them and never in the office: the absolute directories of
// PATH in their order, where an empty entry, "." or any relative entry is
// skipped, so that a command planted in the office directory (the
// directory the program was started in) is never started.  Without PATH:
// /usr/local/bin, /usr/bin and /bin.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace base {

// The executable file `name` as found by the rule above; none when no
// directory holds one.
std::optional<std::filesystem::path> system_command(std::string_view name);

}  // namespace base
