// Byte layouts of the table, memo, memory-variable and array files.
#include <gtest/gtest.h>

#include <cstring>

#include "base/error.h"
#include "base/files.h"
#include "data/arrays.h"
#include "data/bytes.h"
#include "data/dbf.h"
#include "data/memfile.h"
#include "data/workspace.h"
#include "tmpdir.h"

namespace {

using data::FieldType;
using data::bytes::get16;
using data::bytes::get32;

std::string read(const std::filesystem::path& p) {
  return base::read_file(p);
}

// One field of each type the table format has to carry here. A record is 1 + 5 + 6 + 8 + 1 + 10 =
// 31 bytes, the first being the deletion flag, and the header is 32 + 5 * 32 + 1 = 193 bytes. The
// fixed offsets in the tests below follow from these widths and from the order of the fields, so a
// change here moves them all.
data::TableDef small_def() {
  return {"SMALL",
          {{"NAME", FieldType::Character, 5},
           {"AMT", FieldType::Numeric, 6, 2},
           {"DAY", FieldType::Date, 8},
           {"OK", FieldType::Logical, 1},
           {"NOTE", FieldType::Memo, 10}}};
}

// Each table test works in a workspace of its own, in an empty directory.
class DbfFile : public ::testing::Test {
 protected:
  // Creates SMALL and opens it in the current area.
  data::Area& open_small() {
    db.create_table(small_def());
    db.use("SMALL");
    return db.current();
  }

  // Declared before db because db is built from dir.path; destruction runs the other way, so the
  // workspace goes before its directory.
  datatest::TempDir dir;
  data::Workspace db{dir.path};
};

// The file is read while the table is still open, so the test also expects both records, the
// second with its deletion flag, to be on disk without a close.
TEST_F(DbfFile, HeaderFieldsRecordsAndEndMark) {
  auto& a = open_small();
  a.append_blank();
  a.replace("NAME", "AB");
  a.replace("AMT", base::Decimal::from_cents(-150));
  a.replace("DAY", *base::Date::from_ymd(2026, 12, 22));
  a.replace("OK", true);
  a.append_blank();
  a.delete_record();
  std::string b = read(dir.path / "SMALL.DBF");
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x83);  // with a memo file
  // Compared unsigned, since a plain char may be signed and a byte above 127 would then turn
  // negative.
  EXPECT_GE(static_cast<uint8_t>(b[1]), 100);   // year since 1900
  EXPECT_GE(b[2], 1);
  EXPECT_EQ(get32(b, 4), 2u);
  size_t hlen = 32 + 5 * 32 + 1;
  EXPECT_EQ(get16(b, 8), hlen);
  EXPECT_EQ(get16(b, 10), 1 + 5 + 6 + 8 + 1 + 10);
  // The string ends at the first zero byte, so this also shows that a name shorter than its field
  // is followed by zero.
  EXPECT_EQ(std::string(b.data() + 32), "NAME");
  EXPECT_EQ(b[32 + 11], 'C');
  EXPECT_EQ(b[32 + 16], 5);
  // The second field descriptor starts at 64, 32 bytes after the first: type at +11, width at +16,
  // decimals at +17.
  EXPECT_EQ(b[64 + 11], 'N');
  EXPECT_EQ(b[64 + 16], 6);
  EXPECT_EQ(b[64 + 17], 2);
  EXPECT_EQ(b[hlen - 1], '\x0D');
  // Piece by piece: a blank deletion flag, "AB" padded to 5, -150 cents as " -1.50" right-aligned
  // in 6, the day as yyyymmdd, T, and ten blanks for a memo field that refers to no text.
  EXPECT_EQ(b.substr(hlen, 31), " AB    -1.5020261222T          ");
  EXPECT_EQ(b[hlen + 31], '*');
  // 193 + 2 * 31 + 1 = 256: nothing lies between the last record and the single end mark.
  EXPECT_EQ(b.size(), hlen + 2 * 31 + 1);
  EXPECT_EQ(b.back(), '\x1A');
}

// Block 0 of 512 bytes is the memo file's header, so the first text starts in block 1. Its 511
// letters and first end mark fill that block to the last byte and the second end mark opens block
// 2, which puts the next text in block 3.
TEST_F(DbfFile, MemoBlocksAndTheirEndMarks) {
  auto& a = open_small();
  a.append_blank();
  a.replace("NOTE", std::string(511, 'x'));  // with its end mark: two blocks
  a.append_blank();
  a.replace("NOTE", "short");
  std::string m = read(dir.path / "SMALL.DBT");
  EXPECT_EQ(get32(m, 0), 4u);  // next free block
  // Offset 1023 is the last byte of block 1, so the pair of end marks straddles the block
  // boundary.
  EXPECT_EQ(m.substr(512 + 511, 2), "\x1A\x1A");
  EXPECT_EQ(m.substr(3 * 512, 7), "short\x1A\x1A");
  a.go_to(2);
  EXPECT_EQ(a.str("NOTE"), "short");
  a.replace("NOTE", "short");  // the same text again takes no new block
  EXPECT_EQ(get32(read(dir.path / "SMALL.DBT"), 0), 4u);
  std::string b = read(dir.path / "SMALL.DBF");
  // The table refers to a memo by its block number, right-aligned in the ten-byte field: blocks 1
  // and 3.
  EXPECT_NE(b.find("         1"), std::string::npos);
  EXPECT_NE(b.find("         3"), std::string::npos);
}

// Damage to the structure must be refused when the table is opened, with a message naming the
// file; a bad reference inside a record shows only when that memo is read.
TEST_F(DbfFile, ShortOrMalformedTablesAreReportedNotRead) {
  open_small();
  db.current().append_blank();
  db.current().replace("NOTE", "memo text");
  db.close();
  const std::string good = read(dir.path / "SMALL.DBF");
  const std::string memo = read(dir.path / "SMALL.DBT");
  struct Case {
    const char* what;
    std::function<void(std::string&, std::string&)> spoil;
  };
  // The sound table is 193 + 31 + 1 = 225 bytes. Cut to 40 it ends inside the first field
  // descriptor; cut by 5 it loses the end mark and the record's last four bytes. A record length
  // of 7 disagrees with the fields' 31, and byte 192 is where the header's terminator belongs. A
  // memo file of 100 bytes is shorter than its own header block.
  std::vector<Case> cases = {
      {"empty", [](std::string& b, std::string&) { b.clear(); }},
      {"header cut", [](std::string& b, std::string&) { b.resize(40); }},
      {"record cut", [](std::string& b, std::string&) { b.resize(b.size() - 5); }},
      {"count too large", [](std::string& b, std::string&) { data::bytes::put32(b, 4, 1000000); }},
      {"version", [](std::string& b, std::string&) { b[0] = 0x30; }},
      {"record length", [](std::string& b, std::string&) { b[10] = 7; }},
      {"field type", [](std::string& b, std::string&) { b[32 + 11] = 'Q'; }},
      {"no terminator", [](std::string& b, std::string&) { b[32 + 5 * 32] = 'X'; }},
      {"memo header", [](std::string&, std::string& m) { m.resize(100); }},
  };
  for (auto& c : cases) {
    std::string b = good, m = memo;
    c.spoil(b, m);
    // Both files are written anew for each case, so no case inherits the damage of the one before.
    base::write_file_atomic(dir.path / "SMALL.DBF", b);
    base::write_file_atomic(dir.path / "SMALL.DBT", m);
    try {
      db.use("SMALL");
      ADD_FAILURE() << c.what;
    } catch (const base::DataError& e) {
      // The name is matched without its last letter because the fault may lie in the DBF or in the
      // DBT.
      EXPECT_NE(std::string(e.what()).find("SMALL.DB"), std::string::npos) << c.what << e.what();
    }
    db.close();
  }
  // a memo reference past the end of the memo file is found when read
  base::write_file_atomic(dir.path / "SMALL.DBF", good);
  std::string m = memo;
  // Only the header block is left. The record still refers to block 1, at offset 512, which is now
  // the end of the file, so the table opens and the read fails.
  m.resize(512);
  base::write_file_atomic(dir.path / "SMALL.DBT", m);
  db.use("SMALL");
  EXPECT_THROW(db.current().str("NOTE"), base::DataError);
  db.current().replace("NOTE", "written again");  // a new text mends the reference
  EXPECT_EQ(db.current().str("NOTE"), "written again");
  db.close();
  // A table with a memo field does not open without its memo file, and the error is a FileError,
  // as nothing was there to be found malformed.
  std::filesystem::remove(dir.path / "SMALL.DBT");
  EXPECT_THROW(db.use("SMALL"), base::FileError);
}

// The header's date of last update follows every kind of change, not
// appends alone.
TEST_F(DbfFile, AChangedRecordDatesTheTable) {
  db.create_table({"T", {{"A", FieldType::Character, 3}}});
  db.use("T");
  db.current().append_blank();
  db.close();
  base::Date today = data::today_for_files();
  std::vector<std::pair<const char*, std::function<void(data::Area&)>>> changes = {
      {"replace", [](data::Area& a) { a.replace("A", "new"); }},
      {"delete", [](data::Area& a) { a.delete_record(); }},
  };
  for (auto& [what, change] : changes) {
    std::string b = read(dir.path / "T.DBF");
    // An old date is stamped in before each change, so today's date can only come from the change
    // under test and not from the append or from the pass before.
    b[1] = 90, b[2] = 1, b[3] = 2;  // 1990-01-02
    base::write_file_atomic(dir.path / "T.DBF", b);
    db.use("T");
    change(db.current());
    db.close();
    b = read(dir.path / "T.DBF");
    EXPECT_EQ(b[1], today.year() - 1900) << what;
    EXPECT_EQ(b[2], today.month()) << what;
    EXPECT_EQ(b[3], today.day()) << what;
    // Still one record after the delete too: deleting sets the flag and leaves the record in the
    // table until a pack.
    EXPECT_EQ(get32(b, 4), 1u) << what;
  }
}

TEST_F(DbfFile, AppendWithoutTheCountStillReadsAsBefore) {
  // A crash after the record is written and before the count: the old count
  // holds and the table opens with the records it had.
  db.create_table({"T", {{"A", FieldType::Character, 3}}});
  db.use("T");
  db.current().append_blank();
  db.current().replace("A", "one");
  db.current().append_blank();
  db.current().replace("A", "two");
  db.close();
  std::string b = read(dir.path / "T.DBF");
  // The bytes of "two" stay in the file behind the one record that is counted.
  data::bytes::put32(b, 4, 1);
  base::write_file_atomic(dir.path / "T.DBF", b);
  db.use("T");
  EXPECT_EQ(db.current().reccount(), 1u);
  EXPECT_EQ(db.current().str("A"), "one");
  db.current().append_blank();
  db.current().replace("A", "new");
  db.close();
  b = read(dir.path / "T.DBF");
  // Records are 4 bytes here, so the last nine bytes are two records and the end mark. The append
  // went into the second slot by the count, over "two"; placed by the file's size it would have
  // left " two new" here.
  EXPECT_EQ(b.substr(b.size() - 9), " one new\x1A");
}

// A descriptor keeps the width in one byte, so 255 is the widest text, and its 11 bytes for the
// name leave 10 letters and a zero. A date is 8 wide, as yyyymmdd.
TEST_F(DbfFile, FieldWidthsAreChecked) {
  EXPECT_THROW(db.create_table({"T", {{"A", FieldType::Character, 256}}}), base::DataError);
  EXPECT_THROW(db.create_table({"T", {{"LONGERTHAN10", FieldType::Character, 5}}}),
               base::DataError);
  EXPECT_THROW(db.create_table({"T", {{"D", FieldType::Date, 6}}}), base::DataError);
  db.create_table({"T", {{"A", FieldType::Character, 255}}});
  EXPECT_TRUE(db.file_exists("T.DBF"));
  EXPECT_FALSE(db.file_exists("T.DBT"));
}

// ---- memory-variable files ----

TEST(MemFile, AllFourTypesByteForByteAndBack) {
  // Each entry is a 32-byte header and then its value: a text with a closing zero, 8 bytes for a
  // number or a date, 1 for a logical. The entries start at 0, 39, 79 and 119, and the end mark is
  // byte 152. Names are stored in capitals and found in either case.
  data::MemVars v;
  v.set("scrdata", std::string("C:\\LAW"));
  v.set("SCRPAUSE", data::MemNumber{100, 3, 0});
  v.set("LASTDAY", *base::Date::from_ymd(2026, 12, 22));
  v.set("MOUSE", true);
  std::string b = data::serialize_mem(v);
  ASSERT_EQ(b.size(), 4 * 32 + 7 + 8 + 8 + 1 + 1);
  EXPECT_EQ(std::string(b.data(), 8), std::string("SCRDATA\0", 8));
  EXPECT_EQ(b.substr(7, 4), std::string(4, '\0'));
  EXPECT_EQ(static_cast<uint8_t>(b[11]), 0xC3);
  EXPECT_EQ(b.substr(12, 4), std::string(4, '\0'));
  // The length counts the closing zero: six characters and one more.
  EXPECT_EQ(get16(b, 16), 7);
  EXPECT_EQ(b.substr(18, 14), std::string(14, '\0'));
  EXPECT_EQ(b.substr(32, 7), std::string("C:\\LAW\0", 7));
  size_t n = 39;
  EXPECT_EQ(static_cast<uint8_t>(b[n + 11]), 0xCE);
  EXPECT_EQ(b[n + 16], 3);
  EXPECT_EQ(b[n + 17], 0);
  double d;
  // Copied out rather than read through a pointer, because offset 71 is not aligned for a double.
  std::memcpy(&d, b.data() + n + 32, 8);
  EXPECT_EQ(d, 100.0);
  size_t dt = n + 40;
  EXPECT_EQ(static_cast<uint8_t>(b[dt + 11]), 0xC4);
  std::memcpy(&d, b.data() + dt + 32, 8);
  // A date is stored as its Julian day number in a double, not as text.
  EXPECT_EQ(d, static_cast<double>(base::Date::from_ymd(2026, 12, 22)->julian()));
  size_t l = dt + 40;
  EXPECT_EQ(static_cast<uint8_t>(b[l + 11]), 0xCC);
  EXPECT_EQ(b[l + 32], 1);
  EXPECT_EQ(b.back(), '\x1A');

  datatest::TempDir dir;
  data::save_mem(dir.path / "SCREEN.SYS", v);
  auto back = data::restore_mem(dir.path / "SCREEN.SYS");
  EXPECT_EQ(back.text("SCRDATA"), "C:\\LAW");
  EXPECT_EQ(back.number("scrpause"), 100);
  EXPECT_EQ(std::get<base::Date>(*back.find("LASTDAY")), *base::Date::from_ymd(2026, 12, 22));
  EXPECT_TRUE(back.logical("MOUSE"));
  // The star stands for any run of letters, giving SCRDATA and SCRPAUSE; the question mark stands
  // for one.
  EXPECT_EQ(back.matching("SCR*").all().size(), 2u);
  EXPECT_EQ(back.matching("?OUSE").all().size(), 1u);
}

TEST(MemFile, DateReadsEightBytesWhateverTheHeaderSays) {
  data::MemVars v;
  v.set("D", *base::Date::from_ymd(1999, 1, 2));
  std::string b = data::serialize_mem(v);
  // Were the length taken from the header, the eight bytes of the date would be read as the start
  // of the next entry.
  b[16] = 0;
  auto back = data::parse_mem(b, "X.MEM");
  EXPECT_EQ(std::get<base::Date>(*back.find("D")), *base::Date::from_ymd(1999, 1, 2));
}

TEST(MemFile, ATextKeepsItsZeroBytes) {
  // A printer code such as margin off 027/108/000 ends in a zero byte.
  data::MemVars v;
  // The length is given because a string built from the literal alone would stop at the zero and
  // lose the third byte.
  v.set("PR_OFFMARG", std::string("\x1Bl\0", 3));
  auto back = data::parse_mem(data::serialize_mem(v), "PRINTER.SYS");
  EXPECT_EQ(std::get<std::string>(*back.find("PR_OFFMARG")), std::string("\x1Bl\0", 3));
}

TEST(MemFile, ShortOrMalformedFilesAreReported) {
  data::MemVars v;
  v.set("NAME", std::string("FIRM"));
  v.set("N", data::MemNumber{1.5, 5, 1});
  const std::string good = data::serialize_mem(v);
  // The sound file is 37 bytes for NAME, 40 for N and 1 end mark, 78 in all. Cut to 20 it ends
  // inside the first header, cut to 34 it has two of the text's five bytes, and cut by 4 it keeps
  // five of the number's eight.
  std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"no end mark", good.substr(0, good.size() - 1)},
      {"header cut", good.substr(0, 20)},
      {"text cut", good.substr(0, 34)},
      {"number cut", good.substr(0, good.size() - 4)},
      {"unknown type",
       [&] {
         std::string b = good;
         b[11] = 'X';
         return b;
       }()},
      {"name not ended",
       [&] {
         std::string b = good;
         // The name field is 11 bytes and needs a zero within them; here all 11 are letters.
         std::memset(b.data(), 'A', 11);
         return b;
       }()},
  };
  for (auto& [what, b] : cases) {
    try {
      data::parse_mem(b, "VARO.MEM");
      ADD_FAILURE() << what;
    } catch (const base::DataError& e) {
      EXPECT_NE(std::string(e.what()).find("VARO.MEM"), std::string::npos) << what;
    }
  }
  datatest::TempDir dir;
  EXPECT_THROW(data::restore_mem(dir.path / "NONE.MEM"), base::FileError);
}

// ---- array files ----

TEST(ArrayFile, TwelveElementsByteForByte) {
  // An array file has the layout of a memory-variable file: an entry AAAA followed by the count,
  // with an empty text, then one entry AAAB followed by the number for each element.
  datatest::TempDir dir;
  std::vector<std::string> a;
  for (int i = 1; i <= 12; ++i) a.push_back("LINE" + std::to_string(i));
  data::SAVEARRAY(dir.path, "Name", a);
  std::string b = read(dir.path / "NAME.ARR");
  // the expected file, entry by entry
  auto entry = [](std::string name, std::string text) {
    std::string h(32, '\0');
    h.replace(0, name.size(), name);
    h[11] = static_cast<char>(0xC3);
    data::bytes::put16(h, 16, static_cast<uint32_t>(text.size() + 1));
    return h + text + '\0';
  };
  std::string want = entry("AAAA12", "");
  // The entries stand in the order of their names as text, so 10, 11 and 12 come before 2.
  for (int i : {1, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9})
    want += entry("AAAB" + std::to_string(i), "LINE" + std::to_string(i));
  want += '\x1A';
  EXPECT_EQ(b, want);
  EXPECT_EQ(data::DEC_ARRAY(dir.path, "name"), 12);
  std::vector<std::string> back(12);
  // The caller sizes the vector first, here from the count DEC_ARRAY gives. "Name", "name", "NAME"
  // and "Name.arr" all lead to NAME.ARR.
  data::RESTARRAY(dir.path, "NAME", back);
  EXPECT_EQ(back, a);
  std::vector<std::string> fewer(3);  // entries past the array's size are passed over
  data::RESTARRAY(dir.path, "Name.arr", fewer);
  EXPECT_EQ(fewer, (std::vector<std::string>{"LINE1", "LINE2", "LINE3"}));
}

// Array files written otherwise than this program writes them read as
// named values do: names in any letters, a later entry of a name taking its
// place, "AAAB01" another name than "AAAB1", an element that is no text.
TEST(ArrayFile, EntriesWrittenOtherwiseReadAsNamedValues) {
  // Where the type is a number, the seven digits and the closing zero make up its 8 bytes, so the
  // entry after it is still found at the right offset.
  auto entry = [](std::string name, std::string text, uint8_t type = 0xC3) {
    std::string h(32, '\0');
    h.replace(0, name.size(), name);
    h[11] = static_cast<char>(type);
    data::bytes::put16(h, 16, static_cast<uint32_t>(text.size() + 1));
    return h + text + '\0';
  };
  // The count says two, so AAAB1 and AAAB2 must both be there as texts; with AAAB01 in the place
  // of AAAB1 the first element is missing and the file is refused.
  const std::string count = entry("AAAA2", "");
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> want;  // empty: a DataError
  } cases[] = {
      {"as written", count + entry("AAAB1", "one") + entry("AAAB2", "two"), {"one", "two"}},
      {"small letters", count + entry("aaab1", "one") + entry("AaAb2", "two"), {"one", "two"}},
      {"a later entry wins",
       count + entry("AAAB1", "one") + entry("AAAB2", "two") + entry("aaab1", "uno"),
       {"uno", "two"}},
      {"AAAB01 is another name", count + entry("AAAB01", "zero-one") + entry("AAAB2", "two"), {}},
      {"an element no text", count + entry("AAAB1", "one") + entry("AAAB2", "1234567", 0xCE), {}},
      {"a number beside",
       count + entry("AAAB1", "one") + entry("N", "1234567", 0xCE) + entry("AAAB2", "two"),
       {"one", "two"}},
      {"no end mark", count + entry("AAAB1", "one") + entry("AAAB2", "two"), {}},
  };
  for (auto& c : cases) {
    // The case is picked out by its label, so a changed label must be changed here as well.
    if (std::string(c.what) != "no end mark") c.bytes += '\x1A';
    if (c.want.empty()) {
      EXPECT_THROW(data::parse_array(c.bytes, 2, "NAME.ARR"), base::DataError) << c.what;
    } else {
      EXPECT_EQ(data::parse_array(c.bytes, 2, "NAME.ARR"), c.want) << c.what;
    }
  }
}

// A missing file counts as zero elements, just as a saved empty array does, but reading elements
// from it is an error.
TEST(ArrayFile, MissingAndShortFiles) {
  datatest::TempDir dir;
  EXPECT_EQ(data::DEC_ARRAY(dir.path, "CODE1"), 0);
  std::vector<std::string> a(2);
  EXPECT_THROW(data::RESTARRAY(dir.path, "CODE1", a), base::FileError);
  data::SAVEARRAY(dir.path, "CODE1", {"one", "two", "three"});
  std::string b = read(dir.path / "CODE1.ARR");
  // Half of 144 bytes is 72: the count entry (33), the first element (36) and three bytes of the
  // next header. DEC_ARRAY needs the count alone and still answers 3, while RESTARRAY meets the
  // cut.
  base::write_file_atomic(dir.path / "CODE1.ARR", b.substr(0, b.size() / 2));
  EXPECT_EQ(data::DEC_ARRAY(dir.path, "CODE1"), 3);
  std::vector<std::string> three(3);
  EXPECT_THROW(data::RESTARRAY(dir.path, "CODE1", three), base::DataError);
  data::SAVEARRAY(dir.path, "EMPTY", {});
  EXPECT_EQ(data::DEC_ARRAY(dir.path, "EMPTY"), 0);
  // An empty array is the count entry with its closing zero, and the end mark.
  EXPECT_EQ(read(dir.path / "EMPTY.ARR").size(), 32u + 1 + 1);
}

}  // namespace
