#include "ui/curses_terminal.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/cp437.h"
#include "ui/keys.h"

// Last: curses defines macros (move, clear, timeout ...) that the standard
// headers must not see.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace ui {

// ---------------------------------------------------------------- keys

namespace {

// The program's code of function key n (1-12) with a modifier: 0 none,
// 's' shift, 'c' ctrl, 'a' alt.
std::optional<int> function_key(int n, char mod) {
  if (n == 11 && mod == 0) return -40;
  if (n == 12 && mod == 0) return -41;
  if (n < 1 || n > 10) return std::nullopt;
  switch (mod) {
    case 0:
      return n == 1 ? keys::F1 : 1 - n;
    case 's':
      return -9 - n;
    case 'c':
      return -19 - n;
    case 'a':
      return -29 - n;
    default:
      return std::nullopt;
  }
}

// Cursor and editing keys, plain or with Ctrl.
enum class Nav { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del };

std::optional<int> nav_key(Nav k, char mod) {
  if (mod == 0 || mod == 's') {
    switch (k) {
      case Nav::Up:
        return keys::Up;
      case Nav::Down:
        return keys::Down;
      case Nav::Left:
        return keys::Left;
      case Nav::Right:
        return keys::Right;
      case Nav::Home:
        return keys::Home;
      case Nav::End:
        return keys::End;
      case Nav::PgUp:
        return keys::PgUp;
      case Nav::PgDn:
        return keys::PgDn;
      case Nav::Ins:
        return keys::Ins;
      case Nav::Del:
        return keys::Del;
    }
  }
  if (mod == 'c') {
    switch (k) {
      case Nav::Left:
        return keys::CtrlLeft;
      case Nav::Right:
        return keys::CtrlRight;
      case Nav::Home:
        return keys::CtrlHome;
      case Nav::End:
        return keys::CtrlEnd;
      case Nav::PgUp:
        return keys::CtrlPgUp;
      case Nav::PgDn:
        return keys::CtrlPgDn;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// The modifier of an xterm parameter: 2 shift, 3 alt, 5 ctrl (others none
// of ours).
std::optional<char> modifier(int param) {
  switch (param) {
    case 1:
      return 0;
    case 2:
      return 's';
    case 3:
      return 'a';
    case 5:
      return 'c';
    default:
      return std::nullopt;
  }
}

// Alt + letter, by letter.
constexpr std::array<int, 26> kAltLetters = {
    keys::AltA, keys::AltB, keys::AltC, keys::AltD, keys::AltE, keys::AltF, keys::AltG,
    keys::AltH, keys::AltI, keys::AltJ, keys::AltK, keys::AltL, keys::AltM, keys::AltN,
    keys::AltO, keys::AltP, keys::AltQ, keys::AltR, keys::AltS, keys::AltT, keys::AltU,
    keys::AltV, keys::AltW, keys::AltX, keys::AltY, keys::AltZ};

}  // namespace

std::optional<int> decode_curses_key(int k) {
  switch (k) {
    case KEY_UP:
      return keys::Up;
    case KEY_DOWN:
      return keys::Down;
    case KEY_LEFT:
      return keys::Left;
    case KEY_RIGHT:
      return keys::Right;
    case KEY_HOME:
    case KEY_A1:
      return keys::Home;
    case KEY_END:
    case KEY_C1:
      return keys::End;
    case KEY_PPAGE:
    case KEY_A3:
      return keys::PgUp;
    case KEY_NPAGE:
    case KEY_C3:
      return keys::PgDn;
    case KEY_IC:
      return keys::Ins;
    case KEY_DC:
      return keys::Del;
    case KEY_BACKSPACE:
      return keys::Backspace;
    case KEY_ENTER:
      return keys::Enter;
    case KEY_BTAB:
      return keys::ShiftTab;
    case KEY_SLEFT:
      return keys::Left;
    case KEY_SRIGHT:
      return keys::Right;
    case KEY_SHOME:
      return keys::Home;
    case KEY_SEND:
      return keys::End;
    default:
      break;
  }
  // xterm's numbering of F13 and beyond: 12 shifted, 12 with Ctrl, 12 with
  // Ctrl+Shift, 12 with Alt.
  if (k >= KEY_F(1) && k <= KEY_F(60)) {
    const int n = k - KEY_F(0);
    if (n <= 12) return function_key(n, 0);
    if (n <= 24) return function_key(n - 12, 's');
    if (n <= 36) return function_key(n - 24, 'c');
    if (n >= 49) return function_key(n - 48, 'a');
  }
  return std::nullopt;
}

std::optional<int> decode_key_name(std::string_view name) {
  // "kLFT5": a key name and its xterm modifier digit.
  struct Named {
    std::string_view name;
    Nav key;
  };
  static constexpr Named kNames[] = {{"kUP", Nav::Up},     {"kDN", Nav::Down},  {"kLFT", Nav::Left},
                                     {"kRIT", Nav::Right}, {"kHOM", Nav::Home}, {"kEND", Nav::End},
                                     {"kPRV", Nav::PgUp},  {"kNXT", Nav::PgDn}, {"kIC", Nav::Ins},
                                     {"kDC", Nav::Del}};
  if (name.size() < 2) return std::nullopt;
  const char digit = name.back();
  if (digit < '2' || digit > '9') return std::nullopt;
  const std::string_view base = name.substr(0, name.size() - 1);
  for (const Named& n : kNames) {
    if (n.name != base) continue;
    const std::optional<char> mod = modifier(digit - '0');
    if (!mod) return std::nullopt;
    return nav_key(n.key, *mod);
  }
  return std::nullopt;
}

std::optional<int> decode_alt(int key) {
  if (key >= 'a' && key <= 'z') return kAltLetters[static_cast<size_t>(key - 'a')];
  if (key >= 'A' && key <= 'Z') return kAltLetters[static_cast<size_t>(key - 'A')];
  if (key == keys::F1) return keys::AltF1;
  if (key <= keys::F2 && key >= keys::F10) return key - 30;  // -1 .. -9 to -31 .. -39
  return std::nullopt;
}

std::optional<int> decode_escape_sequence(std::string_view seq) {
  if (seq.size() < 2) return std::nullopt;
  const char intro = seq[0];
  const char final = seq.back();
  if (intro == 'O') {
    if (seq.size() != 2) return std::nullopt;
    switch (final) {
      case 'A':
        return keys::Up;
      case 'B':
        return keys::Down;
      case 'C':
        return keys::Right;
      case 'D':
        return keys::Left;
      case 'H':
        return keys::Home;
      case 'F':
        return keys::End;
      case 'M':
        return keys::Enter;
      case 'P':
        return keys::F1;
      case 'Q':
        return keys::F2;
      case 'R':
        return keys::F3;
      case 'S':
        return keys::F4;
      default:
        return std::nullopt;
    }
  }
  if (intro != '[') return std::nullopt;
  // CSI: numeric parameters separated by ";", then the final character.
  std::array<int, 2> params = {0, 1};
  int count = 0;
  int value = -1;
  for (size_t i = 1; i + 1 < seq.size(); ++i) {
    const char c = seq[i];
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 1000) return std::nullopt;
    } else if (c == ';') {
      if (count >= 1) return std::nullopt;
      params[static_cast<size_t>(count++)] = value < 0 ? 1 : value;
      value = -1;
    } else {
      return std::nullopt;
    }
  }
  if (value >= 0) params[static_cast<size_t>(count++)] = value;
  const std::optional<char> mod = modifier(count >= 2 ? params[1] : 1);
  if (!mod) return std::nullopt;
  switch (final) {
    case 'A':
      return nav_key(Nav::Up, *mod);
    case 'B':
      return nav_key(Nav::Down, *mod);
    case 'C':
      return nav_key(Nav::Right, *mod);
    case 'D':
      return nav_key(Nav::Left, *mod);
    case 'H':
      return nav_key(Nav::Home, *mod);
    case 'F':
      return nav_key(Nav::End, *mod);
    case 'P':
      return function_key(1, *mod);
    case 'Q':
      return function_key(2, *mod);
    case 'R':
      return function_key(3, *mod);
    case 'S':
      return function_key(4, *mod);
    case 'Z':
      return count == 0 ? std::optional<int>(keys::ShiftTab) : std::nullopt;
    case '~':
      break;
    default:
      return std::nullopt;
  }
  if (count == 0) return std::nullopt;
  switch (params[0]) {
    case 1:
    case 7:
      return nav_key(Nav::Home, *mod);
    case 2:
      return nav_key(Nav::Ins, *mod);
    case 3:
      return nav_key(Nav::Del, *mod);
    case 4:
    case 8:
      return nav_key(Nav::End, *mod);
    case 5:
      return nav_key(Nav::PgUp, *mod);
    case 6:
      return nav_key(Nav::PgDn, *mod);
    case 11:
      return function_key(1, *mod);
    case 12:
      return function_key(2, *mod);
    case 13:
      return function_key(3, *mod);
    case 14:
      return function_key(4, *mod);
    case 15:
      return function_key(5, *mod);
    case 17:
      return function_key(6, *mod);
    case 18:
      return function_key(7, *mod);
    case 19:
      return function_key(8, *mod);
    case 20:
      return function_key(9, *mod);
    case 21:
      return function_key(10, *mod);
    case 23:
      return function_key(11, *mod);
    case 24:
      return function_key(12, *mod);
    default:
      return std::nullopt;
  }
}

std::optional<int> decode_char(char32_t ch) {
  if (ch == 127) return keys::Backspace;
  if (ch < 128) return static_cast<int>(ch);
  std::optional<uint8_t> b = base::unicode_to_cp437(ch);
  if (!b || *b < 128) return std::nullopt;
  return static_cast<int>(*b);
}

// ---------------------------------------------------------------- colours

short curses_color(int pc) {
  static constexpr short kColors[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                       COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return kColors[pc & 7];
}

short color_pair_of(int fore, int back, bool bright_back) {
  return static_cast<short>((bright_back ? 64 : 0) + (back & 7) * 8 + (7 - (fore & 7)));
}

CursesStyle style_of(Attr attr, bool color, bool bright_backs) {
  const int fore = attr & 7;
  const int back = (attr >> 4) & 7;
  const bool bright = (attr & 0x08) != 0;
  CursesStyle s;
  if (color) {
    s.pair = color_pair_of(fore, back, bright_backs && (attr & 0x80) != 0);
    if (bright) s.attrs |= A_BOLD;
    return s;
  }
  // Monochrome: a light background is reverse, blue on black the
  // underline of a monochrome adapter, a colour on itself nothing to see.
  if (fore == back && !bright) s.blank = true;
  if (back != 0) s.attrs |= A_REVERSE;
  if (back == 0 && fore == 1) s.attrs |= A_UNDERLINE;
  if (bright) s.attrs |= A_BOLD;
  return s;
}

// ---------------------------------------------------------------- restore

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// What a signal handler needs to put the terminal back without curses:
// the terminal modes from before, and the bytes that end the full-screen
// mode.  Written once when the terminal is taken over.
struct SafeRestore {
  struct termios modes {};
  bool have_modes = false;
  char reset[512] = {};
  size_t reset_len = 0;
  struct sigaction old_actions[kSignalCount] = {};
  volatile sig_atomic_t armed = 0;
};
SafeRestore g_safe;
CursesTerminal* g_active = nullptr;
bool g_atexit_registered = false;

void add_reset(const char* s) {
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  const size_t n = std::strlen(s);
  if (g_safe.reset_len + n >= sizeof(g_safe.reset)) return;
  std::memcpy(g_safe.reset + g_safe.reset_len, s, n);
  g_safe.reset_len += n;
}

const char* capability(const char* name) {
  return tigetstr(name);
}

extern "C" void restore_on_signal(int sig) {
  if (g_safe.armed) {
    g_safe.armed = 0;
    if (g_safe.reset_len > 0) {
      ssize_t w = ::write(STDOUT_FILENO, g_safe.reset, g_safe.reset_len);
      (void)w;
    }
    if (g_safe.have_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_safe.modes);
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void restore_at_exit() {
  if (g_active != nullptr) g_active->restore();
}

}  // namespace

// ---------------------------------------------------------------- terminal

CursesTerminal::CursesTerminal() {
  if (g_active != nullptr) throw std::runtime_error("the terminal is already in use");
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw std::runtime_error("lawdesk must be run in a terminal");
  // Only the character type: numbers keep the "C" locale's decimal point.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

  g_safe.have_modes = ::tcgetattr(STDIN_FILENO, &g_safe.modes) == 0;
  SCREEN* scr = newterm(nullptr, stdout, stdin);
  if (scr == nullptr) throw std::runtime_error("the terminal type is not known (TERM)");
  set_term(scr);
  active_ = true;
  g_active = this;

  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(50);

  if (::has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= 64) {
    color_ = true;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    bright_backs_ = COLORS >= 16 && COLOR_PAIRS >= 128;
    for (int bright = 0; bright < (bright_backs_ ? 2 : 1); ++bright)
      for (int back = 0; back < 8; ++back)
        for (int fore = 0; fore < 8; ++fore) {
          const short pair = color_pair_of(fore, back, bright != 0);
          const short back_color = static_cast<short>(curses_color(back) + (bright ? 8 : 0));
          if (pair != 0) init_pair(pair, curses_color(fore), back_color);
        }
  }

  mouseinterval(0);
  mouse_ = mousemask(BUTTON1_PRESSED | BUTTON3_PRESSED, nullptr) != 0 && has_mouse();

  g_safe.reset_len = 0;
  add_reset("\x1b[?1000l\x1b[?1002l\x1b[?1006l");
  add_reset(capability("sgr0"));
  add_reset(capability("cnorm"));
  add_reset(capability("rmkx"));
  add_reset(capability("rmcup"));
  struct sigaction sa {};
  sa.sa_handler = restore_on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &sa, &g_safe.old_actions[i]);
  g_safe.armed = 1;
  if (!g_atexit_registered) {
    std::atexit(restore_at_exit);
    g_atexit_registered = true;
  }

  wanted_.assign(static_cast<size_t>(Screen::kRows * Screen::kCols), Cell{});
  erase();
  refresh();
}

CursesTerminal::~CursesTerminal() {
  restore();
}

void CursesTerminal::restore() {
  if (!active_) return;
  active_ = false;
  g_safe.armed = 0;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_safe.old_actions[i], nullptr);
  curs_set(1);
  endwin();
  SCREEN* scr = set_term(nullptr);
  if (scr != nullptr) delscreen(scr);
  g_active = nullptr;
  if (!stdout_.empty()) {
    std::fwrite(stdout_.data(), 1, stdout_.size(), stdout);
    std::fflush(stdout);
    stdout_.clear();
  }
}

bool CursesTerminal::big_enough() const {
  return LINES >= Screen::kRows && COLS >= Screen::kCols;
}

void CursesTerminal::set_cursor_shape(CursorShape shape) {
  if (shape != shape_) cursor_dirty_ = true;
  shape_ = shape;
}

void CursesTerminal::present(const Screen& screen) {
  if (!active_) return;
  if (&screen == last_screen_ && screen.version() == last_version_ && !cursor_dirty_ &&
      !shown_.empty())
    return;
  last_screen_ = &screen;
  last_version_ = screen.version();
  for (int r = 0; r < Screen::kRows; ++r)
    for (int c = 0; c < Screen::kCols; ++c)
      wanted_[static_cast<size_t>(r * Screen::kCols + c)] = screen.at(r, c);
  cursor_row_ = screen.cursor_row();
  cursor_col_ = std::min(screen.cursor_col(), Screen::kCols - 1);
  cursor_on_ = screen.cursor_shown();
  draw();
}

void CursesTerminal::draw() {
  if (!big_enough()) {
    draw_too_small();
    return;
  }
  if (shown_.empty()) {
    clear();  // the next refresh repaints the whole terminal
    // A cell no screen can hold, so that every cell is drawn.
    shown_.assign(wanted_.size(), Cell{0, 0xFF});
    shown_[0] = Cell{1, 0xFE};
  }
  for (int r = 0; r < Screen::kRows; ++r)
    for (int c = 0; c < Screen::kCols; ++c) {
      const size_t i = static_cast<size_t>(r * Screen::kCols + c);
      const Cell cell = wanted_[i];
      if (cell == shown_[i]) continue;
      const CursesStyle style = style_of(cell.attr, color_, bright_backs_);
      wchar_t text[2] = {style.blank ? L' ' : static_cast<wchar_t>(base::cp437_to_unicode(cell.ch)),
                         L'\0'};
      cchar_t cc;
      setcchar(&cc, text, static_cast<attr_t>(style.attrs), style.pair, nullptr);
      mvadd_wch(r, c, &cc);
      shown_[i] = cell;
    }
  if (cursor_on_) {
    curs_set(shape_ == CursorShape::Block ? 2 : 1);
    move(cursor_row_, cursor_col_);
  } else {
    curs_set(0);
  }
  cursor_dirty_ = false;
  refresh();
}

void CursesTerminal::draw_too_small() {
  erase();
  attrset(A_NORMAL);
  // The message in lines of whole words, as wide as the window allows.
  const size_t width = static_cast<size_t>(std::max(COLS, 1));
  std::vector<std::string> lines(1);
  size_t at = 0;
  while (at < kTooSmallMessage.size()) {
    size_t end = kTooSmallMessage.find(' ', at);
    if (end == std::string_view::npos) end = kTooSmallMessage.size();
    std::string word(kTooSmallMessage.substr(at, end - at));
    for (;;) {
      std::string& line = lines.back();
      const size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
      if (need <= width) {
        if (!line.empty()) line += ' ';
        line += word;
        break;
      }
      if (line.empty()) {  // a word wider than the window
        line = word.substr(0, width);
        word.erase(0, width);
      }
      lines.emplace_back();
    }
    at = end + 1;
  }
  int row = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  for (const std::string& line : lines) {
    if (row >= LINES) break;
    mvaddnstr(row++, 0, line.c_str(), static_cast<int>(width));
  }
  curs_set(0);
  refresh();
  shown_.clear();  // all of it again once the window is large enough
}

std::optional<CursesTerminal::Raw> CursesTerminal::read_raw(int timeout_ms) {
  if (!raw_back_.empty()) {
    Raw r = raw_back_.front();
    raw_back_.pop_front();
    return r;
  }
  timeout(timeout_ms);
  wint_t ch = 0;
  const int got = get_wch(&ch);
  if (got == ERR) return std::nullopt;
  return Raw{got == KEY_CODE_YES, static_cast<int>(ch)};
}

std::optional<InputEvent> CursesTerminal::read(int timeout_ms) {
  if (!active_) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    int wait = -1;
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = static_cast<int>(std::max<long long>(left, 0));
    }
    std::optional<Raw> raw = read_raw(wait);
    if (!raw) {
      if (timeout_ms >= 0 && Clock::now() >= deadline) return std::nullopt;
      continue;  // interrupted before the time was up
    }
    if (raw->function && raw->code == KEY_RESIZE) {
      shown_.clear();
      draw();
      continue;
    }
    // Keys typed while the screen cannot be seen are not taken.
    if (!big_enough()) continue;
    if (std::optional<InputEvent> e = decode(*raw)) return e;
  }
}

std::optional<InputEvent> CursesTerminal::decode(const Raw& raw) {
  std::optional<int> key;
  if (raw.function) {
    if (raw.code == KEY_MOUSE) return mouse_event();
    key = decode_curses_key(raw.code);
    if (!key) {
      const char* name = keyname(raw.code);
      if (name != nullptr) key = decode_key_name(name);
    }
  } else if (raw.code == keys::Esc) {
    return decode_escape();
  } else {
    key = decode_char(static_cast<char32_t>(raw.code));
  }
  if (!key) return std::nullopt;
  InputEvent e;
  e.key = *key;
  return e;
}

std::optional<InputEvent> CursesTerminal::decode_escape() {
  InputEvent esc;
  esc.key = keys::Esc;
  // Curses has waited its escape delay already: what follows is there now.
  std::optional<Raw> next = read_raw(0);
  if (!next) return esc;
  if (!next->function && (next->code == '[' || next->code == 'O')) {
    std::string seq(1, static_cast<char>(next->code));
    for (;;) {
      std::optional<Raw> r = read_raw(0);
      if (!r || r->function || r->code > 0x7E || r->code < 0x20) {
        if (r) raw_back_.push_back(*r);
        break;
      }
      seq += static_cast<char>(r->code);
      if (seq[0] == 'O' || (r->code >= 0x40 && seq.size() > 1)) break;
    }
    if (std::optional<int> k = decode_escape_sequence(seq)) {
      InputEvent e;
      e.key = *k;
      return e;
    }
    return std::nullopt;  // a sequence of a key the program has no code for
  }
  std::optional<int> after;
  if (next->function)
    after = decode_curses_key(next->code);
  else if (next->code != keys::Esc)
    after = decode_char(static_cast<char32_t>(next->code));
  if (after) {
    if (std::optional<int> alt = decode_alt(*after)) {
      InputEvent e;
      e.key = *alt;
      return e;
    }
  }
  raw_back_.push_back(*next);
  return esc;
}

std::optional<InputEvent> CursesTerminal::mouse_event() {
  MEVENT ev{};
  if (getmouse(&ev) != OK) return std::nullopt;
  if ((ev.bstate & (BUTTON1_PRESSED | BUTTON3_PRESSED | BUTTON1_CLICKED | BUTTON3_CLICKED)) == 0)
    return std::nullopt;
  if (ev.y < 0 || ev.y >= Screen::kRows || ev.x < 0 || ev.x >= Screen::kCols) return std::nullopt;
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.click = MouseClick{ev.y, ev.x};
  return e;
}

}  // namespace ui
