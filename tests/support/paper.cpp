/*
 * Plays a printer's byte stream through a model of its head (row, column, bold and wide) and keeps
 * the result page by page. The constructor does the whole work in one pass, filling the raw lines
 * and the character layers together, with put() growing a layer as far as a character needs. Later
 * calls only read what it stored, and get() gives an empty string for a page or row never reached.
 */
#include "paper.h"

#include "base/text.h"
#include "office.h"

namespace support {

namespace {

void put(std::vector<std::string>& layer, size_t row, size_t col, char c) {
  if (layer.size() <= row) layer.resize(row + 1);
  if (layer[row].size() <= col) layer[row].resize(col + 1, ' ');
  layer[row][col] = c;
}

char at(const std::vector<std::string>& layer, size_t row, size_t col) {
  return row < layer.size() && col < layer[row].size() ? layer[row][col] : ' ';
}

}  // namespace

void use_test_codes(TestOffice& o) {
  o.run.pr.PR_ONBOLD = kBoldOn;
  o.run.pr.PR_OFFBOLD = kBoldOff;
  o.run.pr.PR_ONWIDE = kWideOn;
  o.run.pr.PR_OFFWIDE = kWideOff;
}

Paper::Paper(std::string_view bytes) {
  Sheet sheet;
  std::string line;  // the line as printed so far
  bool any = false;
  bool bold = false, wide = false;
  size_t row = 0, col = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // A form feed ends a page even when nothing was printed on it. Bold and wide stay as they are
    // across it; only the head's position is reset.
    if (c == '\f') {
      sheet.lines.push_back(std::move(line));
      line.clear();
      sheets_.push_back(std::move(sheet));
      sheet = Sheet{};
      any = false;
      row = col = 0;
      continue;
    }
    any = true;
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      // The column is kept: after "AB", a line feed and "C", the C stands at row 1, column 2.
      sheet.lines.push_back(std::move(line));
      line.clear();
      ++row;
    } else if (c == '\x1b' && i + 1 < bytes.size()) {
      const char code = bytes[++i];
      line += c;
      line += code;
      if (code == 'E') bold = true;
      if (code == 'F') bold = false;
      if (code == 'W' && i + 1 < bytes.size()) {
        wide = bytes[++i] == '1';
        line += bytes[i];
      }
    } else {
      line += c;
      if (c != ' ') {
        // The first character keeps its place in text: O, a carriage return and / leave O there
        // and put / in over, while O struck twice leaves over alone.
        const char under = at(sheet.text, row, col);
        if (under == ' ') {
          put(sheet.text, row, col, c);
        } else if (under != c) {
          put(sheet.over, row, col, c);
        }
        if (bold) put(sheet.bold, row, col, c);
        if (wide) put(sheet.wide, row, col, c);
      }
      ++col;
    }
  }
  // A stream that ends in a form feed gets no empty page after it.
  if (any) {
    sheet.lines.push_back(std::move(line));
    sheets_.push_back(std::move(sheet));
  }
}

std::vector<std::vector<std::string>> Paper::lines() const {
  std::vector<std::vector<std::string>> out;
  out.reserve(sheets_.size());
  for (const Sheet& s : sheets_) out.push_back(s.lines);
  return out;
}

size_t Paper::rows(size_t page) const {
  if (page >= sheets_.size()) return 0;
  size_t n = sheets_[page].text.size();
  while (n > 0 && base::rtrim(sheets_[page].text[n - 1]).empty()) --n;
  return n;
}

std::string Paper::dump(size_t page) const {
  std::string s;
  for (size_t r = 0; r < rows(page); ++r)
    s += (r < 10 ? " " : "") + std::to_string(r) + "|" + text(page, r) + "\n";
  return s;
}

std::string Paper::get(size_t page, size_t row, std::vector<std::string> Sheet::*layer) const {
  if (page >= sheets_.size()) return "";
  const auto& lines = sheets_[page].*layer;
  return row < lines.size() ? base::rtrim(lines[row]) : "";
}

}  // namespace support
