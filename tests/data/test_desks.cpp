// The desks of one office and their locks on its lock file.  Two
// OfficeDesks of one process are two open files, and so two desks to the
// kernel's locks.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/files.h"
#include "data/desks.h"
#include "tmpdir.h"

namespace {

namespace fs = std::filesystem;

std::string lines(const std::string& program, int process, bool in_use) {
  return "program " + program + "\nhost pc\nprocess " + std::to_string(process) +
         "\nsince 2027-01-04 09:00:00\nstate " + (in_use ? "in-use" : "ended") + "\n";
}

struct GaveUp : std::runtime_error {
  GaveUp() : std::runtime_error("gave up") {}
};

TEST(OfficeDesks, DesksComeInBesideEachOtherAndNameEachOther) {
  datatest::TempDir dir;
  const fs::path lock = dir.path / "LAWDESK.LCK";
  data::OfficeDesks a(lock, false);
  ASSERT_TRUE(a.join());
  a.write_place(lines("lawdesk", 11, true));
  // A lone desk's file is its lines and nothing else.
  EXPECT_EQ(base::read_file(lock), lines("lawdesk", 11, true));
  EXPECT_FALSE(a.others_in());
  {
    data::OfficeDesks b(lock, false);
    ASSERT_TRUE(b.join());
    b.write_place(lines("lawdesk", 22, true));
    EXPECT_NE(a.place(), b.place());
    EXPECT_TRUE(a.others_in());
    ASSERT_EQ(a.others().size(), 1u);
    EXPECT_EQ(a.others()[0].line(), "lawdesk on host pc, process 22, since 2027-01-04 09:00:00");
    // Neither has the office alone while the other is in; the one that
    // tried stays in.
    EXPECT_FALSE(a.try_alone());
    EXPECT_FALSE(b.try_alone());
    EXPECT_TRUE(b.others_in());
  }
  // The one that went is no longer live; its mark stays for the next start.
  EXPECT_FALSE(a.others_in());
  const auto all = a.desks();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[1].in_use);
  EXPECT_FALSE(all[1].live);
  ASSERT_TRUE(a.try_alone());
  {
    data::OfficeDesks c(lock, false);
    EXPECT_FALSE(c.join());  // the office is had alone
  }
  a.end_alone();
  data::OfficeDesks d(lock, false);
  EXPECT_TRUE(d.join());
  // The place of the desk that ended uncleanly is taken last.
  EXPECT_NE(d.place(), all[1].place);
}

TEST(OfficeDesks, AWriteStepMovesTheCountersOnlyWhileOthersAreIn) {
  datatest::TempDir dir;
  const fs::path lock = dir.path / "LAWDESK.LCK";
  data::OfficeDesks a(lock, false);
  ASSERT_TRUE(a.join());
  a.write_place(lines("lawdesk", 11, true));
  const int current = data::OfficeDesks::counter_of("CURRENT");
  EXPECT_EQ(current, data::OfficeDesks::counter_of("current"));
  a.begin(data::OfficeDesks::Hold::Write);
  a.end({current});
  EXPECT_EQ(base::read_file(lock), lines("lawdesk", 11, true));  // alone: nothing to tell

  data::OfficeDesks b(lock, false);
  ASSERT_TRUE(b.join());
  data::OfficeDesks::Counters before, after;
  b.begin(data::OfficeDesks::Hold::Read);
  b.read_counters(before);
  b.end({});
  a.begin(data::OfficeDesks::Hold::Write);
  a.end({current});
  b.begin(data::OfficeDesks::Hold::Read);
  b.read_counters(after);
  b.end({});
  for (int i = 0; i < data::OfficeDesks::kCounters; ++i)
    EXPECT_EQ(after[static_cast<size_t>(i)],
              before[static_cast<size_t>(i)] + (i == current ? 1u : 0u))
        << i;
}

TEST(OfficeDesks, ADeskWaitsForAnothersWriteStepAndMayGiveUp) {
  datatest::TempDir dir;
  const fs::path lock = dir.path / "LAWDESK.LCK";
  data::OfficeDesks a(lock, false), b(lock, false);
  ASSERT_TRUE(a.join());
  ASSERT_TRUE(b.join());
  int waits = 0;
  b.on_wait([&](bool waiting) {
    if (waiting && ++waits == 2) throw GaveUp();
  });
  a.begin(data::OfficeDesks::Hold::Write);
  EXPECT_THROW(b.begin(data::OfficeDesks::Hold::Read), GaveUp);
  EXPECT_EQ(b.hold(), data::OfficeDesks::Hold::None);
  a.end({});
  // Two readers at once; the one that goes on to write waits for the
  // other's read to end, holding nothing while it waits.
  a.begin(data::OfficeDesks::Hold::Read);
  b.begin(data::OfficeDesks::Hold::Read);
  waits = 0;
  a.on_wait([&](bool waiting) {
    if (!waiting) return;
    ++waits;
    EXPECT_EQ(b.hold(), data::OfficeDesks::Hold::Read);
    b.end({});
  });
  EXPECT_TRUE(a.begin(data::OfficeDesks::Hold::Write));  // let go and taken again
  EXPECT_EQ(a.hold(), data::OfficeDesks::Hold::Write);
  EXPECT_GE(waits, 1);
  a.end({});
  // A read step that goes on to write with no one else reading keeps hold.
  a.begin(data::OfficeDesks::Hold::Read);
  EXPECT_FALSE(a.begin(data::OfficeDesks::Hold::Write));
  a.end({});
}

TEST(OfficeDesks, TheMarkOfAWriteStepUnderWay) {
  datatest::TempDir dir;
  data::OfficeDesks a(dir.path / "LAWDESK.LCK", false);
  ASSERT_TRUE(a.join());
  EXPECT_FALSE(a.step_mark().has_value());
  a.mark_step({"CURRENT", "SERVICE"});
  const auto m = a.step_mark();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->place, a.place());
  EXPECT_EQ(m->tables, (std::vector<std::string>{"CURRENT", "SERVICE"}));
  a.clear_step();
  EXPECT_FALSE(a.step_mark().has_value());
}

}  // namespace
