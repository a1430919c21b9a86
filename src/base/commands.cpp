/*
 * Turns a bare command name into the path of an executable by trying the absolute PATH directories
 * in order; the first match wins.
 */
#include "base/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace base {
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> search_directories() {
  std::vector<fs::path> dirs;
  const char* path = std::getenv("PATH");
  if (path == nullptr) path = "/usr/local/bin:/usr/bin:/bin";
  {
    std::string_view rest(path);
    for (;;) {
      const size_t colon = rest.find(':');
      // An empty entry makes an empty path, which is not absolute, so "/usr/bin::bin:/bin" leaves
      // just /usr/bin and /bin.
      const fs::path entry(std::string(rest.substr(0, colon)));
      if (entry.is_absolute()) dirs.push_back(entry);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return dirs;
}

bool executable_file(const fs::path& p) {
  // The regular-file test matters because directories usually carry execute permission too.
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> system_command(std::string_view name) {
  // A slash would let the name lead outside the directory being searched.
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  for (const fs::path& dir : search_directories()) {
    fs::path candidate = dir / std::string(name);
    if (executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace base
