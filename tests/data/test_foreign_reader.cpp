// The index files the engine writes, read by another program: Perl's
// XBase::Index (Debian libdbd-xbase-perl) walks each of them in the order
// the engine walks it, after bulk builds and after changes entry by entry
// that split, merge and free pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "big_office.h"
#include "data/workspace.h"
#include "tmpdir.h"

namespace {

// The record numbers of an index file in XBase::Index's order.
std::vector<uint32_t> perl_walk(const std::filesystem::path& ntx) {
  std::string cmd =
      "perl -MXBase::Index -e 'my $i = XBase::Index->new($ARGV[0], type => \"char\") or die "
      "XBase::Index->errstr; $i->prepare_select; while (my ($k, $v) = $i->fetch) { print "
      "\"$v\\n\" }' '" +
      ntx.string() + "' 2>&1";
  std::vector<uint32_t> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char line[256];
  while (std::fgets(line, sizeof line, p) != nullptr)
    out.push_back(static_cast<uint32_t>(std::stoul(line)));
  EXPECT_EQ(pclose(p), 0) << ntx;
  return out;
}

std::vector<uint32_t> engine_walk(data::Area& a) {
  std::vector<uint32_t> out;
  for (a.go_top(); !a.eof(); a.skip()) out.push_back(a.recno());
  return out;
}

TEST(ForeignReader, XBaseIndexWalksEveryIndexInTheEnginesOrder) {
  datatest::TempDir dir;
  bigoffice::Plan plan;
  plan.casefiles = 300;
  plan.entries = 4000;
  plan.docket = 800;
  auto office = dir.path / "office";
  bigoffice::make_tables(office, plan);
  data::Workspace db(office);

  // Changes one by one: new entries, moved keys and removed records.
  std::mt19937 rng(5);
  db.use("SERVICE", {"SFILE_NMBR"});
  auto& s = db.current();
  for (int i = 0; i < 3000; ++i) {
    unsigned op = rng() % 3;
    if (op == 0) {
      s.append_blank();
      s.replace("FILE_NMBR", bigoffice::casefile_number(plan, static_cast<int>(rng() % 300)));
      s.replace("DATE", "2026120" + std::to_string(1 + rng() % 9));
    } else {
      s.go_to(1 + rng() % s.reccount());
      if (op == 1)
        s.replace("FILE_NMBR", bigoffice::casefile_number(plan, static_cast<int>(rng() % 300)));
      else
        s.delete_record();
    }
  }
  db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
  for (int i = 0; i < 400; ++i) {
    db.current().go_to(1 + rng() % db.current().reccount());
    db.current().delete_record();
  }
  db.current().pack();
  db.close_all();

  struct Index {
    const char* table;
    const char* file;
  };
  for (const Index& ix :
       {Index{"SERVICE", "SFILE_NMBR"}, Index{"CURRENT", "CURRNAME"}, Index{"CURRENT", "CURRNMBR"},
        Index{"CLOSED", "CLOSNAME"}, Index{"REMCAL", "REMCAL"}, Index{"REMCAL", "FILENMBR"},
        Index{"REMCAL", "CRITICAL"}, Index{"CODEFIVE", "CODEFIVE"}, Index{"TWO", "CODE1"}}) {
    db.use(ix.table, {ix.file});
    std::vector<uint32_t> ours = engine_walk(db.current());
    EXPECT_EQ(ours.size(), db.current().reccount()) << ix.file;
    EXPECT_EQ(perl_walk(office / (std::string(ix.file) + ".NTX")), ours) << ix.file;
  }
}

}  // namespace
