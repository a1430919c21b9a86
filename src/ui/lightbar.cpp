// The light-bar menu: a bar moved over prompts by the cursor keys.
#include "ui/lightbar.h"

#include <cctype>

#include "base/text.h"
#include "ui/keys.h"

namespace ui {

namespace {

// The letter that chooses a prompt: its first character after leading blanks.
char choosing_letter(const std::string& text) {
  for (char c : text)
    if (c != ' ') return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A blank prompt gives 0, which no typed character matches, so only the bar can choose it.
  return 0;
}

}  // namespace

int menu_to(Screen& screen, Keyboard& keys, const std::vector<Prompt>& prompts, int start,
            const LightBarOptions& options) {
  const int n = static_cast<int>(prompts.size());
  if (n == 0) return 0;
  // One message anywhere makes the row belong to the menu: lighting a prompt without a message
  // then blanks the previous one's text.
  bool has_messages = false;
  for (const Prompt& p : prompts) has_messages = has_messages || !p.message.empty();

  const Colors& c = screen.colors();
  for (const Prompt& p : prompts) screen.say(p.row, p.col, p.text, c.normal);

  auto show = [&](int i, bool lit) {
    const Prompt& p = prompts[static_cast<size_t>(i)];
    screen.say(p.row, p.col, p.text, lit ? c.enhanced : c.normal);
    if (lit && has_messages && options.message_row >= 0 && options.message_row < Screen::kRows) {
      screen.clear_eol(options.message_row, 0);
      int col = options.center_message ? base::CENTER(p.message) : 0;
      screen.say(options.message_row, col < 0 ? 0 : col, p.message);
    }
    // Set for unlit prompts too, so callers draw the old prompt first and the new one last.
    screen.set_cursor(p.row, p.col);
  };

  // With 5 prompts, 3 starts at index 2, while 0 or 6 falls back to index 0.
  int cur = start >= 1 && start <= n ? start - 1 : 0;
  show(cur, true);
  while (true) {
    // A key with a binding runs its handler inside this call and never reaches the switch.
    int k = keys.wait_key_bound();
    int next = cur;
    switch (k) {
      case keys::Esc:
        return 0;
      case keys::Enter:
      case keys::PgUp:
      case keys::PgDn:
        return cur + 1;
      case keys::Up:
      case keys::Left:
        // From the first of 5 prompts this gives index 4 with wrap; without it the index stays 0
        // and nothing is redrawn.
        next = cur > 0 ? cur - 1 : (options.wrap ? n - 1 : cur);
        break;
      case keys::Down:
      case keys::Right:
        next = cur < n - 1 ? cur + 1 : (options.wrap ? 0 : cur);
        break;
      case keys::Home:
        next = 0;
        break;
      case keys::End:
        next = n - 1;
        break;
      default:
        // Leaves out the blank, the negative function keys and the Alt codes from 272 up. Among
        // prompts sharing a letter the first wins, wherever the bar stands.
        if (k > 32 && k < 256) {
          char letter = static_cast<char>(std::toupper(k));
          for (int i = 0; i < n; ++i) {
            if (choosing_letter(prompts[static_cast<size_t>(i)].text) == letter) {
              // Unlit before lit also matters when i equals cur, as the prompt must end up
              // highlighted.
              show(cur, false);
              show(i, true);
              return i + 1;
            }
          }
        }
        break;
    }
    if (next != cur) {
      show(cur, false);
      cur = next;
      show(cur, true);
    }
  }
}

}  // namespace ui
