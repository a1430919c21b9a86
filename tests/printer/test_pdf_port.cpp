// The PDF port: each job one PDF file, read back with poppler-utils
// (pdftotext, pdffonts, pdftohtml), never with the program's own code; the
// text operators of the page content, uncompressed by qpdf, are read here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "billing/bill.h"
#include "printer/pdf_port.h"
#include "printer/printer_setup.h"
#include "run/failure.h"
#include "run/guards.h"
#include "support/office.h"
#include "support/screen_steps.h"

namespace {

namespace fs = std::filesystem;

// The standard output of a command; the test fails when it does not exit 0.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* f = ::popen(command.c_str(), "r");
  if (f == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  const int status = ::pclose(f);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << command << " (poppler-utils and qpdf, installed by scripts/deps.sh)";
  return out;
}

std::string quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

using Pages = std::vector<std::vector<std::string>>;

// Pages of lines, blanks at the ends of lines dropped, and blank lines at
// the end of a page.
Pages cut(const std::string& text) {
  Pages pages(1);
  std::string line;
  auto end_line = [&] {
    pages.back().push_back(base::rtrim(line));
    line.clear();
  };
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      end_line();
    } else if (c == '\f') {
      end_line();
      pages.emplace_back();
    } else {
      line += c;
    }
  }
  end_line();
  for (auto& page : pages)
    while (!page.empty() && page.back().empty()) page.pop_back();
  while (!pages.empty() && pages.back().empty()) pages.pop_back();
  return pages;
}

// The page's margins: a quarter inch at the top and the bottom, 0.3 inch
// at the left and the right.  Its 66 lines fill the space between the top
// and bottom ones, the page scaled alike across: near enough, a line and a
// column at ten an inch are these (to find a word's row and column).
constexpr double kTop = 18, kBottom = 792 - 18, kLeft = 21.6, kRight = 612 - 21.6;
constexpr double kLine = (kBottom - kTop) / 66;
constexpr double kColumn = 7.2 * kLine / 12;

// A word pdftotext found, with its box in points from the page's top left.
struct Word {
  std::string text;
  double x0, y0, x1, y1;
  int row() const { return static_cast<int>(((y0 + y1) / 2 - kTop) / kLine); }
  int col() const { return static_cast<int>((x0 - kLeft) / kColumn + 0.5); }
};

std::string unescaped(std::string s) {
  static const std::pair<std::string, std::string> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
      s.replace(at, from.size(), to);
  return s;
}

// The words of each page, as pdftotext -bbox gives them.
std::vector<std::vector<Word>> pdf_words(const fs::path& pdf) {
  const std::string html = output_of("pdftotext -bbox " + quoted(pdf) + " -");
  static const std::regex item(
      R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<std::vector<Word>> pages;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    if (!m[1].matched) {
      pages.emplace_back();
      continue;
    }
    pages.back().push_back(
        {unescaped(m[5]), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return pages;
}

// The pages of a PDF at 10 characters an inch and 6 lines an inch: every
// word at the line and column where it stands on the page.
Pages pdf_text(const fs::path& pdf) {
  Pages pages;
  for (const auto& words : pdf_words(pdf)) {
    std::vector<std::string> lines;
    for (const Word& w : words) {
      EXPECT_GE(w.col(), 0) << w.text;
      if (w.col() < 0) continue;
      const auto row = static_cast<size_t>(w.row()), col = static_cast<size_t>(w.col());
      if (lines.size() <= row) lines.resize(row + 1);
      std::string& line = lines[row];
      // A character of several bytes (box drawing) takes one column.
      size_t at = 0, cols = 0;
      while (at < line.size() && cols < col) {
        at += 1;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
        ++cols;
      }
      if (cols < col) line.append(col - cols, ' '), at = line.size();
      line.replace(at, std::min(line.size() - at, w.text.size()), w.text);
    }
    for (auto& l : lines) l = base::rtrim(l);
    pages.push_back(lines);
  }
  return pages;
}

// The bytes of a file port's jobs as pages, the codes taken out (on paper
// they take no column).
Pages file_text(std::string bytes, const std::vector<std::string>& codes) {
  for (const std::string& code : codes)
    for (size_t at; (at = bytes.find(code)) != std::string::npos;) bytes.erase(at, code.size());
  return cut(bytes);
}

// A string a page's content stream shows, as the PDF itself gives it: the
// font resource it is set in, how far each of its characters advances (the
// glyph widths of the font's /Widths, times the font size, horizontal
// scaling, text matrix and current transformation matrix) and the height of
// the font on the page, in points.  The PDF is read in qpdf's uncompressed
// form; the text of a literal string is its bytes (the WinAnsi codes of a
// simple font), a hex string gives none.
struct Shown {
  std::string text, font;
  double advance = 0, height = 0;
};

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Matrix then(const Matrix& m) const {  // this, then m
    return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
            c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
  }
};

struct PdfFont {
  std::string name;  // its BaseFont, the subset tag dropped
  int first_char = 0;
  std::vector<double> widths;
};

// A content stream's tokens: numbers, names, strings, array brackets and
// operators.
struct Token {
  enum Kind { Number, Name, Text, HexText, Open, Close, Operator } kind;
  std::string text;
  double number = 0;
};

std::vector<Token> tokens_of(const std::string& s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '%') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '(') {
      std::string text;
      int depth = 1;
      for (++i; i < s.size() && depth > 0; ++i) {
        char ch = s[i];
        if (ch == '\\' && i + 1 < s.size()) {
          const char e = s[++i];
          if (e >= '0' && e <= '7') {
            int v = 0;
            for (int n = 0; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n, ++i)
              v = v * 8 + (s[i] - '0');
            --i;
            ch = static_cast<char>(v);
          } else {
            static const std::string from = "nrtbf", to = "\n\r\t\b\f";
            const size_t at = from.find(e);
            ch = at == std::string::npos ? e : to[at];
          }
        } else if (ch == '(') {
          ++depth;
        } else if (ch == ')' && --depth == 0) {
          continue;
        }
        text += ch;
      }
      out.push_back({Token::Text, text});
    } else if (c == '<') {
      const size_t end = s.find('>', i);
      out.push_back({Token::HexText, s.substr(i + 1, end - i - 1)});
      i = end + 1;
    } else if (c == '[' || c == ']') {
      out.push_back({c == '[' ? Token::Open : Token::Close, std::string(1, c)});
      ++i;
    } else {
      size_t end = i + 1;
      while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end])) &&
             std::string_view("()<>[]/%").find(s[end]) == std::string_view::npos)
        ++end;
      const std::string word = s.substr(i, end - i);
      if (c == '/')
        out.push_back({Token::Name, word.substr(1)});
      else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')
        out.push_back({Token::Number, word, std::stod(word)});
      else
        out.push_back({Token::Operator, word});
      i = end;
    }
  }
  return out;
}

std::vector<Shown> shown_text(const fs::path& pdf) {
  const std::string qdf = output_of("qpdf --qdf --object-streams=disable " + quoted(pdf) + " -");
  // The objects by number, and the fonts among them.
  std::map<std::string, std::string> objects;
  static const std::regex object(R"re((?:^|\n)(\d+) 0 obj\n)re");
  for (auto it = std::sregex_iterator(qdf.begin(), qdf.end(), object); it != std::sregex_iterator();
       ++it) {
    const size_t from = static_cast<size_t>(it->position() + it->length());
    objects[(*it)[1]] = qdf.substr(from, qdf.find("\nendobj", from) - from);
  }
  std::map<std::string, PdfFont> fonts;  // resource name -> font
  static const std::regex resources(R"re(/Font\s*<<([^>]*)>>)re"),
      entry(R"re(/(\S+)\s+(\d+) 0 R)re");
  static const std::regex base_font(R"re(/BaseFont /(?:[A-Z]{6}\+)?(\S+))re"),
      first_char(R"re(/FirstChar (\d+))re"), widths(R"re(/Widths \[([^\]]*)\])re");
  for (const auto& [id, body] : objects) {
    for (auto r = std::sregex_iterator(body.begin(), body.end(), resources);
         r != std::sregex_iterator(); ++r) {
      const std::string list = (*r)[1];
      for (auto e = std::sregex_iterator(list.begin(), list.end(), entry);
           e != std::sregex_iterator(); ++e) {
        const std::string& font = objects[(*e)[2]];
        PdfFont f;
        std::smatch m;
        if (std::regex_search(font, m, base_font)) f.name = m[1];
        if (std::regex_search(font, m, first_char)) f.first_char = std::stoi(m[1]);
        if (std::regex_search(font, m, widths)) {
          std::istringstream in(m[1].str());
          for (double w; in >> w;) f.widths.push_back(w);
        }
        fonts[(*e)[1]] = f;
      }
    }
  }

  std::vector<Shown> shown;
  for (size_t page = qdf.find("%% Contents for page"); page != std::string::npos;
       page = qdf.find("%% Contents for page", page + 1)) {
    const size_t from = qdf.find("stream\n", page) + 7;
    const std::vector<Token> tokens =
        tokens_of(qdf.substr(from, qdf.find("endstream", from) - from));
    std::vector<Matrix> ctm{Matrix{}};
    Matrix tm;
    const PdfFont* font = nullptr;
    double size = 0, scaling = 1, char_spacing = 0, word_spacing = 0;
    std::vector<Token> operands;
    auto number = [&](size_t n) { return operands.at(operands.size() - n).number; };
    auto show = [&](const std::vector<Token>& parts) {
      Shown s;
      double width = 0;  // in text space
      size_t chars = 0;
      for (const Token& t : parts) {
        if (t.kind == Token::Number) width -= t.number / 1000 * size * scaling;
        if (t.kind != Token::Text) continue;
        for (unsigned char ch : t.text) {
          const int at = ch - (font ? font->first_char : 0);
          const double w = font && at >= 0 && at < static_cast<int>(font->widths.size())
                               ? font->widths[static_cast<size_t>(at)]
                               : 0;
          width += (w / 1000 * size + char_spacing + (ch == ' ' ? word_spacing : 0)) * scaling;
          ++chars;
        }
        s.text += t.text;
      }
      const Matrix m = tm.then(ctm.back());
      s.font = font ? font->name : "";
      s.advance = chars ? width * std::hypot(m.a, m.b) / static_cast<double>(chars) : 0;
      s.height = std::abs(size * m.d);
      shown.push_back(s);
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.kind == Token::Open) {  // the array of a TJ
        std::vector<Token> parts;
        for (++i; i < tokens.size() && tokens[i].kind != Token::Close; ++i)
          parts.push_back(tokens[i]);
        if (i + 1 < tokens.size() && tokens[i + 1].text == "TJ") {
          show(parts);
          ++i;
        }
        operands.clear();
        continue;
      }
      if (t.kind != Token::Operator) {
        operands.push_back(t);
        continue;
      }
      const std::string& op = t.text;
      if (op == "q") {
        ctm.push_back(ctm.back());
      } else if (op == "Q" && ctm.size() > 1) {
        ctm.pop_back();
      } else if (op == "cm") {
        ctm.back() = Matrix{number(6), number(5), number(4), number(3), number(2), number(1)}.then(
            ctm.back());
      } else if (op == "BT") {
        tm = Matrix{};
      } else if (op == "Tm") {
        tm = Matrix{number(6), number(5), number(4), number(3), number(2), number(1)};
      } else if (op == "Tf") {
        auto f = fonts.find(operands.at(operands.size() - 2).text);
        font = f == fonts.end() ? nullptr : &f->second;
        size = number(1);
      } else if (op == "Tz") {
        scaling = number(1) / 100;
      } else if (op == "Tc") {
        char_spacing = number(1);
      } else if (op == "Tw") {
        word_spacing = number(1);
      } else if (op == "Tj" || op == "'" || op == "\"") {
        show({operands.back()});
      }
      operands.clear();
    }
  }
  return shown;
}

// The scale the page is drawn at: the height of its characters over the
// printer's 12 points.
double page_scale(const fs::path& pdf) {
  const std::vector<Shown> shown = shown_text(pdf);
  EXPECT_FALSE(shown.empty());
  return shown.empty() ? 1 : shown[0].height / 12;
}

constexpr std::string_view kBoldOn =
    "\x1b"
    "E";
constexpr std::string_view kBoldOff =
    "\x1b"
    "F";

class PdfPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    office.open_clients();
    support::set_firm(office);
    office.run.pr.PR_ONBOLD = std::string(kBoldOn);
    office.run.pr.PR_OFFBOLD = std::string(kBoldOff);
    office.run.pr.PR_RESET = "\x1b@";
    office.run.pr.loaded = true;
  }

  // A casefile with more services than the statement lists, so the bill
  // has an attached list on a second page.
  void add_casefile() {
    office.add_current("107256", "ACME TOOLS",
                       {{"CSTREET", "12 ELM STREET"},
                        {"CCITY_ST", "DALLAS TX 75201"},
                        {"CONTACT", "J. DOE"},
                        {"REFERENCE", "CLAIM 77"},
                        {"PREV_BAL", "100.00"}});
    for (int day = 1; day <= 12; ++day) {
      const std::string date =
          std::string("12/") + (day < 10 ? "0" : "") + std::to_string(day) + "/26";
      office.add_service("107256", date, "SER", "125.00",
                         {{"SECOND", "CONFERENCE CLIENT"}, {"HOURLYRATE", "125"}, {"HOURS", "1"}});
    }
    office.add_service("107256", "12/03/26", "EXP", "20.00", {{"SECOND", "FILING FEE"}});
    office.add_service("107256", "12/05/26", "PAY", "50.00", {{"SECOND", "Payment"}});
  }

  void print_bill() {
    office.run.MFILE_NMBR = "107256";
    office.db.select("CURRENT");
    billing::BILL(office.run);
  }

  // Prints to the port the run opens for LPT1, mapped to `dest`.
  void open_lpt1(run::PortDestination dest) {
    office.drives.map_port("LPT1", std::move(dest));
    office.run.pr.PR_PORT = "LPT1";
    printer::open_port(office.run);
  }

  std::vector<fs::path> pdfs() const {
    std::vector<fs::path> files;
    const fs::path folder = office.dir / "PDF";
    if (!fs::is_directory(folder)) return files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  support::TestOffice office;
};

TEST_F(PdfPortTest, ABillAsPdfHoldsTheTextOfTheBillPrintedToAFile) {
  add_casefile();
  open_lpt1({run::PortDestination::Kind::File, "BILL.PRN"});
  print_bill();
  open_lpt1({run::PortDestination::Kind::Pdf, "PDF"});
  print_bill();
  printer::close_port(office.run);

  const Pages on_file = file_text(base::read_file(office.dir / "BILL.PRN"),
                                  {std::string(kBoldOn), std::string(kBoldOff)});
  ASSERT_EQ(pdfs().size(), 1u);
  const Pages in_pdf = pdf_text(pdfs()[0]);
  ASSERT_EQ(on_file.size(), 2u);  // the statement and its attached list
  ASSERT_EQ(in_pdf.size(), on_file.size());
  for (size_t p = 0; p < on_file.size(); ++p) {
    ASSERT_EQ(in_pdf[p].size(), on_file[p].size()) << "page " << p + 1;
    for (size_t l = 0; l < on_file[p].size(); ++l)
      EXPECT_EQ(in_pdf[p][l], on_file[p][l]) << "page " << p + 1 << " line " << l;
  }
}

TEST_F(PdfPortTest, BoldRunsAreSetInTheBoldFont) {
  add_casefile();
  open_lpt1({run::PortDestination::Kind::Pdf, "PDF"});
  print_bill();
  ASSERT_EQ(pdfs().size(), 1u);
  const fs::path pdf = pdfs()[0];

  // The font resources: DejaVu Sans Mono and its bold, embedded, nothing else.
  std::map<std::string, std::string> fonts;  // subset tag -> font name
  std::istringstream listing(output_of("pdffonts " + quoted(pdf)));
  std::string row;
  static const std::regex font_row(R"re(^([A-Z]{6})\+(\S+)\s+\S.*\byes\s+yes\s+yes\b.*$)re");
  for (std::smatch m; std::getline(listing, row);)
    if (std::regex_match(row, m, font_row)) fonts[m[1]] = m[2];
  std::set<std::string> names;
  for (const auto& [tag, name] : fonts) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"DejaVuSansMono", "DejaVuSansMono-Bold"}));

  // Each text with the font resource it is set in.
  const std::string xml = output_of("pdftohtml -xml -i -stdout -q " + quoted(pdf));
  std::map<std::string, std::string> font_of_id;
  static const std::regex fontspec(R"re(<fontspec id="(\d+)"[^>]* family="([A-Z]{6})\+)re");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), fontspec);
       it != std::sregex_iterator(); ++it)
    font_of_id[(*it)[1]] = fonts[(*it)[2]];
  std::map<std::string, std::string> font_of_text;
  static const std::regex text(R"re(<text [^>]*font="(\d+)">(?:<b>)?([^<]*))re");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), text); it != std::sregex_iterator();
       ++it)
    font_of_text[unescaped((*it)[2])] = font_of_id[(*it)[1]];

  const std::string bold = "DejaVuSansMono-Bold", regular = "DejaVuSansMono";
  const std::pair<std::string, std::string> expected[] = {
      {"PREVIOUS MONTH'S BALANCE", bold},
      {"12 ELM STREET", bold},
      {"DATE        OUT OF POCKET EXPENSES", bold},
      {"NOTE: LEGAL FEES ARE CHARGED AS A COURTESY AND ARE", bold},
      {"ACME TOOLS", regular},
      {"TOTAL FOR THE ABOVE SERVICES", regular},
      {"BAKER AND HALE", regular}};
  for (const auto& [t, font] : expected) EXPECT_EQ(font_of_text[t], font) << t;
}

TEST_F(PdfPortTest, WideRunsTakeTwoColumnsCompressedListsFitAndLineDrawingIsItself) {
  office.run.pr.PR_ONWIDE = "\x1bW1";
  office.run.pr.PR_OFFWIDE = "\x1bW0";
  office.run.pr.PR_COMPRES = "\x0f";
  open_lpt1({run::PortDestination::Kind::Pdf, "PDF"});
  std::string digits;
  for (int i = 0; i < 132; ++i) digits += static_cast<char>('0' + i % 10);
  const std::string box = "\xc9\xcd\xcd\xcb\xcd\xcd\xbb";  // a double-line box top
  {
    run::Proc proc(office.run, "M_DOC");
    run::PrintJob job(office.run);
    ui::PrintDevice& p = office.printer;
    p.say(1, 10, "");
    printer::PRINTCODES(office.run, office.run.pr.PR_ONWIDE);
    p.out("DOCKET");
    printer::PRINTCODES(office.run, office.run.pr.PR_OFFWIDE);
    p.say(3, 0, "");
    printer::PRINTCODES(office.run, office.run.pr.PR_COMPRES);
    p.out(digits);
    printer::PRINTCODES(office.run, office.run.pr.PR_RESET);
    p.say(5, 0, box);
    p.say(6, 0, "\xba\xb0\xb1\xb2\xdb\xba");
  }
  ASSERT_EQ(pdfs().size(), 1u);
  const auto pages = pdf_words(pdfs()[0]);
  ASSERT_EQ(pages.size(), 1u);
  std::map<std::string, Word> at;
  for (const Word& w : pages[0]) at[w.text] = w;

  ASSERT_TRUE(at.count("DOCKET"));
  EXPECT_EQ(at["DOCKET"].row(), 1);
  EXPECT_EQ(at["DOCKET"].col(), 10);
  const double scale = page_scale(pdfs()[0]);
  EXPECT_NEAR(at["DOCKET"].x1 - at["DOCKET"].x0, 6 * 2 * 7.2 * scale, 0.5);  // two columns a letter

  ASSERT_TRUE(at.count(digits)) << "the compressed line is one line";
  const Word& list = at[digits];
  EXPECT_EQ(list.row(), 3);
  EXPECT_NEAR(list.x1 - list.x0, 132 * 7.2 * scale * 10 / 17.14, 1);
  EXPECT_LT(list.x1, kRight) << "132 columns end inside the right margin";

  EXPECT_EQ(at["╔══╦══╗"].row(), 5);
  EXPECT_EQ(at["║░▒▓█║"].row(), 6);
}

// Where a page has ink, in points from its top left, as pdftoppm draws it
// (144 dots an inch, grey): the box around every dot that is not white.
struct Ink {
  double left = 1e9, top = 1e9, right = -1, bottom = -1;
};

Ink ink_of_page(const fs::path& pdf, int page) {
  const fs::path stem = pdf.parent_path() / ("ink-" + std::to_string(page));
  output_of("pdftoppm -gray -r 144 -singlefile -f " + std::to_string(page) + " -l " +
            std::to_string(page) + " " + quoted(pdf) + " " + quoted(stem));
  const std::string pgm = base::read_file(stem.string() + ".pgm");
  fs::remove(stem.string() + ".pgm");
  // P5, width, height, 255, one byte a dot.
  std::istringstream head(pgm);
  std::string magic;
  int width = 0, height = 0, top_value = 0;
  head >> magic >> width >> height >> top_value;
  EXPECT_EQ(magic, "P5");
  const size_t start = static_cast<size_t>(head.tellg()) + 1;
  EXPECT_EQ(pgm.size(), start + static_cast<size_t>(width) * static_cast<size_t>(height));
  Ink ink;
  constexpr double kDot = 0.5;  // points a dot at 144 an inch
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (static_cast<unsigned char>(pgm[start + static_cast<size_t>(y * width + x)]) == 255)
        continue;
      ink.left = std::min(ink.left, x * kDot);
      ink.top = std::min(ink.top, y * kDot);
      ink.right = std::max(ink.right, (x + 1) * kDot);
      ink.bottom = std::max(ink.bottom, (y + 1) * kDot);
    }
  return ink;
}

// Every row and column is drawn inside the sheet's margins, and nothing is
// cut: the first line and the 66th, a title printed wide from column 25 (to
// column 85, past the sheet's 8.2 inches right of the left margin), and
// full blocks at the four corners of an 80-column page.  The rows are evenly
// spaced from the top margin to the bottom one; a page too wide for the
// margins is squeezed across until its widest line ends at the right one.
TEST_F(PdfPortTest, EveryRowAndColumnFitsInsideTheMarginsAndNothingIsCut) {
  office.run.pr.PR_ONWIDE = "\x1bW1";
  office.run.pr.PR_OFFWIDE = "\x1bW0";
  office.run.pr.PR_FORM_FE = "\x0c";
  open_lpt1({run::PortDestination::Kind::Pdf, "PDF"});
  const std::string block = "\xdb";  // a full block: ink to the edges of its cell
  {
    run::Proc proc(office.run, "M_DPD");
    run::PrintJob job(office.run);
    ui::PrintDevice& p = office.printer;
    const run::PrinterSettings& pr = office.run.pr;
    // The wide page: the title from column 25, a line on every row.
    p.say(0, 25, "");
    printer::PRINTCODES(office.run, pr.PR_ONWIDE);
    p.out("CALENDAR FOR NEXT THREE MONTHS");
    printer::PRINTCODES(office.run, pr.PR_OFFWIDE);
    for (int row = 1; row < 66; ++row) p.say(row, 2, "L" + std::to_string(row));
    p.eject();
    // The plain page: blocks at its corners, a line on every row.
    for (int row = 0; row < 66; ++row) {
      p.say(row, 0, block);
      p.say(row, 2, "L" + std::to_string(row));
      p.say(row, 79, block);
    }
  }
  ASSERT_EQ(pdfs().size(), 1u);
  const fs::path pdf = pdfs()[0];
  const auto pages = pdf_words(pdf);
  ASSERT_EQ(pages.size(), 2u);

  // The title whole, at column 25 of a page squeezed to end at the margin.
  const double scale = page_scale(pdf);
  EXPECT_GT(scale, 0.9);
  EXPECT_LT(scale, 756.0 / 792);
  const double across = (kRight - kLeft) / (85 * 7.2);
  std::string title;
  for (const Word& w : pages[0])
    if (w.row() == 0) title += (title.empty() ? "" : " ") + w.text;
  EXPECT_EQ(title, "CALENDAR FOR NEXT THREE MONTHS");
  const auto calendar = std::find_if(pages[0].begin(), pages[0].end(),
                                     [](const Word& w) { return w.text == "CALENDAR"; });
  ASSERT_NE(calendar, pages[0].end());
  EXPECT_NEAR(calendar->x0, kLeft + 25 * 7.2 * across, 0.2);

  // Each line once, on its row: the rows evenly spaced, at both pages' scale.
  for (size_t page = 0; page < 2; ++page) {
    std::map<int, const Word*> lines;
    for (const Word& w : pages[page])
      if (w.text.size() > 1 && w.text[0] == 'L') lines[std::stoi(w.text.substr(1))] = &w;
    ASSERT_EQ(lines.size(), page == 0 ? 65u : 66u) << "page " << page + 1;
    const double first = (lines.begin()->second->y0 + lines.begin()->second->y1) / 2;
    for (const auto& [row, w] : lines) {
      EXPECT_NEAR((w->y0 + w->y1) / 2, first + (row - lines.begin()->first) * 12 * scale, 0.05)
          << "page " << page + 1 << " row " << row;
      EXPECT_NEAR(w->x0, kLeft + 2 * 7.2 * (page == 0 ? across : scale), 0.2) << row;
    }
  }

  // The ink inside the margins, and reaching them where the page does.
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const Ink ink = ink_of_page(pdf, page);
    EXPECT_GE(ink.left, kLeft - 0.5);
    EXPECT_GE(ink.top, kTop - 0.5);
    EXPECT_LE(ink.right, kRight + 0.5);
    EXPECT_LE(ink.bottom, kBottom + 0.5);
    EXPECT_GT(ink.bottom, kBottom - kLine) << "the 66th line is drawn";
    if (page == 1) {
      EXPECT_GT(ink.right, kRight - 7.2) << "the widest line ends at the right margin";
    } else {
      EXPECT_NEAR(ink.left, kLeft, 1);
      EXPECT_NEAR(ink.right, kLeft + 80 * 7.2 * scale, 1) << "80 columns at the page's scale";
      EXPECT_LT(ink.top, kTop + 2) << "the first line stands at the top margin";
    }
  }
}

TEST_F(PdfPortTest, WideRunsAreTheirFaceAtTwiceTheAdvanceInTheContentStream) {
  office.run.pr.PR_ONWIDE = "\x1bW1";
  office.run.pr.PR_OFFWIDE = "\x1bW0";
  office.run.pr.PR_COMPRES = "\x0f";
  open_lpt1({run::PortDestination::Kind::Pdf, "PDF"});
  {
    run::Proc proc(office.run, "M_DOC");
    run::PrintJob job(office.run);
    ui::PrintDevice& p = office.printer;
    const run::PrinterSettings& pr = office.run.pr;
    auto line = [&](int row, const std::vector<std::string>& codes, const std::string& text) {
      p.say(row, 0, "");
      for (const std::string& code : codes) printer::PRINTCODES(office.run, code);
      p.out(text);
      printer::PRINTCODES(office.run, pr.PR_RESET);
    };
    line(1, {}, "PLAIN");
    line(2, {pr.PR_ONWIDE}, "WIDE");
    line(3, {pr.PR_ONBOLD}, "BOLD");
    line(4, {pr.PR_ONBOLD, pr.PR_ONWIDE}, "BOLDWIDE");
    line(5, {pr.PR_COMPRES}, "COMPRESSED");
    line(6, {pr.PR_COMPRES, pr.PR_ONWIDE}, "COMPRESSEDWIDE");
  }
  ASSERT_EQ(pdfs().size(), 1u);
  std::map<std::string, Shown> shown;
  for (const Shown& s : shown_text(pdfs()[0])) shown[s.text] = s;

  const std::string regular = "DejaVuSansMono", bold = "DejaVuSansMono-Bold";
  const struct {
    std::string text, font;
    double advance;  // points on the printer: 7.2 is a tenth of an inch
  } expected[] = {{"PLAIN", regular, 7.2},      {"WIDE", regular, 14.4},
                  {"BOLD", bold, 7.2},          {"BOLDWIDE", bold, 14.4},
                  {"COMPRESSED", regular, 4.2}, {"COMPRESSEDWIDE", regular, 8.4}};
  for (const auto& e : expected) {
    ASSERT_TRUE(shown.count(e.text)) << e.text << " is not shown as one string";
    const Shown& s = shown[e.text];
    EXPECT_EQ(s.font, e.font) << e.text;
    // The page is scaled alike across and down.
    EXPECT_NEAR(s.advance / shown["PLAIN"].height, e.advance / 12, 0.001) << e.text;
    EXPECT_NEAR(s.height, shown["PLAIN"].height, 0.01)
        << e.text << ": every pitch keeps the height of a line";
  }
}

TEST_F(PdfPortTest, EachJobIsAFileNamedByDateTimeAndReport) {
  add_casefile();
  open_lpt1({run::PortDestination::Kind::Pdf, "PDF"});
  auto hhmmss = [this] {
    char t[16];
    const int s = office.clock.seconds_of_day();
    std::snprintf(t, sizeof t, "%02d%02d%02d", s / 3600, s / 60 % 60, s % 60);
    return std::string(t);
  };
  const std::string first = hhmmss();
  print_bill();
  print_bill();  // in the same second
  office.clock.advance_ms(61 * 1000);
  const std::string later = hhmmss();
  office.run.MFILE_NMBR = "107256";
  billing::BILL2(office.run);
  // A code sent from a menu is a job that prints nothing: no file.
  {
    run::Proc proc(office.run, "M_BB");
    printer::PRINTCODES(office.run, office.run.pr.PR_RESET);
  }
  std::vector<std::string> names;
  for (const fs::path& f : pdfs()) names.push_back(f.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"20261222-" + first + "-BILL-2.PDF",
                                             "20261222-" + first + "-BILL.PDF",
                                             "20261222-" + later + "-BILL2.PDF"}));
  EXPECT_EQ(output_of("pdftotext " + quoted(office.dir / "PDF" / names[2]) + " - | head -1"),
            "BAKER AND HALE\n");
}

TEST_F(PdfPortTest, AFolderThatCannotBeWrittenAsksPrinterNotReady) {
  add_casefile();
  std::ofstream(office.dir / "PDF") << "a file where the folder should be";
  open_lpt1({run::PortDestination::Kind::Pdf, "PDF"});
  office.type("yN");  // retry once, still not ready, then give up
  run::ProgramExit exit;
  bool ended = false;
  office.play([&] {
    try {
      print_bill();
    } catch (const run::ProgramExit& e) {
      exit = e;
      ended = true;
    }
  });
  ASSERT_TRUE(ended);
  EXPECT_EQ(exit.code, run::kExitRetryRefused);
  EXPECT_EQ(office.text(0, 0, 35).substr(0, 10), "Proc BILL ");
  EXPECT_NE(office.row(0).find(", printer not ready"), std::string::npos) << office.row(0);
  EXPECT_EQ(office.text(0, 65, 12), "Retry? (Y/N)");
}

}  // namespace
