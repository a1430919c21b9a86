/*
 * Provokes failures inside scoped guards and checks that the state is put back when their scope
 * ends. The printing tests swap in a port that fails on delivery, then look at which error reaches
 * the caller and whether the printer is still routed. The last test nests three guards and expects
 * the selected area, its order and the flag as they were.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "run/guards.h"
#include "support/office.h"

namespace {

// A port whose delivery at the end of the job fails, as a printer that is
// not ready does once the user has answered the retry question with No.
class FailingPort : public ui::PrinterPort {
 public:
  void begin_job() override {}
  void write(std::string_view) override {}
  void end_job() override { throw std::runtime_error("delivery failed"); }
  std::string name() const override { return "LPT1"; }
};

TEST(PrintJob, AFailedDeliveryReachesTheCaller) {
  support::TestOffice office;
  office.printer.set_port(std::make_unique<FailingPort>());
  office.port = nullptr;
  auto print = [&] {
    run::PrintJob job(office.run);
    office.printer.say(1, 0, "Billing entries");
  };
  // Nothing in the lambda's body throws, so the error has to come out of job's destructor, which
  // must therefore be allowed to throw.
  EXPECT_THROW(print(), std::runtime_error);
  EXPECT_FALSE(office.printer.routed());
}

TEST(PrintJob, AnErrorAlreadyLeavingIsTheOneReported) {
  support::TestOffice office;
  office.printer.set_port(std::make_unique<FailingPort>());
  office.port = nullptr;
  auto print = [&] {
    run::PrintJob job(office.run);
    throw std::logic_error("the report's own error");
  };
  // Here end_job fails while the logic_error is already unwinding; a second exception leaving the
  // destructor would end the process through std::terminate.
  EXPECT_THROW(print(), std::logic_error);
  EXPECT_FALSE(office.printer.routed());
}

TEST(Guards, PutBackAsFound) {
  support::TestOffice office;
  office.open_clients();
  {
    run::SelectGuard keep(office.run);
    run::OrderGuard by_name(office.db.current(), 2);
    run::Setting<bool> read_exit(office.run.forms.read_exit, true);
    EXPECT_TRUE(office.run.forms.read_exit);
    // The guards end with SERVICE selected, so by_name has to restore the order of the area it was
    // given, not of the current one.
    office.db.select("SERVICE");
  }
  EXPECT_EQ(office.db.selected(), 1);
  EXPECT_EQ(office.db.current().order(), 1);
  EXPECT_FALSE(office.run.forms.read_exit);
}

}  // namespace
