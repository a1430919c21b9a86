// lawdesk-newoffice DIR: makes a new, empty office in DIR (every table and
// index file, and the printer definitions).
#include <filesystem>
#include <iostream>

#include "base/error.h"
#include "data/schema.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: lawdesk-newoffice DIR\n";
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::cerr << "lawdesk-newoffice: cannot make " << dir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  try {
    data::create_office(dir);
  } catch (const std::exception& e) {
    std::cerr << "lawdesk-newoffice: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
