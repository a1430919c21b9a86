// What a user does on a screen, in the words of the screen tests.
//
//   support::answer(office, {"122226", "", "100001"});  // date, rate kept, casefile
//   support::press(office, ui::keys::Enter, 5);         // five fields left as they are
#pragma once
#include <initializer_list>
#include <string_view>

#include "support/office.h"
#include "ui/keys.h"

namespace support {

// Answers the fields one after another: each text is typed and Enter
// pressed after it; an empty text is Enter alone (the field keeps what it
// shows).
inline void answer(TestOffice& office, std::initializer_list<std::string_view> fields) {
  for (std::string_view field : fields) {
    office.type(field);
    office.key(ui::keys::Enter);
  }
}

// Presses one key `times` times.
inline void press(TestOffice& office, int key, int times = 1) {
  for (int i = 0; i < times; ++i) office.key(key);
}

}  // namespace support
