// What the casefile screens share about the casefile tables: the key text of
// each index file, the reopening of a table's indexes, and the put-back of
// CURRENT as the casefile menus keep it.
#pragma once
#include <string>
#include <string_view>

#include "run/run.h"

namespace casefiles {

// The key text each index file of the casefile tables carries
// ("clientname", "SUBSTR(clientname,1,10)", "file_nmbr").
std::string index_key_text(std::string_view index);

// True when the index keys on the client name.
bool searches_by_name(std::string_view index);

// Selects `alias`, opens it again with its indexes (`first` controlling,
// the retry question when a file will not open) and goes to the first record.
void open_indexes(run::Run& run, const std::string& alias, const std::string& first,
                  const std::string& second);

// Puts CURRENT back as the casefile menus keep it, in number order on its
// first record, and the logo screen, however the scope is left.  Opening the
// indexes again can fail like any opening (the retry question); when the
// scope is already being left by another error, that error is the one
// reported and the put-back is tried once, quietly.
class CurrentGuard {
 public:
  explicit CurrentGuard(run::Run& r);
  ~CurrentGuard() noexcept(false);
  CurrentGuard(const CurrentGuard&) = delete;
  CurrentGuard& operator=(const CurrentGuard&) = delete;

 private:
  run::Run& r_;
  int unwinding_;
};

}  // namespace casefiles
