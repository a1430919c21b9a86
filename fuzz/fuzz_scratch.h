// A scratch directory of the fuzzing process, for readers that need files.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzzing {

inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "lawdesk-fuzz-XXXXXX").string();
    if (mkdtemp(t.data()) == nullptr) std::abort();
    return std::filesystem::path(t);
  }();
  return dir;
}

inline void put(const std::string& name, std::string_view bytes) {
  std::ofstream out(scratch() / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzzing
