// The office's tables and index files: every table's fields, every index
// file with its table and key text, a new empty office, and the rebuilding
// of the index files.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/table_def.h"
#include "data/workspace.h"

namespace data {

struct IndexDef {
  std::string file;   // without extension ("CURRNMBR")
  std::string table;  // "CURRENT"
  std::string key;    // the key text as the file carries it
};

// CURRENT, CLOSED, SERVICE, CODEFIVE, TWO, REMCAL, DBPRINT, INHELP and the
// field-definition table TEMP (FIELD_NAME, FIELD_TYPE, FIELD_LEN, FIELD_DEC).
const std::vector<TableDef>& office_tables();
// The definition of one of them by name (any case); base::DataError when
// there is none.
const TableDef& table_def(std::string_view name);
const std::vector<IndexDef>& office_indexes();

// A new, empty office in `dir`: the tables the system does not make itself
// (all but INHELP and TEMP), empty except for the printer definitions of
// DBPRINT, and every index file of those tables.  base::DataError, and
// nothing written, when `dir` already holds one of the office's tables.
void create_office(const std::filesystem::path& dir);
// The refusal of create_office on its own: base::DataError when `dir`
// already holds one of the office's tables.
void refuse_existing_office(const std::filesystem::path& dir);

// The index files of the five main tables rebuilt from their keys, in the
// reindex order, with `message` told each progress text.  Works in the
// workspace's directory; closes every table first and leaves all closed.
void rebuild_indexes(Workspace& db, const std::function<void(const std::string&)>& message);

}  // namespace data
