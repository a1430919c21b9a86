// The offices the benchmarks work on: a scratch folder for the run, the
// standard large office of a size, and copies of an office for a step that
// changes it.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "big_office.h"

namespace bench {

// The run's scratch folder under the system's temporary folder, made at the
// first call (`name` then names it).
inline const std::filesystem::path& scratch_root(const std::string& name) {
  static const std::filesystem::path root = [&] {
    std::string t = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (mkdtemp(t.data()) == nullptr) throw std::runtime_error("no scratch directory");
    return std::filesystem::path(t);
  }();
  return root;
}

// An office of that many casefiles, 20 entries and 5 docket entries each,
// with the settings and the lookup arrays, so that start-up asks nothing.
inline bigoffice::Plan plan_for(int casefiles) {
  bigoffice::Plan s;
  s.casefiles = casefiles;
  s.entries = casefiles * 20;
  s.docket = casefiles * 5;
  s.settings = true;
  s.arrays = true;
  return s;
}

// `from` copied to `to`, each file keeping its modification time (an office
// the program has worked in has its tables as the program left them: a
// large table copied with a new time is taken for another program's change,
// and the step would rebuild its indexes first), on the disk before
// anything is measured.
inline void copy_keeping_times(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  fs::copy(from, to, fs::copy_options::recursive);
  for (const auto& e : fs::recursive_directory_iterator(from))
    if (e.is_regular_file())
      fs::last_write_time(to / fs::relative(e.path(), from), e.last_write_time());
  ::sync();
}

}  // namespace bench
