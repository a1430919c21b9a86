// What the user gets: the real `lawdesk` started in a pseudo-terminal of 80
// x 25 on offices the benchmark makes itself (bigoffice: 20 entries and 5
// docket entries per casefile), its output read as a terminal reads it
// (every byte counted and drawn on a screen of cells here), keys typed as a
// user types them, and each step timed from its key to the screen the step
// ends on:
//
//   PrintAll    Clients / Billing / Print / Bills, "R" and Enter on an empty
//               beginning number, to the "S", "R" or "ESC" question again;
//   Close       Clients / Billing / Clear, "zero", to the billing menu;
//   CloseKeepingMonths
//               the same close, keeping the month in HISTORY and BILLS
//               (empty, or holding 12 closed months), against the same
//               program with the keeping paused (lawdesk-keeping-nothing);
//   Reindex     Utilities / Files, to the Utilities menu taking keys again;
//   Startup     from the start of the program, with a key on the logo, to
//               the main menu taking keys (each run ends with Quit / Yes, so
//               every start is a clean one);
//   StartupAfterHangup
//               the same start after a run whose terminal was closed at the
//               main menu (SIGHUP);
//   AnotherDesksCasefile
//               two desks: a casefile added at one, the other's client list
//               opened by its next key, to B's casefile on its screen.
//
// Each step's floor is measured right after it on the same office: the
// tables the step reads, read once, plus the bytes it must write (the bills;
// CURRENT's new balances and CODEFIVE's additions) and one fsync; the
// close's second floor ("floor_kept_ms", "ratio_kept") counts the month it
// appends to HISTORY and BILLS as bytes it must write too.  The
// reindex is measured against its limit and SQLite's index build (both by
// bench_engine's measuring process on the same office); start-up against
// its budget (50 ms to 50,000 casefiles, 100 ms above).  Counters: "ratio"
// the step's time over its floor, "peak_MiB" the program's peak resident
// memory in that run, "tty_reads" the reads of it that it took, "tty_KiB" what reached the terminal
// during the step.
//
//   bench_program [--benchmark_filter=PrintAll/10000] [--benchmark_repetitions=5]
//
// $LAWDESK_PROGRAM names another lawdesk to run (an older build, to compare).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_offices.h"
#include "big_office.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// ---- a terminal of 80 x 25 cells ----

// What the program's output draws: cursor moves (CSI row;col H, CSI n G and
// the relative ones), clears, and characters in UTF-8.  Colours and modes
// change nothing here.
class Cells {
 public:
  static constexpr int kRows = 25, kCols = 80;
  Cells() { clear(); }

  void feed(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) byte(static_cast<unsigned char>(p[i]));
  }

  std::string row(int r) const {
    std::string out;
    for (char32_t c : cells_[static_cast<size_t>(r)]) utf8(out, c);
    return out;
  }
  bool has(const std::string& text, int r = -1) const {
    if (r >= 0) return row(r).find(text) != std::string::npos;
    for (int i = 0; i < kRows; ++i)
      if (row(i).find(text) != std::string::npos) return true;
    return false;
  }
  bool starts(int r, const std::string& text) const { return row(r).rfind(text, 0) == 0; }
  std::string text() const {
    std::string out;
    for (int i = 0; i < kRows; ++i) out += row(i) + "\n";
    return out;
  }

 private:
  static void utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  void clear() {
    for (auto& r : cells_) r.fill(U' ');
  }
  void put(char32_t c) {
    if (col_ >= kCols) {
      col_ = 0;
      if (row_ < kRows - 1) ++row_;
    }
    cells_[static_cast<size_t>(row_)][static_cast<size_t>(col_)] = c;
    ++col_;
  }
  int param(size_t i, int dflt) const {
    return i < params_.size() && params_[i] > 0 ? params_[i] : dflt;
  }
  void csi(char final) {
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    if (private_) return;  // modes: nothing drawn
    switch (final) {
      case 'H':
      case 'f':
        row_ = clamp(param(0, 1) - 1, kRows - 1);
        col_ = clamp(param(1, 1) - 1, kCols - 1);
        break;
      case 'G':
        col_ = clamp(param(0, 1) - 1, kCols - 1);
        break;
      case 'A':
        row_ = clamp(row_ - param(0, 1), kRows - 1);
        break;
      case 'B':
        row_ = clamp(row_ + param(0, 1), kRows - 1);
        break;
      case 'C':
        col_ = clamp(col_ + param(0, 1), kCols - 1);
        break;
      case 'D':
        col_ = clamp(col_ - param(0, 1), kCols - 1);
        break;
      case 'J':
        if (params_.empty() || params_[0] == 0) {
          for (int c = col_; c < kCols; ++c) cells_[static_cast<size_t>(row_)][c] = U' ';
          for (int r = row_ + 1; r < kRows; ++r) cells_[static_cast<size_t>(r)].fill(U' ');
        } else {
          clear();
        }
        break;
      case 'K':
        for (int c = col_; c < kCols; ++c) cells_[static_cast<size_t>(row_)][c] = U' ';
        break;
      case 'X':
        for (int c = col_; c < kCols && c < col_ + param(0, 1); ++c)
          cells_[static_cast<size_t>(row_)][c] = U' ';
        break;
      default:
        break;
    }
  }
  void byte(unsigned char b) {
    switch (state_) {
      case State::Text:
        if (utf_left_ > 0 && (b & 0xC0) == 0x80) {
          utf_ = (utf_ << 6) | (b & 0x3F);
          if (--utf_left_ == 0) put(utf_);
          return;
        }
        utf_left_ = 0;
        if (b == 0x1b) {
          state_ = State::Esc;
        } else if (b == '\r') {
          col_ = 0;
        } else if (b == '\n') {
          if (row_ < kRows - 1) ++row_;
        } else if (b == '\b') {
          if (col_ > 0) --col_;
        } else if (b >= 0xF0) {
          utf_ = b & 0x07;
          utf_left_ = 3;
        } else if (b >= 0xE0) {
          utf_ = b & 0x0F;
          utf_left_ = 2;
        } else if (b >= 0xC0) {
          utf_ = b & 0x1F;
          utf_left_ = 1;
        } else if (b >= 0x20 && b < 0x7F) {
          put(b);
        }
        return;
      case State::Esc:
        if (b == '[') {
          state_ = State::Csi;
          params_.clear();
          have_param_ = false;
          private_ = false;
        } else if (b == '(' || b == ')') {
          state_ = State::Charset;
        } else if (b == ']') {
          state_ = State::Osc;
        } else {
          state_ = State::Text;
        }
        return;
      case State::Charset:
        state_ = State::Text;
        return;
      case State::Osc:
        if (b == 0x07 || b == 0x1b) state_ = State::Text;
        return;
      case State::Csi:
        if (b >= '0' && b <= '9') {
          if (!have_param_) params_.push_back(0);
          have_param_ = true;
          params_.back() = params_.back() * 10 + (b - '0');
        } else if (b == ';') {
          if (!have_param_) params_.push_back(0);
          have_param_ = false;
        } else if (b == '?' || b == '>' || b == '=') {
          private_ = true;
        } else if (b >= 0x40 && b <= 0x7E) {
          csi(static_cast<char>(b));
          state_ = State::Text;
        }
        return;
    }
  }

  enum class State { Text, Esc, Csi, Charset, Osc };
  std::array<std::array<char32_t, kCols>, kRows> cells_{};
  int row_ = 0, col_ = 0;
  State state_ = State::Text;
  std::vector<int> params_;
  bool have_param_ = false;
  bool private_ = false;
  char32_t utf_ = 0;
  int utf_left_ = 0;
};

// ---- the program in a pseudo-terminal ----

class Program {
 public:
  // `binary`: another build of the program to run (see $LAWDESK_PROGRAM).
  explicit Program(const fs::path& office, const char* binary = nullptr) {
    winsize ws{};
    ws.ws_row = Cells::kRows;
    ws.ws_col = Cells::kCols;
    start_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      if (chdir(office.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      const char* program = binary != nullptr ? binary : std::getenv("LAWDESK_PROGRAM");
      execl(program != nullptr ? program : LAWDESK_BINARY, "lawdesk", static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Program() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Clock::time_point started() const { return start_; }
  const Cells& screen() const { return cells_; }

  void send(const std::string& keys) {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      throw std::runtime_error("cannot type into the terminal");
  }
  // Reads the terminal until `done` holds for the screen; the time it
  // first held.
  Clock::time_point wait(const std::function<bool(const Cells&)>& done, const char* what,
                         double timeout = 900) {
    const auto t0 = Clock::now();
    while (!done(cells_)) {
      if (since(t0) > timeout)
        throw std::runtime_error(std::string("no ") + what + " on the screen:\n" + cells_.text());
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 1000) < 0) continue;
      if (!drain()) throw std::runtime_error(std::string("the program ended before ") + what);
    }
    return Clock::now();
  }
  Clock::time_point wait_for(const std::string& text, int row = -1, double timeout = 900) {
    return wait([&](const Cells& c) { return c.has(text, row); }, text.c_str(), timeout);
  }
  // The terminal's bytes and reads since the last call.
  std::pair<uint64_t, uint64_t> take_counts() {
    auto out = std::make_pair(bytes_, reads_);
    bytes_ = reads_ = 0;
    return out;
  }
  // Quit / Yes from the main menu; the program's exit code.
  int quit() {
    wait_for("Quit Clients Docket Utilities", 0);
    send("q");
    wait_for("No Yes", 0);
    send("y");
    return wait_exit();
  }
  // The window closed: the terminal hung up.
  int hang_up() {
    close(master_);
    master_ = -1;
    return wait_exit();
  }
  // The program's peak resident memory since it started (its VmHWM: the
  // count a child's rusage gives would include this process's pages from
  // before the exec).
  double peak_mib() const {
    std::ifstream st("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(st, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
  }
  // The bytes the program has read through its system calls so far (the
  // rchar of /proc/PID/io: from the disk or the page cache alike).
  uint64_t bytes_read() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string line;
    while (std::getline(io, line))
      if (line.rfind("rchar:", 0) == 0) return std::stoull(line.substr(6));
    return 0;
  }
  // The bytes the program has written through its system calls so far
  // (the wchar of /proc/PID/io).
  uint64_t bytes_written() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string line;
    while (std::getline(io, line))
      if (line.rfind("wchar:", 0) == 0) return std::stoull(line.substr(6));
    return 0;
  }
  // The program's exit code once it has ended (its output read to the end).
  int wait_exit() {
    if (master_ >= 0) {
      const auto t0 = Clock::now();
      while (drain() && since(t0) < 60) {
        pollfd p{master_, POLLIN, 0};
        poll(&p, 1, 100);
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          reaped_ = true;
          return exit_code(status);
        }
      }
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return exit_code(status);
  }

 private:
  // Reads what is there; false once the program has closed the terminal.
  bool drain() {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        bytes_ += static_cast<uint64_t>(n);
        ++reads_;
        cells_.feed(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
      return false;
    }
  }
  static int exit_code(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  Clock::time_point start_;
  Cells cells_;
  uint64_t bytes_ = 0, reads_ = 0;
};

// ---- offices ----

const fs::path& scratch_root() {
  return bench::scratch_root("lawdesk-program");
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(scratch_root(), ec);
  }
};

using bench::plan_for;

// The office of that size, made once for the run; never changed.
const fs::path& office(int casefiles) {
  static std::map<int, fs::path> made;
  auto it = made.find(casefiles);
  if (it != made.end()) return it->second;
  fs::path dir = scratch_root() / ("office-" + std::to_string(casefiles));
  bigoffice::make(dir, plan_for(casefiles));
  ::sync();
  return made.emplace(casefiles, dir).first->second;
}

// A copy of the office for a step that changes it, with its files' times.
fs::path copy_of(int casefiles) {
  static int n = 0;
  fs::path to = scratch_root() / ("copy-" + std::to_string(++n));
  bench::copy_keeping_times(office(casefiles), to);
  return to;
}

uintmax_t size_of(const fs::path& f) {
  std::error_code ec;
  uintmax_t n = fs::file_size(f, ec);
  return ec ? 0 : n;
}

std::string read_file(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bytes of the fields of a table's records that differ between two of
// its versions: every record's width of each field changed in any record.
uint64_t changed_field_bytes(const std::string& before, const std::string& after) {
  auto u16 = [](const std::string& s, size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(s[at]) |
                               (static_cast<uint8_t>(s[at + 1]) << 8));
  };
  auto u32 = [&](const std::string& s, size_t at) { return u16(s, at) | (u16(s, at + 2) << 16); };
  if (before.size() < 32 || after.size() < 32) return 0;
  const size_t header = u16(after, 8), reclen = u16(after, 10);
  const size_t count = std::min(u32(before, 4), u32(after, 4));
  std::vector<std::pair<size_t, size_t>> fields;  // offset in the record, width
  for (size_t at = 32, off = 1; at + 32 <= header && after[at] != '\x0d'; at += 32) {
    const size_t w = static_cast<uint8_t>(after[at + 16]);
    fields.emplace_back(off, w);
    off += w;
  }
  uint64_t bytes = 0;
  for (auto [off, w] : fields) {
    for (size_t r = 0; r < count; ++r) {
      const size_t at = header + r * reclen + off;
      if (at + w > before.size() || at + w > after.size()) break;
      if (before.compare(at, w, after, at, w) != 0) {
        bytes += static_cast<uint64_t>(w) * count;
        break;
      }
    }
  }
  return bytes;
}

// One sequential read of the files, then `bytes` written to a new file and
// synced.
double floor_of(const fs::path& dir, const std::vector<std::string>& files, uint64_t bytes) {
  auto t0 = Clock::now();
  std::vector<char> buf(1 << 20);
  uint64_t sum = 0;
  for (const auto& f : files) {
    int fd = open((dir / f).c_str(), O_RDONLY);
    if (fd < 0) continue;
    for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;)
      sum += static_cast<uint64_t>(buf[0]) + static_cast<uint64_t>(n);
    close(fd);
  }
  int fd = open((dir / "FLOOR.OUT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (uint64_t done = 0; done < bytes;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), bytes - done));
    ssize_t w = write(fd, buf.data(), n);
    if (w <= 0) break;
    done += static_cast<uint64_t>(w);
  }
  fsync(fd);
  close(fd);
  fs::remove(dir / "FLOOR.OUT");
  benchmark::DoNotOptimize(sum);
  return since(t0);
}

// The program at its main menu, the logo's wait ended by a key.
void to_main_menu(Program& p) {
  p.wait_for("Hit F-1 for help");
  p.wait_for("Menu is -> Main", 24);
  p.send(" ");
}

void menu(Program& p, const std::string& letter, const std::string& bar) {
  p.send(letter);
  p.wait_for(bar, 0);
}

struct Step {
  double seconds = 0;
  uint64_t tty_bytes = 0, tty_reads = 0;
  double peak_mib = 0;
  uint64_t bytes_read = 0;     // by the program during the step
  double peak_before_mib = 0;  // the program's peak memory before the step's key
};

void report(benchmark::State& state, const Step& step, double floor) {
  state.SetIterationTime(step.seconds);
  state.counters["floor_ms"] = floor * 1000;
  state.counters["ratio"] = step.seconds / floor;
  state.counters["peak_MiB"] = step.peak_mib;
  state.counters["tty_KiB"] = static_cast<double>(step.tty_bytes) / 1024.0;
  state.counters["tty_reads"] = static_cast<double>(step.tty_reads);
}

void end(Program& p, Step& step) {
  step.peak_mib = p.peak_mib();
  const int code = p.quit();
  if (code != 0) throw std::runtime_error("the program ended with " + std::to_string(code));
}

const char* const kPrompt = "Enter \"S\", \"R\" or \"ESC\"";

void BM_PrintAll(benchmark::State& state) {
  const int casefiles = static_cast<int>(state.range(0));
  for (auto _ : state) {
    fs::path dir = copy_of(casefiles);
    Step step;
    {
      Program p(dir);
      to_main_menu(p);
      menu(p, "c", "Return Billing Casefiles");
      menu(p, "b", "Return Add Print Edit Clear");
      menu(p, "p", "Return Bills Preview Entries Summary");
      p.send("b");
      p.wait_for(kPrompt);
      p.send("R");
      p.wait_for("[(CR) to print all cases]");
      p.take_counts();
      const uint64_t read_before = p.bytes_read();
      step.peak_before_mib = p.peak_mib();
      const auto t0 = Clock::now();
      p.send("\r");
      const auto t1 = p.wait(
          [](const Cells& c) { return c.has(kPrompt) && !c.has("[(CR) to print all cases]"); },
          "end of the bill run");
      step.seconds = std::chrono::duration<double>(t1 - t0).count();
      step.bytes_read = p.bytes_read() - read_before;
      std::tie(step.tty_bytes, step.tty_reads) = p.take_counts();
      p.send("\x1b");
      p.wait_for("Return Bills Preview Entries Summary", 0);
      p.send("\x1b");
      p.wait_for("Return Add Print Edit Clear", 0);
      p.send("\x1b");
      p.wait_for("Return Billing Casefiles", 0);
      p.send("\x1b");
      end(p, step);
    }
    const uint64_t bills = size_of(dir / "LPT1.PRN");
    const std::vector<std::string> tables{"CURRENT.DBF", "SERVICE.DBF", "CODEFIVE.DBF", "TWO.DBF"};
    uint64_t table_bytes = 0;
    for (const std::string& t : tables) table_bytes += size_of(dir / t);
    const double floor = floor_of(dir, tables, bills);
    report(state, step, floor);
    state.counters["bills_MiB"] = static_cast<double>(bills) / (1 << 20);
    // What the bill run read, against the tables' bytes the floor reads.
    state.counters["read_MiB"] = static_cast<double>(step.bytes_read) / (1 << 20);
    state.counters["tables_MiB"] = static_cast<double>(table_bytes) / (1 << 20);
    // The peak before the step's key (start-up and the menus').
    state.counters["peak_before_MiB"] = step.peak_before_mib;
    fs::remove_all(dir);
  }
}

void BM_Close(benchmark::State& state) {
  const int casefiles = static_cast<int>(state.range(0));
  for (auto _ : state) {
    fs::path dir = copy_of(casefiles);
    const std::string current = read_file(dir / "CURRENT.DBF");
    const uintmax_t codefive = size_of(dir / "CODEFIVE.DBF");
    const uintmax_t kept = size_of(dir / "HISTORY.DBF") + size_of(dir / "BILLS.DBF");
    uint64_t written = 0;
    Step step;
    {
      Program p(dir);
      to_main_menu(p);
      menu(p, "c", "Return Billing Casefiles");
      menu(p, "b", "Return Add Print Edit Clear");
      p.send("c");
      p.wait_for("TYPE -ZERO- ANY THING ELSE WILL ABORT PROGRAM");
      p.take_counts();
      const uint64_t read_before = p.bytes_read(), written_before = p.bytes_written();
      const auto t0 = Clock::now();
      p.send("zero");
      const auto t1 = p.wait(
          [](const Cells& c) {
            return c.starts(0, "Return Add Print Edit Clear") && !c.has("TYPE -ZERO-") &&
                   !c.has("MONTH END CLOSE");
          },
          "end of the close");
      step.seconds = std::chrono::duration<double>(t1 - t0).count();
      std::tie(step.tty_bytes, step.tty_reads) = p.take_counts();
      step.bytes_read = p.bytes_read() - read_before;
      written = p.bytes_written() - written_before;
      p.send("\x1b");
      p.wait_for("Return Billing Casefiles", 0);
      p.send("\x1b");
      end(p, step);
    }
    const uint64_t must = changed_field_bytes(current, read_file(dir / "CURRENT.DBF")) +
                          (size_of(dir / "CODEFIVE.DBF") - codefive);
    const double floor = floor_of(dir, {"CURRENT.DBF", "SERVICE.DBF", "CODEFIVE.DBF"}, must);
    // The month kept in HISTORY and BILLS is written by the close too: a
    // second floor counts those bytes as well.
    const uint64_t month = size_of(dir / "HISTORY.DBF") + size_of(dir / "BILLS.DBF") - kept;
    const double floor_kept =
        floor_of(dir, {"CURRENT.DBF", "SERVICE.DBF", "CODEFIVE.DBF"}, must + month);
    report(state, step, floor);
    state.counters["must_write_MiB"] = static_cast<double>(must) / (1 << 20);
    state.counters["month_MiB"] = static_cast<double>(month) / (1 << 20);
    state.counters["floor_kept_ms"] = floor_kept * 1000;
    state.counters["ratio_kept"] = step.seconds / floor_kept;
    state.counters["read_MiB"] = static_cast<double>(step.bytes_read) / (1 << 20);
    state.counters["written_MiB"] = static_cast<double>(written) / (1 << 20);
    fs::remove_all(dir);
  }
}

// The office of that size with that many closed months kept, made once.
const fs::path& office_with_months(int casefiles, int months) {
  static std::map<std::pair<int, int>, fs::path> made;
  auto it = made.find({casefiles, months});
  if (it != made.end()) return it->second;
  fs::path dir = scratch_root() /
                 ("office-" + std::to_string(casefiles) + "-months-" + std::to_string(months));
  bigoffice::Plan plan = plan_for(casefiles);
  plan.history_months = months;
  bigoffice::make(dir, plan);
  ::sync();
  return made.emplace(std::make_pair(casefiles, months), dir).first->second;
}

// A copy with every file's time kept: its tables are the program's own as
// the office's were, so that no index is built again at its first opening
// (the close opens HISTORY's and BILLS' only when it keeps the month).
fs::path copy_keeping_times(const fs::path& from) {
  static int n = 0;
  fs::path to = scratch_root() / ("kept-" + std::to_string(++n));
  fs::copy(from, to, fs::copy_options::recursive);
  for (const auto& e : fs::recursive_directory_iterator(from))
    if (e.is_regular_file())
      fs::last_write_time(to / fs::relative(e.path(), from), e.last_write_time());
  ::sync();
  return to;
}

// The month-end close as in BM_Close, from "zero" to the billing menu.
double close_month(const fs::path& dir, const char* binary) {
  Program p(dir, binary);
  to_main_menu(p);
  menu(p, "c", "Return Billing Casefiles");
  menu(p, "b", "Return Add Print Edit Clear");
  p.send("c");
  p.wait_for("TYPE -ZERO- ANY THING ELSE WILL ABORT PROGRAM");
  const auto t0 = Clock::now();
  p.send("zero");
  const auto t1 = p.wait(
      [](const Cells& c) {
        return c.starts(0, "Return Add Print Edit Clear") && !c.has("TYPE -ZERO-") &&
               !c.has("MONTH END CLOSE");
      },
      "end of the close");
  p.send("\x1b");
  p.wait_for("Return Billing Casefiles", 0);
  p.send("\x1b");
  Step step;
  end(p, step);
  return std::chrono::duration<double>(t1 - t0).count();
}

// The close that keeps the month in HISTORY and BILLS against the same
// close keeping nothing (lawdesk-keeping-nothing, the same program with
// the keeping paused), on copies of one office whose HISTORY holds
// range(1) closed months: "ratio" the first over the second (to stay
// within 1.3).
void BM_CloseKeepingMonths(benchmark::State& state) {
  const int casefiles = static_cast<int>(state.range(0));
  const int months = static_cast<int>(state.range(1));
  for (auto _ : state) {
    const fs::path& made = office_with_months(casefiles, months);
    fs::path with = copy_keeping_times(made);
    const double keeping = close_month(with, LAWDESK_BINARY);
    fs::remove_all(with);
    fs::path without = copy_keeping_times(made);
    const double peer = close_month(without, LAWDESK_KEEPING_NOTHING);
    fs::remove_all(without);
    state.SetIterationTime(keeping);
    state.counters["ratio"] = keeping / peer;
    state.counters["without_ms"] = peer * 1000;
  }
}

// bench_engine's measuring process on the office: its seconds.
double engine_measure(const std::string& what, const fs::path& dir) {
  std::string cmd =
      std::string(BENCH_ENGINE_BINARY) + " --measure " + what + " '" + dir.string() + "'";
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) throw std::runtime_error("cannot start bench_engine");
  double s = 0;
  if (std::fscanf(f, "%lf", &s) != 1) s = 0;
  pclose(f);
  return s;
}

void BM_Reindex(benchmark::State& state) {
  const int casefiles = static_cast<int>(state.range(0));
  for (auto _ : state) {
    fs::path dir = copy_of(casefiles);
    Step step;
    {
      Program p(dir);
      to_main_menu(p);
      menu(p, "u", "Return Files Name Lookup Printer");
      p.take_counts();
      // "r" (Return) typed ahead: the Utilities menu reads it once the
      // reindex is done.  (Esc would add the terminal's escape delay.)
      const auto t0 = Clock::now();
      p.send("fr");
      const auto t1 = p.wait_for("Quit Clients Docket Utilities", 0);
      step.seconds = std::chrono::duration<double>(t1 - t0).count();
      std::tie(step.tty_bytes, step.tty_reads) = p.take_counts();
      end(p, step);
    }
    const double limit = engine_measure("limit", dir);
    const double lite = engine_measure("sqlite-reindex", dir);
    report(state, step, limit);
    state.counters["vs_sqlite"] = lite > 0 ? step.seconds / lite : 0;
    fs::remove_all(dir);
  }
}

double startup_budget(int casefiles) {
  return casefiles <= 50000 ? 0.050 : 0.100;
}

// From the start to the main menu taking keys: "q" typed on the logo opens
// the Quit menu once the main menu reads keys.
Step timed_start(const fs::path& dir) {
  Step step;
  Program p(dir);
  p.wait_for("Hit F-1 for help");
  p.send(" q");
  const auto t1 = p.wait_for("No Yes", 0);
  step.seconds = std::chrono::duration<double>(t1 - p.started()).count();
  std::tie(step.tty_bytes, step.tty_reads) = p.take_counts();
  step.peak_mib = p.peak_mib();
  p.send("y");
  const int code = p.wait_exit();
  if (code != 0) throw std::runtime_error("the program ended with " + std::to_string(code));
  return step;
}

void BM_Startup(benchmark::State& state) {
  const int casefiles = static_cast<int>(state.range(0));
  fs::path dir = copy_of(casefiles);
  for (auto _ : state) report(state, timed_start(dir), startup_budget(casefiles));
  fs::remove_all(dir);
}

void BM_StartupAfterHangup(benchmark::State& state) {
  const int casefiles = static_cast<int>(state.range(0));
  fs::path dir = copy_of(casefiles);
  for (auto _ : state) {
    state.PauseTiming();
    {
      Program p(dir);
      to_main_menu(p);
      p.wait_for("Quit Clients Docket Utilities", 0);
      p.hang_up();
    }
    state.ResumeTiming();
    report(state, timed_start(dir), startup_budget(casefiles));
  }
  fs::remove_all(dir);
}

// Two desks on one office: desk B adds a casefile while desk A waits on
// the file number of a service entry; A's next key (Up: the client list)
// is timed until the list shows B's casefile, against the same key once
// nothing changed.  "visible_ms" the first, "unchanged_ms" the second,
// "of_limit" the first over 100 ms.
// A menu bar chosen, waited for a minute at most.
void menu_in(Program& p, const std::string& letter, const std::string& bar) {
  p.send(letter);
  p.wait_for(bar, 0, 60);
}

void BM_AnotherDesksCasefile(benchmark::State& state) {
  const int casefiles = static_cast<int>(state.range(0));
  for (auto _ : state) {
    fs::path dir = copy_of(casefiles);
    double visible = 0, unchanged = 0;
    {
      Program a(dir), b(dir);
      to_main_menu(a);
      to_main_menu(b);
      menu_in(a, "c", "Return Billing Casefiles");
      menu_in(a, "b", "Return Add Print Edit Clear");
      menu_in(a, "a", "Return Service Expenses");
      a.send("s");
      a.wait_for("ENTER DATE", -1, 60);
      a.send("121026\r");
      a.send("150\r");
      a.wait_for("ENTER FILE:NMBR", -1, 60);
      menu_in(b, "c", "Return Billing Casefiles");
      menu_in(b, "c", "Return Add Print Edit Close");
      b.send("a");
      b.wait_for("New case File number or (ESC) to exit:", -1, 60);
      b.send("999991");
      b.wait_for("client's name :", -1, 60);
      for (const char* field :
           {"AAAAA ANOTHER DESK", "1 Elm St", "Waco TX", "", "", "Jo Doe", "Estate", ""})
        b.send(std::string(field) + "\r");
      b.wait_for("attorney, adjuster, etc. at this time (Y/N)", -1, 60);
      b.send("n");
      b.wait_for("billing on hold Y or N? :", -1, 60);
      b.send("N10\r");
      b.wait_for("EVERY THING OK Y or N?", -1, 60);
      b.send("y");
      // Stored: the screen asks for the next number, its field empty.
      b.wait([](const Cells& c) { return !c.has("999991"); }, "the store", 60);
      auto shown = [](const Cells& c) { return c.has("999991"); };
      auto t0 = Clock::now();
      a.send("\x1b[A");
      visible =
          std::chrono::duration<double>(a.wait(shown, "B's casefile in A's list", 60) - t0).count();
      a.send("\x1b");
      a.wait([&](const Cells& c) { return !shown(c); }, "the list closed", 60);
      t0 = Clock::now();
      a.send("\x1b[A");
      unchanged = std::chrono::duration<double>(a.wait(shown, "the list again", 60) - t0).count();
    }
    state.SetIterationTime(visible);
    state.counters["visible_ms"] = visible * 1000;
    state.counters["unchanged_ms"] = unchanged * 1000;
    state.counters["of_limit"] = visible / 0.1;
    fs::remove_all(dir);
  }
}
BENCHMARK(BM_AnotherDesksCasefile)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

#define SIZES                      \
  ->Arg(10000)                     \
      ->Arg(50000)                 \
      ->Arg(200000)                \
      ->UseManualTime()            \
      ->Iterations(1)              \
      ->Repetitions(5)             \
      ->ReportAggregatesOnly(true) \
      ->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PrintAll) SIZES;
BENCHMARK(BM_Close) SIZES;
BENCHMARK(BM_Reindex) SIZES;
BENCHMARK(BM_CloseKeepingMonths)
    ->Args({10000, 0})
    ->Args({10000, 12})
    ->Args({50000, 0})
    ->Args({50000, 12})
    ->Args({200000, 0})
    ->Args({200000, 12})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup) SIZES;
BENCHMARK(BM_StartupAfterHangup) SIZES;

}  // namespace

int main(int argc, char** argv) {
  Cleanup cleanup;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
