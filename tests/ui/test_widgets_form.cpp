// Forms: masks, the moves between fields, confirm, READEXIT, exit keys,
// valid conditions, Esc and the key bindings seen from inside a field.
#include <gtest/gtest.h>

#include <vector>

#include "base/text.h"
#include "ui/form.h"
#include "widgets_rig.h"

namespace {

using namespace widgets_test;
namespace keys = ui::keys;
using base::Decimal;

// One row of the string cases. The blanks in `initial` matter: the target keeps the length it
// starts with, so six characters in give six back, with blanks where text was cleared.
struct TextCase {
  const char* name;
  std::string picture;
  std::string initial;
  std::vector<int> script;  // keys; printable ones typed as they stand
  std::string expected;     // the target afterwards
  std::string shown;        // the field on the screen afterwards
};

// Builds a key script from text plus special keys: k("2", {keys::Enter}) gives '2' and then Enter.
// The tail stays empty for cases where the last typed character fills the field and so ends the
// read without Enter.
std::vector<int> k(std::string_view s, std::vector<int> tail = {}) {
  std::vector<int> v(s.begin(), s.end());
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

class TextMasks : public ::testing::TestWithParam<TextCase> {};

// All keys are queued before read(), because read() runs the whole edit and returns only once the
// single field has been left.
TEST_P(TextMasks, EditsTheTargetThroughItsMask) {
  const TextCase& c = GetParam();
  Rig rig;
  ui::FormSettings settings;
  // A local copy is needed because the form writes the edit through the pointer it is given, and
  // the case itself is const.
  std::string value = c.initial;
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(5, 10, "VALUE", &value, c.picture);
  for (int key : c.script) rig.key(key);
  form.read();
  EXPECT_EQ(value, c.expected);
  // Only as many columns as `shown` has are compared. With @S5 that is five, "abcde", while the
  // target holds all seven typed letters and three blanks.
  EXPECT_EQ(rig.text(5, 10, static_cast<int>(c.shown.size())), c.shown);
  // No key may be left over: a read that ended too early, say on a full field before the script
  // was done, would show here.
  EXPECT_EQ(rig.term.pending(), 0u);
}

// In the date cases the cursor steps over each slash, so the six digits 122226 become 12/22/26 and
// fill the field, with no Enter needed. In "1x2" the x is dropped without using up a place, so the
// 2 lands beside the 1. Ctrl-Y after two Rights clears from c onwards. The case names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Form, TextMasks,
    ::testing::Values(
        TextCase{"K_first_key_clears", "@K", "100001", k("2", {keys::Enter}), "2     ", "2     "},
        TextCase{"upper_template", "!!!!", "    ", k("ab1c"), "AB1C", "AB1C"},
        TextCase{"date_literals_skipped", "99/99/99", "  /  /  ", k("122226"), "12/22/26",
                 "12/22/26"},
        TextCase{"digits_only_in_9", "99/99/99", "  /  /  ", k("1x2", {keys::Enter}), "12/  /  ",
                 "12/  /  "},
        TextCase{"upper_function", "@!", "          ", k("smith", {keys::Enter}), "SMITH     ",
                 "SMITH     "},
        TextCase{"overwrite", "", "abcdef", k("XY", {keys::Enter}), "XYcdef", "XYcdef"},
        TextCase{"ctrl_y_clears_to_end", "", "abcdef",
                 k("", {keys::Right, keys::Right, keys::CtrlY, keys::Enter}), "ab    ", "ab    "},
        TextCase{"del_shifts_left", "", "abcdef", k("", {keys::Del, keys::Enter}), "bcdef ",
                 "bcdef "},
        TextCase{"end_and_backspace", "", "abc   ",
                 k("", {keys::End, keys::Backspace, keys::Enter}), "ab    ", "ab    "},
        TextCase{"scrolls_in_window", "@S5", "          ", k("abcdefg", {keys::Enter}),
                 "abcdefg   ", "abcde"},
        TextCase{"phone_mask", "999-999-9999", "            ", k("5125551234"), "512-555-1234",
                 "512-555-1234"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of K_first_key_clears: Right moves to the second place first, so the 9
// overwrites one digit of 100001 and gives 190001. Typed as the first key, it would have cleared
// the rest.
TEST(Form, KClearIsCancelledByACursorMove) {
  Rig rig;
  ui::FormSettings settings;
  std::string value = "100001";
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(5, 10, "MFILE_NMBR", &value, "@K");
  rig.key(keys::Right).type("9").key(keys::Enter);
  form.read();
  EXPECT_EQ(value, "190001");
}

// A field built in one expression edits only its width through its
// picture, and its exit keys end the read.
TEST(Form, AFieldBuiltInOneExpressionKeepsEveryPart) {
  Rig rig;
  ui::FormSettings settings;
  std::string value = "abcdef";
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(ui::field(5, 10, "VALUE", &value).picture("@!").width(3).exits({keys::Up}));
  rig.type("x").key(keys::Up);
  // On an only field Up would otherwise leave the cursor where it is, so it is the exit key that
  // lets this read return.
  EXPECT_EQ(form.read().exit_key, keys::Up);
  // Only x was typed, yet b and c come back as capitals too, since @! applies to the whole
  // three-place part. "def" lies beyond the width and keeps its case.
  EXPECT_EQ(value, "XBCdef");
  EXPECT_EQ(rig.text(5, 10, 4), "XBC ");
}

TEST(Form, InsertModePushesTheRestRight) {
  Rig rig;
  ui::FormSettings settings;
  std::string value = "abcd";
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(5, 10, "V", &value);
  // Ins switches insert on, so x goes in front of abcd. The target stays four long, and the d
  // pushed past the end is lost.
  rig.key(keys::Ins).type("x").key(keys::Enter);
  form.read();
  EXPECT_EQ(value, "xabc");
  // The form works on the caller's settings object, so the insert mode switched on in a field is
  // still on after the read.
  EXPECT_TRUE(settings.insert);
}

struct NumberCase {
  const char* name;
  std::string picture;
  Decimal initial;
  std::vector<int> script;
  Decimal expected;
  // Blanks count here: numbers stand at the right of their template, except with @B, where the
  // padding follows the number.
  std::string shown;
};

class NumberMasks : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberMasks, TypesNumbersAsAClassicGet) {
  const NumberCase& c = GetParam();
  Rig rig;
  ui::FormSettings settings;
  Decimal value = c.initial;
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(7, 21, "MAMOUNT", &value, c.picture);
  for (int key : c.script) rig.key(key);
  form.read();
  EXPECT_EQ(value, c.expected) << value.to_string();
  EXPECT_EQ(rig.text(7, 21, static_cast<int>(c.shown.size())), c.shown);
}

// In "12.5" the point jumps to the decimals, so the 5 becomes tenths and the result is 12.50, or
// 1250 cents. Over 125, typing 35 gives 35, as the first key clears the old number, while Enter
// alone clears nothing and 312.50 stays. 275 in 999 and -5.25 in 9999.99 reach the last place and
// end the read by themselves, so these scripts have no Enter.
INSTANTIATE_TEST_SUITE_P(
    Form, NumberMasks,
    ::testing::Values(NumberCase{"decimal_point_jumps", "9999.99", Decimal{},
                                 k("12.5", {keys::Enter}), Decimal::from_cents(1250), "  12.50"},
                      NumberCase{"whole_number", "999", Decimal::from_int(125),
                                 k("35", {keys::Enter}), Decimal::from_int(35), " 35"},
                      NumberCase{"full_field_leaves", "999", Decimal::from_int(125), k("275"),
                                 Decimal::from_int(275), "275"},
                      NumberCase{"hours", "99.99", Decimal{}, k("2.5", {keys::Enter}),
                                 Decimal::from_cents(250), " 2.50"},
                      NumberCase{"integer_only_typed", "9999.99", Decimal::from_cents(31250),
                                 k("40", {keys::Enter}), Decimal::from_int(40), "  40.00"},
                      NumberCase{"left_aligned_with_comma", "@B 9,999.99", Decimal{},
                                 k("1234.5", {keys::Enter}), Decimal::from_cents(123450),
                                 "1,234.50"},
                      NumberCase{"left_aligned_small", "@B 9,999.99", Decimal{},
                                 k("12.5", {keys::Enter}), Decimal::from_cents(1250), "12.50   "},
                      NumberCase{"enter_alone_keeps", "9999.99", Decimal::from_cents(31250),
                                 k("", {keys::Enter}), Decimal::from_cents(31250), " 312.50"},
                      NumberCase{"negative_below_one", "9999.99", Decimal{},
                                 k("-.5", {keys::Enter}), Decimal::from_cents(-50), "  -0.50"},
                      NumberCase{"negative", "9999.99", Decimal{}, k("-5.25"),
                                 Decimal::from_cents(-525), "  -5.25"},
                      // The first key typed replaces the old value, whichever it is.
                      NumberCase{"point_first_replaces", "9999.99", Decimal::from_int(3),
                                 k(".75", {keys::Enter}), Decimal::from_cents(75), "   0.75"},
                      NumberCase{"minus_first_replaces", "9999.99", Decimal::from_int(3),
                                 k("-2", {keys::Enter}), Decimal::from_int(-2), "  -2.00"}),
    [](const auto& info) { return std::string(info.param.name); });

// A number too large for its template is refused with the field's range on
// the message row (row 24), never stored cut: what follows is refused too,
// Enter included, until the typing is corrected or Esc leaves the value as
// it was.
struct TooLargeCase {
  const char* name;
  std::string picture;
  // Both settings are covered because a full field behaves differently: with confirm off further
  // typing would move on to the next field, with confirm on it stays.
  bool confirm;
  std::string typed;
  // The low end has one digit fewer than the high end because the minus sign takes a place: 999
  // holds -99 to 999, and 9.9 holds -0.9 to 9.9.
  std::string range;
};

class TooLargeNumbers : public ::testing::TestWithParam<TooLargeCase> {};

TEST_P(TooLargeNumbers, AreRefusedWithTheFieldsRange) {
  const TooLargeCase& c = GetParam();
  Rig rig;
  ui::FormSettings settings;
  settings.confirm = c.confirm;
  Decimal value = Decimal::from_int(7), next;
  // Text already on row 24 lets the test see both that the refusal covers it and that it comes
  // back afterwards.
  rig.screen.say(24, 0, "Menu is -> Main");
  std::vector<std::string> row24;
  ui::Form form(rig.screen, rig.keys, settings);
  // NEXT is there to catch spilled digits: if the refused typing ran on into the next field, its
  // value would no longer be zero.
  form.add(7, 21, "MAMOUNT", &value, c.picture).add(8, 21, "NEXT", &next, c.picture);
  rig.type(c.typed).key(keys::Enter);
  // The row has to be read while the form is waiting, after Enter was refused and before Esc is
  // taken. Once read() returns, the old text is back and the message is gone.
  rig.at_next_wait([&] { row24.push_back(rig.text(24, 0, 80)); }).key(keys::Esc);
  const ui::ReadResult r = form.read();
  EXPECT_EQ(r.exit_key, keys::Esc);
  // Field numbers count from 0, so this says that Enter did not move on to NEXT.
  EXPECT_EQ(r.field, 0);
  EXPECT_EQ(value, Decimal::from_int(7)) << value.to_string();
  EXPECT_EQ(next, Decimal{}) << next.to_string();
  // ASSERT rather than EXPECT, because the next check reads row24[0], which must not happen on an
  // empty vector.
  ASSERT_EQ(row24.size(), 1u);
  EXPECT_EQ(base::rtrim(row24[0]),
            "Too large: this field holds " + c.range + " - correct it, or Esc");
  // The message row as it was once the field is left.
  EXPECT_EQ(base::rtrim(rig.text(24, 0, 80)), "Menu is -> Main");
}

// Not every case is about size. 1.999 lies within -99.99 to 999.99, but its third decimal has no
// place in 999.99, and it is refused rather than rounded to 2.00. 1750 outgrows 999 at its fourth
// digit, and 15 needs two places before the point where 9.9 has one. The comma in 999,999.99 takes
// no digit, so 12345678 is two digits too long.
INSTANTIATE_TEST_SUITE_P(
    Form, TooLargeNumbers,
    ::testing::Values(
        TooLargeCase{"amount", "99999.99", false, "123456789.999", "-9999.99 to 99999.99"},
        TooLargeCase{"negative_balance", "99999.99", false, "-123456789012.345",
                     "-9999.99 to 99999.99"},
        TooLargeCase{"whole_numbers_full_with_confirm", "999", true, "1750", "-99 to 999"},
        TooLargeCase{"a_third_decimal_with_confirm", "999.99", true, "1.999", "-99.99 to 999.99"},
        TooLargeCase{"a_length_of_one_place", "9.9", false, "15", "-0.9 to 9.9"},
        TooLargeCase{"grouped", "999,999.99", false, "12345678", "-99,999.99 to 999,999.99"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Form, ATooLargeNumberCorrectedIsTaken) {
  Rig rig;
  ui::FormSettings settings;
  Decimal value;
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(7, 21, "MAMOUNT", &value, "99999.99");
  // 12345 fills the five places before the point, and 6 and 7 are refused without being added. One
  // Backspace therefore leaves 1234, and .5 makes it 1234.50. Had the refused digits been kept, a
  // single Backspace would not be enough.
  rig.type("1234567").key(keys::Backspace).type(".5").key(keys::Enter);
  form.read();
  EXPECT_EQ(value, Decimal::from_cents(123450)) << value.to_string();
}

// Letters typed as a UTF-8 terminal hands them over: those code page 437
// has are kept (in capitals where the field takes capitals, within code page
// 437), one it lacks is kept as its nearest letter and one with no such
// letter is refused, and the message row says what was changed and why.
struct TypedCase {
  const char* name;
  std::string picture;
  // UTF-32, so that one element is one typed character whatever its length in UTF-8.
  std::u32string typed;
  // The bytes expected in the target, in code page 437 and without the trailing blanks of the
  // ten-place field.
  std::string stored;
  std::string message;  // row 24 afterwards ("" for the row as it was)
};

class TypedLetters : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedLetters, AreKeptInCodePage437) {
  const TypedCase& c = GetParam();
  Rig rig;
  ui::FormSettings settings;
  std::string value(10, ' ');
  rig.screen.say(24, 0, "Menu is -> Main");
  std::string row24;
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(5, 10, "MNAME", &value, c.picture);
  for (char32_t ch : c.typed) {
    // Below 0x80 a character is its own key code and goes in as a plain key. The others are handed
    // to the terminal as whole characters, so the form has to convert them itself.
    if (ch < 0x80)
      rig.key(static_cast<int>(ch));
    else
      rig.term.typed(ch);
  }
  // Row 24 is captured before Enter, since leaving the field restores what stood there.
  rig.at_next_wait([&] { row24 = base::rtrim(rig.text(24, 0, 80)); }).key(keys::Enter);
  form.read();
  EXPECT_EQ(base::rtrim(value), c.stored);
  // An empty message stands for no notice at all: the row must then still show the text put there
  // at the start.
  EXPECT_EQ(row24, c.message.empty() ? "Menu is -> Main" : c.message);
  EXPECT_EQ(base::rtrim(rig.text(24, 0, 80)), "Menu is -> Main");
}

// The ending shared by the messages for a replaced and for a refused letter. It is a std::string
// because two literals cannot be joined with +. The case of the lacking capital spells out its own
// ending, as there only the capital is missing.
const std::string kWhy = " - the office's files hold code page 437, which lacks it";

// The nearest letter is found before capitals are made: U+00F8 under @! is reported as kept as o,
// yet stored as O. U+00ED is different, since the code page has it as A1 but lacks its capital, so
// only @! turns it into I. When adding cases, mind that \x takes every hex digit that follows: a
// letter from a to f right after such an escape needs the literal split in two.
INSTANTIATE_TEST_SUITE_P(
    Form, TypedLetters,
    ::testing::Values(
        TypedCase{"kept", "", U"M\u00FCller", "M\x81ller", ""},
        TypedCase{"capitals_in_code_page_437", "@!", U"m\u00FCller \u00E9\u00E5",
                  "M\x9ALLER \x90\x8F", ""},
        TypedCase{"nearest_letter", "", U"Garc\u00CDa", "GarcIa", "U+00CD kept as I" + kWhy},
        TypedCase{"nearest_then_capital", "@!", U"S\u00F8n", "SON", "U+00F8 kept as o" + kWhy},
        TypedCase{"capital_code_page_437_lacks", "@!", U"Garc\u00EDa", "GARCIA",
                  "\xA1 kept as I - the office's files hold code page 437, which lacks its "
                  "capital"},
        TypedCase{"emoji_refused", "", U"Jo\U0001F600e", "Joe", "U+1F600 refused" + kWhy},
        TypedCase{"cjk_refused", "@!", U"ab\u4E2D", "AB", "U+4E2D refused" + kWhy}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Form, DateTargetTakesTheTypedDateOrTheEmptyDate) {
  Rig rig;
  ui::FormSettings settings;
  // `bad` starts as a real date, so finding it empty afterwards proves that the impossible date
  // was stored as empty and did not just leave the old value standing.
  base::Date good, bad = *base::Date::from_ymd(2026, 1, 1);
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(3, 0, "D1", &good).add(4, 0, "D2", &bad);
  // Six digits fill a date field, so each moves on by itself and no Enter is needed. 123126 is
  // 12/31/26, taken as the year 2026, and 023090 is February 30, which does not exist.
  rig.type("123126").type("023090");
  form.read();
  EXPECT_EQ(good, *base::Date::from_ymd(2026, 12, 31));
  EXPECT_TRUE(bad.empty());
  // The impossible date stays on the screen as it was typed.
  EXPECT_EQ(rig.text(4, 0, 8), "02/30/90");
}

TEST(Form, LogicalTakesYesOrNo) {
  Rig rig;
  ui::FormSettings settings;
  bool hold = false, other = true;
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(3, 0, "HOLD", &hold, "Y").add(4, 0, "OTHER", &other);
  // The x is refused and HOLD keeps waiting. Then y fills its single place and moves on, so the n
  // goes to OTHER.
  rig.type("x").type("y").type("n");
  form.read();
  EXPECT_TRUE(hold);
  EXPECT_FALSE(other);
  EXPECT_EQ(rig.text(3, 0, 1), "Y");
  // OTHER has no Y picture, so false is shown as F although the key typed was n.
  EXPECT_EQ(rig.text(4, 0, 1), "F");
}

TEST(Form, ConfirmOffTypingPastTheEndMovesOn) {
  Rig rig;
  ui::FormSettings settings;
  std::string a = "    ", b = "  ";
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(1, 0, "A", &a, "!!!!").add(2, 0, "B", &b);
  // abcd fills A, so the first z already belongs to B. The second z fills B, the last field, which
  // ends the read without Enter.
  rig.type("abcdzz");
  ui::ReadResult r = form.read();
  EXPECT_EQ(a, "ABCD");
  EXPECT_EQ(b, "zz");
  EXPECT_EQ(r.field, 1);
  EXPECT_TRUE(r.updated);
}

TEST(Form, ConfirmOnAFullFieldWaitsForEnter) {
  Rig rig;
  ui::FormSettings settings;
  settings.confirm = true;
  std::string a = "    ", b = "  ";
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(1, 0, "A", &a, "!!!!").add(2, 0, "B", &b);
  // The same typing as with confirm off, but here the two z's find A full and are dropped. Enter
  // then moves to B, where q and another Enter finish the read.
  rig.type("abcdzz").key(keys::Enter).type("q").key(keys::Enter);
  form.read();
  EXPECT_EQ(a, "ABCD");
  EXPECT_EQ(b, "q ");
}

TEST(Form, UpAndDownMoveBetweenFields) {
  Rig rig;
  ui::FormSettings settings;
  std::string a = "aa", b = "bb", c = "cc";
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(1, 0, "A", &a).add(2, 0, "B", &b).add(3, 0, "C", &c);
  // Down to B, Down to C, Up to B, type; Up on the first field stays there.
  rig.key(keys::Down).key(keys::Down).key(keys::Up).type("x");
  rig.key(keys::Up).key(keys::Up).type("y").key(keys::Down).key(keys::Down);
  // Down on the last field stays there; Enter ends the read.
  rig.key(keys::Down).type("z").key(keys::Enter);
  ui::ReadResult r = form.read();
  // Each letter replaces the first place of its field, because entering a field puts the cursor at
  // its start.
  EXPECT_EQ(a, "ya");
  EXPECT_EQ(b, "xb");
  EXPECT_EQ(c, "zc");
  EXPECT_EQ(r.exit_key, keys::Enter);
  EXPECT_EQ(r.field, 2);
}

TEST(Form, ReadExitEndsOnUpAtTheFirstAndDownAtTheLast) {
  // This k is the key under test and hides the helper k() inside the loop.
  for (int k : {keys::Up, keys::Down}) {
    Rig rig;
    ui::FormSettings settings;
    settings.read_exit = true;
    std::string a = "aa", b = "bb";
    ui::Form form(rig.screen, rig.keys, settings);
    form.add(1, 0, "A", &a).add(2, 0, "B", &b);
    // Down ends the read only from the last field, so Enter first moves from A to B. Up is tested
    // on A, where the read starts.
    if (k == keys::Down) rig.key(keys::Enter);
    rig.type("q").key(k);
    ui::ReadResult r = form.read(0);
    EXPECT_EQ(r.exit_key, k);
    // The caller can learn the key from either place: the result and the key source must agree.
    EXPECT_EQ(rig.keys.last_key(), k);
    EXPECT_EQ(r.field, k == keys::Up ? 0 : 1);
    EXPECT_EQ(k == keys::Up ? a : b, k == keys::Up ? "qa" : "qb");
  }
}

TEST(Form, ExitKeysEndTheReadFromOneField) {
  Rig rig;
  ui::FormSettings settings;
  std::string date = "12/01/26", rate = "125";
  ui::Form form(rig.screen, rig.keys, settings);
  ui::Field f;
  f.row = 6;
  f.col = 21;
  f.name = "MDATE";
  f.target = &date;
  f.picture = "99/99/99";
  // Without these, Down would just move on to MTIMEKEEP, as it is not the last field. They belong
  // to this field alone.
  f.exit_keys = {keys::Up, keys::Down};
  form.add(f).add(7, 22, "MTIMEKEEP", &rate, "999");
  rig.type("0").key(keys::Down);
  ui::ReadResult r = form.read();
  EXPECT_EQ(r.exit_key, keys::Down);
  EXPECT_EQ(r.field, 0);
  // The 0 replaces only the first digit of 12/01/26. What was typed before the exit key is kept,
  // unlike with Esc.
  EXPECT_EQ(date, "02/01/26");
  EXPECT_TRUE(form.fields().empty());  // a read clears the form
}

TEST(Form, ValidIsTestedOnEveryLeaveButEsc) {
  struct Case {
    const char* name;
    int leave;  // the key that tries to leave B with "N" typed
    std::vector<int> exit_keys;
  };
  for (const Case& c :
       {Case{"enter", keys::Enter, {}}, Case{"up", keys::Up, {}}, Case{"down", keys::Down, {}},
        Case{"ctrl_w", keys::CtrlW, {}}, Case{"exit_key", keys::Up, {keys::Up}}}) {
    Rig rig;
    ui::FormSettings settings;
    // Needed for the count below: with confirm off, the N would fill the one-place field and leave
    // it by itself, so the condition would run once more before the key under test.
    settings.confirm = true;
    std::string a = "a", b = " ";
    int calls = 0;
    ui::Form form(rig.screen, rig.keys, settings);
    ui::Field fb;
    fb.row = 2;
    fb.name = "B";
    fb.target = &b;
    // The condition looks at b itself, not at the typed text, so the form has to store the edit in
    // the target before it calls this.
    fb.valid = [&] {
      ++calls;
      return b == "Y";
    };
    fb.exit_keys = c.exit_keys;
    form.add(1, 0, "A", &a).add(std::move(fb));
    // Refused, the cursor stays on B; Y then passes and Enter ends the read.
    rig.key(keys::Enter).type("N").key(c.leave).type("Y").key(keys::Enter);
    ui::ReadResult r = form.read();
    EXPECT_EQ(b, "Y") << c.name;
    // One call refuses the N and one passes the Y. A third would mean a test on a mere keystroke,
    // and a single one that the leaving key slipped by untested.
    EXPECT_EQ(calls, 2) << c.name;
    EXPECT_EQ(r.field, 1) << c.name;
    EXPECT_EQ(rig.term.pending(), 0u) << c.name;
  }
  // Esc leaves without the test.
  Rig rig;
  ui::FormSettings settings;
  settings.confirm = true;
  std::string b = " ";
  int calls = 0;
  ui::Form form(rig.screen, rig.keys, settings);
  // The comma counts the call and then returns false, so this condition refuses whatever is typed.
  form.add(1, 0, "B", &b, "", [&] { return ++calls, false; });
  rig.type("N").key(keys::Esc);
  EXPECT_EQ(form.read().exit_key, keys::Esc);
  EXPECT_EQ(calls, 0);
}

TEST(Form, RefusedFieldKeepsTheCursor) {
  Rig rig;
  ui::FormSettings settings;
  std::string drive = " ";
  ui::Form form(rig.screen, rig.keys, settings);
  // The condition sees the capital made by the "!" picture. z becomes Z, outside A to M, so the
  // field is not left; c then replaces it as C and passes. With confirm off each letter fills the
  // field and so triggers the test without Enter.
  form.add(12, 33, "SCRPROG", &drive, "!", [&] { return drive[0] >= 'A' && drive[0] <= 'M'; });
  rig.type("z").type("c");
  form.read();
  EXPECT_EQ(drive, "C");
  EXPECT_EQ(rig.term.pending(), 0u);
}

TEST(Form, EscPutsBackTheFieldBeingEdited) {
  Rig rig;
  ui::FormSettings settings;
  std::string a = "aaa", b = "bbb";
  Decimal n = Decimal::from_int(7);
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(1, 0, "A", &a).add(2, 0, "B", &b).add(3, 0, "N", &n, "999");
  // A and B are left with Enter and keep their edits. Only N is still being edited when Esc comes,
  // so the 12 typed there is dropped and 7 returns.
  rig.type("x").key(keys::Enter).type("yy").key(keys::Enter).type("12").key(keys::Esc);
  ui::ReadResult r = form.read();
  EXPECT_EQ(rig.text(3, 0, 3), "  7");
  EXPECT_EQ(a, "xaa");
  EXPECT_EQ(b, "yyb");
  EXPECT_EQ(n, Decimal::from_int(7));
  EXPECT_EQ(r.exit_key, keys::Esc);
  EXPECT_EQ(rig.keys.last_key(), keys::Esc);
  // The edits to A and B count as an update, though the read ended with Esc.
  EXPECT_TRUE(r.updated);
}

TEST(Form, EscShowsTheTextAndDateAsTheyWereBeforeTheEdit) {
  Rig rig;
  ui::FormSettings settings;
  std::string a = "aaa";
  base::Date d = *base::Date::from_ymd(2026, 2, 1);
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(1, 0, "A", &a).add(2, 0, "D", &d);
  rig.type("x").key(keys::Esc);
  form.read();
  EXPECT_EQ(rig.text(1, 0, 3), "aaa");
  // The first read emptied the form, so the fields are added again for the second.
  form.add(1, 0, "A", &a).add(2, 0, "D", &d);
  // Enter passes A unchanged, then 12 goes over the month of 02/01/26. Esc must bring back the 02
  // on the screen as well as in d.
  rig.key(keys::Enter).type("12").key(keys::Esc);
  form.read();
  EXPECT_EQ(rig.text(2, 0, 8), "02/01/26");
  EXPECT_EQ(d, *base::Date::from_ymd(2026, 2, 1));
}

TEST(Form, EscAfterARefusedValidPutsBackTheOldValue) {
  Rig rig;
  ui::FormSettings settings;
  std::string a = "ok";
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(1, 0, "A", &a, "", [&] { return a == "ok"; });
  // By the time Esc comes, "no" has already been written to `a`, because the condition reads it
  // there. Putting the screen back is therefore not enough: the form must also return the target
  // to its value from before the edit.
  rig.type("no").key(keys::Enter).key(keys::Esc);
  form.read();
  EXPECT_EQ(a, "ok");
}

TEST(Form, NothingTypedIsNotAnUpdate) {
  Rig rig;
  ui::FormSettings settings;
  std::string a = "aaa";
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(1, 0, "A", &a);
  // Moving the cursor and leaving with Enter change no character, so callers can rely on `updated`
  // to tell a visit from an edit.
  rig.key(keys::Right).key(keys::Enter);
  EXPECT_FALSE(form.read().updated);
}

TEST(Form, CtrlWAndPageKeysEndTheRead) {
  for (int k : {keys::CtrlW, keys::PgDn, keys::PgUp}) {
    Rig rig;
    ui::FormSettings settings;
    std::string a = "aa", b = "bb";
    ui::Form form(rig.screen, rig.keys, settings);
    form.add(1, 0, "A", &a).add(2, 0, "B", &b);
    // The key is pressed on A with B still to come, so the read must end at once, without a visit
    // to B and with the typed q kept.
    rig.type("q").key(k);
    ui::ReadResult r = form.read();
    EXPECT_EQ(r.exit_key, k);
    EXPECT_EQ(r.field, 0);
    EXPECT_EQ(a, "qa");
  }
}

TEST(Form, ActiveFieldIsEnhancedAndLeftFieldsNormal) {
  Rig rig;
  ui::FormSettings settings;
  std::string a = "aaa", b = "bbb";
  ui::Attr a_while_b = 0, b_while_b = 0;
  // The bound key works as a probe: it runs while the form waits in B, the only moment when one
  // field is active and another has been left. After read() both would be normal.
  rig.keys.bind(keys::F2, [&](const ui::WaitPlace&) {
    a_while_b = rig.attr(1, 0);
    b_while_b = rig.attr(2, 0);
  });
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(1, 0, "A", &a).add(2, 0, "B", &b);
  rig.key(keys::Enter).key(keys::F2).key(keys::Enter);
  form.read();
  EXPECT_EQ(a_while_b, rig.normal());
  EXPECT_EQ(b_while_b, rig.enhanced());
  EXPECT_EQ(rig.attr(2, 0), rig.normal());
}

TEST(Form, BoundKeysSeeTheFieldName) {
  Rig rig;
  ui::FormSettings settings;
  std::vector<std::string> seen;
  // The form fills in only the field name; the procedure and line set here must pass through to
  // the bound key unchanged.
  rig.keys.set_place({"PB1", 40, ""});
  rig.keys.bind(keys::F1, [&](const ui::WaitPlace& p) {
    seen.push_back(p.proc + ":" + std::to_string(p.line) + ":" + p.var);
  });
  std::string a = "a", b = "b";
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(1, 0, "MDATE", &a).add(2, 0, "MFILE_NMBR", &b);
  rig.key(keys::F1).key(keys::Enter).key(keys::F1).key(keys::Enter);
  form.read();
  EXPECT_EQ(seen, (std::vector<std::string>{"PB1:40:MDATE", "PB1:40:MFILE_NMBR"}));
  EXPECT_EQ(rig.keys.place().var, "");  // put back after the read
  EXPECT_EQ(a, "a");                    // the bound key typed nothing
}

TEST(Form, ABoundKeySetsTheNumberBeingEditedRoundedToItsDecimals) {
  Rig rig;
  ui::FormSettings settings;
  std::vector<bool> fitted;
  std::vector<int> decimals;
  // Captured by reference, so giving `put` a new value further down changes what the same binding
  // sets.
  Decimal put = Decimal::from_cents(23335);  // 233.35
  rig.keys.bind(keys::AltA, [&](const ui::WaitPlace& p) {
    decimals.push_back(p.decimals);
    // A text field offers no set_number, so it is tested before the call, and false is recorded
    // for that field.
    fitted.push_back(p.set_number && p.set_number(put));
  });
  std::string name = "SMITH";
  Decimal hours, fee;
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(1, 0, "NAME", &name).add(2, 0, "HOURS", &hours, "99.99").add(3, 0, "FEE", &fee, "9999");
  rig.key(keys::AltA).key(keys::Enter);  // a text: nothing to set
  rig.key(keys::AltA);                   // 233.35 does not fit 99.99
  rig.key(keys::Enter);
  // 9999 has no decimals, so 233.35 is rounded to 233 and fits. HOURS takes two decimals but only
  // two digits before the point, which is why the same number was refused there.
  rig.key(keys::AltA).key(keys::Enter);  // 233 in 9999
  form.read();
  EXPECT_EQ(fitted, (std::vector<bool>{false, false, true}));
  // A text field and a whole number both report 0 decimals, so this alone does not tell them
  // apart.
  EXPECT_EQ(decimals, (std::vector<int>{0, 2, 0}));
  EXPECT_EQ(name, "SMITH");
  EXPECT_EQ(hours, Decimal());
  EXPECT_EQ(fee, Decimal::from_int(233));
  EXPECT_EQ(rig.text(3, 0, 4), " 233");

  // Set, then typed over: the first key clears the value as on entering.
  Decimal again;
  put = Decimal::from_cents(1250);
  form.add(2, 0, "HOURS", &again, "99.99");
  rig.key(keys::AltA).key(keys::Enter);
  form.read();
  EXPECT_EQ(again, Decimal::from_cents(1250));
  form.add(2, 0, "HOURS", &again, "99.99");
  // Alt-A sets 12.50, and the 3 then replaces it whole, giving 3 rather than an edit of 12.50.
  rig.key(keys::AltA).type("3").key(keys::Enter);
  form.read();
  EXPECT_EQ(again, Decimal::from_int(3));
}

TEST(Form, ShowDrawsEveryFieldEnhanced) {
  Rig rig;
  ui::FormSettings settings;
  std::string name = "SMITH";
  Decimal bal = Decimal::from_cents(123450);
  ui::Form form(rig.screen, rig.keys, settings);
  form.add(4, 19, "CLIENTNAME", &name, "@!").add(20, 17, "PREV_BAL", &bal, "99,999.99");
  // show() only draws: no key is queued, and none is needed. Every field is enhanced here, while
  // during a read only the active one is.
  form.show();
  EXPECT_EQ(rig.text(4, 19, 5), "SMITH");
  EXPECT_EQ(rig.text(20, 17, 9), " 1,234.50");
  EXPECT_EQ(rig.attr(20, 17), rig.enhanced());
}

}  // namespace
