// The engine's own failure of an index file: a page out of order, a walk
// that comes back to a record, more entries than the table has records, a
// page past the end of the file.  The run catches it to offer the reindex.
#pragma once
#include <string>

#include "base/error.h"

namespace data {

class IndexDamaged : public base::DataError {
 public:
  IndexDamaged(std::string file, const std::string& why)
      : base::DataError(file + ": " + why), file_(std::move(file)) {}
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

}  // namespace data
