// The positioned print device.  Output routed to the printer reaches its
// row and column with CR, LF and blanks; an item for a row above the
// current one first ejects the page.  Bytes go to a PrinterPort; a print job
// is everything between routing output to the printer and routing it back.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace ui {

class Screen;

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  virtual void begin_job() = 0;
  // Throws base::PrinterError when the destination cannot take the bytes.
  virtual void write(std::string_view bytes) = 0;
  virtual void end_job() = 0;
  virtual std::string name() const = 0;  // "LPT1"
  // A run of jobs delivered as one (the bill run's bills): between these the
  // port may keep its destination open and write each job as it ends,
  // making it durable once at the end.  A port that does not care takes
  // each job on its own.
  virtual void begin_batch() {}
  virtual void end_batch() {}
  // The batch given up (the run left by an error): a port that can take
  // back what it wrote of it does; the others deliver it as it is.
  virtual void abandon_batch() { end_batch(); }
  // Where a port that gathers its job before delivering it keeps the job's
  // bytes while one is open: the device adds to it without a call per item.
  // nullptr: every byte goes through write().
  virtual std::string* job_buffer() { return nullptr; }
};

// The captured port of the tests: every job's bytes, in order.
class MemoryPort : public PrinterPort {
 public:
  explicit MemoryPort(std::string name = "LPT1") : name_(std::move(name)) {}
  void begin_job() override { ++jobs_; }
  void write(std::string_view bytes) override { bytes_ += bytes; }
  void end_job() override {}
  std::string name() const override { return name_; }
  const std::string& bytes() const { return bytes_; }
  int jobs() const { return jobs_; }
  void clear() { bytes_.clear(); }

 private:
  std::string name_;
  std::string bytes_;
  int jobs_ = 0;
};

// Without a port the device prints into nothing (the position still moves).
// A job begins with routing to the printer or with the first byte sent,
// and ends with routing back (or with the print echo switched off when
// output was not routed).  A port's base::PrinterError goes to the caller.
class PrintDevice {
 public:
  PrintDevice();
  ~PrintDevice();
  PrintDevice(const PrintDevice&) = delete;
  PrintDevice& operator=(const PrintDevice&) = delete;

  // Ends the job of the old port, if one is open.
  void set_port(std::unique_ptr<PrinterPort> port);
  PrinterPort* port() { return port_.get(); }
  // The screen that console echo of line output writes on (none: no echo).
  void set_screen(Screen* screen) { screen_ = screen; }

  // SET DEVICE TO PRINT (true) / SCREEN (false): begins and ends a job.
  void route_to_printer(bool on);
  bool routed() const { return routed_; }

  // @ row, col SAY to the printer.
  void say(int row, int col, std::string_view text) { say(row, col, {text}); }
  // The same with the text in pieces, printed one after the other.
  void say(int row, int col, std::initializer_list<std::string_view> pieces);
  // Text at the current print position (counts as printed columns).
  void out(std::string_view text);
  // Bytes sent without moving the print position.
  void codes(std::string_view bytes);
  void eject();  // form feed; position 0, 0
  int prow() const { return row_; }
  int pcol() const { return col_; }
  void setprc(int row, int col) {
    row_ = row;
    col_ = col;
  }

  // Echo switches of line output (? and ??): SET PRINT and SET CONSOLE.
  void set_print(bool on);
  bool print_echo() const { return print_echo_; }
  void set_console(bool on) { console_echo_ = on; }
  bool console_echo() const { return console_echo_; }
  // ? text: a new line, then the text; ?? text: the text where output
  // stands.  To the printer when print echo is on, to the screen when
  // console echo is on.
  void print_line(std::string_view text);
  void print_text(std::string_view text);

 private:
  void send(std::string_view bytes);
  // Where the bytes of a print item are put together: the open job's buffer
  // of the port, or the device's own (then sent).
  std::string& item_buffer();
  void open_job();
  void end_job();
  std::unique_ptr<PrinterPort> port_;
  Screen* screen_ = nullptr;
  bool job_open_ = false;
  std::string* job_buffer_ = nullptr;  // the port's, while its job is open
  bool routed_ = false;
  bool print_echo_ = false;
  bool console_echo_ = true;
  int row_ = 0, col_ = 0;
  std::string move_;  // the bytes that reach a position and the text, kept to be used again
};

}  // namespace ui
