// Array files (.ARR): the elements of a text array as named entries of the
// memory-variable layout, a count entry "AAAA"+n first, then the element
// entries "AAAB"+i in ascending byte order of their names (AAAB1, AAAB10,
// AAAB11, ..., AAAB2), then byte 0x1A.  A name without "." gets ".ARR";
// files are found in `dir` without regard to case.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace data {

void SAVEARRAY(const std::filesystem::path& dir, std::string_view name,
               const std::vector<std::string>& array);
// The element count: the digits from byte 4 of the file; 0 when there is no
// file.
int DEC_ARRAY(const std::filesystem::path& dir, std::string_view name);
// Fills elements 1 to array.size() from the element entries; entries past
// the array's size are passed over.  base::DataError when an element entry
// is missing or the file is short or malformed (the elements are then not
// to be used).  The file is read a piece at a time into the elements.
void RESTARRAY(const std::filesystem::path& dir, std::string_view name,
               std::vector<std::string>& array);

// The whole array of the file, sized by its count: base::DataError also
// when the file holds element entries past its count (a count damaged to
// a smaller number would otherwise read as a shorter array).
std::vector<std::string> read_array(const std::filesystem::path& dir, std::string_view name);

// The same on bytes (used by the fuzz target).  `beyond`, when given,
// takes the number of element entries numbered past `size`.
std::string serialize_array(const std::vector<std::string>& array);
int array_count(std::string_view bytes);
std::vector<std::string> parse_array(std::string_view bytes, size_t size,
                                     const std::string& name_for_errors, size_t* beyond = nullptr);

}  // namespace data
