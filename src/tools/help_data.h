// The help text files of src/tools/help, embedded in the program when it is
// built (the source holding them is generated from the files).
#pragma once
#include <cstddef>

namespace tools::help_data {

struct File {
  const char* name;            // "menus.txt"
  const unsigned char* bytes;  // the file as it stands
  size_t size;
};

extern const File kFiles[];
extern const size_t kFileCount;

}  // namespace tools::help_data
