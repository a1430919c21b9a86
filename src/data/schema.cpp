#include "data/schema.h"

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/bytes.h"
#include "data/engine.h"

namespace data {
namespace {

using T = FieldType;

// The balances are N 12,2: a casefile's balance grows past 99,999.99 in a
// busy year (the printed pages show them in eight columns, and a larger
// figure whole).
std::vector<FieldDef> casefile_fields() {
  return {{"FILE_NMBR", T::Character, 6},   {"CLIENTNAME", T::Character, 30},
          {"CSTREET", T::Character, 35},    {"CCITY_ST", T::Character, 35},
          {"CPHONE", T::Character, 12},     {"ALTPHONE", T::Character, 12},
          {"CONTACT", T::Character, 26},    {"REFERENCE", T::Character, 24},
          {"CAUSE_NMBR", T::Character, 15}, {"OPA_MEMO", T::Memo, 10},
          {"HOLD", T::Logical, 1},          {"CODE", T::Character, 1},
          {"BEGIN_BAL", T::Numeric, 12, 2}, {"PREV_BAL", T::Numeric, 12, 2},
          {"SER_BAL", T::Numeric, 12, 2},   {"EXP_BAL", T::Numeric, 12, 2},
          {"PAY_BAL", T::Numeric, 12, 2},   {"TPREV_BAL", T::Numeric, 12, 2}};
}

// Widths count the decimal point: HOURS at 5,2 reaches 99.99 and HOURLYRATE at 3 reaches 999.
// Their largest product, 99,890.01, still fits the eight columns of AMOUNT.
std::vector<FieldDef> entry_fields() {
  return {{"FILE_NMBR", T::Character, 6}, {"DATE", T::Date, 8},
          {"KIND", T::Character, 3},      {"SECOND", T::Character, 41},
          {"HOURLYRATE", T::Numeric, 3},  {"HOURS", T::Numeric, 5, 2},
          {"AMOUNT", T::Numeric, 8, 2}};
}

// The closed months: every entry as billed, with the month the close
// closed, the bill's date, what the entry added to the amount due (a
// payment less) and the casefile's amount due on that bill.
std::vector<FieldDef> history_fields() {
  std::vector<FieldDef> f = entry_fields();
  f.push_back({"MONTH", T::Character, 7});
  f.push_back({"BILL_DATE", T::Date, 8});
  f.push_back({"CHARGED", T::Numeric, 12, 2});
  f.push_back({"AMOUNT_DUE", T::Numeric, 12, 2});
  return f;
}

// The bills of the closed months, one per casefile and close: the bill's
// figures as printed, then what its entries new to HISTORY added (services
// charged and expenses) and took off (payments, credits).
std::vector<FieldDef> bill_fields() {
  return {{"FILE_NMBR", T::Character, 6}, {"BILL_DATE", T::Date, 8},
          {"MONTH", T::Character, 7},     {"HOLD", T::Logical, 1},
          {"CODE", T::Character, 1},      {"PREV_BAL", T::Numeric, 12, 2},
          {"SER_BAL", T::Numeric, 12, 2}, {"EXP_BAL", T::Numeric, 12, 2},
          {"PAY_BAL", T::Numeric, 12, 2}, {"AMOUNT_DUE", T::Numeric, 12, 2},
          {"CHARGES", T::Numeric, 12, 2}, {"CREDITS", T::Numeric, 12, 2}};
}

// Room for fifteen three-digit codes with slashes between them (15 * 3 + 14 = 59). The longest
// text in the models below has nine codes and takes 35.
constexpr int kCodeWidth = 60;

// The PARA_ names here must match those used in printer_models, since create_office stores each
// code by its field name.
std::vector<FieldDef> printer_fields() {
  std::vector<FieldDef> f{{"PTR_DESC", T::Character, 35}};
  for (const char* p : {"PARA_1", "PARA_2", "PARA_3", "PARA_4", "PARA_5", "PARA_6", "PARA_7",
                        "PARA_8", "PARA_F", "PARA_P", "PARA_E", "PARA_C", "PARA_Q", "PARA_N",
                        "PARA_D", "PARA_S", "PARA_M", "PARA_O", "PARA_R"})
    f.push_back({p, T::Character, kCodeWidth});
  f.push_back({"PTR_PATH", T::Character, 30});
  f.push_back({"PAGE_LEN", T::Numeric, 3});
  f.push_back({"MARGIN", T::Numeric, 3});
  return f;
}

// Printer definitions a new office starts with: code texts per PARA_ field.
struct PrinterModel {
  const char* desc;
  // Pairs of field name and code text. A field with no pair is not touched after append_blank, so
  // the text-only model, whose list is empty, gets no codes at all.
  std::vector<std::pair<const char*, const char*>> codes;
};

const std::vector<PrinterModel>& printer_models() {
  static const std::vector<PrinterModel> models = {
      {"Epson FX/LQ compatible (ESC/P)",
       {{"PARA_1", "027/050"},
        {"PARA_2", "027/048"},
        {"PARA_3", "027/069"},
        {"PARA_4", "027/070"},
        {"PARA_5", "027/045/049"},
        {"PARA_6", "027/045/048"},
        {"PARA_7", "027/052"},
        {"PARA_8", "027/053"},
        {"PARA_F", "012"},
        {"PARA_P", "027/080"},
        {"PARA_E", "027/077"},
        {"PARA_C", "015"},
        {"PARA_Q", "027/120/049"},
        {"PARA_N", "027/120/048"},
        {"PARA_D", "027/087/049"},
        {"PARA_S", "027/087/048"},
        {"PARA_M", "027/108/010"},
        {"PARA_O", "027/108/000"},
        {"PARA_R", "027/064"}}},
      {"HP LaserJet (PCL)",
       {{"PARA_1", "027/038/108/054/068"},
        {"PARA_2", "027/038/108/056/068"},
        {"PARA_3", "027/040/115/051/066"},
        {"PARA_4", "027/040/115/048/066"},
        {"PARA_5", "027/038/100/048/068"},
        {"PARA_6", "027/038/100/064"},
        {"PARA_7", "027/040/115/049/083"},
        {"PARA_8", "027/040/115/048/083"},
        {"PARA_F", "012"},
        {"PARA_P", "027/040/115/049/048/072"},
        {"PARA_E", "027/040/115/049/050/072"},
        {"PARA_C", "027/040/115/049/054/046/054/055/072"},
        {"PARA_Q", "027/040/115/050/081"},
        {"PARA_N", "027/040/115/049/081"},
        {"PARA_D", "027/040/115/053/072"},
        {"PARA_S", "027/040/115/049/048/072"},
        {"PARA_M", "027/038/097/049/048/076"},
        {"PARA_O", "027/038/097/048/076"},
        {"PARA_R", "027/069"}}},
      {"Generic / text only", {}},
  };
  return models;
}

}  // namespace

const std::vector<TableDef>& office_tables() {
  static const std::vector<TableDef> tables = {
      {"CURRENT", casefile_fields()},
      {"CLOSED", casefile_fields()},
      {"SERVICE", entry_fields()},
      {"CODEFIVE", entry_fields()},
      {"TWO", {{"CODE", T::Character, 4}, {"DESCRIPT", T::Character, 20}}},
      {"REMCAL",
       {{"DAY", T::Date, 8},
        {"TIME", T::Character, 5},
        {"FILE_NMBR", T::Character, 6},
        {"EVENT1", T::Character, 35},
        {"EVENT2", T::Character, 33},
        {"CRITICAL", T::Character, 1},
        {"LENGTH", T::Numeric, 3, 1}}},
      {"DBPRINT", printer_fields()},
      {"INHELP",
       {{"LOOKIT", T::Character, 24},
        {"TOP", T::Numeric, 2},
        {"LEFT", T::Numeric, 2},
        {"BOTTOM", T::Numeric, 2},
        {"RIGHT", T::Numeric, 2},
        {"HELPSCR", T::Memo, 10},
        {"PRGSCR", T::Character, 8}}},
      {"HISTORY", history_fields()},
      {"BILLS", bill_fields()},
      {"TEMP",
       {{"FIELD_NAME", T::Character, 10},
        {"FIELD_TYPE", T::Character, 1},
        {"FIELD_LEN", T::Numeric, 3},
        {"FIELD_DEC", T::Numeric, 3}}},
  };
  return tables;
}

// The name is matched without regard to case. An unknown one throws, so callers never have to test
// for a missing definition.
const TableDef& table_def(std::string_view name) {
  for (const auto& t : office_tables())
    if (base::iequals(t.name, name)) return t;
  throw base::DataError("no table definition for " + base::upper(name));
}

const std::vector<IndexDef>& office_indexes() {
  static const std::vector<IndexDef> indexes = {
      {"CURRNMBR", "CURRENT", "file_nmbr"},
      {"CURRNAME", "CURRENT", "clientname"},
      {"CLOSNMBR", "CLOSED", "file_nmbr"},
      {"CLOSNAME", "CLOSED", "SUBSTR(clientname,1,10)"},
      {"SFILE_NMBR", "SERVICE", "file_nmbr+DTOS(DATE)"},
      {"CODE", "TWO", "code"},
      {"CODE1", "TWO", "UPPER(descript)"},
      {"CODEFIVE", "CODEFIVE", "file_nmbr+DTOS(DATE)"},
      {"REMCAL", "REMCAL", "DTOS(DAY)+TIME"},
      {"CRITICAL", "REMCAL", "critical+DTOS(DAY)+TIME"},
      {"FILENMBR", "REMCAL", "file_nmbr+DTOS(DAY)+TIME"},
      {"INHELP", "INHELP", "lookit"},
      {"HISTNMBR", "HISTORY", "file_nmbr+DTOS(DATE)"},
      {"HISTDATE", "HISTORY", "DTOS(DATE)"},
      {"BILLNMBR", "BILLS", "file_nmbr+DTOS(BILL_DATE)"},
      {"BILLDATE", "BILLS", "DTOS(BILL_DATE)"},
  };
  return indexes;
}

void rebuild_indexes(Workspace& db, const std::function<void(const std::string&)>& message) {
  auto say = [&](const std::string& m) {
    if (message) message(m);
  };
  say("Rebuilding indexes ... standby");
  db.close_all();
  RebuildingAll rebuilding(db);
  // Every index is written beside the one it replaces (NAME.NTX.tmp), not
  // synced one by one: once all are written, each is synced, then all are
  // renamed over the old ones and the folder synced once, so that no index
  // is gone before its new file is whole on the disk, and the disk waits
  // for the reindex once instead of twice for every file.  CURRNAME.NTX,
  // whose absence makes the start rebuild every index, is renamed last: an
  // interrupted rebuild is done again at the next start (the half-written
  // files are removed as a kill's leftovers).
  std::vector<std::filesystem::path> built;
  // A rebuild given up leaves none of its files behind.
  struct Unrenamed {
    std::vector<std::filesystem::path>& files;
    ~Unrenamed() {
      std::error_code ec;
      for (const auto& f : files) std::filesystem::remove(f, ec);
    }
  } unrenamed{built};
  auto build = [&](const std::vector<std::pair<std::string, std::string>>& files_and_keys) {
    auto files = build_indexes_beside(db.current(), files_and_keys, false);
    built.insert(built.end(), files.begin(), files.end());
    return files;
  };

  say("Rebuilding Current indexes ...");
  db.use("CURRENT");
  build({{"CURRNMBR", "file_nmbr"}, {"CURRNAME", "clientname"}});
  say("currnmbr index ready...");
  const std::filesystem::path currname = built.back();
  built.pop_back();
  say("currname index ready ...");

  say("Rebuilding Closed indexes ...");
  db.use("CLOSED");
  build({{"CLOSNMBR", "file_nmbr"}, {"CLOSNAME", "SUBSTR(clientname,1,10)"}});
  say("closnmbr index ready ...");
  say("closname index ready ...");

  say("Rebuilding Service indexes ...");
  db.use("SERVICE");
  build({{"SFILE_NMBR", "file_nmbr+DTOS(DATE)"}});
  say("sfile_nmbr index ready");

  say("Rebuilding Code index");
  db.use("TWO");
  build({{"CODE", "code"}});
  db.close_all();

  // The docket's indexes are replaced by their new files as the others
  // are, not deleted before them.
  say("Deleting remcal.ntx");
  say("Deleting critical.ntx");
  say("Deleting filenmbr.ntx");

  db.use("REMCAL");
  say("Rebuilding indexes");
  build({{"REMCAL", "DTOS(DAY)+TIME"},
         {"CRITICAL", "critical+DTOS(DAY)+TIME"},
         {"FILENMBR", "file_nmbr+DTOS(DAY)+TIME"}});
  db.close_all();

  // The closed months' tables, in an office that has them (an older
  // office gets them at its next close).
  for (const auto& [table, files] :
       std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>{
           {"HISTORY", {{"HISTNMBR", "file_nmbr+DTOS(DATE)"}, {"HISTDATE", "DTOS(DATE)"}}},
           {"BILLS",
            {{"BILLNMBR", "file_nmbr+DTOS(BILL_DATE)"}, {"BILLDATE", "DTOS(BILL_DATE)"}}}}) {
    if (!db.file_exists(table + ".DBF")) continue;
    db.use(table);
    build(files);
    db.close_all();
  }

  built.push_back(currname);
  for (const auto& f : built) bytes::sync_file(f);
  const std::filesystem::path dir = currname.parent_path();
  while (!built.empty()) {
    std::filesystem::path target = built.front();
    target.replace_extension();
    bytes::rename_unsynced(built.front(), target);
    built.erase(built.begin());
  }
  base::sync_dir(dir);
  rebuilding.done();
}

// Checks every defined table, even the two that create_office does not make, so a single stray DBF
// is enough to refuse the directory. It only looks, and throws before anything is written.
void refuse_existing_office(const std::filesystem::path& dir) {
  for (const auto& t : office_tables())
    if (base::file_exists(dir, t.name + ".DBF"))
      throw base::DataError(dir.string() + " already holds " + t.name + ".DBF: no new office made");
}

void create_office(const std::filesystem::path& dir) {
  // An office already there is never written over.
  refuse_existing_office(dir);
  Workspace db(dir);
  // INHELP and TEMP are defined above but not created for a new office.
  for (const auto& t : office_tables())
    if (t.name != "INHELP" && t.name != "TEMP") db.create_table(t);

  db.use("DBPRINT");
  for (const auto& m : printer_models()) {
    Area& a = db.current();
    // The replace calls that follow fill the record just appended, so this must come first for
    // each model.
    a.append_blank();
    a.replace("PTR_DESC", m.desc);
    for (const auto& [field, code] : m.codes) a.replace(field, code);
    a.replace("PTR_PATH", "LPT1");
    a.replace("PAGE_LEN", base::Decimal::from_int(66));
    a.replace("MARGIN", base::Decimal::from_int(0));
  }
  db.close_all();

  // The null callback makes the rebuild silent. The tables were closed just before, and
  // rebuild_indexes opens those it needs itself.
  rebuild_indexes(db, nullptr);
  // CODE1 and CODEFIVE are not among the indexes rebuild_indexes makes, so they are created here.
  // It left every table closed, which is why TWO is opened again.
  db.use("TWO");
  db.current().create_index("CODE1", "UPPER(descript)");
  db.use("CODEFIVE");
  db.current().create_index("CODEFIVE", "file_nmbr+DTOS(DATE)");
  db.close_all();
}

}  // namespace data
