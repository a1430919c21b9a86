/*
 * Compares the bytes a print device sends to a memory port with the row and column it reports.
 * Positions are reached by blanks, carriage returns, line feeds and form feeds counted from the
 * current position, so the order of the calls decides what is sent. Further tests cover jobs, the
 * echo switches that steer line output, and devices whose port is absent or throws.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/error.h"
#include "ui/print_device.h"
#include "ui/screen.h"

namespace {

struct Rig {
  Rig() {
    auto p = std::make_unique<ui::MemoryPort>();
    // Taken before the move empties p; the device owns the port, so this pointer is good as long
    // as the device keeps it.
    port = p.get();
    device.set_port(std::move(p));
  }
  ui::PrintDevice device;
  ui::MemoryPort* port;
};

TEST(PrintDeviceTest, ReachesRowsByLineFeedsAndColumnsByBlanks) {
  Rig r;
  r.device.route_to_printer(true);
  r.device.say(0, 3, "AB");
  r.device.say(0, 8, "CD");
  r.device.say(2, 1, "E");
  r.device.say(2, 0, "F");  // left of the current column: back to the margin first
  // AB ends at column 5, so three blanks lead to 8; two line ends lead to row 2, and F at column 0
  // needs a bare return.
  EXPECT_EQ(r.port->bytes(), "   AB   CD\r\n\r\n E\rF");
  EXPECT_EQ(r.device.prow(), 2);
  EXPECT_EQ(r.device.pcol(), 1);
}

TEST(PrintDeviceTest, ARowAboveTheCurrentOneEjectsFirst) {
  Rig r;
  r.device.say(5, 0, "x");
  r.port->clear();
  r.device.say(1, 2, "y");
  // The form feed resets to row 0, one line end reaches row 1 and two blanks reach column 2.
  EXPECT_EQ(r.port->bytes(), "\f\r\n  y");
  EXPECT_EQ(r.device.prow(), 1);
  EXPECT_EQ(r.device.pcol(), 3);
  r.port->clear();
  r.device.eject();
  EXPECT_EQ(r.port->bytes(), "\f");
  EXPECT_EQ(r.device.prow(), 0);
  EXPECT_EQ(r.device.pcol(), 0);
}

TEST(PrintDeviceTest, CodesDoNotMoveAndSetprcMovesWithoutPrinting) {
  Rig r;
  r.device.say(0, 4, "ab");
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x1b
  // escape.
  r.device.codes(
      "\x1b"
      "E");
  EXPECT_EQ(r.device.pcol(), 6);
  r.device.setprc(0, 0);
  r.device.say(0, 2, "c");  // columns counted from the position set
  EXPECT_EQ(r.port->bytes(),
            "    ab\x1b"
            "E  c");
  r.device.out("de");
  // c ended at column 3 and out adds its two characters.
  EXPECT_EQ(r.device.pcol(), 5);
}

TEST(PrintDeviceTest, RoutingBeginsAndEndsAJob) {
  struct CountingPort : ui::MemoryPort {
    void end_job() override { ++ends; }
    int ends = 0;
  };
  auto p = std::make_unique<CountingPort>();
  CountingPort* port = p.get();
  ui::PrintDevice device;
  device.set_port(std::move(p));
  device.route_to_printer(true);
  device.say(0, 0, "one");
  device.route_to_printer(false);
  EXPECT_TRUE(!device.routed());
  // A job in which nothing is printed is counted like the others.
  device.route_to_printer(true);
  device.route_to_printer(false);
  EXPECT_EQ(port->jobs(), 2);
  EXPECT_EQ(port->ends, 2);
  // Line output with print echo is a job of its own.
  device.set_print(true);
  device.print_text("x");
  device.set_print(false);
  EXPECT_EQ(port->jobs(), 3);
  EXPECT_EQ(port->ends, 3);
}

TEST(PrintDeviceTest, LineOutputFollowsTheEchoSwitches) {
  Rig r;
  ui::Screen screen;
  r.device.set_screen(&screen);
  screen.set_cursor(3, 10);
  r.device.print_line("to screen");  // print echo is off at first
  r.device.set_print(true);
  r.device.set_console(false);
  r.device.print_line("HEAD");
  r.device.print_text("ER");
  // print_line sends the line end ahead of its text, so ER joins HEAD on row 1 and the column is 4
  // + 2 = 6.
  EXPECT_EQ(r.port->bytes(), "\r\nHEADER");
  EXPECT_EQ(r.device.prow(), 1);
  EXPECT_EQ(r.device.pcol(), 6);
  EXPECT_EQ(screen.text(4, 0, 10), "to screen ");
  // Blank because the console was off when HEAD was printed.
  EXPECT_EQ(screen.text(5, 0, 4), "    ");
}

TEST(PrintDeviceTest, WithoutAPortNothingIsSentButThePositionMoves) {
  ui::PrintDevice device;
  device.route_to_printer(true);
  device.say(3, 5, "abc");
  EXPECT_EQ(device.prow(), 3);
  EXPECT_EQ(device.pcol(), 8);
  device.route_to_printer(false);
}

TEST(PrintDeviceTest, APortThatCannotPrintLetsTheErrorThrough) {
  struct DeadPort : ui::MemoryPort {
    void write(std::string_view) override { throw base::PrinterError("printer not ready"); }
  };
  ui::PrintDevice device;
  device.set_port(std::make_unique<DeadPort>());
  device.route_to_printer(true);
  EXPECT_THROW(device.say(0, 0, "x"), base::PrinterError);
}

}  // namespace
