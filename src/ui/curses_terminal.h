// The real terminal on any UTF-8 terminal of at least 80 x 25.  What it
// shows is written by TermOutput (ui/term_output.h): CP437 cells as their
// Unicode glyphs, PC attributes as the eight ANSI colours (bold for a bright
// foreground; the bright colours for a bright background where the terminal
// has sixteen) or, on a monochrome terminal, as reverse, underline and bold.
// Keys come through ncursesw (read through a pad, which curses never draws)
// and are decoded to the program's key codes (ui/keys.h); clicks of either
// button come through the terminal's mouse reporting.  The terminal is put
// back as it was however the program ends: the destructor, an exit handler,
// and handlers of SIGINT, SIGQUIT, SIGABRT and SIGSEGV that restore it with
// async-signal-safe calls only.  SIGHUP (the window closed) and SIGTERM are
// noted instead: the next read throws WindowClosed, and the program ends as
// Quit ends it.
#pragma once
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen.h"
#include "ui/term_output.h"
#include "ui/terminal.h"

struct _win_st;  // curses' WINDOW

namespace ui {

// The message shown instead of the screen while the window is too small.
inline constexpr std::string_view kTooSmallMessage =
    "lawdesk needs a terminal of at least 80 x 25 - please enlarge the window";

// Key decoding, free of any terminal.
// A curses function-key code (KEY_UP, KEY_F(n), ...) as a program key code.
std::optional<int> decode_curses_key(int curses_key);
// An extended key by its terminfo name ("kLFT5" is Ctrl+Left).
std::optional<int> decode_key_name(std::string_view name);
// The key after an ESC prefix: Alt+letter, Alt+F1..F10 (given as the
// program's F-key code), or nullopt when ESC and the key stay apart.
std::optional<int> decode_alt(int program_key);
// A sequence after ESC that curses left undecoded: "[A", "[1;5D", "OP",
// "[11~" ...
std::optional<int> decode_escape_sequence(std::string_view seq);
// A typed character: ASCII as it is (DEL as Backspace), any other character
// as its CP437 byte; nullopt when CP437 has none.
std::optional<int> decode_char(char32_t ch);

// A terminal the program cannot draw on (not a terminal, a type without
// cursor addressing such as "dumb", no UTF-8 character set): the program
// says so in one line and ends with exit code 2 before drawing anything.
class TerminalRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a terminal type (TERM's when null) is driven, from its terminfo
// entry; throws TerminalRefused for one that cannot place the cursor.
TermCaps terminal_caps(const char* term);

class CursesTerminal : public Terminal {
 public:
  // Takes over the terminal; throws std::runtime_error when there is none.
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // The colour-display test of the start-up.
  bool color_display() const { return color_; }
  bool has_colors() const { return color_; }

  void present(const Screen& screen) override;
  std::optional<InputEvent> read(int timeout_ms) override;
  bool mouse_available() override { return mouse_; }
  void set_cursor_shape(CursorShape shape) override;
  // Kept until the terminal is put back, then written to standard output.
  void write_stdout(std::string_view text) override { stdout_ += text; }
  void bell() override;

  // Puts the terminal back (also done by the destructor); idempotent.
  void restore();

 private:
  struct Raw {
    bool function = false;  // a curses KEY_* code
    int code = 0;
  };
  std::optional<Raw> read_raw(int timeout_ms);
  std::optional<InputEvent> decode(const Raw& raw);
  std::optional<InputEvent> decode_escape();
  std::optional<InputEvent> mouse_event();
  bool big_enough() const;
  void draw();
  void draw_too_small();

  _win_st* input_ = nullptr;  // the pad keys are read through
  std::unique_ptr<TermOutput> output_;
  bool active_ = false;
  bool color_ = false;
  bool bright_backs_ = false;
  bool mouse_ = false;
  CursorShape shape_ = CursorShape::Underline;
  std::string stdout_;
  std::string bell_;          // the terminal's bell (or flash)
  std::deque<Raw> raw_back_;  // read ahead after an ESC and not used

  // What the program last presented.
  std::vector<Cell> wanted_;
  TermCursor cursor_;
  bool too_small_ = false;
  const Screen* last_screen_ = nullptr;
  uint64_t last_version_ = 0;
};

}  // namespace ui
