/*
 * Maps index names to key expressions and reopens casefile tables, so that a screen can reorder
 * CURRENT while a guard object restores it on scope exit.
 */
#include "casefiles/areas.h"

#include <exception>

#include "base/text.h"
#include "run/failure.h"

namespace casefiles {

std::string index_key_text(std::string_view index) {
  std::string i = base::upper(index);
  if (i == "CURRNAME") return "clientname";
  if (i == "CLOSNAME") return "SUBSTR(clientname,1,10)";
  // An unrecognised name also lands here.
  return "file_nmbr";  // CURRNMBR, CLOSNMBR
}

bool searches_by_name(std::string_view index) {
  // The key is upper-cased before the search, so CLOSNAME's SUBSTR(clientname,1,10) matches too.
  return base::upper(index_key_text(index)).find("CLIENTNAME") != std::string::npos;
}

void open_indexes(run::Run& run, const std::string& alias, const std::string& first,
                  const std::string& second) {
  run.db.select(alias);
  run::with_retry(run, [&] { run.db.use(alias, {first, second}); });
  run.db.current().go_top();
}

CurrentGuard::CurrentGuard(run::Run& r) : r_(r), unwinding_(std::uncaught_exceptions()) {}

CurrentGuard::~CurrentGuard() noexcept(false) {
  // A count above the one saved at construction means a new exception is unwinding this scope;
  // letting a second one escape then would terminate the program.
  if (std::uncaught_exceptions() > unwinding_) {
    try {
      r_.db.select("CURRENT");
      r_.db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
      r_.db.current().go_top();
    } catch (...) {  // the error already leaving the screen is reported
    }
    r_.screen.restore(r_.SCR_LOGO);
    return;
  }
  // On a normal exit a failure here may propagate, hence noexcept(false).
  open_indexes(r_, "CURRENT", "CURRNMBR", "CURRNAME");
  r_.screen.restore(r_.SCR_LOGO);
}

}  // namespace casefiles
