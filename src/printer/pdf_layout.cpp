#include "printer/pdf_layout.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/cp437.h"

namespace printer {

namespace {

enum class Effect {
  BoldOn,
  BoldOff,
  WideOn,
  WideOff,
  UnderlineOn,
  UnderlineOff,
  ItalicOn,
  ItalicOff,
  Compressed,
  Elite,
  Pica,
  Reset,
  FormFeed,
  Nothing
};

struct Code {
  std::string bytes;
  Effect effect;
};

bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// The printer's codes a job can hold, longest first.
std::vector<Code> code_table(const PrintCodes& c) {
  std::vector<Code> codes;
  auto add = [&codes](const std::string& bytes, Effect e) {
    if (!bytes.empty() && is_control(static_cast<unsigned char>(bytes.front())))
      codes.push_back({bytes, e});
  };
  add(c.bold_on, Effect::BoldOn);
  add(c.bold_off, Effect::BoldOff);
  add(c.wide_on, Effect::WideOn);
  add(c.wide_off, Effect::WideOff);
  add(c.underline_on, Effect::UnderlineOn);
  add(c.underline_off, Effect::UnderlineOff);
  add(c.italic_on, Effect::ItalicOn);
  add(c.italic_off, Effect::ItalicOff);
  add(c.compressed, Effect::Compressed);
  add(c.elite, Effect::Elite);
  add(c.pica, Effect::Pica);
  add(c.reset, Effect::Reset);
  add(c.form_feed, Effect::FormFeed);
  for (const std::string& other : c.ignored) add(other, Effect::Nothing);
  std::stable_sort(codes.begin(), codes.end(),
                   [](const Code& a, const Code& b) { return a.bytes.size() > b.bytes.size(); });
  return codes;
}

class Head {
 public:
  Head(const PrintCodes& codes, const std::function<void(const PrintPage&)>& sink)
      : codes_(code_table(codes)), sink_(sink) {}

  // Reads the whole job; with `until_ink` only until something is printed.
  void print(std::string_view job, bool until_ink = false) {
    size_t i = 0;
    while (i < job.size()) {
      if (until_ink && inked_) return;
      const auto c = static_cast<unsigned char>(job[i]);
      if (!is_control(c)) {
        glyph(c);
        ++i;
      } else if (const size_t n = code_at(job.substr(i)); n > 0) {
        i += n;
      } else {
        control(c);
        ++i;
      }
    }
    end_page();
  }

  bool inked() const { return inked_; }

 private:
  // The length of the printer code at the start of `rest` (0: none), its
  // effects applied.
  size_t code_at(std::string_view rest) {
    size_t matched = 0;
    for (const Code& code : codes_) {
      if (matched > 0 && code.bytes.size() < matched) break;
      if (rest.substr(0, code.bytes.size()) != code.bytes) continue;
      matched = code.bytes.size();
      apply(code.effect);
    }
    return matched;
  }

  void apply(Effect e) {
    switch (e) {
      case Effect::BoldOn:
        style_.bold = true;
        break;
      case Effect::BoldOff:
        style_.bold = false;
        break;
      case Effect::WideOn:
        style_.wide = true;
        break;
      case Effect::WideOff:
        style_.wide = false;
        break;
      case Effect::UnderlineOn:
        style_.underline = true;
        break;
      case Effect::UnderlineOff:
        style_.underline = false;
        break;
      case Effect::ItalicOn:
        style_.italic = true;
        break;
      case Effect::ItalicOff:
        style_.italic = false;
        break;
      case Effect::Compressed:
        style_.pitch = kCompressed;
        break;
      case Effect::Elite:
        style_.pitch = kElite;
        break;
      case Effect::Pica:
        style_.pitch = kPica;
        break;
      case Effect::Reset:
        style_ = PrintStyle{};
        break;
      case Effect::FormFeed:
        form_feed();
        break;
      case Effect::Nothing:
        break;
    }
  }

  void control(unsigned char c) {
    switch (c) {
      case '\r':
        x_ = 0;
        break;
      case '\n':
        ++line_;
        break;
      case '\f':
        form_feed();
        break;
      case '\b':
        x_ = std::max(0, x_ - style_.advance());
        break;
      default:
        break;  // a control byte of no code: a printer would not print it
    }
  }

  void form_feed() {
    end_page();
    line_ = 0;
    x_ = 0;
  }

  void glyph(unsigned char c) {
    const int adv = style_.advance();
    // What would pass the longest line is not printed (the print position
    // still moves).
    if (x_ + adv > kLineWidth) {
      x_ += adv;
      return;
    }
    // Continuous paper: a line below the page's last is on the next page.
    while (line_ >= kLinesPerPage) {
      end_page();
      line_ -= kLinesPerPage;
    }
    if (style_.underline) underline(x_, x_ + adv);
    if (c != ' ' || style_.underline) inked_ = true;
    if (c != ' ') {
      const std::string g = base::utf8_encode(base::cp437_to_unicode(c));
      PrintRun* last = page_.runs.empty() ? nullptr : &page_.runs.back();
      if (last != nullptr && last->line == line_ && last->style == style_ && x_ >= last->end() &&
          (x_ - last->end()) % adv == 0 && (x_ - last->end()) / adv <= kMaxGap) {
        // Blanks between characters of one style stay in the run.
        const int gap = (x_ - last->end()) / adv;
        last->text.append(static_cast<size_t>(gap), ' ');
        last->text += g;
        last->chars += gap + 1;
      } else {
        page_.runs.push_back({line_, x_, style_, g, 1});
      }
    }
    x_ += adv;
  }

  void underline(int x0, int x1) {
    if (!page_.rules.empty()) {
      PrintRule& r = page_.rules.back();
      if (r.line == line_ && r.x1 == x0) {
        r.x1 = x1;
        return;
      }
    }
    page_.rules.push_back({line_, x0, x1});
  }

  // Pages before the first printed one are dropped, blank pages between
  // printed ones kept, and blank pages at the end dropped.
  void end_page() {
    if (page_.blank()) {
      if (printed_) ++blanks_;
      return;
    }
    const PrintPage blank;
    for (; blanks_ > 0; --blanks_) sink_(blank);
    sink_(page_);
    printed_ = true;
    page_ = PrintPage{};
  }

  static constexpr int kMaxGap = 8;  // blanks that still join two stretches of text

  std::vector<Code> codes_;
  const std::function<void(const PrintPage&)>& sink_;
  PrintStyle style_;
  PrintPage page_;
  int line_ = 0, x_ = 0;
  bool printed_ = false;  // a page went to the sink
  bool inked_ = false;    // something was printed
  int blanks_ = 0;
};

}  // namespace

void lay_out(std::string_view job, const PrintCodes& codes,
             const std::function<void(const PrintPage&)>& page) {
  Head(codes, page).print(job);
}

bool prints_anything(std::string_view job, const PrintCodes& codes) {
  const std::function<void(const PrintPage&)> none = [](const PrintPage&) {};
  Head head(codes, none);
  head.print(job, true);
  return head.inked();
}

std::vector<PrintPage> pages_of(std::string_view job, const PrintCodes& codes) {
  std::vector<PrintPage> pages;
  lay_out(job, codes, [&pages](const PrintPage& p) { pages.push_back(p); });
  return pages;
}

}  // namespace printer
