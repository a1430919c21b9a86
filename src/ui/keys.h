// Key codes, as the program's screens compare them.
#pragma once

namespace ui::keys {

constexpr int Enter = 13, Esc = 27, Up = 5, Down = 24, Left = 19, Right = 4, PgUp = 18, PgDn = 3,
              Home = 1, End = 6, Ins = 22, Del = 7, Backspace = 8, Tab = 9, ShiftTab = 271,
              CtrlLeft = 26, CtrlRight = 2, CtrlHome = 29, CtrlEnd = 23, CtrlPgUp = 31,
              CtrlPgDn = 30, CtrlW = 23, CtrlY = 25, CtrlT = 20;
// F1 is 28; F2 to F10 are -1 to -9; Alt-F1 to Alt-F10 are -30 to -39.
constexpr int F1 = 28, F2 = -1, F3 = -2, F4 = -3, F5 = -4, F6 = -5, F7 = -6, F8 = -7, F9 = -8,
              F10 = -9, AltF1 = -30;
// Alt + letter.
constexpr int AltQ = 272, AltW = 273, AltE = 274, AltR = 275, AltT = 276, AltY = 277, AltU = 278,
              AltI = 279, AltO = 280, AltP = 281, AltA = 286, AltS = 287, AltD = 288, AltF = 289,
              AltG = 290, AltH = 291, AltJ = 292, AltK = 293, AltL = 294, AltZ = 300, AltX = 301,
              AltC = 302, AltV = 303, AltB = 304, AltN = 305, AltM = 306;

}  // namespace ui::keys
