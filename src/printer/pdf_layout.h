// The print head of a PDF port: reads a print job's bytes as a dot-matrix
// or laser printer would, and lays them out on pages of 66 lines.
//
// The printer's control codes are the selected printer's own PR_ settings,
// so every definition of the printer table works: a code is recognised where
// its bytes stand in the job, the longest first.  A code whose first byte is
// printable is not a code to any printer (it would print), so it prints here
// too.  Effects:
//
//   PR_ONBOLD / PR_OFFBOLD      bold on / off
//   PR_ONWIDE / PR_OFFWIDE      double width on / off
//   PR_ONUNDER / PR_OFFUNDE     underline on / off
//   PR_ONITAL / PR_OFFITAL      italics on / off
//   PR_COMPRES                  compressed pitch, 17.1 characters an inch
//   PR_ELITE / PR_PICA          12 / 10 characters an inch
//   PR_RESET                    10 characters an inch, every style off
//   PR_FORM_FE, form feed       a new page
//
// The other codes (lines per inch, quality, margins) are taken out and do
// nothing.  Where two settings hold the same bytes (PCL's double width off is
// its pica) both take effect.  Carriage return goes back to the left edge,
// line feed down one line, backspace back one character; other control bytes
// not part of a code are dropped.  Every other byte is a code page 437
// glyph.  A line holds what the reports print, wider than the sheet
// included (a title printed wide from column 25 runs to column 85): the PDF
// page fits it inside its margins (pdf_render.h).  Only what would pass
// 13.6 inches (136 characters at 10 an inch, the line of a wide-carriage
// printer) is not printed, as such a printer would cut it.  Line 67 is the
// first of the next page, as on continuous paper.  Pages before the first
// printed character and after the last are not kept: a job that begins
// with a form feed or ends with one makes no blank sheet.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace printer {

// The control codes of the selected printer, as byte strings (empty: the
// printer has none).
struct PrintCodes {
  std::string bold_on, bold_off, wide_on, wide_off, underline_on, underline_off, italic_on,
      italic_off, compressed, elite, pica, reset, form_feed;
  std::vector<std::string> ignored;  // recognised and dropped
};

// Horizontal positions are in 1/120 inch, the printers' own step.
constexpr int kUnitsPerInch = 120;
constexpr int kPica = 12;         // 10 characters an inch
constexpr int kElite = 10;        // 12 characters an inch
constexpr int kCompressed = 7;    // 17.1 characters an inch: 132 columns in 7.7 inches
constexpr int kLineWidth = 1632;  // 13.6 inches: the line of a wide-carriage printer
constexpr int kLinesPerPage = 66;

struct PrintStyle {
  int pitch = kPica;  // units a character takes, before double width
  bool bold = false, wide = false, underline = false, italic = false;
  int advance() const { return wide ? 2 * pitch : pitch; }
  bool operator==(const PrintStyle&) const = default;
};

// Characters of one style printed side by side on one line; the text is
// UTF-8 and may hold blanks between its first and last character.
struct PrintRun {
  int line = 0;  // 0 to 65
  int x = 0;     // units from the left edge
  PrintStyle style;
  std::string text;
  int chars = 0;
  int end() const { return x + chars * style.advance(); }
};

// An underlined stretch of a line (blanks are underlined too).
struct PrintRule {
  int line = 0;
  int x0 = 0, x1 = 0;
};

struct PrintPage {
  std::vector<PrintRun> runs;
  std::vector<PrintRule> rules;
  bool blank() const { return runs.empty() && rules.empty(); }
};

// Lays the job out and hands each page to `page`, in order (a blank page
// between printed ones included).
void lay_out(std::string_view job, const PrintCodes& codes,
             const std::function<void(const PrintPage&)>& page);

// True when the job puts anything on paper: a job of codes alone (a reset
// sent from a menu, a form feed pushing the last page out) does not.
bool prints_anything(std::string_view job, const PrintCodes& codes);

// Every page of the job, for callers that want them all at once.
std::vector<PrintPage> pages_of(std::string_view job, const PrintCodes& codes);

}  // namespace printer
