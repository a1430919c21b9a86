// Array files (.ARR) as the run reads and writes them: a name without "."
// gets ".ARR"; files are found in `dir` without regard to case.
//
// Stand-in: the table engine's own array-file routines had not landed when
// this was written; these follow the same file layout (32-byte entry
// headers, "AAAA<n>" count entry, "AAAB<i>" elements in name order, byte 26
// at the end).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace run::array_file {

void SAVEARRAY(const std::filesystem::path& dir, std::string_view name,
               const std::vector<std::string>& array);
// The element count from the file's bytes at offset 4; 0 when there is no file.
int DEC_ARRAY(const std::filesystem::path& dir, std::string_view name);
// Fills elements 1 to array.size() from the file; base::DataError when the
// file is short or malformed.
void RESTARRAY(const std::filesystem::path& dir, std::string_view name,
               std::vector<std::string>& array);

}  // namespace run::array_file
