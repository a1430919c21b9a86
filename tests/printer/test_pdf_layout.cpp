// The print head of the PDF ports: a job's bytes read with the selected
// printer's own codes, laid out on pages of 66 lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp437.h"
#include "printer/pdf_layout.h"
#include "printer/pdf_port.h"
#include "printer/printer_setup.h"
#include "run/run.h"

namespace {

using printer::PrintCodes;
using printer::PrintPage;
using printer::PrintRun;

// The codes of two printer definitions, made from their code texts as the
// printer selection makes them.
PrintCodes epson() {
  // M_STORE_PA turns decimal byte values parted by slashes into the bytes themselves: "027/069"
  // becomes ESC and E, and "027/045/049" becomes ESC, "-" and "1". The jobs below send these same
  // bytes.
  run::PrinterSettings pr;
  pr.PR_ONBOLD = printer::M_STORE_PA("027/069");
  pr.PR_OFFBOLD = printer::M_STORE_PA("027/070");
  pr.PR_ONUNDER = printer::M_STORE_PA("027/045/049");
  pr.PR_OFFUNDE = printer::M_STORE_PA("027/045/048");
  pr.PR_ONITAL = printer::M_STORE_PA("027/052");
  pr.PR_OFFITAL = printer::M_STORE_PA("027/053");
  pr.PR_FORM_FE = printer::M_STORE_PA("012");
  pr.PR_PICA = printer::M_STORE_PA("027/080");
  pr.PR_ELITE = printer::M_STORE_PA("027/077");
  pr.PR_COMPRES = printer::M_STORE_PA("015");
  pr.PR_LT_QUAL = printer::M_STORE_PA("027/120/049");
  pr.PR_ONWIDE = printer::M_STORE_PA("027/087/049");
  pr.PR_OFFWIDE = printer::M_STORE_PA("027/087/048");
  pr.PR_RESET = printer::M_STORE_PA("027/064");
  return printer::print_codes(pr);
}

// All of these but the reset begin with the same three bytes, ESC ( s, so telling them apart takes
// the whole code. OFFWIDE and PICA are the same bytes throughout, ESC ( s 1 0 H, and one hit has
// to do the work of both.
PrintCodes laserjet() {
  run::PrinterSettings pr;
  pr.PR_ONBOLD = printer::M_STORE_PA("027/040/115/051/066");
  pr.PR_OFFBOLD = printer::M_STORE_PA("027/040/115/048/066");
  pr.PR_PICA = printer::M_STORE_PA("027/040/115/049/048/072");
  pr.PR_COMPRES = printer::M_STORE_PA("027/040/115/049/054/046/054/055/072");
  pr.PR_ONWIDE = printer::M_STORE_PA("027/040/115/053/072");
  pr.PR_OFFWIDE = printer::M_STORE_PA("027/040/115/049/048/072");  // its pica
  pr.PR_RESET = printer::M_STORE_PA("027/069");
  return printer::print_codes(pr);
}

// Makes a set with a single code chosen by the case, to try a bold code that starts with a
// printable character.
PrintCodes bold_is(std::string code) {
  PrintCodes c;
  c.bold_on = std::move(code);
  return c;
}

// A run as "line:x:text" with its style; x in 1/120 inch, 12 a column at
// 10 characters an inch.
std::string shown(const PrintRun& r) {
  // Underline is left out of this text form; the test of the rules looks at it directly.
  std::string s = std::to_string(r.line) + ":" + std::to_string(r.x) + ":" + r.text + " pitch " +
                  std::to_string(r.style.pitch);
  if (r.style.bold) s += " bold";
  if (r.style.wide) s += " wide";
  if (r.style.italic) s += " italic";
  return s;
}

std::vector<std::string> runs_of(const PrintPage& page) {
  std::vector<std::string> out;
  for (const PrintRun& r : page.runs) out.push_back(shown(r));
  return out;
}

// A page without runs stays in the result as an empty list, so that blank sheets can be compared
// too.
std::vector<std::vector<std::string>> laid_out(std::string_view job, const PrintCodes& codes) {
  std::vector<std::vector<std::string>> pages;
  for (const PrintPage& p : printer::pages_of(job, codes)) pages.push_back(runs_of(p));
  return pages;
}

// Positions follow from the pitch: WIDE takes 4 x 24 = 96 units and the blank after it 12 at
// normal width, so "after" starts at 108. Ten compressed characters end at 70. Blanks in front of
// a run move it to the right but are not part of its text.
TEST(PdfLayout, TheSelectedPrintersCodesSetTheStyle) {
  struct Case {
    const char* what;
    PrintCodes codes;
    // Some jobs are split into adjacent literals because a \x escape takes in all the hex digits
    // that follow it: "\x1bEB" would be read as one number. W, M, P and x are no hex digits, so
    // those codes can stand in one piece.
    std::string job;
    // In the PCL width case C takes 7 units and W 14, being wide at the same pitch, so P starts at
    // 21. The code before P must both end the width and set pitch 12.
    std::vector<std::string> runs;
  } cases[] = {
      {"Epson bold",
       epson(),
       "\x1b"
       "EBOLD\x1b"
       "F plain",
       {"0:0:BOLD pitch 12 bold", "0:60:plain pitch 12"}},
      {"Epson double width takes two columns a character",
       epson(),
       "\x1bW1WIDE\x1bW0 after",
       {"0:0:WIDE pitch 12 wide", "0:108:after pitch 12"}},
      {"Epson compressed until the reset",
       epson(),
       "\x0f"
       "0123456789\x1b@X",
       {"0:0:0123456789 pitch 7", "0:70:X pitch 12"}},
      {"Epson elite, then pica", epson(), "\x1bMab\x1bPc", {"0:0:ab pitch 10", "0:20:c pitch 12"}},
      {"Epson italics",
       epson(),
       "\x1b"
       "4slant\x1b"
       "5",
       {"0:0:slant pitch 12 italic"}},
      {"codes of no effect are taken out", epson(), "\x1bx1draft", {"0:0:draft pitch 12"}},
      {"PCL bold",
       laserjet(),
       "\x1b(s3BTOTAL\x1b(s0B due",
       {"0:0:TOTAL pitch 12 bold", "0:72:due pitch 12"}},
      {"PCL double width off is its pica: both take effect",
       laserjet(),
       "\x1b(s16.67HC\x1b(s5HW\x1b(s10HP",
       {"0:0:C pitch 7", "0:7:W pitch 7 wide", "0:21:P pitch 12"}},
      {"another printer's codes are not codes",
       laserjet(),
       "\x1b"
       "4slant",
       {"0:0:4slant pitch 12"}},
      {"no printer: control bytes are dropped",
       PrintCodes{},
       "\x1b"
       "E\x0f"
       "A\x07",
       {"0:0:EA pitch 12"}},
      {"a code that begins printable prints", bold_is("B"), "ABC", {"0:0:ABC pitch 12"}},
      {"blanks join a run, a return starts another",
       epson(),
       "AB  CD\rX",
       {"0:0:AB  CD pitch 12", "0:0:X pitch 12"}},
      {"backspace steps back a character",
       epson(),
       "AB\bC",
       {"0:0:AB pitch 12", "0:12:C pitch 12"}},
  };
  for (const Case& c : cases) {
    const auto pages = laid_out(c.job, c.codes);
    // pages[0] is read next, so a wrong page count has to end the test here.
    ASSERT_EQ(pages.size(), 1u) << c.what;
    EXPECT_EQ(pages[0], c.runs) << c.what;
  }
}

// A, the blank and B are three columns, so one unbroken rule runs from 0 to 36. The blank before C
// comes after the off code and gets none.
TEST(PdfLayout, UnderlineCoversTheBlanksBetween) {
  const auto pages = printer::pages_of("\x1b-1A B\x1b-0 C", epson());
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].rules.size(), 1u);
  EXPECT_EQ(pages[0].rules[0].x0, 0);
  EXPECT_EQ(pages[0].rules[0].x1, 3 * printer::kPica);
  EXPECT_TRUE(pages[0].runs[0].style.underline);
  EXPECT_FALSE(pages[0].runs[1].style.underline);
}

TEST(PdfLayout, PagesEndAtFormFeedsAndAfterSixtySixLines) {
  // Four lines more than a page holds. The labels count from 0, so L65 is the 66th line and L66
  // the first of the next page.
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += "L" + std::to_string(i) + "\r\n";
  struct Case {
    const char* what;
    std::string job;
    // An empty list is a blank sheet. The form feed before the first text and those after the last
    // add no sheet, while the second of two in the middle does: ONE, a blank sheet, THREE.
    std::vector<std::vector<std::string>> pages;
  } cases[] = {
      {"form feeds before, between and after",
       "\f\r\nONE\f\f\r\n\r\nTHREE\f\f",
       {{"1:0:ONE pitch 12"}, {}, {"2:0:THREE pitch 12"}}},
      {"the printer's own form feed code",
       "A\x0c"
       "B",
       {{"0:0:A pitch 12"}, {"0:0:B pitch 12"}}},
      {"continuous paper", seventy + "\fEND", {{}, {}, {"0:0:END pitch 12"}}},
  };
  for (const Case& c : cases) {
    auto pages = laid_out(c.job, epson());
    ASSERT_EQ(pages.size(), c.pages.size()) << c.what;
    // The table has empty lists in place of the two long pages, so these are checked by their size
    // or their end lines, and the third page in full.
    if (std::string(c.what) == "continuous paper") {
      // 66 lines on the first page, lines 67 to 70 at the top of the second.
      EXPECT_EQ(pages[0].size(), 66u);
      EXPECT_EQ(pages[0].back(), "65:0:L65 pitch 12");
      EXPECT_EQ(pages[1].front(), "0:0:L66 pitch 12");
      EXPECT_EQ(pages[1].back(), "3:0:L69 pitch 12");
      EXPECT_EQ(pages[2], c.pages[2]);
    } else {
      EXPECT_EQ(pages, c.pages) << c.what;
    }
  }
}

// A line wider than the sheet is kept whole (the PDF page fits it into its
// margins); only what passes 13.6 inches, a wide-carriage printer's line,
// is not printed.
TEST(PdfLayout, ALineWiderThanTheSheetIsKeptUpTo136Columns) {
  // At 1/120 inch the limit is 13.6 x 120 = 1632 units, or 136 x 12. The 43 wide characters take
  // 43 x 24 = 1032 and the 232 compressed ones 232 x 7 = 1624, so both lines are kept whole; of
  // the 140 plain ones the last 4 are lost.
  struct Case {
    std::string job;
    int chars;  // of the first run
  } const cases[] = {
      {std::string(85, 'x') + "\r\nB", 85},
      {std::string(140, 'x') + "\r\nB", 136},
      {"\x1bW1" + std::string(43, 'x') + "\r\nB", 43},  // wide: 86 columns
      {"\x0f" + std::string(232, 'y') + "\r\nB", 232},  // compressed: 13.5 inches
  };
  for (const Case& c : cases) {
    const auto pages = printer::pages_of(c.job, epson());
    ASSERT_EQ(pages[0].runs.size(), 2u) << c.chars;
    EXPECT_EQ(pages[0].runs[0].chars, c.chars);
    EXPECT_LE(pages[0].runs[0].end(), printer::kLineWidth);
    EXPECT_EQ(pages[0].runs[1].text, "B");
    EXPECT_EQ(pages[0].runs[1].line, 1);
  }
}

TEST(PdfLayout, EveryGlyphOfTheCodePageIsItself) {
  std::string job, want;
  for (int b = 0x20; b <= 0xFF; ++b) {
    // The breaks before 0x40, 0x80 and 0xC0 keep a line far from the 136 columns after which
    // characters are dropped.
    if (b % 64 == 0) job += "\r\n";  // lines of 64
    if (b == 0x7F) continue;
    job += static_cast<char>(b);
    want += base::utf8_encode(base::cp437_to_unicode(static_cast<uint8_t>(b)));
  }
  PrintCodes none;
  std::string got;
  for (const PrintPage& p : printer::pages_of(job, none))
    for (const PrintRun& r : p.runs) got += r.text;
  // The blank is a single byte in UTF-8, so dropping one byte removes it and nothing else.
  EXPECT_EQ(got, want.substr(1));  // the leading blank is no glyph
}

// A change of style is no print by itself, and neither are blanks in bold, but one dot is enough.
// An underlined blank counts because its rule shows on the paper.
TEST(PdfLayout, AJobOfCodesAloneOrFormFeedsPrintsNothing) {
  EXPECT_FALSE(printer::prints_anything("\x1b@", epson()));
  EXPECT_FALSE(
      printer::prints_anything("\x1b"
                               "E  \r\n\f\f",
                               epson()));
  EXPECT_TRUE(printer::prints_anything("\x1b@.", epson()));
  EXPECT_TRUE(printer::prints_anything("\x1b-1 ", epson()));  // an underlined blank
}

}  // namespace
