// Drive letters and printer ports on Linux.  A directory setting is
// DOS-style ("C:", "B:", "C:\LAW\DATA"); every drive letter maps to a host
// directory, by default the directory the program was started in.  The file
// LAWDESK.CFG in the start directory may map letters and ports:
//
//   # comment
//   drive C = /srv/law            (a drive letter to a host directory)
//   office = /mnt/law             (the office's shared folder as this desk
//                                  reaches it: SCREEN.SYS is read there and
//                                  every letter without a drive line is it)
//   port LPT1 = file LPT1.PRN     (appended job by job; relative to the start directory)
//   port LPT2 = device /dev/usb/lp0
//   port COM1 = queue office-laser  (the system's lp command, one job per document)
//   port LPT3 = pdf [FOLDER]       (a PDF file per job; FOLDER default PDF,
//                                   relative: from the program directory)
//   port COM2 = pdf-queue office-laser  (each job as a PDF document through lp)
//   backups = 12                  (dated backups kept in the data directory's BACKUP folder)
//   holidays = HOLIDAYS           (a folder of iCalendar files of court holidays)
//   court days = mark             (or move: docket dates computed onto non-court days)
//   time zone = America/Chicago   (the office's zone for the calendar export)
//   event length = 1              (hours of a timed docket entry without a length)
//   alarm = 09:00 1               (critical deadlines: time, working days before; or none)
//
// Keywords and port names are read without regard to case; a relative
// directory or file is taken from the start directory.  A queue name is
// letters, digits, "_", "." and "-" and never begins with "-".
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace run {

struct PortDestination {
  enum class Kind { File, Device, Queue, Pdf, PdfQueue } kind = Kind::File;
  std::string target;  // file path, device path, queue name or PDF folder
};

// True for the five port names the program knows ("LPT1" ... "COM2"), in
// any case, blanks around them aside.
bool known_port(std::string_view name);

// A print queue name goes to the lp command as one argument: letters,
// digits, "_", "." and "-", never "-" first, so that it cannot be taken for
// an option.
bool valid_queue(std::string_view queue);

class Drives {
 public:
  explicit Drives(std::filesystem::path start_dir);
  // Reads LAWDESK.CFG from the start directory when there is one; throws
  // std::runtime_error naming the line of a malformed entry.
  void load_config();

  const std::filesystem::path& start_dir() const { return start_; }
  // The office's folder: the one named by "office =" (a desk that reaches
  // the practice's shared folder through a mount of its own), else the
  // start directory.  SCREEN.SYS is read there, and a drive letter without
  // a "drive" line is that folder.
  const std::filesystem::path& office_dir() const { return office_.empty() ? start_ : office_; }
  bool office_named() const { return !office_.empty(); }
  void map_drive(char letter, std::filesystem::path dir);
  std::filesystem::path drive(char letter) const;

  // The default-directory rule: trailing blanks dropped, 62 characters
  // count, a lone letter gets ":", any other text not ending in ":" or "\"
  // gets "\".
  static std::string normalize(std::string_view dos_dir);
  // The host directory of a DOS-style directory setting ("C:\LAW\DATA" ->
  // <drive C>/LAW/DATA, each part found without regard to case).  A setting
  // without a drive letter is taken from the start directory; "." parts are
  // dropped and ".." never climbs above the drive's directory.
  std::filesystem::path resolve(std::string_view dos_dir) const;

  void map_port(std::string_view port, PortDestination dest);
  // The destination of a port; a file destination comes back as an absolute
  // path (default: <start directory>/<PORT>.PRN).
  PortDestination port(std::string_view port) const;

  // The drive letters and ports given a destination (by LAWDESK.CFG).
  const std::map<char, std::filesystem::path>& mapped_drives() const { return drives_; }
  const std::map<std::string, PortDestination>& mapped_ports() const { return ports_; }

  // How many dated backups of the tables are kept (oldest removed first).
  int backups_kept() const { return backups_; }
  void set_backups_kept(int n) { backups_ = n < 1 ? 1 : n; }

  // The docket's settings ("holidays", "court days", "time zone", "event
  // length", "alarm"), by their lower-case name; empty when not given.
  std::string setting(std::string_view name) const;
  void set_setting(std::string_view name, std::string value);

 private:
  std::filesystem::path start_;
  std::filesystem::path office_;
  std::map<char, std::filesystem::path> drives_;
  std::map<std::string, PortDestination> ports_;
  int backups_ = 12;
  std::map<std::string, std::string, std::less<>> settings_;
};

}  // namespace run
