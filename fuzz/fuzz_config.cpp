// LAWDESK.CFG from any bytes: read, or refused with the line named; a print
// queue it gives always goes to lp as one name that is no option.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "fuzz_scratch.h"
#include "office/drives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::put("LAWDESK.CFG", std::string_view(reinterpret_cast<const char*>(data), size));
  run::Drives drives(fuzzing::scratch());
  try {
    drives.load_config();
  } catch (const std::runtime_error&) {
    return 0;
  }
  using Kind = run::PortDestination::Kind;
  for (const auto& [name, dest] : drives.mapped_ports()) {
    if (!run::known_port(name)) __builtin_trap();
    if ((dest.kind == Kind::Queue || dest.kind == Kind::PdfQueue) && !run::valid_queue(dest.target))
      __builtin_trap();
    (void)drives.port(name);
  }
  (void)drives.resolve("C:\\LAW\\DATA");
  if (drives.backups_kept() < 1) __builtin_trap();
  return 0;
}
