// Little-endian integers in file bytes, and the few system calls through
// which the engine changes files: a file held open for reading and writing
// in place (pread, pwrite, fsync), a file written front to back (write),
// and a rename that is synced with its directory.  Every change the engine
// makes to a table, memo or index file goes through OpenFile::write_at,
// Writer or rename_synced, so a test shim that counts or fails write calls
// sees all of them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace data::bytes {

inline uint16_t get16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               (static_cast<uint8_t>(b[at + 1]) << 8));
}
inline uint32_t get32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(get16(b, at)) | (static_cast<uint32_t>(get16(b, at + 2)) << 16);
}
inline void put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
inline uint16_t get16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}
inline uint32_t get32(const char* p) {
  return static_cast<uint32_t>(get16(p)) | (static_cast<uint32_t>(get16(p + 2)) << 16);
}
inline void put16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(char* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// A file opened for reading and writing (read only when it cannot be
// written); closed when it goes.
class OpenFile {
 public:
  OpenFile() = default;
  // Raises base::FileError with the system error number when it cannot open.
  explicit OpenFile(const std::filesystem::path& path);
  ~OpenFile();
  OpenFile(OpenFile&& o) noexcept
      : fd_(o.fd_), read_only_errno_(o.read_only_errno_), path_(std::move(o.path_)) {
    o.fd_ = -1;
  }
  OpenFile& operator=(OpenFile&& o) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // Why the file could only be opened for reading (0 when it can be written).
  int read_only_errno() const { return read_only_errno_; }
  uint64_t size() const;
  // Whether the path now names another file than the one held open (a
  // file renamed over it).
  bool replaced() const;
  // Reads up to `n` bytes at `offset`; gives how many there were (fewer
  // only at the end of the file).
  size_t read_at(uint64_t offset, char* out, size_t n) const;
  std::string read_all() const;
  // base::FileError with the errno when the bytes cannot all be written.
  void write_at(uint64_t offset, std::string_view data);
  // The file cut back to `size` bytes; base::FileError with the errno.
  void truncate(uint64_t size);
  void sync();
  const std::filesystem::path& path() const { return path_; }
  std::string name() const { return path_.filename().string(); }

 private:
  int fd_ = -1;
  int read_only_errno_ = 0;
  std::filesystem::path path_;
};

// A new file written front to back through a buffer (pages of a new index,
// records of a packed table), synced before it is closed.  A file not
// finished is removed when the writer goes.
class Writer {
 public:
  explicit Writer(const std::filesystem::path& path);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void put(std::string_view b);
  uint64_t written() const { return at_ + buf_.size(); }
  // Writes `b` at `offset` of what was put before (the buffer first).
  void patch(uint64_t offset, std::string_view b);
  // Drains, syncs and closes; without `sync` the caller syncs the file
  // (sync_file) before it renames it into place.
  void finish(bool sync = true);

 private:
  void drain();
  [[noreturn]] void fail(int err);
  std::filesystem::path path_;
  int fd_ = -1;
  uint64_t at_ = 0;
  std::string buf_;
  bool done_ = false;
};

// A file written without its sync, synced (fsync) before it is renamed
// into place; base::FileError naming it when the sync fails.
void sync_file(const std::filesystem::path& path);
// rename(from, to), then the directory synced so that the rename lasts.
void rename_synced(const std::filesystem::path& from, const std::filesystem::path& to);
// rename(from, to) alone: the caller syncs the directory (base::sync_dir)
// once its renames are made.
void rename_unsynced(const std::filesystem::path& from, const std::filesystem::path& to);
// The name a new file is written under before it is renamed over `target`.
std::filesystem::path temp_beside(const std::filesystem::path& target);

}  // namespace data::bytes
