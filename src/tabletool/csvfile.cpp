#include "tabletool/csvfile.h"

#include <csv.h>

#include <algorithm>
#include <memory>

#include "base/cp437.h"

namespace tabletool {

namespace {

bool needs_quotes(std::string_view s) {
  if (s.empty()) return false;
  if (s.front() == ' ' || s.back() == ' ' || s.front() == '\t' || s.back() == '\t') return true;
  return s.find_first_of(",\"\r\n") != std::string_view::npos;
}

// The parse in progress: the fields of the row being read and the line
// being fed.
struct Parse {
  const std::function<bool(int, const std::vector<CsvField>&)>* row = nullptr;
  std::vector<CsvField> fields;
  int line = 1;
  bool stopped = false;
};

void end_field(void* s, size_t len, void* data) {
  auto* p = static_cast<Parse*>(data);
  std::string text(static_cast<const char*>(s), s ? len : 0);
  // The field ends on the line being fed; it began as many lines earlier
  // as it holds line breaks.
  const int breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  p->fields.push_back({std::move(text), p->line - breaks});
}

void end_row(int, void* data) {
  auto* p = static_cast<Parse*>(data);
  const bool any = std::any_of(p->fields.begin(), p->fields.end(),
                               [](const CsvField& f) { return !f.text.empty(); });
  if (any && !p->stopped && !(*p->row)(p->fields.front().line, p->fields)) p->stopped = true;
  p->fields.clear();
}

// No blanks are taken off the fields: a blank at either end is part of a value.
int no_space(unsigned char) {
  return 0;
}

struct FreeParser {
  void operator()(csv_parser* p) const {
    csv_free(p);
    delete p;
  }
};

}  // namespace

std::string csv_row(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    const std::string& f = fields[i];
    if (!needs_quotes(f)) {
      out += f;
      continue;
    }
    // Quoted, with every quote doubled: at most twice the text and the two quotes.
    std::string quoted(f.size() * 2 + 2, '\0');
    quoted.resize(csv_write(quoted.data(), quoted.size(), f.data(), f.size()));
    out += quoted;
  }
  out += "\r\n";
  return out;
}

std::optional<CsvFault> read_csv(
    std::string_view text,
    const std::function<bool(int line, const std::vector<CsvField>& fields)>& row) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::unique_ptr<csv_parser, FreeParser> parser(new csv_parser);
  if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0)
    return CsvFault{0, "the CSV reader could not start"};
  csv_set_space_func(parser.get(), no_space);
  Parse p;
  p.row = &row;
  // Fed a line at a time, so that each field knows the line it ends on.
  size_t at = 0;
  while (at < text.size() && !p.stopped) {
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const size_t len = end - at;
    if (csv_parse(parser.get(), text.data() + at, len, end_field, end_row, &p) != len)
      return CsvFault{p.line, csv_strerror(csv_error(parser.get()))};
    at = end;
    if (text[end - 1] == '\n') ++p.line;
  }
  if (p.stopped) return std::nullopt;
  if (text.empty() || text.back() == '\n') --p.line;
  if (csv_fini(parser.get(), end_field, end_row, &p) != 0)
    return CsvFault{p.line, "a quoted field is not closed before the end of the file"};
  return std::nullopt;
}

std::string to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char b : cp437) {
    if (b < 0x80)
      out += static_cast<char>(b);
    else
      out += base::utf8_encode(base::cp437_to_unicode(b));
  }
  return out;
}

std::optional<std::string> from_utf8(std::string_view utf8, std::string& bad) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    size_t n = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (b >= 0xF5) n = 0;
    char32_t ch = n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    bool ok = n != 0 && i + n <= utf8.size();
    for (size_t k = 1; ok && k < n; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      ok = (c & 0xC0) == 0x80;
      ch = ch << 6 | (c & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    if (ok && ((n == 3 && ch < 0x800) || (n == 4 && (ch < 0x10000 || ch > 0x10FFFF)) ||
               (ch >= 0xD800 && ch <= 0xDFFF)))
      ok = false;
    if (!ok) {
      bad = "a byte that is not UTF-8";
      return std::nullopt;
    }
    const auto byte = base::unicode_to_cp437(ch);
    if (!byte || *byte < 0x80) {
      bad = "\"" + std::string(utf8.substr(i, n)) + "\", which code page 437 has no byte for";
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
    i += n;
  }
  return out;
}

}  // namespace tabletool
