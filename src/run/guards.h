// Guards for "put back as found": each sets something for a scope and puts
// the old state back however the scope is left.
#pragma once
#include <exception>
#include <string>
#include <utility>

#include "data/workspace.h"
#include "run/run.h"

namespace run {

// Sets a value (a form setting, a switch) for a scope and puts the old one back.
template <class T>
class Setting {
 public:
  Setting(T& target, T value) : target_(target), old_(target) { target_ = std::move(value); }
  ~Setting() { target_ = std::move(old_); }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

 private:
  T& target_;
  T old_;
};

// Puts the selected work area back.
class SelectGuard {
 public:
  explicit SelectGuard(Run& run) : db_(run.db), area_(run.db.selected()) {}
  ~SelectGuard() { db_.select(area_); }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  data::Workspace& db_;
  int area_;
};

// Selects a table by name when the scope ends, however it ends.
class SelectOnExit {
 public:
  SelectOnExit(Run& run, std::string alias) : db_(run.db), alias_(std::move(alias)) {}
  ~SelectOnExit() {
    try {
      db_.select(alias_);
    } catch (...) {  // the table was closed by the error being reported
    }
  }
  SelectOnExit(const SelectOnExit&) = delete;
  SelectOnExit& operator=(const SelectOnExit&) = delete;

 private:
  data::Workspace& db_;
  std::string alias_;
};

// Sets an area's controlling index for a scope and puts the old one back.
class OrderGuard {
 public:
  OrderGuard(data::Area& area, int order) : area_(area), old_(area.order()) {
    area_.set_order(order);
  }
  ~OrderGuard() {
    try {
      area_.set_order(old_);
    } catch (...) {  // the table was closed by the error being reported
    }
  }
  OrderGuard(const OrderGuard&) = delete;
  OrderGuard& operator=(const OrderGuard&) = delete;

 private:
  data::Area& area_;
  int old_;
};

// Output routed to the printer for one document, and back to the screen at
// the end of the scope.  Routing back ends the print job, which is when the
// port delivers it: a failure there (and the run's "printer not ready"
// answer) goes to the caller, unless the scope is already being left by
// another error, which is then the one reported.
class PrintJob {
 public:
  explicit PrintJob(Run& run) : printer_(run.printer), unwinding_(std::uncaught_exceptions()) {
    printer_.route_to_printer(true);
  }
  ~PrintJob() noexcept(false) {
    if (!printer_.routed()) return;
    if (std::uncaught_exceptions() > unwinding_) {
      try {
        printer_.route_to_printer(false);
      } catch (...) {  // the error already leaving the scope is reported
      }
      return;
    }
    printer_.route_to_printer(false);
  }
  // Ends the job now (the output goes back to the screen).
  void finish() {
    if (printer_.routed()) printer_.route_to_printer(false);
  }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

 private:
  ui::PrintDevice& printer_;
  int unwinding_;
};

// A run of documents delivered as one batch by the port (the bill run):
// begun for the scope and ended with it, when the port makes the batch
// durable or hands it on.  A failure there goes to the caller, unless the
// scope is already being left by another error: then the batch is given
// up (a file port takes it out whole).
class PrintBatch {
 public:
  explicit PrintBatch(Run& run) : printer_(run.printer), unwinding_(std::uncaught_exceptions()) {
    if (printer_.port() != nullptr) printer_.port()->begin_batch();
  }
  ~PrintBatch() noexcept(false) {
    if (printer_.port() == nullptr) return;
    if (std::uncaught_exceptions() > unwinding_) {
      try {
        printer_.port()->abandon_batch();
      } catch (...) {  // the error already leaving the scope is reported
      }
      return;
    }
    printer_.port()->end_batch();
  }
  PrintBatch(const PrintBatch&) = delete;
  PrintBatch& operator=(const PrintBatch&) = delete;

 private:
  ui::PrintDevice& printer_;
  int unwinding_;
};

}  // namespace run
