// A print job as a PDF document: the pages of the print head (pdf_layout.h)
// on US Letter paper (8.5 by 11 inches), in DejaVu Sans Mono (regular and
// bold; italics slanted), each character stretched or squeezed to its pitch
// and every code page 437 glyph drawn as itself, box drawing included.  The
// text is real text: it can be searched, copied and extracted.
//
// Every row and column lies inside the sheet's margins, as on a printer that
// cannot print to the edge of the paper: the 66 lines of a page (six an inch
// on the printer) are drawn from the top margin to the bottom one, the
// tallest glyphs of the first line and of the last inside them, the page
// scaled alike across and down to fit them (by about 0.95: a line is about
// 11.4 points, a column at 10 an inch 6.9), so a page keeps the look it has
// on paper.  A page whose widest line would pass the right margin at that
// scale (a title printed wide from column 25) is squeezed further across
// until it fits, its lines staying where they are.
#pragma once
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "printer/pdf_layout.h"

namespace printer {

struct PdfInfo {
  std::string title;    // the document title
  std::string created;  // ISO 8601 local time, "2026-12-22T09:00:00"; empty: now
};

// Receives the document piece by piece; false when it could not take the
// bytes (the writing stops).
using PdfSink = std::function<bool(std::string_view)>;

// A PDF document made job by job, each job beginning on a page of its
// own, written to its sink as the pages are made.
class PdfDocument {
 public:
  // Throws base::PrinterError when the font cannot be found
  // (fonts-dejavu-core).
  PdfDocument(const PdfInfo& info, PdfSink sink);
  // A document not finished is dropped: nothing more reaches the sink.
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  // Adds the pages of a job.
  void add(std::string_view job, const PrintCodes& codes);
  // Ends the document (a document without a page gets a blank one); false
  // when the sink refused, now or before.
  bool finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Writes the job as a PDF to `sink`; false when the sink refused.  Throws
// base::PrinterError when the font cannot be found.
bool write_pdf(std::string_view job, const PrintCodes& codes, const PdfInfo& info,
               const PdfSink& sink);

// The page geometry, in points (1/72 inch).
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
constexpr double kLeftMargin = 21.6;  // 0.3 inch
constexpr double kRightMargin = 21.6;
constexpr double kTopMargin = 18;  // a quarter inch
constexpr double kBottomMargin = 18;
// A line on the printer (six an inch), before the page is scaled.
constexpr double kLineHeight = 12;

}  // namespace printer
