// The docket's UID book (REMCAL.UID): a file that reads is written back and
// reads again as the same entries, and the docket's entries are found in it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "docket/uid_book.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::put(docket::kUidFile, std::string(reinterpret_cast<const char*>(data), size));
  docket::UidBook book;
  try {
    book = docket::UidBook::load(fuzzing::scratch());
  } catch (const std::runtime_error&) {
    return 0;  // a damaged book is told
  }
  const auto first = book.entries();
  book.save(fuzzing::scratch());
  const auto again = docket::UidBook::load(fuzzing::scratch()).entries();
  if (again.size() != first.size()) __builtin_trap();
  for (size_t i = 0; i < first.size(); ++i) {
    if (!(again[i].print == first[i].print) || again[i].uid != first[i].uid ||
        again[i].sequence != first[i].sequence || again[i].cancelled != first[i].cancelled)
      __builtin_trap();
  }
  // Every entry of a docket gets an entry of the book of its own.
  std::vector<docket::EntryPrint> docket;
  for (const auto& e : first) docket.push_back(e.print);
  const auto found = book.assign(docket, base::Date::from_mdy("01/04/27"));
  if (found.size() != docket.size()) __builtin_trap();
  for (size_t i = 0; i < found.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (found[i] == found[j]) __builtin_trap();
  return 0;
}
