// The platform adapter: what the program needs of a terminal.
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen.h"
#include "ui/term_output.h"

namespace base {
class FixedClock;
}

namespace ui {

struct MouseClick {
  int row = 0;
  int col = 0;
};

struct InputEvent {
  // A mark is no input: a test's script puts it between keys, and the
  // keyboard hands its number (`key`) to Keyboard::set_on_mark's procedure
  // when the program next takes a key after the keys before it were taken.
  enum class Kind { Key, Mouse, Mark } kind = Kind::Key;
  int key = 0;       // a key code of ui/keys.h
  MouseClick click;  // for Kind::Mouse
  // A character typed that code page 437 lacks: `key` is the nearest letter
  // it is kept as, or 0 when it has none and is refused.
  char32_t typed = 0;
};

// A typed character other than ASCII as its key: its CP437 byte, else its
// nearest letter (with `typed` set), else refused (key 0, `typed` set).
InputEvent typed_event(char32_t ch);

enum class CursorShape { Underline, Block };

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the screen (only what changed since the last call).
  virtual void present(const Screen& screen) = 0;
  // The next key or click; waits up to timeout_ms (-1 for ever, 0 not at
  // all).  nullopt when the time ran out.
  virtual std::optional<InputEvent> read(int timeout_ms) = 0;
  virtual bool mouse_available() = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;
  // The program's standard output ("No mouse installed").
  virtual void write_stdout(std::string_view text) = 0;
  // The bell: a beep, or the terminal's flash where it has no bell.
  virtual void bell() = 0;
};

// The window was closed (SIGHUP) or the program was asked to end (SIGTERM):
// the terminal's next read throws it, so that work under way (a write)
// finishes first, and the program ends as Quit ends it.  Not a
// std::exception: no handler of failures takes it for one.
struct WindowClosed {
  int signal = 0;
};

// Ends a scripted run: a wait found no more input in the script.
class ScriptEnded : public std::runtime_error {
 public:
  ScriptEnded() : std::runtime_error("the key script ended") {}
};

// The terminal of the tests: a script of keys and clicks, and the screens
// that were presented.  A timed wait with an empty script times out at once
// (moving the clock, when one is given); a wait for ever throws ScriptEnded.
// So does the kEmptyPolls-th timed wait in a row on an empty script: a
// procedure that polls for keys for ever would otherwise never end.
class ScriptedTerminal : public Terminal {
 public:
  explicit ScriptedTerminal(base::FixedClock* clock = nullptr, bool mouse = false)
      : clock_(clock), mouse_(mouse) {}

  // Keys as text: each character is its key code; or single codes.
  void type(std::string_view text);
  void key(int code);
  void click(int row, int col);
  // A mark numbered `n` (InputEvent::Kind::Mark): a test's snapshot at the
  // next key wait after the keys typed before it.
  void mark(int n);
  // A character typed as a UTF-8 terminal hands it over (Í, ø, an emoji).
  void typed(char32_t ch);
  size_t pending() const { return script_.size(); }
  // Once the script is read, the window is closed by `signal`: the next
  // wait throws WindowClosed.
  void close_window(int signal) { closed_by_ = signal; }

  void present(const Screen& screen) override;
  std::optional<InputEvent> read(int timeout_ms) override;
  bool mouse_available() override { return mouse_; }
  void set_mouse(bool on) { mouse_ = on; }
  void set_cursor_shape(CursorShape shape) override { shape_ = shape; }
  CursorShape cursor_shape() const { return shape_; }
  void write_stdout(std::string_view text) override { stdout_ += text; }
  const std::string& stdout_text() const { return stdout_; }
  void bell() override { ++bells_; }
  int bells() const { return bells_; }
  int presents() const { return presents_; }

  // The terminal's own record of what it received: each present that
  // changed the screen, as its 25 rows of CP437 text, kept once asked for.
  void keep_presents(bool on) { keep_ = on; }
  // Called with the screen at each present that changed it, so that a test
  // can see what the program had done by then.
  std::function<void(const Screen&)> on_present;
  const std::vector<std::vector<std::string>>& kept() const { return kept_; }
  // With an output given, each present is also encoded as a real terminal
  // would be sent it: the bytes and the floor of each change are kept.
  struct Sent {
    size_t bytes = 0;
    TermFloor floor;
  };
  void set_output(TermOutput* out) { output_ = out; }
  const std::vector<Sent>& sent() const { return sent_; }

 private:
  base::FixedClock* clock_;
  bool mouse_;
  std::deque<InputEvent> script_;
  CursorShape shape_ = CursorShape::Underline;
  std::string stdout_;
  int presents_ = 0;
  int bells_ = 0;
  int empty_polls_ = 0;
  int closed_by_ = 0;
  bool keep_ = false;
  std::vector<std::vector<std::string>> kept_;
  const Screen* last_screen_ = nullptr;
  uint64_t last_version_ = 0;
  TermOutput* output_ = nullptr;
  std::vector<Cell> cells_;
  std::vector<Sent> sent_;

 public:
  static constexpr int kEmptyPolls = 100000;
};

}  // namespace ui
