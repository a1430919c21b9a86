/*
 * Turns what a curses terminal delivers into the program's key codes and mouse clicks, and puts
 * the program's screen of cells onto that terminal. Curses handles only the modes and the input.
 * The pictures go from present() through wanted_ and draw() to output_, whose bytes are written
 * straight to standard output. Input goes through read(), read_raw() and decode(), which lean on
 * the free decode functions. The constructor checks the terminal before taking it over, and
 * restore() gives it back. The globals g_safe, g_active and g_end_asked let signal handlers and
 * the exit hook work without the object at hand.
 */
#include "ui/curses_terminal.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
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
// Of term.h, whose macros (lines, columns ...) must not reach this file.
extern "C" {
int setupterm(const char* name, int fd, int* err);
struct term* set_curterm(struct term* t);
int del_curterm(struct term* t);
}

namespace ui {

// ---------------------------------------------------------------- keys

namespace {

// The program's code of function key n (1-12) with a modifier: 0 none,
// 's' shift, 'c' ctrl, 'a' alt.
std::optional<int> function_key(int n, char mod) {
  // F11 and F12 have codes only without a modifier; with one they fail the range check below and
  // yield nothing.
  if (n == 11 && mod == 0) return -40;
  if (n == 12 && mod == 0) return -41;
  if (n < 1 || n > 10) return std::nullopt;
  switch (mod) {
    case 0:
      // F1 stands apart because the formula would give 0 for it; F2 to F10 become -1 to -9. The
      // modified rows go on without a gap: shift -10 to -19, ctrl -20 to -29, alt -30 to -39.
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

// Shift is treated as no modifier, so Shift+Left moves like Left. Ctrl has codes for six of the
// ten keys; Ctrl with Up, Down, Ins or Del, and Alt with any of them, give nothing.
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

// Translates a key curses has recognised itself. The keypad corners count as Home, End, PgUp and
// PgDn, and shifted arrows as the plain ones. A code with no case here gives nothing, and decode()
// then tries the key's name.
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
    // The number folds back to 1-12 within its group: F13 becomes 1 with shift (-10), F25 becomes
    // 1 with ctrl (-20), F49 becomes 1 with alt (-30). Numbers 37 to 48, the Ctrl+Shift group,
    // match no line and fall through to nothing.
    const int n = k - KEY_F(0);
    if (n <= 12) return function_key(n, 0);
    if (n <= 24) return function_key(n - 12, 's');
    if (n <= 36) return function_key(n - 24, 'c');
    if (n >= 49) return function_key(n - 48, 'a');
  }
  return std::nullopt;
}

// Handles keys whose curses code is not a fixed constant but whose name is known. "kLFT5" splits
// into "kLFT" and 5, which is ctrl, and so gives CtrlLeft; "kUP3" is Alt+Up, for which nav_key()
// has no code.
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

// Takes a key already decoded and gives its Alt form, for terminals that send Esc ahead of the
// key. Upper and lower case letters give the same code. The range test reads backwards because the
// function key codes run downwards from F2 to F10.
std::optional<int> decode_alt(int key) {
  if (key >= 'a' && key <= 'z') return kAltLetters[static_cast<size_t>(key - 'a')];
  if (key >= 'A' && key <= 'Z') return kAltLetters[static_cast<size_t>(key - 'A')];
  if (key == keys::F1) return keys::AltF1;
  if (key <= keys::F2 && key >= keys::F10) return key - 30;  // -1 .. -9 to -31 .. -39
  return std::nullopt;
}

// Decodes what follows the Esc, without the Esc itself. "O" takes exactly one more character. "["
// takes up to two numbers and a final character: "[1;5C" leaves params at 1 and 5, so the final C
// with ctrl gives CtrlRight, while "[15~" is F5 by its first number.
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
  // -1 means no digit seen yet, which keeps an empty parameter apart from a typed 0.
  int value = -1;
  for (size_t i = 1; i + 1 < seq.size(); ++i) {
    const char c = seq[i];
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      // Stops a long run of digits before the multiplication by ten could overflow the int.
      if (value > 1000) return std::nullopt;
    } else if (c == ';') {
      // A second ";" would mean a third parameter, and params has room for two.
      if (count >= 1) return std::nullopt;
      params[static_cast<size_t>(count++)] = value < 0 ? 1 : value;
      value = -1;
    } else {
      return std::nullopt;
    }
  }
  if (value >= 0) params[static_cast<size_t>(count++)] = value;
  // Without a second parameter the modifier is 1, the plain key. An unknown one, such as 4,
  // rejects the whole sequence rather than passing as the plain key.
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
  // The "~" keys are told apart only by their first number, so one without a number means nothing.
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

// Gives ASCII as itself and other characters as their CP437 byte. A match below 128 is refused,
// since that value would be read as an ASCII character or control key.
std::optional<int> decode_char(char32_t ch) {
  if (ch == 127) return keys::Backspace;
  if (ch < 128) return static_cast<int>(ch);
  std::optional<uint8_t> b = base::unicode_to_cp437(ch);
  if (!b || *b < 128) return std::nullopt;
  return static_cast<int>(*b);
}

// If the character has an exact code, only the key is set. Otherwise the character itself is kept
// in typed, and the key becomes the nearest CP437 byte when that is a printable one.
InputEvent typed_event(char32_t ch) {
  InputEvent e;
  if (std::optional<int> k = decode_char(ch)) {
    e.key = *k;
    return e;
  }
  e.typed = ch;
  // Below 32 are the glyphs of control bytes: never taken for a key.
  std::optional<uint8_t> b = base::cp437_nearest(ch);
  if (b && *b >= 0x20 && *b != 0x7F) e.key = *b;
  return e;
}

// ---------------------------------------------------------------- restore

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// What a signal handler needs to put the terminal back without curses:
// the terminal modes from before, and the bytes that end the full-screen
// mode.  Written once when the terminal is taken over.
struct SafeRestore {
  // Taken before curses changes anything, so that these are the modes the program was started
  // with.
  struct termios modes {};
  bool have_modes = false;
  // A fixed buffer, filled beforehand, because a signal handler may neither allocate memory nor
  // look up terminal strings.
  char reset[512] = {};
  size_t reset_len = 0;
  struct sigaction old_actions[kSignalCount] = {};
  // Nonzero only while the terminal is held. The handler clears it before restoring, so a second
  // signal does not restore again.
  volatile sig_atomic_t armed = 0;
};
SafeRestore g_safe;
// The one terminal in use, or null. The constructor sets it and restore() clears it; it does not
// own the object.
CursesTerminal* g_active = nullptr;
bool g_atexit_registered = false;

// Appends one string to the bytes the handler will write. Null and -1 are the two ways tigetstr()
// reports a missing string. One that does not fit is left out whole, so the buffer never ends in
// half a sequence.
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

// A closed window (SIGHUP) or a request to end (SIGTERM): noted here, and
// the next read of the terminal ends the program as Quit does.
volatile sig_atomic_t g_end_asked = 0;

// Hangup and terminate are only noted while the terminal is held, so that read() can end the
// program in an orderly way. The other signals restore the terminal at once, using only write()
// and tcsetattr(), which a handler may call.
extern "C" void restore_on_signal(int sig) {
  if ((sig == SIGHUP || sig == SIGTERM) && g_safe.armed) {
    g_end_asked = sig;
    return;
  }
  if (g_safe.armed) {
    g_safe.armed = 0;
    if (g_safe.reset_len > 0) {
      ssize_t w = ::write(STDOUT_FILENO, g_safe.reset, g_safe.reset_len);
      (void)w;
    }
    if (g_safe.have_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_safe.modes);
  }
  // With the default action back in place the signal is raised again, so the parent process sees
  // the program die of that signal and not exit normally.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// exit() does not destroy automatic objects, so without this hook the terminal could stay in
// full-screen mode. After a normal restore() g_active is null and nothing happens.
void restore_at_exit() {
  if (g_active != nullptr) g_active->restore();
}

}  // namespace

// ---------------------------------------------------------------- terminal

namespace {

// The terminal type as the messages name it.
std::string term_name() {
  const char* t = std::getenv("TERM");
  return t == nullptr || *t == '\0' ? std::string("(not set)") : std::string(t);
}

// Accepts only a string with content; tigetstr() gives -1 for a name that is not a string
// capability and null for an absent one.
bool is_string_cap(const char* s) {
  return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0';
}

// A terminfo string without its padding ("$<5>", "$<2*/>"): the delays of
// terminals of old, which a terminal of today does not need.
std::string without_padding(const char* s) {
  std::string out;
  if (!is_string_cap(s)) return out;
  for (const char* p = s; *p != '\0'; ++p) {
    // Jumps to the closing ">" and lets the loop step over it, so "ab$<5>c" becomes "abc". A "$<"
    // that is never closed is kept as ordinary text.
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string cursor_to(const char* cup, int row, int col) {
  const char* s = tiparm(cup, row, col);
  return s == nullptr ? std::string() : without_padding(s);
}

}  // namespace

// The terminal's entry, checked before anything is drawn: it must move the
// cursor to any cell (its padding aside); the ANSI sequences drive it when
// its cursor move is the ANSI one, its own strings otherwise.
TermCaps terminal_caps(const char* term) {
  const std::string name = term == nullptr ? term_name() : std::string(term);
  int err = 0;
  // Passing err makes setupterm() return on failure; with a null pointer it would print a message
  // and end the process.
  if (setupterm(term, STDOUT_FILENO, &err) != OK)
    throw TerminalRefused("TERM=" + name +
                          " is not a terminal type known here; set TERM to the terminal's type");
  const char* cup = tigetstr("cup");
  const bool hardcopy = tigetflag("hc") > 0;
  if (!is_string_cap(cup) || hardcopy || cursor_to(cup, 0, 0).empty()) {
    // The entry loaded here is released on each way out after setupterm() succeeds. Strings from
    // tigetstr() belong to it, which is why the results are held as std::string copies.
    del_curterm(set_curterm(nullptr));
    throw TerminalRefused("TERM=" + name +
                          " cannot place the cursor; set TERM to the terminal's type");
  }
  // Two cells are compared to prove both the form and the counting: cell 0,0 must come out as 1;1
  // and cell 24,79 as 25;80, row before column and both from 1.
  const bool ansi = cursor_to(cup, 0, 0) == "\x1b[1;1H" && cursor_to(cup, 24, 79) == "\x1b[25;80H";
  TermCaps caps;
  caps.hpa = is_string_cap(tigetstr("hpa"));
  const int colors = tigetnum("colors");
  caps.color = colors >= 8 && is_string_cap(tigetstr("setaf"));
  caps.bright_backs = colors >= 16;
  const bool am = tigetflag("am") > 0;
  const bool xenl = tigetflag("xenl") > 0;
  // Writing the bottom right cell may scroll a terminal that wraps at the margin (am), unless it
  // holds the wrap back until the next character (xenl).
  caps.last_cell_safe = !am || xenl;
  // Clears the two cursor strings first, so that a terminal that is not ANSI gets only strings
  // from its own entry.
  if (!ansi) caps.cursor_hidden = caps.cursor_normal = "";
  if (const char* s = tigetstr("civis"); is_string_cap(s)) caps.cursor_hidden = without_padding(s);
  if (const char* s = tigetstr("cnorm"); is_string_cap(s)) caps.cursor_normal = without_padding(s);
  if (const char* s = tigetstr("cvvis"); is_string_cap(s))
    caps.cursor_block = without_padding(s);
  else
    caps.cursor_block = caps.cursor_normal;
  caps.bell = without_padding(tigetstr("bel"));
  if (caps.bell.empty()) caps.bell = without_padding(tigetstr("flash"));
  if (!ansi) {
    TermCaps::Own own;
    // Every cell's cursor move is worked out now, row by row, because the entry is gone after this
    // function; the move to row r, column c is at r * kCols + c.
    own.cup.reserve(static_cast<size_t>(Screen::kRows * Screen::kCols));
    for (int r = 0; r < Screen::kRows; ++r)
      for (int c = 0; c < Screen::kCols; ++c) own.cup.push_back(cursor_to(cup, r, c));
    own.clear = without_padding(tigetstr("clear"));
    own.sgr0 = without_padding(tigetstr("sgr0"));
    own.bold = without_padding(tigetstr("bold"));
    own.rev = without_padding(tigetstr("rev"));
    own.smul = without_padding(tigetstr("smul"));
    caps.own = std::move(own);
    caps.color = false;
    caps.hpa = false;
  }
  del_curterm(set_curterm(nullptr));
  return caps;
}

namespace {

// write() may take only part of the bytes, so it is repeated from where it stopped, and again
// after an interruption by a signal.
void write_all(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + at, bytes.size() - at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone
    }
    at += static_cast<size_t>(n);
  }
}

}  // namespace

// The order matters: all checks that can refuse come before newterm(), the old modes are saved
// before curses changes them, and g_safe is filled before its handlers are installed. Only one
// terminal can be held at a time.
CursesTerminal::CursesTerminal() {
  if (g_active != nullptr) throw std::runtime_error("the terminal is already in use");
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw TerminalRefused("lawdesk must be run in a terminal");
  TermCaps caps = terminal_caps(nullptr);
  // Only the character type: numbers keep the "C" locale's decimal point.
  // Keys typed arrive as UTF-8 whatever the locale says.
  std::setlocale(LC_CTYPE, "");
  // Curses reads wide characters by the locale, so a UTF-8 one is needed; if the user's is not,
  // C.UTF-8 is tried before giving up.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 &&
      std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
    throw TerminalRefused("no UTF-8 locale; set LANG to one (such as C.UTF-8)");

  g_safe.have_modes = ::tcgetattr(STDIN_FILENO, &g_safe.modes) == 0;
  SCREEN* scr = newterm(nullptr, stdout, stdin);
  if (scr == nullptr) throw TerminalRefused("the terminal type " + term_name() + " is not known");
  set_term(scr);
  active_ = true;
  g_active = this;

  // In raw mode Ctrl+C and the like arrive as keys instead of raising signals.
  raw();
  noecho();
  // Keeps carriage return from being turned into newline on input, so Enter and Ctrl+J stay
  // different.
  nonl();
  intrflush(stdscr, FALSE);
  // Milliseconds curses waits after an Esc for the rest of a key's sequence; a longer wait would
  // make the Esc key itself feel slow.
  set_escdelay(50);
  // Keys are read through a pad, which curses never draws: everything the
  // terminal shows is written by TermOutput.
  input_ = newpad(1, 1);
  keypad(input_, TRUE);

  color_ = caps.color;
  bright_backs_ = caps.bright_backs;
  bell_ = caps.bell;
  output_ = std::make_unique<TermOutput>(caps);

  // With no interval curses does not wait to join press and release into a click, so a press is
  // reported at once.
  mouseinterval(0);
  mouse_ = mousemask(BUTTON1_PRESSED | BUTTON3_PRESSED, nullptr) != 0 && has_mouse();

  g_safe.reset_len = 0;
  add_reset("\x1b[?1000l\x1b[?1002l\x1b[?1006l");
  add_reset("\x1b[0m");
  add_reset(capability("cnorm"));
  add_reset(capability("rmkx"));
  add_reset(capability("rmcup"));
  struct sigaction sa {};
  sa.sa_handler = restore_on_signal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a signal interrupts a waiting read, which lets read() look at g_end_asked.
  sa.sa_flags = 0;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &sa, &g_safe.old_actions[i]);
  // Set last, once both the bytes and the handlers are in place.
  g_safe.armed = 1;
  if (!g_atexit_registered) {
    std::atexit(restore_at_exit);
    g_atexit_registered = true;
  }

  // The full-screen mode, cleared once by curses; from here on the pad is
  // all curses has, and it is never drawn.
  erase();
  refresh();
  wanted_.assign(static_cast<size_t>(Screen::kRows * Screen::kCols), Cell{});
}

CursesTerminal::~CursesTerminal() {
  restore();
}

// Can be called more than once: active_ is cleared first, so the destructor or the exit hook after
// an earlier call does nothing.
void CursesTerminal::restore() {
  if (!active_) return;
  active_ = false;
  g_safe.armed = 0;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_safe.old_actions[i], nullptr);
  // The capability must be looked up while curses still has its terminal entry, so before endwin()
  // and delscreen().
  write_all("\x1b[0m" + std::string(capability("cnorm") ? capability("cnorm") : ""));
  if (input_ != nullptr) delwin(input_);
  input_ = nullptr;
  // Curses believes the screen blank: clear it for real, so that the
  // normal screen comes back as the program found it.
  clearok(curscr, TRUE);
  endwin();
  SCREEN* scr = set_term(nullptr);
  if (scr != nullptr) delscreen(scr);
  g_active = nullptr;
  // Text held back in stdout_ is printed only now, on the normal screen, where it stays readable
  // after the full-screen mode has ended.
  if (!stdout_.empty()) {
    std::fwrite(stdout_.data(), 1, stdout_.size(), stdout);
    std::fflush(stdout);
    stdout_.clear();
  }
}

bool CursesTerminal::big_enough() const {
  return LINES >= Screen::kRows && COLS >= Screen::kCols;
}

void CursesTerminal::bell() {
  if (active_) write_all(bell_);
}

void CursesTerminal::set_cursor_shape(CursorShape shape) {
  shape_ = shape;
}

// Copies the screen's cells into wanted_ and draws them. Nothing is done when the same screen
// comes with the same version and cursor, unless the too-small message is showing. The copy lets
// read() redraw after a resize without the Screen.
void CursesTerminal::present(const Screen& screen) {
  if (!active_) return;
  TermCursor cursor;
  cursor.shown = screen.cursor_shown() && screen.editing();
  cursor.block = shape_ == CursorShape::Block;
  cursor.row = screen.cursor_row();
  // The cursor column may stand past the last cell, where the terminal has no place for it.
  cursor.col = std::min(screen.cursor_col(), Screen::kCols - 1);
  if (&screen == last_screen_ && screen.version() == last_version_ && cursor == cursor_ &&
      !too_small_)
    return;
  last_screen_ = &screen;
  last_version_ = screen.version();
  cursor_ = cursor;
  for (int r = 0; r < Screen::kRows; ++r)
    for (int c = 0; c < Screen::kCols; ++c)
      wanted_[static_cast<size_t>(r * Screen::kCols + c)] = screen.at(r, c);
  draw();
}

void CursesTerminal::draw() {
  if (!big_enough()) {
    draw_too_small();
    return;
  }
  too_small_ = false;
  write_all(output_->update(wanted_, cursor_));
}

void CursesTerminal::draw_too_small() {
  too_small_ = true;
  // The message in lines of whole words, as wide as the window allows.
  const size_t width = static_cast<size_t>(std::max(COLS, 1));
  std::vector<std::string> lines(1);
  size_t at = 0;
  while (at < kTooSmallMessage.size()) {
    size_t end = kTooSmallMessage.find(' ', at);
    if (end == std::string_view::npos) end = kTooSmallMessage.size();
    std::string word(kTooSmallMessage.substr(at, end - at));
    for (;;) {
      // Fetched anew on each turn, because emplace_back() may move the lines and leave an older
      // reference dangling.
      std::string& line = lines.back();
      const size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
      if (need <= width) {
        if (!line.empty()) line += ' ';
        line += word;
        break;
      }
      if (line.empty()) {  // a word wider than the window
        // Fills this line and carries the rest over: at width 5 "terminal" becomes "termi" and
        // then "nal".
        line = word.substr(0, width);
        word.erase(0, width);
      }
      lines.emplace_back();
    }
    at = end + 1;
  }
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  // Centres the lines: in a window of 10 rows two lines start at (10 - 2) / 2 = 4, which ++row
  // turns into the terminal's row 5. More lines than rows start at the top, and the surplus is
  // dropped.
  int row = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  for (const std::string& line : lines) {
    if (row >= LINES) break;
    out += "\x1b[" + std::to_string(++row) + "H" + line;
  }
  out += capability("civis") ? capability("civis") : "";
  write_all(out);
  output_->invalidate();  // all of it again once the window is large enough
}

// Hands out a key put back by decode_escape() before asking the terminal. A timeout of -1 waits
// without limit and 0 only looks.
std::optional<CursesTerminal::Raw> CursesTerminal::read_raw(int timeout_ms) {
  if (!raw_back_.empty()) {
    Raw r = raw_back_.front();
    raw_back_.pop_front();
    return r;
  }
  wtimeout(input_, timeout_ms);
  wint_t ch = 0;
  const int got = wget_wch(input_, &ch);
  if (got == ERR) return std::nullopt;
  // The flag is needed because curses key codes overlap with character codes: the same number can
  // be an arrow key or a letter.
  return Raw{got == KEY_CODE_YES, static_cast<int>(ch)};
}

// A negative timeout waits until there is an event; otherwise nothing is returned once the time is
// up. Resizes and keys without a code are dealt with inside the loop and do not end the wait. A
// noted hangup or terminate leaves as WindowClosed.
std::optional<InputEvent> CursesTerminal::read(int timeout_ms) {
  if (!active_) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  // Fixed once, so that ignored keys and interruptions use up the time instead of starting it
  // again.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    if (g_end_asked != 0) throw WindowClosed{g_end_asked};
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
      // After a resize what the terminal shows can no longer be relied on, so wanted_ is drawn in
      // full, or the message if the window is now too small.
      output_->invalidate();
      draw();
      continue;
    }
    // Keys typed while the screen cannot be seen are not taken.
    if (!big_enough()) continue;
    if (std::optional<InputEvent> e = decode(*raw)) return e;
  }
}

// Sorts one raw key by kind; an empty result makes read() go on waiting. The Esc test must come
// before the one for codes below 128, which would return Esc at once and leave the rest of its
// sequence to be taken as typed text.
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
  } else if (raw.code < 128) {
    key = decode_char(static_cast<char32_t>(raw.code));
  } else {
    return typed_event(static_cast<char32_t>(raw.code));
  }
  if (!key) return std::nullopt;
  InputEvent e;
  e.key = *key;
  return e;
}

// Decides whether an Esc is the key itself, the start of a sequence or an Alt prefix. Esc then x
// gives AltX. Esc then 1 has no Alt code, so Esc is returned and the 1 put back for the next read.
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
      // A function key or a character outside 0x20-0x7E cannot belong to the sequence; it is put
      // back so that it is not lost, and what has been gathered is decoded as it stands.
      if (!r || r->function || r->code > 0x7E || r->code < 0x20) {
        if (r) raw_back_.push_back(*r);
        break;
      }
      seq += static_cast<char>(r->code);
      // After "O" one character ends the sequence; after "[" a character from 0x40 up does, while
      // digits and ";" lie below that and go on.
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

// Only presses and clicks of buttons 1 and 3 count. A window larger than the screen can report
// positions beyond the cells, and those are dropped.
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
