// The ports on Linux: files appended job by job, devices, print queues
// through a stand-in lp first on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/error.h"
#include "printer/pdf_port.h"
#include "printer/port_factory.h"
#include "printer/ports.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file byte for byte. A file that cannot be opened comes back as "", just like an
// empty one, so tests that care whether a file is there ask fs::exists.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates the file or replaces what it held, but does not create its folder. The stream closes on
// return, so the bytes are in the file before the next statement of the test runs.
void spit(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Owns a fresh folder and removes it with all its contents when it goes out of scope. Tests
// declare it before the ports that write into it, so it is destroyed after them.
class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "lawdesk-ports-XXXXXX").string();
    // mkdtemp replaces the six X's in t's own buffer, so t holds the real folder name only after
    // this call.
    if (mkdtemp(t.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path = t;
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// A retry hook that counts the questions and, like a user who fixed the
// printer and answered Y, runs the delivery again after `fix`.
struct AnswerYes {
  int asked = 0;
  std::function<void()> fix;
  printer::RetryHook hook() {
    // The hook captures this, so the AnswerYes must outlive the port that holds the hook. Errors
    // other than PrinterError pass straight through.
    return [this](const std::function<void()>& deliver) {
      for (;;) {
        try {
          deliver();
          return;
        } catch (const base::PrinterError&) {
          // Three failures are answered with a retry and the fourth is rethrown, so a delivery
          // that never succeeds runs four times and then fails the test instead of looping for
          // ever.
          if (++asked > 3) throw;
          if (fix) fix();
        }
      }
    };
  }
};

// Sends the pieces as one job. It leaves batches alone, so the same helper serves for a job on its
// own and for one between begin_batch and end_batch.
void print_job(ui::PrinterPort& port, std::initializer_list<std::string_view> pieces) {
  port.begin_job();
  for (auto p : pieces) port.write(p);
  port.end_job();
}

TEST(FilePort, AppendsEachJobWhole) {
  TempDir t;
  const fs::path file = t.path / "LPT1.PRN";
  spit(file, "old page\f");
  printer::FilePort port("LPT1", file.string());
  port.begin_job();
  port.write("first ");
  port.write("job\f");
  EXPECT_EQ(slurp(file), "old page\f");  // nothing reaches the file before the job ends
  port.end_job();
  print_job(port, {"second job\f"});
  port.write("\x1b@");  // a code sent outside a job is a job of its own
  EXPECT_EQ(slurp(file), "old page\ffirst job\fsecond job\f\x1b@");
  EXPECT_EQ(port.name(), "LPT1");
}

TEST(FilePort, AFileThatCannotBeWrittenIsAPrinterNotReady) {
  TempDir t;
  const fs::path dir = t.path / "spool";
  // The folder is missing, yet the constructor, begin_job and write raise nothing. The file is
  // first needed when end_job delivers the job.
  printer::FilePort bare("LPT2", (dir / "LPT2.PRN").string());
  bare.begin_job();
  bare.write("lost?");
  EXPECT_THROW(bare.end_job(), base::PrinterError);
  // A failed delivery still closes the job, so the port is not left inside it.
  EXPECT_FALSE(bare.in_job());

  AnswerYes user;
  // The first delivery fails for want of the folder, the hook creates it, and the second succeeds:
  // one question asked.
  user.fix = [&] { fs::create_directory(dir); };
  printer::FilePort port("LPT2", (dir / "LPT2.PRN").string(), user.hook());
  print_job(port, {"page one\f", "page two\f"});
  EXPECT_EQ(user.asked, 1);
  EXPECT_EQ(slurp(dir / "LPT2.PRN"), "page one\fpage two\f");  // the whole job, once
}

TEST(FilePort, ANearlyFullDiskKeepsNoHalfJob) {
  // /dev/full takes no byte: the write fails as on a full disk.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  printer::FilePort port("LPT1", "/dev/full");
  port.begin_job();
  port.write("text");
  // A full disk is a file not written, told by its reason (not "printer not
  // ready").
  try {
    port.end_job();
    ADD_FAILURE() << "the job went in";
  } catch (const base::FileError& e) {
    EXPECT_TRUE(e.writing());
    EXPECT_EQ(e.sys_errno(), ENOSPC);
    EXPECT_EQ(e.file(), "full");
  }
}

TEST(FilePort, ADeviceFileTakesTheJobWithoutASync) {
  printer::FilePort port("LPT1", "/dev/null");
  print_job(port, {"into nothing"});  // fsync refuses /dev/null: no printer not ready
  SUCCEED();
}

TEST(PdfPort, ARetryAfterTheFolderIsMendedWritesTheJobOnce) {
  TempDir t;
  spit(t.path / "OUT", "in the way of the folder");
  AnswerYes user;
  // Only the obstacle is removed. The port has to create the OUT folder itself on the second try.
  user.fix = [&] { fs::remove(t.path / "OUT"); };
  printer::PdfPort port("LPT1", t.path / "OUT", {}, user.hook());
  print_job(port, {"page one\f", "page two\f"});
  EXPECT_EQ(user.asked, 1);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(t.path / "OUT")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u) << "one document, no temporary file left";
  EXPECT_EQ(files[0], port.last_file());
  const std::string text = (t.path / "text").string();
  ASSERT_EQ(std::system(("pdftotext " + files[0].string() + " " + text).c_str()), 0);
  // pdftotext ends each page with a form feed, so two of them here mean two pages, each printed
  // once although the delivery ran twice.
  EXPECT_EQ(slurp(text), "page one\n\n\fpage two\n\n\f");
}

// A batch: its jobs reach the file a few at a time, each whole (a large
// job takes the ones gathered before it along), the job record says where
// every job written begins and ends while the batch lasts, and goes at its
// end.
TEST(FilePort, ABatchWritesItsJobsWholeAFewAtATimeAndKeepsItsRecordUntilTheEnd) {
  TempDir t;
  const fs::path file = t.path / "LPT1.PRN", record = t.path / printer::kJobRecordFile;
  spit(file, "old\f");
  printer::FilePort port("LPT1", file.string(), {}, record);
  port.begin_batch();
  print_job(port, {"bill one\f"});
  // A small job in a batch is held back after its end_job; only the large one below pushes it out
  // to the file.
  EXPECT_EQ(slurp(file), "old\f");
  const std::string large = std::string(size_t{1} << 20, 'x') + "\f";
  print_job(port, {large});
  EXPECT_EQ(slurp(file), "old\fbill one\f" + large);
  // "old\f" is 4 bytes and "bill one\f" 9, so the large job starts at 13. It is 1048576 + 1 bytes
  // long and ends at 1048590.
  const std::string end_of_large = std::to_string(13 + large.size());
  // START is the file's length before the batch. Each JOB line gives the offset where a job begins
  // and the one just past its end, so one job's end is the next one's beginning.
  EXPECT_EQ(slurp(record),
            "FILE " + file.string() + "\nSTART 4\nBATCH\nJOB 4 13\nJOB 13 " + end_of_large + "\n");
  port.begin_job();
  port.write("bill two\f");
  port.end_job();
  port.end_batch();
  EXPECT_EQ(slurp(file), "old\fbill one\f" + large + "bill two\f");
  EXPECT_FALSE(fs::exists(record));
  print_job(port, {"alone\f"});  // a job alone keeps no record afterwards either
  EXPECT_EQ(slurp(file), "old\fbill one\f" + large + "bill two\falone\f");
  EXPECT_FALSE(fs::exists(record));
}

// What a kill leaves, what the next start keeps of it, and the line that
// says what it did.
struct Leftover {
  const char* what;
  std::string record;  // "%" stands for the port file's path
  std::string file;
  std::string kept;
  const char* said;  // nullptr: nothing to say
};
// googletest finds this overload through Leftover's namespace and shows the description when a
// case fails, instead of the raw bytes of the struct.
void PrintTo(const Leftover& l, std::ostream* os) {
  *os << l.what;
}

class JobRecordLeftover : public ::testing::TestWithParam<Leftover> {};

TEST_P(JobRecordLeftover, TheFileIsCutBackToItsLastWholeJobOrBatch) {
  TempDir t;
  const fs::path file = t.path / "LPT1.PRN", record = t.path / printer::kJobRecordFile;
  std::string text = GetParam().record;
  for (size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, file.string());
  spit(record, text);
  spit(file, GetParam().file);
  const auto said = printer::recover_print_job(record);
  EXPECT_EQ(slurp(file), GetParam().kept);
  EXPECT_EQ(said.value_or("(nothing)"), GetParam().said ? GetParam().said : "(nothing)");
  EXPECT_FALSE(fs::exists(record));
}

INSTANTIATE_TEST_SUITE_P(
    Kills, JobRecordLeftover,
    ::testing::Values(
        Leftover{"a job alone cut short", "FILE %\nSTART 4\nJOB 4 14\n", "old\fhalf a", "old\f",
                 "LPT1.PRN: the print job cut short was taken out (6 bytes)"},
        Leftover{"a job alone written whole", "FILE %\nSTART 4\nJOB 4 9\n", "old\fjob\f\f",
                 "old\fjob\f\f",
                 "LPT1.PRN: the print job under way when the last run ended is whole"},
        Leftover{"a batch with its third job cut short",
                 "FILE %\nSTART 0\nBATCH\nJOB 0 4\nJOB 4 8\nJOB 8 12\n", "one\ftwo\fth", "",
                 "LPT1.PRN: print run cut short: taken out whole (10 bytes); rerun it"},
        Leftover{"a batch whose job line was written but none of its bytes",
                 "FILE %\nSTART 0\nBATCH\nJOB 0 4\nJOB 4 8\n", "one\f", "",
                 "LPT1.PRN: print run cut short: taken out whole (4 bytes); rerun it"},
        Leftover{"a batch cut short between two jobs",
                 "FILE %\nSTART 4\nBATCH\nJOB 4 8\nJOB 8 12\n", "old\fone\ftwo\f", "old\f",
                 "LPT1.PRN: print run cut short: taken out whole (8 bytes); rerun it"},
        Leftover{"a batch begun, nothing recorded but its start", "FILE %\nSTART 4\nBATCH\n",
                 "old\fpart", "old\f",
                 "LPT1.PRN: print run cut short: taken out whole (4 bytes); rerun it"},
        Leftover{"a batch begun, nothing written", "FILE %\nSTART 4\nBATCH\n", "old\f", "old\f",
                 "LPT1.PRN: print run cut short before its first job; rerun it"},
        // "JOB 4 14" whose end the kill cut off: its "1" is not a length.
        Leftover{"a job line cut short by a crash", "FILE %\nSTART 0\nBATCH\nJOB 0 4\nJOB 4 1",
                 "one\ftwo", "",
                 "LPT1.PRN: print run cut short: taken out whole (7 bytes); rerun it"},
        Leftover{"a record cut short by a crash", "FILE %\nSTA", "old\f", "old\f", nullptr}),
    [](const auto& info) {
      std::string n;
      for (char c : std::string(info.param.what))
        n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

TEST(DevicePort, OpensAtTheStartOfTheJob) {
  TempDir t;
  printer::DevicePort missing("LPT1", (t.path / "no-such-device").string());
  EXPECT_THROW(missing.begin_job(), base::PrinterError);
  EXPECT_FALSE(fs::exists(t.path / "no-such-device"));  // a device is never created

  const fs::path dev = t.path / "lp0";
  // A plain file stands in for the device. It must exist beforehand, since the port does not
  // create one.
  spit(dev, "");
  printer::DevicePort port("LPT1", dev.string());
  print_job(port, {"one\f"});
  print_job(port, {"two\f"});
  // The second job follows the first, so opening the device again does not truncate it.
  EXPECT_EQ(slurp(dev), "one\ftwo\f");

  AnswerYes user;
  // The device appears only after the first failed opening. The text then arrives once, because
  // nothing was written before the opening succeeded.
  user.fix = [&] { spit(t.path / "late", ""); };
  printer::DevicePort late("LPT1", (t.path / "late").string(), user.hook());
  print_job(late, {"after retry"});
  EXPECT_EQ(user.asked, 1);
  EXPECT_EQ(slurp(t.path / "late"), "after retry");
}

// A stand-in lp first on PATH: it keeps its arguments and its standard
// input, one pair of files per call, and exits with the code in EXIT when
// that file is there.  With NOREAD it exits at once without reading.
class Queue : public ::testing::Test {
 protected:
  TempDir t;
  fs::path log;
  std::string old_path;

  void SetUp() override {
    const fs::path bin = t.path / "bin";
    log = t.path / "log";
    fs::create_directories(bin);
    fs::create_directories(log);
    const fs::path lp = bin / "lp";
    spit(lp,
         "#!/bin/sh\n"
         "log='" +
             log.string() +
             "'\n"
             "if [ -e \"$log/NOREAD\" ]; then exit 1; fi\n"
             "n=$(ls \"$log\" | grep -c '^job')\n"
             "n=$((n + 1))\n"
             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$log/args.$n\"\n"
             "cat > \"$log/job.$n\"\n"
             "echo 'request id is office-1 (1 file(s))'\n"
             "if [ -e \"$log/EXIT\" ]; then exit $(cat \"$log/EXIT\"); fi\n"
             "exit 0\n");
    fs::permissions(lp, fs::perms::owner_all);
    const char* p = std::getenv("PATH");
    old_path = p ? p : "";
    // The old PATH stays behind the new folder because the script itself needs ls, grep and cat.
    setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  }
  // The environment belongs to the whole process, so PATH is put back for the tests that follow.
  void TearDown() override { setenv("PATH", old_path.c_str(), 1); }
  // Counts the calls that read their input, whether they succeeded or failed. A NOREAD call is not
  // counted.
  int calls() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(log))
      if (e.path().filename().string().rfind("job.", 0) == 0) ++n;
    return n;
  }
};

TEST_F(Queue, EachJobGoesToLpRawWithoutAShell) {
  printer::QueuePort port("COM1", "office-laser");
  print_job(port, {"page one\f", "page two\f"});
  port.write("\x1b@");
  EXPECT_EQ(calls(), 2);
  EXPECT_EQ(slurp(log / "args.1"), "-d\noffice-laser\n-o\nraw\n");
  EXPECT_EQ(slurp(log / "job.1"), "page one\fpage two\f");
  EXPECT_EQ(slurp(log / "job.2"), "\x1b@");
}

TEST_F(Queue, ABatchIsOneLpJob) {
  printer::QueuePort port("COM1", "office-laser");
  port.begin_batch();
  print_job(port, {"bill one\f"});
  print_job(port, {"bill two\f"});
  // lp is not started while the batch is open; end_batch sends both jobs in one call.
  EXPECT_EQ(calls(), 0);
  port.end_batch();
  EXPECT_EQ(calls(), 1);
  EXPECT_EQ(slurp(log / "job.1"), "bill one\fbill two\f");
}

TEST_F(Queue, LpFailingIsAPrinterNotReadyAndARetrySendsTheJobAgain) {
  spit(log / "EXIT", "1");
  printer::QueuePort bare("COM1", "office-laser");
  bare.begin_job();
  bare.write("job");
  EXPECT_THROW(bare.end_job(), base::PrinterError);

  AnswerYes user;
  user.fix = [&] { fs::remove(log / "EXIT"); };
  printer::QueuePort port("COM1", "office-laser", user.hook());
  print_job(port, {"the whole job"});
  EXPECT_EQ(user.asked, 1);
  // The bare port's failure was call 1 and this port's first try call 2, so the successful retry
  // is call 3 and holds the job from its beginning.
  EXPECT_EQ(slurp(log / "job.3"), "the whole job");
}

TEST_F(Queue, LpThatStopsReadingDoesNotEndTheProgram) {
  spit(log / "NOREAD", "");
  printer::QueuePort port("COM1", "office-laser");
  port.begin_job();
  // 4 MiB cannot fit in the pipe, so the port is still writing when lp exits. Such a write raises
  // SIGPIPE, which by default kills the process; it has to surface as a PrinterError instead.
  port.write(std::string(4 << 20, 'x'));  // more than a pipe holds
  EXPECT_THROW(port.end_job(), base::PrinterError);
}

TEST_F(Queue, NoLpAtAllIsAPrinterNotReady) {
  setenv("PATH", (t.path / "nothing-here").c_str(), 1);
  printer::QueuePort port("COM1", "office-laser");
  // A write outside a job is delivered at once, so the error comes from write itself.
  EXPECT_THROW(port.write("x"), base::PrinterError);
}

TEST_F(Queue, AQueueNameThatLooksLikeAnOptionIsRefused) {
  printer::QueuePort port("COM1", "-h");
  EXPECT_THROW(port.write("x"), base::PrinterError);
  // The name is turned down before lp is started; lp would read "-h" as an option.
  EXPECT_EQ(calls(), 0);
}

TEST_F(Queue, APdfQueueGetsEachJobAsAPdfDocument) {
  printer::PdfSetup setup;
  setup.job = [] {
    printer::PdfJob job;
    job.codes.reset = "\x1b@";
    job.report = "BILL";
    job.date = *base::Date::from_ymd(2026, 12, 22);
    // 34200 seconds after midnight is 09:30:00, which appears as 093000 in the title that lp is
    // given.
    job.seconds = 9 * 3600 + 30 * 60;
    return job;
  };
  printer::PdfQueuePort port("COM2", "office-laser", setup);
  print_job(port, {"\x1b@"});  // codes alone: nothing to print, lp is not called
  EXPECT_EQ(calls(), 0);
  print_job(port, {"\x1b@STATEMENT\r\n", "page one\f"});
  ASSERT_EQ(calls(), 1);
  // The document goes with a title and without "-o raw", which the plain queue port passes.
  EXPECT_EQ(slurp(log / "args.1"), "-d\noffice-laser\n-t\n20261222-093000-BILL\n");
  EXPECT_EQ(slurp(log / "job.1").substr(0, 5), "%PDF-");
  const std::string text = (t.path / "text").string();
  ASSERT_EQ(std::system(("pdftotext " + (log / "job.1").string() + " " + text).c_str()), 0);
  // The reset code at the head of the job is taken as a code and leaves no trace in the text.
  EXPECT_EQ(slurp(text), "STATEMENT\npage one\n\n\f");

  printer::PdfQueuePort odd("COM2", "-o", setup);
  EXPECT_THROW(print_job(odd, {"x"}), base::PrinterError);
  EXPECT_EQ(calls(), 1);
}

TEST_F(Queue, APdfQueueGetsABatchAsOneDocumentAndOneLpJobSentWholeOnARetry) {
  printer::PdfSetup setup;
  // The callback counts through a reference, so this variable has to outlive the port. Each call
  // gives a time one second later, which shows whose details a document carries.
  int job_number = 0;
  setup.job = [&job_number] {
    printer::PdfJob job;
    job.report = "BILL";
    job.date = *base::Date::from_ymd(2026, 12, 22);
    job.seconds = 9 * 3600 + ++job_number;
    return job;
  };
  spit(log / "EXIT", "1");  // the first lp fails
  AnswerYes user;
  user.fix = [&] { fs::remove(log / "EXIT"); };
  printer::PdfQueuePort port("COM2", "office-laser", setup, user.hook());
  port.begin_batch();
  print_job(port, {"BILL ONE\f"});
  print_job(port, {"BILL TWO\r\n", "page one\fpage two\f"});
  print_job(port, {"BILL THREE"});  // no form feed: the next job still begins a page
  EXPECT_EQ(calls(), 0);
  port.end_batch();
  EXPECT_EQ(user.asked, 1);
  ASSERT_EQ(calls(), 2);
  // 090001 is the time from the first callback, so the batch is titled by its first job and the
  // retry does not take a new title.
  EXPECT_EQ(slurp(log / "args.2"), "-d\noffice-laser\n-t\n20261222-090001-BILL\n");
  EXPECT_EQ(slurp(log / "job.2"), slurp(log / "job.1")) << "the retry sends the same document";
  const std::string text = (t.path / "text").string();
  ASSERT_EQ(std::system(("pdftotext " + (log / "job.2").string() + " " + text).c_str()), 0);
  // Three jobs make four pages: the second job has a form feed in its middle, and the third gets a
  // page of its own without sending one.
  EXPECT_EQ(slurp(text),
            "BILL ONE\n\n\f"
            "BILL TWO\npage one\n\n\f"
            "page two\n\n\f"
            "BILL THREE\n\n\f");

  port.end_batch();  // nothing left to send
  EXPECT_EQ(calls(), 2);
}

TEST(MakePort, FollowsTheDestination) {
  using Kind = run::PortDestination::Kind;
  auto file = printer::make_port("LPT1", {Kind::File, "/tmp/x.PRN"});
  auto dev = printer::make_port("LPT2", {Kind::Device, "/dev/null"});
  auto queue = printer::make_port("COM1", {Kind::Queue, "office"});
  EXPECT_NE(dynamic_cast<printer::FilePort*>(file.get()), nullptr);
  EXPECT_NE(dynamic_cast<printer::DevicePort*>(dev.get()), nullptr);
  EXPECT_NE(dynamic_cast<printer::QueuePort*>(queue.get()), nullptr);
  EXPECT_EQ(queue->name(), "COM1");
  printer::PdfSetup setup;
  setup.program_dir = "/srv/law";
  // The empty braces pass no retry hook. The relative folder "PDF" is resolved against
  // program_dir, giving /srv/law/PDF.
  auto pdf = printer::make_port("LPT3", {Kind::Pdf, "PDF"}, {}, setup);
  ASSERT_NE(dynamic_cast<printer::PdfPort*>(pdf.get()), nullptr);
  EXPECT_EQ(dynamic_cast<printer::PdfPort*>(pdf.get())->folder(), fs::path("/srv/law/PDF"));
  auto to_queue = printer::make_port("COM2", {Kind::PdfQueue, "office"}, {}, setup);
  EXPECT_NE(dynamic_cast<printer::PdfQueuePort*>(to_queue.get()), nullptr);
  // Port names match in either case, as "lpt2" shows, but only as whole names: the list below
  // turns down a path before or after a valid one.
  for (const char* p : {"LPT1", "lpt2", "LPT3", "COM1", "COM2"}) EXPECT_TRUE(run::known_port(p));
  for (const char* p : {"", "LPT4", "PRN", "../LPT1", "COM1/x"}) EXPECT_FALSE(run::known_port(p));
}

}  // namespace

TEST_F(Queue, AnLpInTheOfficeOrOnARelativePathIsNeverStarted) {
  // The start directory (the office) holds an lp, and so does a folder of
  // it; PATH names both, empty entries too, before the stand-in's folder
  // (and the system's, where the stand-in finds the commands it runs).
  const fs::path office = t.path / "office";
  fs::create_directories(office / "bin");
  for (const fs::path& planted : {office / "lp", office / "bin" / "lp"}) {
    // A planted lp leaves a marker file when it runs, so a wrong choice shows even if the job
    // seems to succeed.
    spit(planted, "#!/bin/sh\ntouch '" + (t.path / "PLANTED-RAN").string() + "'\ncat >/dev/null\n");
    fs::permissions(planted, fs::perms::owner_all);
  }
  const fs::path was = fs::current_path();
  fs::current_path(office);
  setenv("PATH", (std::string(".::bin:") + (t.path / "bin").string() + ":" + old_path).c_str(), 1);
  printer::QueuePort port("COM1", "office-laser");
  port.write("job");
  // The working directory is shared by the whole process, and this one is deleted with the
  // fixture, so it is restored before the checks.
  fs::current_path(was);
  EXPECT_FALSE(fs::exists(t.path / "PLANTED-RAN"));
  EXPECT_EQ(calls(), 1);  // the lp of the absolute folder took the job
}
