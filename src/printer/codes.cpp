// Control-code texts and sending codes to the printer.
#include <cctype>

#include "base/text.h"
#include "printer/printer_setup.h"
#include "run/failure.h"
#include "ui/print_device.h"

namespace printer {

namespace {

// The number at the start of a text, as VAL reads it: leading blanks, a
// sign, digits; reading stops at anything else; nothing readable is 0.
long read_number(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && v < 100000)
    v = v * 10 + (s[i++] - '0');
  return negative ? -v : v;
}

// When sending codes fails part way, the echo switches are set as a
// finished send leaves them: printer echo off, screen echo on.  The failure
// itself is already on its way to the caller, so a second one raised while
// switching the printer echo off is not raised again.
class EchoGuard {
 public:
  explicit EchoGuard(ui::PrintDevice& p) : p_(p) {}
  ~EchoGuard() {
    if (done_) return;
    p_.set_console(true);
    try {
      p_.set_print(false);
    } catch (...) {
    }
  }
  void done() { done_ = true; }
  EchoGuard(const EchoGuard&) = delete;
  EchoGuard& operator=(const EchoGuard&) = delete;

 private:
  ui::PrintDevice& p_;
  bool done_ = false;
};

}  // namespace

int OCCURENCE(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return 0;
  int count = 0;
  for (size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern)) {
    ++count;
    text = text.substr(at + 1);
  }
  return count;
}

std::string M_STORE_PA(std::string_view text) {
  if (base::trim(text).empty()) return "";
  std::string bytes = " ";
  const int codes = OCCURENCE("/", text) + 1;
  for (int i = 1; i <= codes; ++i) {
    const long v = read_number(base::substr(text, 1 + 4 * static_cast<size_t>(i - 1), 3));
    bytes += static_cast<char>(static_cast<unsigned char>(((v % 256) + 256) % 256));
  }
  // The starting blank goes, and with it a code 32 at either end.
  return base::trim(bytes);
}

std::string PRINTCODES(run::Run& run, std::string_view bytes) {
  run::Proc proc(run, "PRINTCODES");
  ui::PrintDevice& p = run.printer;
  EchoGuard echo(p);
  // Inside a report (output routed to the printer, the bill run's bold
  // codes) the codes join the report's job where it stands, and the echo
  // switches end as below.
  if (p.routed()) {
    proc.line(2);
    p.codes(bytes);
    p.set_console(true);
    p.set_print(false);
    echo.done();
    return "";
  }
  proc.line(1);
  p.set_print(true);
  const int row = p.prow();
  const int col = p.pcol();
  proc.line(2);
  p.set_console(false);
  p.codes(bytes);
  p.set_console(true);
  // The code bytes do not count as printed columns.
  p.setprc(row, col);
  proc.line(4);
  // Outside a report this ends the job the codes began, and delivers it:
  // a printer that is not ready asks its retry question here.
  p.set_print(false);
  echo.done();
  return "";
}

}  // namespace printer
