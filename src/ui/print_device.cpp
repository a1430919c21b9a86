#include "ui/print_device.h"

#include <string>

#include "ui/screen.h"

namespace ui {

PrintDevice::PrintDevice() = default;

PrintDevice::~PrintDevice() {
  try {
    end_job();
  } catch (...) {
    // A port that fails while the program ends has nothing left to tell.
  }
}

void PrintDevice::set_port(std::unique_ptr<PrinterPort> port) {
  end_job();
  port_ = std::move(port);
}

void PrintDevice::open_job() {
  port_->begin_job();
  job_open_ = true;
  job_buffer_ = port_->job_buffer();
}

void PrintDevice::send(std::string_view bytes) {
  if (!port_ || bytes.empty()) return;
  if (!job_open_) open_job();
  port_->write(bytes);
}

void PrintDevice::end_job() {
  if (!job_open_) return;
  job_open_ = false;
  job_buffer_ = nullptr;
  if (port_) port_->end_job();
}

void PrintDevice::route_to_printer(bool on) {
  if (on) {
    if (port_ && !job_open_) open_job();
    routed_ = true;
  } else if (routed_) {
    // Output goes back to the screen even when the delivery of the job fails.
    routed_ = false;
    end_job();
  }
}

void PrintDevice::set_print(bool on) {
  if (print_echo_ && !on && !routed_) end_job();
  print_echo_ = on;
}

std::string& PrintDevice::item_buffer() {
  if (job_buffer_ != nullptr) return *job_buffer_;
  move_.clear();
  return move_;
}

void PrintDevice::say(int row, int col, std::initializer_list<std::string_view> pieces) {
  // A row above the one printed on is on the next page.
  if (row < row_) eject();
  std::string& to = item_buffer();
  for (; row_ < row; ++row_) {
    to += "\r\n";
    col_ = 0;
  }
  if (col < col_) {
    to += '\r';
    col_ = 0;
  }
  if (col > col_) {
    to.append(static_cast<size_t>(col - col_), ' ');
    col_ = col;
  }
  // The way there and the text go to the port together.
  for (std::string_view piece : pieces) {
    to.append(piece);
    col_ += static_cast<int>(piece.size());
  }
  if (&to == &move_) send(move_);
}

void PrintDevice::out(std::string_view text) {
  send(text);
  col_ += static_cast<int>(text.size());
}

void PrintDevice::codes(std::string_view bytes) {
  send(bytes);
}

void PrintDevice::eject() {
  send("\f");
  row_ = 0;
  col_ = 0;
}

void PrintDevice::print_line(std::string_view text) {
  if (print_echo_) {
    send("\r\n");
    ++row_;
    col_ = 0;
    out(text);
  }
  if (console_echo_ && screen_ != nullptr) {
    int row = screen_->cursor_row() + 1;
    if (row >= Screen::kRows) {
      screen_->scroll(0, 0, Screen::kRows - 1, Screen::kCols - 1, 1);
      row = Screen::kRows - 1;
    }
    screen_->say(row, 0, text);
  }
}

void PrintDevice::print_text(std::string_view text) {
  if (print_echo_) out(text);
  if (console_echo_ && screen_ != nullptr) screen_->say_here(text);
}

}  // namespace ui
