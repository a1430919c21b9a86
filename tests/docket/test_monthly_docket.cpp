// The monthly docket for the attorney, read back from the printed pages:
// the run dialog, the three-month page, the month grid, the past
// self-imposed deadlines and the critical and general lists.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "docket/m_dpd.h"
#include "docket_fixture.h"
#include "ui/keys.h"

namespace {

namespace k = ui::keys;
using support::layout;
using support::Paper;

// The bars stand in columns 0 and 45, so the month grid is 46 columns wide and leaves room at its
// right for the legend from column 48.
const std::string kGridRule = "|" + std::string(44, '-') + "|";
// Eighty columns, with the bars in 0 and 79 as in the rows of the critical list.
const std::string kListRule = "|" + std::string(78, '-') + "|";

// Notes the screen's "Printing from" line each time it changes while the
// printer takes bytes.
class WatchPort : public ui::MemoryPort {
 public:
  // Keeps a reference to the screen without owning it, so the screen must live longer than the
  // port.
  explicit WatchPort(const ui::Screen& s) : s_(s) {}
  // The bytes go to the memory port first, so the pages can still be read back afterwards. A month
  // takes many writes, but its line is added once, because a text equal to the last one is
  // skipped. The same text may come again later, after another month's line.
  void write(std::string_view bytes) override {
    MemoryPort::write(bytes);
    const std::string line = base::rtrim(s_.text(15, 17, 48));
    if (lines.empty() || lines.back() != line) lines.push_back(line);
  }
  std::vector<std::string> lines;

 private:
  const ui::Screen& s_;
};

// Fixture for whole runs through M_DPD. A test enters its docket, queues the answers of the dialog
// and then reads the printed pages by page, row and column, all counted from 0.
class MonthlyDocket : public docket_test::DocketTest {
 protected:
  // One run from the dialog: start date, months and form typed, the
  // printer readied; then Esc at the next run's date.
  void run_dialog(const std::string& start, const std::string& months, const std::string& form) {
    // The date, the months and the form each move on as soon as their field is full, so no Enter
    // stands between them. The first Enter answers the printer prompt.
    o.type(start);
    o.type(months);
    o.type(form);
    o.key(k::Enter);
    o.key(k::Esc);
    // TCODE2 is set before the play, for runs that open with the three-month page and the past
    // deadlines. The tests of single lists further down clear it, to print a month that is not the
    // first of its run.
    o.run.TCODE2 = true;
    EXPECT_TRUE(o.play([&] { docket::M_DPD(o.run); }));
  }

  // The docket the main run prints: today is 03/20/88.
  void march_docket() {
    // The arguments are date, time, file number, event, the critical code and, where given, a
    // second event line. The code decides where an entry appears: "3" goes to the critical list,
    // "2" is self-imposed, and all but "3" go to the general list. This first one is 79 days old
    // on 03/20/88.
    entry("01/01/88", "REM  ", "100001", "OLD DEADLINE", "2");
    // Lies before the start of 03/15/88. It still marks its day in the grid, which shows the whole
    // month, but stays out of the critical list.
    entry("03/10/88", "09:00", "100002", "FILE BRIEF", "3");
    // Six days old, the first age that falls under "More than 5 days". The next entry is exactly 5
    // days old and still counts under "Less than 5 days".
    entry("03/14/88", "REM  ", "100001", "CALL CLIENT", "2");
    entry("03/15/88", "10:00", "100001", "DRAFT MOTION", "2");
    entry("03/16/88", "REM  ", "200002", "ANSWER DUE", "3");
    entry("03/16/88", "09:30", "100001", "HEARING", "3", "JUDGE ROE");
    entry("03/16/88", "11:00", "200002", "PREPARE EXHIBITS", "2");
    // A self-imposed deadline of today is not past yet: it is missing from the past deadlines and
    // appears in the general list.
    entry("03/20/88", "REM  ", "100001", "TODAY DEADLINE", "2");
    entry("03/22/88", "14:15", "300003", "MEET EXPERT", "2");
    // Neither critical nor self-imposed, so the 25th gets no mark in the grid.
    entry("03/25/88", "REM  ", "100001", "SEND INVOICE", " ");
    // Afternoon times print on the twelve-hour clock: 13:30 here becomes 1:30 and 14:15 above
    // becomes 2:15, while the order on the page stays that of the stored time.
    entry("03/31/88", "13:30", "300003", "DEPOSITION", "3");
    entry("04/01/88", "REM  ", "100001", "APRIL FOOLS CHECK", "1");
    entry("05/01/88", "08:00", "200002", "MAY DAY MEETING", "3");
  }
};

// Compares the rows named in the map and no others, so a test can leave out rows it does not care
// about. On a mismatch the whole page is added to the message.
void expect_lines(const Paper& paper, size_t page, const std::map<size_t, std::string>& lines) {
  for (const auto& [row, text] : lines)
    EXPECT_EQ(paper.text(page, row), text) << "page " << page << " row " << row << "\n"
                                           << paper.dump(page);
}

TEST_F(MonthlyDocket, ThreeMonthsFromTheFifteenthOfMarch) {
  march_docket();
  auto watch = std::make_unique<WatchPort>(o.screen);
  // The printer takes the port over below, so a plain pointer is kept to read its lines after the
  // run. It is good for as long as the printer holds this port.
  WatchPort* seen = watch.get();
  o.printer.set_port(std::move(watch));
  // The office's own pointer has to follow the change, so that it names the port now in use.
  o.port = seen;
  run_dialog("031588", "3", "A");
  // Without this-> the name would mean the local variable being declared, not the fixture's
  // method.
  const Paper paper = this->paper();
  // Page 0 is the three-month page, pages 1 to 3 are the months and pages 4 to 6 their general
  // lists, so a month's general list lies three pages after its grid.
  ASSERT_EQ(paper.size(), 7u);  // three months, their general lists, the three-month page

  // The screen names each month's dates, then again for the general lists.
  EXPECT_EQ(seen->lines,
            (std::vector<std::string>{
                "Printing from 03/15/88 to 03/31/88", "Printing from 04/01/88 to 04/30/88",
                "Printing from 05/01/88 to 05/31/88", "Printing from 03/15/88 to 03/31/88",
                "Printing from 04/01/88 to 04/30/88", "Printing from 05/01/88 to 05/31/88"}));

  // Page 1: the whole of March, critical days "<*nn*>", self-imposed "<nn>".
  const std::map<size_t, std::string> march = {
      {0, layout({{13, "Calendar for March, 1988"}})},
      {1, kGridRule},
      {2, layout({{0, "|   SUN   MON   TUE   WED   THU   FRI   SAT"},
                  {45, "|"},
                  {48, "* * indicates critical deadlines"}})},
      {3, layout({{0, kGridRule}, {48, "< > indicates dates with memos"}})},
      {4,
       layout({{0, "|"}, {16, " 1"}, {22, " 2"}, {28, " 3"}, {34, " 4"}, {40, " 5"}, {45, "|"}})},
      {5, layout({{0, "|"}, {45, "|"}})},
      {6, layout({{0, "|"},
                  {4, " 6"},
                  {10, " 7"},
                  {16, " 8"},
                  {22, " 9"},
                  {26, "<*10*>"},
                  {34, "11"},
                  {40, "12"},
                  {45, "|"}})},
      {7, layout({{0, "|"}, {45, "|"}})},
      {8, layout({{0, "|"},
                  {4, "13"},
                  {9, "<14>"},
                  {15, "<15>"},
                  {20, "<*16*>"},
                  {28, "17"},
                  {34, "18"},
                  {40, "19"},
                  {45, "|"}})},
      {10, layout({{0, "|"},
                   {3, "<20>"},
                   {10, "21"},
                   {15, "<22>"},
                   {22, "23"},
                   {28, "24"},
                   {34, "25"},
                   {40, "26"},
                   {45, "|"}})},
      {12,
       layout(
           {{0, "|"}, {4, "27"}, {10, "28"}, {16, "29"}, {22, "30"}, {26, "<*31*>"}, {45, "|"}})},
      {13, layout({{0, "|"}, {45, "|"}})},
      {14, kGridRule},
      {15, ""},
      {16, layout({{16, "Self Imposed Deadlines That Have Not Been Erased"}})},
      {19, layout({{3, "Less than 5 days old -----------"}})},
      {21, layout({{6, "03/16/88"}, {16, "11:00"}, {22, "200002 PREPARE EXHIBITS"}})},
      {22, layout({{6, "03/15/88"}, {16, "10:00"}, {22, "100001 DRAFT MOTION"}})},
      {24, layout({{3, "More than 5 days old -----------"}})},
      {26, layout({{6, "03/14/88"}, {16, "REM"}, {22, "100001 CALL CLIENT"}})},
      {28, layout({{3, "More than 60 days old -----------"}})},
      {30,
       layout(
           {{6, "01/01/88"}, {16, "REM"}, {22, "100001 OLD DEADLINE"}, {65, "HOL: New Year's"}})},
      {31, ""},
      {34, layout({{22, "REMINDER CALANDER FOR BAKER AND HALE"}, {65, "page 1"}})},
      {38, layout({{0, "|--"},
                   {4, "REMINDERS FOR Wednesday, March 16"},
                   {38, "-------"},
                   {45, "| FILE # | NOTES -----------------|"}})},
      {39, layout({{0, "|**"},
                   {3, "09:30"},
                   {9, "HEARING"},
                   {45, "|"},
                   {47, "100001"},
                   {54, "|"},
                   {79, "|"}})},
      {40, layout({{0, "|"}, {9, "JUDGE ROE"}, {45, "|"}, {54, "|"}, {79, "|"}})},
      {41, layout({{0, "|**"},
                   {5, "REM"},
                   {9, "ANSWER DUE"},
                   {45, "|"},
                   {47, "200002"},
                   {54, "|"},
                   {79, "|"}})},
      {42, layout({{0, "|--"},
                   {4, "REMINDERS FOR Thursday, March 31"},
                   {37, "--------"},
                   {45, "| FILE # | NOTES -----------------|"}})},
      {43, layout({{0, "|**"},
                   {4, "1:30"},
                   {9, "DEPOSITION"},
                   {45, "|"},
                   {47, "300003"},
                   {54, "|"},
                   {79, "|"}})},
      {44, kListRule}};
  // A date stands in column 4 + 6 * weekday, Sunday being 0. The marks grow to the left of it:
  // Thursday the 10th belongs in column 28, its "<*10*>" starts in 26, while Monday the 14th, in
  // column 10, has its "<14>" start in 9. The past deadlines run from the newest to the oldest,
  // and age headings without entries are left out.
  expect_lines(paper, 1, march);
  // Row 44 with the closing rule is the last one, so nothing may follow the critical list on this
  // page.
  EXPECT_EQ(paper.rows(1), 45u);
  // Wide print for the grid's title only; bold for the headings and the
  // critical list's day headings from the date to the notes.
  EXPECT_EQ(paper.wide(1, 0), paper.text(1, 0));
  EXPECT_EQ(paper.wide(1, 1), "");
  // The critical mark of the 10th is not bold in this grid, unlike the marks on the three-month
  // page.
  EXPECT_EQ(paper.bold(1, 6), "");
  EXPECT_EQ(paper.bold(1, 16), paper.text(1, 16));
  EXPECT_EQ(paper.bold(1, 19), paper.text(1, 19));
  // The entries under an age heading stay in normal type.
  EXPECT_EQ(paper.bold(1, 21), "");
  EXPECT_EQ(paper.bold(1, 34), paper.text(1, 34));
  // Bold starts behind the leading "|--" and stops after NOTES, so the trailing dashes are in
  // normal type.
  EXPECT_EQ(paper.bold(1, 38),
            layout({{4, "REMINDERS FOR Wednesday, March 16"}, {38, "-------| FILE # | NOTES"}}));
  EXPECT_EQ(paper.bold(1, 39), "");

  // April ends on a Saturday: the empty week row after it stays.  No
  // critical deadline in April.
  expect_lines(paper, 2,
               {{0, layout({{13, "Calendar for April, 1988"}})},
                {4, layout({{0, "|"}, {34, " 1"}, {40, " 2"}, {45, "|"}})},
                {12, layout({{0, "|"},
                             {4, "24"},
                             {10, "25"},
                             {16, "26"},
                             {22, "27"},
                             {28, "28"},
                             {34, "29"},
                             {40, "30"},
                             {45, "|"}})},
                {13, layout({{0, "|"}, {45, "|"}})},
                {14, layout({{0, "|"}, {45, "|"}})},
                {15, layout({{0, "|"}, {45, "|"}})},
                {16, kGridRule},
                {21, layout({{22, "REMINDER CALANDER FOR BAKER AND HALE"}, {65, "page 1"}})},
                {26, layout({{24, "NO CRITICAL DATES FOR THIS MONTH"}})}});
  // The line that says there are no critical dates, on row 26, ends the page; no closing rule
  // follows it.
  EXPECT_EQ(paper.rows(2), 27u);

  // May, whole from its first day, a Sunday.
  expect_lines(paper, 3,
               {{4, layout({{0, "|"},
                            {2, "<* 1*>"},
                            {10, " 2"},
                            {16, " 3"},
                            {22, " 4"},
                            {28, " 5"},
                            {34, " 6"},
                            {40, " 7"},
                            {45, "|"},
                            // Memorial Day, 05/30/88, is in the month.
                            {48, "HOL under a date: court holiday"}})},
                {12, layout({{0, "|"}, {4, "29"}, {10, "30"}, {16, "31"}, {45, "|"}})},
                {14, kGridRule},
                {19, layout({{22, "REMINDER CALANDER FOR BAKER AND HALE"}, {65, "page 1"}})},
                {23, layout({{0, "|--"},
                             {4, "REMINDERS FOR Sunday, May 1"},
                             {32, "-------------"},
                             {45, "| FILE # | NOTES SUN -------------|"}})},
                {24, layout({{0, "|**"},
                             {3, "08:00"},
                             {9, "MAY DAY MEETING"},
                             {45, "|"},
                             {47, "200002"},
                             {54, "|"},
                             {79, "|"}})},
                {25, kListRule}});
  // One critical entry gives a heading, one row and the rule, rows 23 to 25.
  EXPECT_EQ(paper.rows(3), 26u);

  // The general lists: every entry but the critical ones, March from the
  // 15th, the weekday once per date.
  const std::string dashes79(79, '-');
  // The first row is 03/15/88, as the 14th lies before the start. The critical entries of the 16th
  // and 31st are missing. Column 69 carries SUN for a date on a Sunday, beside the full weekday in
  // column 1.
  expect_lines(
      paper, 4,
      {{4, layout({{14, "GENERAL REMINDER TICKLERS FOR THE MONTH OF March 1988"}})},
       {5, dashes79},
       {9, layout({{1, "Tuesday"},
                   {11, "03/15/88"},
                   {20, "10:00"},
                   {26, "DRAFT MOTION"},
                   {62, "100001"}})},
       {10, layout({{1, "Wednesday"},
                    {11, "03/16/88"},
                    {20, "11:00"},
                    {26, "PREPARE EXHIBITS"},
                    {62, "200002"}})},
       {11, layout({{1, "Sunday"},
                    {11, "03/20/88"},
                    {22, "REM"},
                    {26, "TODAY DEADLINE"},
                    {62, "100001"},
                    {69, "SUN"}})},
       {12,
        layout(
            {{1, "Tuesday"}, {11, "03/22/88"}, {21, "2:15"}, {26, "MEET EXPERT"}, {62, "300003"}})},
       {13, layout({{1, "Friday"},
                    {11, "03/25/88"},
                    {22, "REM"},
                    {26, "SEND INVOICE"},
                    {62, "100001"}})}});
  // Five entries from row 9 end on row 13; this list has no closing rule.
  EXPECT_EQ(paper.rows(4), 14u);
  EXPECT_EQ(paper.bold(4, 4), paper.text(4, 4));
  expect_lines(paper, 5,
               {{4, layout({{14, "GENERAL REMINDER TICKLERS FOR THE MONTH OF April 1988"}})},
                {9, layout({{1, "Friday"},
                            {11, "04/01/88"},
                            {22, "REM"},
                            {26, "APRIL FOOLS CHECK"},
                            {62, "100001"}})}});
  EXPECT_EQ(paper.rows(5), 10u);
  // May has only a critical deadline: its heading stands alone.
  EXPECT_EQ(paper.rows(6), 6u);
  // The heading on row 4 and the dashes on row 5 make up the six rows.
  EXPECT_EQ(paper.text(6, 4),
            layout({{14, "GENERAL REMINDER TICKLERS FOR THE MONTH OF May 1988"}}));
}

// The three-month page goes by today, 03/20/88, and not by the start date typed. With a start in
// January 1989 it must still show March to May 1988, while the month page after it shows January
// 1989.
TEST_F(MonthlyDocket, TheThreeMonthPageStartsWithTodaysMonth) {
  entry("03/10/88", "09:00", "100002", "FILE BRIEF", "3");
  entry("03/16/88", "REM  ", "200002", "ANSWER DUE", "3");
  // Self-imposed but five days ahead of today, so the list of past deadlines must come out as
  // "(None)".
  entry("03/25/88", "REM  ", "200002", "NOT YET DUE", "2");
  entry("05/01/88", "08:00", "200002", "MAY DAY MEETING", "3");
  run_dialog("011589", "1", "A");  // a start date far from today
  const Paper paper = this->paper();
  // The three-month page, the month of January and its general list.
  ASSERT_EQ(paper.size(), 3u);
  expect_lines(
      paper, 0,
      {{4, layout({{25, "CALENDAR FOR NEXT THREE MONTHS"}})},
       {5, layout({{21, "(critical dates are marked with '<>')"}})},
       {11, layout({{35, "MARCH 1988"}})},
       {12, layout({{27, "SUN MON TUE WED THU FRI SAT"}})},
       {13, layout({{36, "1"}, {40, "2"}, {44, "3"}, {48, "4"}, {52, "5"}})},
       {14,
        layout({{28, "6"}, {32, "7"}, {36, "8"}, {40, "9"}, {42, "<10>"}, {47, "11"}, {51, "12"}})},
       {15, layout({{27, "13"},
                    {31, "14"},
                    {35, "15"},
                    {38, "<16>"},
                    {43, "17"},
                    {47, "18"},
                    {51, "19"}})},
       {17, layout({{27, "27"}, {31, "28"}, {35, "29"}, {39, "30"}, {43, "31"}})},
       {18, ""},
       {21, layout({{35, "APRIL 1988"}})},
       {23, layout({{48, "1"}, {52, "2"}})},
       {27,
        layout(
            {{27, "24"}, {31, "25"}, {35, "26"}, {39, "27"}, {43, "28"}, {47, "29"}, {51, "30"}})},
       {31, layout({{36, "MAY 1988"}})},
       {33,
        layout({{26, "< 1>"}, {32, "2"}, {36, "3"}, {40, "4"}, {44, "5"}, {48, "6"}, {52, "7"}})},
       {37, layout({{27, "29"}, {31, "30"}, {35, "31"}})}});
  // Each month has a block of ten rows, with titles on rows 11, 21 and 31. May ends with its fifth
  // week on row 37.
  EXPECT_EQ(paper.rows(0), 38u);
  EXPECT_EQ(paper.wide(0, 4), paper.text(0, 4));
  EXPECT_EQ(paper.wide(0, 5), "");
  // The mark alone is bold, not the other dates of its week. Here the columns are four apart, and
  // a single digit is padded inside the mark, as in "< 1>".
  EXPECT_EQ(paper.bold(0, 14), layout({{42, "<10>"}}));
  EXPECT_EQ(paper.bold(0, 33), layout({{26, "< 1>"}}));
  // The run's own month follows, and no self-imposed deadline is past.
  EXPECT_EQ(paper.text(1, 0), layout({{12, "Calendar for January, 1989"}}));
  // The past deadlines come even though this month page lies far from today; with none to show,
  // "(None)" takes the place of the age headings.
  EXPECT_EQ(paper.text(1, 16), layout({{16, "Self Imposed Deadlines That Have Not Been Erased"}}));
  EXPECT_EQ(paper.text(1, 18), layout({{5, "(None)"}}));
  EXPECT_EQ(paper.text(1, 23),
            layout({{22, "REMINDER CALANDER FOR BAKER AND HALE"}, {65, "page 1"}}));
}

// February 1988 starts on a Monday, so its 29 days end on the Monday of the fifth week and the
// rest of that row stays empty.
TEST_F(MonthlyDocket, FebruaryOfALeapYearEndsOnThe29th) {
  run_dialog("020188", "1", "A");
  const Paper paper = this->paper();
  // The weeks stand on rows 4, 6, 8, 10 and 12, with a row for holiday notes under each. The 15th
  // is in the third week, on row 8, so its HOL comes on row 9.
  expect_lines(paper, 1,
               {{0, layout({{11, "Calendar for February, 1988"}})},
                {4, layout({{0, "|"},
                            {10, " 1"},
                            {16, " 2"},
                            {22, " 3"},
                            {28, " 4"},
                            {34, " 5"},
                            {40, " 6"},
                            {45, "|"},
                            {48, "HOL under a date: court holiday"}})},
                // Washington's Birthday, Monday 02/15/88.
                {9, layout({{0, "|"}, {9, "HOL"}, {45, "|"}})},
                {12, layout({{0, "|"}, {4, "28"}, {10, "29"}, {45, "|"}})},
                {13, layout({{0, "|"}, {45, "|"}})},
                {14, kGridRule}});
}

// ------------------------------------------------------------ the run dialog

TEST_F(MonthlyDocket, TheDialogAsksDateMonthsAndForm) {
  o.type("031588");
  o.type("3");
  // The keys stop after the months, so the picture shows the form question with its A already
  // filled in, although no form was typed.
  EXPECT_FALSE(o.play([&] { docket::M_DPD(o.run); }));  // waits at the form question
  EXPECT_TRUE(support::screen_is(o.shot_now(), R"(
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒╔═════════════════════════════════════════════════╗▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║                                                 ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║ Enter date as mm/dd/yy, ↑ for calendar,         ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║ (CR) for previous date or ESC to exit  03/15/88 ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║ Enter total number of months to print           ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║ including this one - (normally this             ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║ will be three (3))   --> ESC to quit 3          ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║ Print calendar for (A)ttorney or (S)ecretary A  ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║ Enter (A),(S) or ESC to exit.                   ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║                                                 ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║                                                 ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║                                                 ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║                                                 ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒╚═════════════════════════════════════════════════╝▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
                                                              March 20th, 1988
)"));
  // Answers alone must not start the printing; the form and the printer prompt are still open.
  EXPECT_TRUE(o.printed().empty());
}

TEST_F(MonthlyDocket, BadDatesAskAgainAndEscLeavesAtEveryQuestion) {
  // One row of the table is one session: what is typed, and whether the dialog should still be
  // waiting afterwards.
  struct Case {
    const char* name;
    std::vector<std::string> typed;  // texts, "\x1b" an Esc
    bool waits;                      // still in the dialog when the keys run out
  } cases[] = {
      {"month 13", {"133188"}, true},
      {"no 30th of February", {"023088"}, true},
      {"Esc at the date", {"\x1b"}, false},
      {"Esc at the months", {"031588", "\x1b"}, false},
      {"Esc at the form", {"031588", "3", "\x1b"}, false},
      {"Esc at the printer", {"031588", "3", "A", "\x1b"}, false},
      {"a form other than A or S", {"031588", "3", "X"}, true},
  };
  for (const Case& c : cases) {
    // Each case gets its own office, so that no answer, screen or printed page carries over from
    // the case before.
    support::TestOffice office(docket_test::on(1988, 3, 20));
    office.open_docket();
    for (const std::string& t : c.typed) office.type(t);
    // play gives true when M_DPD has returned, which is the opposite of waits.
    EXPECT_EQ(office.play([&] { docket::M_DPD(office.run); }), !c.waits) << c.name;
    EXPECT_TRUE(office.printed().empty()) << c.name;
    if (c.waits) {
      // Back at a question of the dialog; a refused date starts it afresh.
      if (c.typed.size() == 1) {
        // The date field is blank again and the months question, from row 9 on, is not drawn, so
        // the refused date has not been kept.
        EXPECT_EQ(office.text(8, 56, 8), "  /  /  ") << c.name;
        EXPECT_EQ(base::rtrim(office.text(9, 17, 48)), "") << c.name;
      } else {
        // A wrong form letter keeps the date and the months. Row 14, just below the form question,
        // must still be blank, so the dialog has not gone on to the printer.
        EXPECT_EQ(base::rtrim(office.text(14, 17, 48)), "") << c.name;
      }
    } else {
      // Wherever Esc was pressed, the logo screen must be back on rows 0 to 23.
      EXPECT_EQ(office.screen.save(0, 0, 23, 79).cells, office.run.SCR_LOGO.cells) << c.name;
    }
  }
}

TEST_F(MonthlyDocket, EachRunOpensWithTheExtrasAndEnterTakesThePreviousDate) {
  // The last day before the start and the start itself test the lower limit of the general list:
  // the 14th must be left out and the 15th kept.
  entry("03/14/88", "REM  ", "100001", "BEFORE THE START", " ");
  entry("03/15/88", "REM  ", "100001", "ON THE START", " ");
  o.type("031588");
  o.type("1");
  o.type("A");
  o.key(k::Enter);
  // The second run: Enter on the blank date, the form answer kept.
  o.key(k::Enter);
  // The months have to be typed again for the second run, while the Enter after them accepts the
  // form shown and the one after that readies the printer.
  o.type("1");
  o.key(k::Enter);
  o.key(k::Enter);
  o.key(k::Esc);
  o.run.TCODE2 = true;
  EXPECT_TRUE(o.play([&] { docket::M_DPD(o.run); }));
  // A run must leave TCODE2 true, so that the next one opens with the three-month page and the
  // past deadlines too.
  EXPECT_TRUE(o.run.TCODE2);
  const Paper paper = this->paper();
  // Two runs of three pages each: the three-month page, March and the general list. The second run
  // therefore starts at page 3.
  ASSERT_EQ(paper.size(), 6u);
  for (size_t first : {0u, 3u}) {
    EXPECT_EQ(paper.text(first, 4), layout({{25, "CALENDAR FOR NEXT THREE MONTHS"}})) << first;
    EXPECT_EQ(paper.text(first + 1, 0), layout({{13, "Calendar for March, 1988"}})) << first;
    EXPECT_EQ(paper.text(first + 1, 16),
              layout({{16, "Self Imposed Deadlines That Have Not Been Erased"}}))
        << first;
    EXPECT_EQ(
        paper.text(first + 2, 9),
        layout(
            {{1, "Tuesday"}, {11, "03/15/88"}, {22, "REM"}, {26, "ON THE START"}, {62, "100001"}}))
        << first;
    // Row 9 holds the one entry expected and must be the last row; an entry of the 14th would make
    // it eleven.
    EXPECT_EQ(paper.rows(first + 2), 10u) << first;
  }
}

// A start picked in the calendar must limit the list just as a typed one does, and a run of 0
// months must go back to the date without printing, not even the three-month page.
TEST_F(MonthlyDocket, TheCalendarPicksTheStartAndNoMonthsPrintNothing) {
  entry("03/19/88", "REM  ", "100001", "THE DAY BEFORE", " ");
  entry("03/20/88", "REM  ", "100001", "THE DAY PICKED", " ");
  // Up at the date prompt opens the calendar, which stands on today, so a single Enter picks
  // 03/20/88.
  o.key(k::Up);
  o.key(k::Enter);  // today, where the calendar opens
  o.type("1");
  o.type("A");
  o.key(k::Enter);
  o.type("031588");
  // Zero is accepted as an answer: the form and the printer are still asked for before the dialog
  // comes round again.
  o.type("0");
  o.type("A");
  o.key(k::Enter);
  o.key(k::Up);
  o.key(k::Esc);  // Esc in the calendar leaves
  o.run.TCODE2 = true;
  EXPECT_TRUE(o.play([&] { docket::M_DPD(o.run); }));
  const Paper paper = this->paper();
  ASSERT_EQ(paper.size(), 3u);  // the first run only
  // 03/20/88 heads the list. The entry of the 19th, one day before the start, does not appear.
  EXPECT_EQ(paper.text(2, 9), layout({{1, "Sunday"},
                                      {11, "03/20/88"},
                                      {22, "REM"},
                                      {26, "THE DAY PICKED"},
                                      {62, "100001"},
                                      {69, "SUN"}}));
  EXPECT_EQ(paper.rows(2), 10u);
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
}

// ------------------------------------------------------------ page breaks

class MonthlyPages : public MonthlyDocket {
 protected:
  // March 1988 printed as the second month of a run: its grid closes on
  // row 14, so the title stands on row 19 and the list begins on row 23.
  docket::DocketMonth march() {
    // A month set up by hand, so that one list can be printed without the dialog. first and
    // list_start are the same day, so no entry of March is cut off at the start.
    docket::DocketMonth m;
    m.first = m.list_start = *base::Date::from_ymd(1988, 3, 1);
    m.last = *base::Date::from_ymd(1988, 3, 31);
    o.run.TCODE2 = false;
    return m;
  }
  // Builds mm/dd/yy for a day of March 1988. Days below 10 get their zero, as in 03/09/88 and
  // 03/10/88.
  static std::string day(int d) { return (d < 10 ? "03/0" : "03/") + std::to_string(d) + "/88"; }
};

TEST_F(MonthlyPages, TheCriticalListBreaksBetweenDayGroupsPastRow56) {
  // Each day takes two rows, a heading and one entry. From row 23 on, day d has its heading on row
  // 23 + 2 * (d - 1), so day 15 stands on rows 51 and 52 and day 16 begins on row 53, still within
  // the limit.
  for (int d = 1; d <= 15; ++d) entry(day(d), "09:00", "100001", "DAY " + std::to_string(d), "3");
  // Five entries, from 11:00 to 15:00, carry the group of the 16th from row 53 to row 58, across
  // the limit of row 56.
  for (int n = 1; n <= 5; ++n)
    entry(day(16), "1" + std::to_string(n) + ":00", "100001", "LONG DAY " + std::to_string(n), "3");
  // The first group that starts after the limit has been passed, so this one must open the next
  // page.
  entry(day(17), "09:00", "100001", "DAY 17", "3");
  docket::DocketMonth m = march();
  docket::NEWPTICK(o.run, m);
  const Paper paper = this->paper();
  ASSERT_EQ(paper.size(), 2u);
  EXPECT_EQ(paper.text(0, 23).substr(0, 40), "|-- REMINDERS FOR Tuesday, March 1 -----");
  EXPECT_EQ(base::rtrim(paper.text(0, 52).substr(0, 20)), "|**09:00 DAY 15");
  // The day group of the 16th runs on past row 56 before the eject.
  EXPECT_EQ(paper.text(0, 53).substr(0, 41), "|-- REMINDERS FOR Wednesday, March 16 ---");
  EXPECT_EQ(base::rtrim(paper.text(0, 58).substr(0, 20)), "|** 3:00 LONG DAY 5");
  // Row 58 is the last: the page is left without a closing rule, because the list goes on.
  EXPECT_EQ(paper.rows(0), 59u);
  // The next page has no heading.
  for (size_t r = 0; r < 4; ++r) EXPECT_EQ(paper.text(1, r), "") << r;
  EXPECT_EQ(paper.text(1, 4).substr(0, 40), "|-- REMINDERS FOR Thursday, March 17 ---");
  EXPECT_EQ(base::rtrim(paper.text(1, 5).substr(0, 20)), "|**09:00 DAY 17");
  // The rule closes the list once, after the last group.
  EXPECT_EQ(paper.text(1, 6), kListRule);
  EXPECT_EQ(paper.rows(1), 7u);
}

// A day with more critical deadlines than the page holds goes on on the
// next page under its heading again, never past the page's row 65.
TEST_F(MonthlyPages, ALongDayGroupBreaksBeforeTheEndOfThePage) {
  // Each entry has two lines. With the heading on row 23, entry n starts on row 24 + 2 * (n - 1):
  // number 20 takes rows 62 and 63, and number 21 would need rows 64 and 65, so the page has to
  // break before it.
  for (int n = 0; n < 30; ++n)
    entry(day(16), "REM  ", "100001", "MANY " + std::to_string(n + 1), "3", "SECOND LINE");
  docket::DocketMonth m = march();
  docket::NEWPTICK(o.run, m);
  const Paper paper = this->paper();
  ASSERT_EQ(paper.size(), 2u);
  EXPECT_EQ(paper.text(0, 23).substr(0, 41), "|-- REMINDERS FOR Wednesday, March 16 ---");
  EXPECT_LE(paper.rows(0), 65u);
  EXPECT_EQ(base::rtrim(paper.text(0, 62).substr(0, 20)), "|**  REM MANY 20");
  EXPECT_EQ(paper.text(1, 4).substr(0, 41), "|-- REMINDERS FOR Wednesday, March 16 ---");
  // The first entry after the repeated heading is number 21, so the break neither loses nor
  // repeats one, and the two lines of an entry stay together.
  EXPECT_EQ(base::rtrim(paper.text(1, 5).substr(0, 20)), "|**  REM MANY 21");
  EXPECT_EQ(base::rtrim(paper.text(1, 23).substr(0, 20)), "|**  REM MANY 30");
  // Ten entries of two lines fill rows 5 to 24, and the rule follows.
  EXPECT_EQ(paper.text(1, 25), kListRule);
}

TEST_F(MonthlyPages, TheGeneralListBreaksPastRow56) {
  // Four entries a day: numbers 1 to 4 on the 1st, 45 to 48 on the 12th, and number 49 alone on
  // the 13th. The list starts on row 9, so number 48 falls on row 56, the last row allowed.
  for (int n = 0; n < 49; ++n)
    entry(day(1 + n / 4), "REM  ", "100001", "NOTE " + std::to_string(n + 1), "1");
  docket::DocketMonth m = march();
  docket::ENDPTICK(o.run, m);
  const Paper paper = this->paper();
  ASSERT_EQ(paper.size(), 2u);
  // The fourth entry of its date, so the weekday in column 1 is blank, while the SAT in column 69
  // is printed on this row as well.
  EXPECT_EQ(paper.text(0, 56),
            layout({{11, "03/12/88"}, {22, "REM"}, {26, "NOTE 48"}, {62, "100001"}, {69, "SAT"}}));
  EXPECT_EQ(paper.rows(0), 57u);
  // The next page starts on row 4 without the heading. Number 49 is the first of its date, so the
  // weekday is printed.
  EXPECT_EQ(paper.text(1, 4), layout({{1, "Sunday"},
                                      {11, "03/13/88"},
                                      {22, "REM"},
                                      {26, "NOTE 49"},
                                      {62, "100001"},
                                      {69, "SUN"}}));
  EXPECT_EQ(paper.rows(1), 5u);
}

TEST_F(MonthlyPages, PastSelfImposedDeadlinesBreakFromRow50) {
  // 30 of them dated 02/01 to 03/01/88: 48 or more days old.
  for (int n = 0; n < 30; ++n) {
    // Adding n days runs through February with its 29 days, so the last date is 03/01/88. On
    // 03/20/88 the entries are 19 to 48 days old.
    const base::Date d = *base::Date::from_ymd(1988, 2, 1) + n;
    entry(d.mdy(), "09:00", "100001", "SELF " + d.mdy(), "2");
  }
  docket::DocketMonth m = march();
  // prow is the row where CODE2 starts to print. From 16, the first age heading falls on row 19
  // and its first entry on row 21.
  m.prow = 16;
  docket::CODE2(o.run, m);
  const Paper paper = this->paper();
  ASSERT_EQ(paper.size(), 2u);  // the second page is not ejected yet
  // This group holds two entries, 19 and 20 days old. An age of exactly 20 stays here, and the
  // next heading starts with 21 days.
  EXPECT_EQ(paper.text(0, 19), layout({{3, "More than 10 days old -----------"}}));
  EXPECT_EQ(paper.text(0, 21),
            layout({{6, "03/01/88"}, {16, "09:00"}, {22, "100001 SELF 03/01/88"}}));
  EXPECT_EQ(paper.text(0, 24), layout({{3, "More than 20 days old -----------"}}));
  // The entries of 21 to 30 days fill rows 26 to 35, so the next heading comes on row 37 after a
  // blank row.
  EXPECT_EQ(paper.text(0, 37), layout({{3, "More than 30 days old -----------"}}));
  EXPECT_EQ(paper.text(0, 49),
            layout({{6, "02/08/88"}, {16, "09:00"}, {22, "100001 SELF 02/08/88"}}));
  // The entry of 02/08/88 on row 49 is the last one here, as a row number of 50 starts a new page.
  EXPECT_EQ(paper.rows(0), 50u);
  // The group goes on from row 4 without its age heading. The remaining seven entries, 02/07 back
  // to 02/01, take rows 4 to 10.
  EXPECT_EQ(paper.text(1, 4),
            layout({{6, "02/07/88"}, {16, "09:00"}, {22, "100001 SELF 02/07/88"}, {65, "SUN"}}));
  EXPECT_EQ(paper.text(1, 10),
            layout({{6, "02/01/88"}, {16, "09:00"}, {22, "100001 SELF 02/01/88"}}));
  EXPECT_EQ(paper.rows(1), 11u);
  // CODE2 hands back the next free row, now counted on the second page, so that whatever prints
  // after it can go on below the last entry.
  EXPECT_EQ(m.prow, 11);
}

}  // namespace
