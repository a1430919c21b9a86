// The memo editor.  The text is held as its hard lines (the paragraphs
// between CR LF); the rectangle shows them word-wrapped at its width.  The
// cursor is a paragraph and an offset in it; the screen row and column are
// worked out from the wrapped lines every time they are drawn.
#include "ui/memo_editor.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "ui/keys.h"

namespace ui {

namespace {

// One wrapped line on the screen: a piece of a paragraph.
struct Piece {
  int para = 0;
  int start = 0;
  int len = 0;
};

std::vector<std::string> split_paragraphs(const std::string& text) {
  // Soft line ends (141, 10) that other editors leave in memo texts carry no
  // meaning here: the text wraps anew at the editor's width.
  std::string t;
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) == 0x8D && i + 1 < text.size() && text[i + 1] == '\n') {
      if (!t.empty() && t.back() != ' ') t += ' ';
      ++i;
      continue;
    }
    t += text[i];
  }
  std::vector<std::string> paras(1);
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
      paras.emplace_back();
      ++i;
    } else if (t[i] == '\n') {
      paras.emplace_back();
    } else {
      paras.back() += t[i];
    }
  }
  return paras;
}

std::string join_paragraphs(const std::vector<std::string>& paras) {
  std::string t;
  for (size_t i = 0; i < paras.size(); ++i) {
    if (i) t += "\r\n";
    t += paras[i];
  }
  return t;
}

// Word wrap of one paragraph at width w: a line breaks after the last blank
// that lets it fit, or at w characters when a word is longer than a line.
// A paragraph that fills its last line exactly gets an empty line after it
// for the cursor at its end.
void wrap(const std::string& p, int para, int w, std::vector<Piece>& out) {
  int n = static_cast<int>(p.size());
  int s = 0;
  while (true) {
    if (n - s <= w) {
      out.push_back({para, s, n - s});
      if (n - s == w && n > 0) out.push_back({para, n, 0});
      return;
    }
    int brk = -1;
    // A blank just past the width ends the line (it is not shown).
    if (p[static_cast<size_t>(s + w)] == ' ') brk = s + w + 1;
    for (int i = s + w; brk < 0 && i > s; --i)
      if (p[static_cast<size_t>(i) - 1] == ' ') {
        brk = i;
        break;
      }
    if (brk < 0) brk = s + w;
    out.push_back({para, s, brk - s});
    s = brk;
  }
}

class MemoEditor {
 public:
  MemoEditor(Screen& screen, Keyboard& keys, const std::string& text, int top, int left, int bottom,
             int right, bool editable)
      : screen_(screen),
        keys_(keys),
        paras_(split_paragraphs(text)),
        top_(top),
        left_(left),
        rows_(std::max(bottom - top + 1, 1)),
        width_(std::max(right - left + 1, 1)),
        editable_(editable) {}

  MemoResult run(const std::string& original) {
    // The insert cursor does not outlive the editor.
    struct ShapeBack {
      MemoEditor& ed;
      ~ShapeBack() {
        if (ed.insert_) ed.keys_.set_cursor_shape(CursorShape::Underline);
      }
    } shape_back{*this};
    EditingScope editing(screen_, editable_);
    while (true) {
      draw();
      int k = keys_.wait_key_bound();
      if (k == keys::Esc) return {original, false};
      if (k == keys::CtrlW) {
        if (!editable_) return {original, false};
        return {join_paragraphs(paras_), true};
      }
      if (!move(k) && editable_) edit(k);
    }
  }

 private:
  std::vector<Piece> pieces() const {
    std::vector<Piece> v;
    for (size_t i = 0; i < paras_.size(); ++i) wrap(paras_[i], static_cast<int>(i), width_, v);
    return v;
  }
  // The wrapped line holding the cursor.
  int cursor_line(const std::vector<Piece>& v) const {
    int found = 0;
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
      const Piece& p = v[static_cast<size_t>(i)];
      if (p.para != para_) continue;
      found = i;
      if (off_ < p.start + p.len) return i;
    }
    return found;
  }
  void go_line(const std::vector<Piece>& v, int line, int col) {
    line = std::clamp(line, 0, static_cast<int>(v.size()) - 1);
    const Piece& p = v[static_cast<size_t>(line)];
    para_ = p.para;
    bool last_of_para =
        line + 1 >= static_cast<int>(v.size()) || v[static_cast<size_t>(line) + 1].para != p.para;
    // Inside a wrapped line the cursor stops before the line's end.
    int maxc = last_of_para ? p.len : std::max(p.len - 1, 0);
    off_ = p.start + std::min(col, maxc);
  }

  void draw() {
    auto v = pieces();
    int line = cursor_line(v);
    if (line < first_) first_ = line;
    if (line >= first_ + rows_) first_ = line - rows_ + 1;
    const Attr a = screen_.colors().normal;
    for (int r = 0; r < rows_; ++r) {
      int i = first_ + r;
      std::string s;
      if (i < static_cast<int>(v.size())) {
        const Piece& p = v[static_cast<size_t>(i)];
        s = paras_[static_cast<size_t>(p.para)].substr(static_cast<size_t>(p.start),
                                                       static_cast<size_t>(p.len));
      }
      screen_.say(top_ + r, left_, base::pad(s, static_cast<size_t>(width_)), a);
    }
    const Piece& p = v[static_cast<size_t>(line)];
    int col = std::min(off_ - p.start, width_ - 1);
    screen_.set_cursor(top_ + line - first_, left_ + col);
  }

  // Cursor movement; false when the key is not a move.
  bool move(int k) {
    auto v = pieces();
    int line = cursor_line(v);
    int col = off_ - v[static_cast<size_t>(line)].start;
    std::string& p = paras_[static_cast<size_t>(para_)];
    switch (k) {
      case keys::Left:
        if (off_ > 0) {
          --off_;
        } else if (para_ > 0) {
          --para_;
          off_ = static_cast<int>(paras_[static_cast<size_t>(para_)].size());
        }
        return true;
      case keys::Right:
        if (off_ < static_cast<int>(p.size())) {
          ++off_;
        } else if (para_ + 1 < static_cast<int>(paras_.size())) {
          ++para_;
          off_ = 0;
        }
        return true;
      case keys::Up:
        go_line(v, line - 1, col);
        return true;
      case keys::Down:
        go_line(v, line + 1, col);
        return true;
      case keys::PgUp:
        go_line(v, line - rows_, col);
        return true;
      case keys::PgDn:
        go_line(v, line + rows_, col);
        return true;
      case keys::Home:
        go_line(v, line, 0);
        return true;
      case keys::End:
        go_line(v, line, width_);
        return true;
      case keys::CtrlPgUp:
        go_line(v, 0, 0);
        return true;
      case keys::CtrlPgDn:
        go_line(v, static_cast<int>(v.size()) - 1, width_);
        return true;
      default:
        return false;
    }
  }

  void edit(int k) {
    std::string& p = paras_[static_cast<size_t>(para_)];
    auto at = static_cast<size_t>(off_);
    switch (k) {
      case keys::Ins:
        insert_ = !insert_;
        keys_.set_cursor_shape(insert_ ? CursorShape::Block : CursorShape::Underline);
        return;
      case keys::Enter: {
        std::string rest = p.substr(at);
        p.erase(at);
        paras_.insert(paras_.begin() + para_ + 1, rest);
        ++para_;
        off_ = 0;
        return;
      }
      case keys::Backspace:
        if (off_ > 0) {
          p.erase(at - 1, 1);
          --off_;
        } else if (para_ > 0) {
          std::string tail = p;
          paras_.erase(paras_.begin() + para_);
          --para_;
          std::string& prev = paras_[static_cast<size_t>(para_)];
          off_ = static_cast<int>(prev.size());
          prev += tail;
        }
        return;
      case keys::Del:
        if (at < p.size()) {
          p.erase(at, 1);
        } else if (para_ + 1 < static_cast<int>(paras_.size())) {
          p += paras_[static_cast<size_t>(para_) + 1];
          paras_.erase(paras_.begin() + para_ + 1);
        }
        return;
      case keys::CtrlY: {
        // The wrapped line under the cursor goes.
        auto v = pieces();
        const Piece& pc = v[static_cast<size_t>(cursor_line(v))];
        p.erase(static_cast<size_t>(pc.start), static_cast<size_t>(pc.len));
        off_ = pc.start;
        return;
      }
      default:
        if ((k >= 32 && k <= 126) || (k >= 128 && k <= 254)) {
          char c = static_cast<char>(k);
          if (insert_ || at >= p.size()) {
            p.insert(at, 1, c);
          } else {
            p[at] = c;
          }
          ++off_;
        }
        return;
    }
  }

  Screen& screen_;
  Keyboard& keys_;
  std::vector<std::string> paras_;
  int top_, left_, rows_, width_;
  bool editable_;
  int para_ = 0;
  int off_ = 0;
  int first_ = 0;
  bool insert_ = false;  // typing replaces, as the blank-filled memos want
};

}  // namespace

std::vector<std::string> memo_lines(const std::string& text, int width) {
  const std::vector<std::string> paras = split_paragraphs(text);
  std::vector<Piece> pieces;
  for (size_t i = 0; i < paras.size(); ++i)
    wrap(paras[i], static_cast<int>(i), std::max(width, 1), pieces);
  std::vector<std::string> lines;
  for (const Piece& p : pieces)
    lines.push_back(paras[static_cast<size_t>(p.para)].substr(static_cast<size_t>(p.start),
                                                              static_cast<size_t>(p.len)));
  return lines;
}

MemoResult memo_edit(Screen& screen, Keyboard& keys, const std::string& text, int top, int left,
                     int bottom, int right, bool editable) {
  MemoEditor ed(screen, keys, text, top, left, bottom, right, editable);
  return ed.run(text);
}

}  // namespace ui
