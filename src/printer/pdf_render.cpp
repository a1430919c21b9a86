#include "printer/pdf_render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "base/cp437.h"
#include "base/error.h"

namespace printer {

namespace {

constexpr const char* kFamily = "DejaVu Sans Mono";
constexpr double kFontSize = 12;  // the height of a character, in points, at every pitch
constexpr double kSlant = -0.2;   // italics: the top of a character leans right
constexpr double kUnderlineDrop = 1.6;
constexpr double kUnderlineWeight = 0.6;
constexpr double kPointsPerUnit = 72.0 / kUnitsPerInch;

struct FontFaceDone {
  void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
using FontFace = std::unique_ptr<cairo_font_face_t, FontFaceDone>;

// Where Debian's fonts-dejavu-core puts the family, and where other systems
// do.
constexpr const char* kFontDirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",
                                     "/usr/share/fonts/dejavu",
                                     "/usr/share/fonts/dejavu-sans-mono-fonts"};

FT_Library freetype() {
  static FT_Library library = nullptr;  // kept for the whole run
  if (library == nullptr && FT_Init_FreeType(&library) != 0) library = nullptr;
  return library;
}

const cairo_user_data_key_t kFaceKey{};

// The face of the family at a weight, from its font file.  The file is
// looked for in the known places rather than matched by name, so that no
// other family (without the box-drawing glyphs) stands in for it and every
// machine makes the same document.
FontFace find_face(bool bold) {
  const std::string what = std::string(kFamily) + (bold ? " Bold" : "");
  const std::string file = bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
  FT_Library library = freetype();
  for (const char* dir : kFontDirs) {
    const std::string path = std::string(dir) + "/" + file;
    FT_Face ft = nullptr;
    if (library == nullptr || FT_New_Face(library, path.c_str(), 0, &ft) != 0) continue;
    // Every character of the code page must be drawn as itself.
    for (int b = 0x20; b <= 0xFF; ++b) {
      if (b == 0x7F) continue;
      if (FT_Get_Char_Index(ft, base::cp437_to_unicode(static_cast<uint8_t>(b))) == 0) {
        FT_Done_Face(ft);
        throw base::PrinterError("PDF: the font " + what + " lacks code page 437 character " +
                                 std::to_string(b) + " (" + path + ")");
      }
    }
    FontFace face(cairo_ft_font_face_create_for_ft_face(ft, 0));
    // The FreeType face goes when cairo lets its font face go.
    if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(face.get(), &kFaceKey, ft, [](void* f) {
          FT_Done_Face(static_cast<FT_Face>(f));
        }) != CAIRO_STATUS_SUCCESS) {
      FT_Done_Face(ft);
      throw base::PrinterError("PDF: the font " + what + " cannot be loaded (" + path + ")");
    }
    return face;
  }
  throw base::PrinterError("PDF: the font " + what + " is not installed (fonts-dejavu-core)");
}

struct Fonts {
  FontFace regular, bold;
  double advance = 0.6;  // a character's width, in ems
  // How far the code page's glyphs reach above and below their baseline,
  // in ems (the box-drawing and block characters furthest, so that rows of
  // them join).
  double above = 0.8, below = 0.2;
  // How far a glyph reaches past either side of its cell, as a part of the
  // cell's width (the box-drawing lines a little, so that they join).
  double overhang = 0;
};

cairo_font_options_t* unhinted() {
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  return o;
}

double advance_of(cairo_font_face_t* face) {
  cairo_matrix_t size, ctm;
  cairo_matrix_init_identity(&size);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = unhinted();
  cairo_scaled_font_t* f = cairo_scaled_font_create(face, &size, &ctm, options);
  cairo_text_extents_t e{};
  cairo_scaled_font_text_extents(f, "0", &e);
  const bool ok = cairo_scaled_font_status(f) == CAIRO_STATUS_SUCCESS && e.x_advance > 0;
  cairo_scaled_font_destroy(f);
  cairo_font_options_destroy(options);
  if (!ok) throw base::PrinterError(std::string("PDF: the font ") + kFamily + " cannot be read");
  return e.x_advance;
}

// Widens `f`'s reach to that of every code page 437 glyph of a face.
void reach_of(cairo_font_face_t* face, Fonts& f) {
  cairo_matrix_t size, ctm;
  cairo_matrix_init_identity(&size);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = unhinted();
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &ctm, options);
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;
    const std::string g = base::utf8_encode(base::cp437_to_unicode(static_cast<uint8_t>(b)));
    cairo_text_extents_t e{};
    cairo_scaled_font_text_extents(font, g.c_str(), &e);
    if (e.width <= 0 || e.height <= 0) continue;  // a blank
    f.above = std::max(f.above, -e.y_bearing);
    f.below = std::max(f.below, e.y_bearing + e.height);
    f.overhang = std::max(
        {f.overhang, -e.x_bearing / f.advance, (e.x_bearing + e.width - e.x_advance) / f.advance});
  }
  const bool ok = cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS;
  cairo_scaled_font_destroy(font);
  cairo_font_options_destroy(options);
  if (!ok) throw base::PrinterError(std::string("PDF: the font ") + kFamily + " cannot be read");
}

// The fonts are looked up once and kept; a lookup that fails is tried
// again next time (the font may have been installed meanwhile).
const Fonts& fonts() {
  static std::mutex lock;
  static std::unique_ptr<Fonts> loaded;
  std::lock_guard<std::mutex> hold(lock);
  if (!loaded) {
    auto f = std::make_unique<Fonts>();
    f->regular = find_face(false);
    f->bold = find_face(true);
    f->advance = advance_of(f->regular.get());
    f->above = f->below = f->overhang = 0;
    reach_of(f->regular.get(), *f);
    reach_of(f->bold.get(), *f);
    // An underline is drawn within the reach too.
    f->below = std::max(f->below, (kUnderlineDrop + kUnderlineWeight) / kFontSize);
    loaded = std::move(f);
  }
  return *loaded;
}

struct Output {
  PdfSink sink;
  bool refused = false;
};

cairo_status_t write_out(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Output*>(closure);
  if (out->refused) return CAIRO_STATUS_WRITE_ERROR;
  if (!out->sink(std::string_view(reinterpret_cast<const char*>(data), length))) {
    out->refused = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// The scale of every page down: its 66 lines, the tallest glyphs of the
// first and of the last included, from the top margin to the bottom one.
double scale_down(const Fonts& f) {
  const double reach = (kLinesPerPage - 1) * kLineHeight + (f.above + f.below) * kFontSize;
  return (kPageHeight - kTopMargin - kBottomMargin) / reach;
}

// Where a page's ink lies across, in points on the printer from its left
// edge: each character's cell, the overhang of its glyph, and the lean of
// italics at the top and the bottom of a line.
struct Across {
  double left = 0, right = 0;
};

Across ink_across(const Fonts& f, const PrintPage& page) {
  Across a;
  for (const PrintRun& run : page.runs) {
    const double over = f.overhang * run.style.advance() * kPointsPerUnit;
    const double lean = run.style.italic ? -kSlant * kFontSize : 0;
    a.left = std::min(a.left, run.x * kPointsPerUnit - over - lean * f.below);
    a.right = std::max(a.right, run.end() * kPointsPerUnit + over + lean * f.above);
  }
  for (const PrintRule& rule : page.rules) a.right = std::max(a.right, rule.x1 * kPointsPerUnit);
  return a;
}

void draw_page(cairo_t* cr, const Fonts& f, const PrintPage& page) {
  // The printer's page (lines of 12 points, the first one's baseline at 0;
  // 120 units an inch from its left edge) drawn into the margins: scaled
  // alike across and down, or less across where its widest line would pass
  // the right margin.
  const double down = scale_down(f);
  const Across ink = ink_across(f, page);
  const double room = kPageWidth - kLeftMargin - kRightMargin;
  const double across = std::min(down, room / (ink.right - ink.left));
  cairo_save(cr);
  cairo_translate(cr, kLeftMargin - ink.left * across, kTopMargin + f.above * kFontSize * down);
  cairo_scale(cr, across, down);
  for (const PrintRun& run : page.runs) {
    cairo_set_font_face(cr, run.style.bold ? f.bold.get() : f.regular.get());
    const double width = run.style.advance() * kPointsPerUnit;
    cairo_matrix_t m;
    cairo_matrix_init(&m, width / f.advance, 0, run.style.italic ? kSlant * kFontSize : 0,
                      kFontSize, 0, 0);
    cairo_set_font_matrix(cr, &m);
    cairo_move_to(cr, run.x * kPointsPerUnit, run.line * kLineHeight);
    cairo_show_text(cr, run.text.c_str());
  }
  for (const PrintRule& rule : page.rules) {
    cairo_rectangle(cr, rule.x0 * kPointsPerUnit, rule.line * kLineHeight + kUnderlineDrop,
                    (rule.x1 - rule.x0) * kPointsPerUnit, kUnderlineWeight);
  }
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_show_page(cr);
}

}  // namespace

struct PdfDocument::State {
  const Fonts& fonts;
  Output out;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int pages = 0;
  bool finished = false;
};

PdfDocument::PdfDocument(const PdfInfo& info, PdfSink sink)
    : state_(std::make_unique<State>(State{fonts(), Output{std::move(sink)}})) {
  State& s = *state_;
  s.surface = cairo_pdf_surface_create_for_stream(write_out, &s.out, kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(s.surface, CAIRO_PDF_METADATA_TITLE, info.title.c_str());
  cairo_pdf_surface_set_metadata(s.surface, CAIRO_PDF_METADATA_CREATOR, "lawdesk");
  if (!info.created.empty())
    cairo_pdf_surface_set_metadata(s.surface, CAIRO_PDF_METADATA_CREATE_DATE, info.created.c_str());
  s.cr = cairo_create(s.surface);
  cairo_font_options_t* options = unhinted();
  cairo_set_font_options(s.cr, options);
  cairo_font_options_destroy(options);
  cairo_set_source_rgb(s.cr, 0, 0, 0);
}

PdfDocument::~PdfDocument() {
  State& s = *state_;
  // cairo ends an unfinished document when it lets it go: the sink is not
  // to be written then.
  s.out.refused = true;
  cairo_destroy(s.cr);
  cairo_surface_destroy(s.surface);
}

void PdfDocument::add(std::string_view job, const PrintCodes& codes) {
  State& s = *state_;
  if (s.finished) return;
  lay_out(job, codes, [&s](const PrintPage& page) {
    if (s.out.refused) return;
    draw_page(s.cr, s.fonts, page);
    ++s.pages;
  });
}

bool PdfDocument::finish() {
  State& s = *state_;
  if (!s.finished) {
    s.finished = true;
    if (s.pages == 0) cairo_show_page(s.cr);  // a document has at least one page
    cairo_surface_finish(s.surface);
  }
  return !s.out.refused && cairo_surface_status(s.surface) == CAIRO_STATUS_SUCCESS;
}

bool write_pdf(std::string_view job, const PrintCodes& codes, const PdfInfo& info,
               const PdfSink& sink) {
  PdfDocument document(info, sink);
  document.add(job, codes);
  return document.finish();
}

}  // namespace printer
