/*
 * Moves the program's settings between saved memory variables and typed fields, and works out
 * colours and directories from them. Each read() fills the fields it knows by name and keeps the
 * remaining variables in `others`; write() puts out the known fields first and then `others`, so a
 * variable the program does not know survives a read and a write. The printer values go through
 * two shared field lists, which keeps reading and writing in step.
 */
#include "run/run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/text.h"

namespace run {

namespace {

// A value as text: numbers in their stored decimals, logicals as T or F,
// dates as eight digits.  Used for values the printer table copies as they
// are, whatever type an older file gave them.
std::string as_text(const data::MemValue* v) {
  // A number follows its own decimals: 66 with 0 gives "66", 2.5 with 1 gives "2.5". The clamp
  // keeps an odd count from a file within 0 to 15, and snprintf cuts whatever would not fit the
  // buffer.
  if (v == nullptr) return "";
  if (const auto* s = std::get_if<std::string>(v)) return *s;
  if (const auto* n = std::get_if<data::MemNumber>(v)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(n->decimals, 0, 15), n->value);
    return buf;
  }
  if (const auto* d = std::get_if<base::Date>(v)) return d->dtos();
  // Reached when the value is no string, number or date; std::get throws if it is not a logical
  // either, so a new type in MemValue needs a branch of its own above.
  return std::get<bool>(*v) ? "T" : "F";
}

// Copies every value of `vars` that is not one of `known` into `others`.
data::MemVars others_of(const data::MemVars& vars, std::initializer_list<std::string_view> known) {
  data::MemVars out;
  for (const auto& v : vars.all()) {
    bool is_known = false;
    // Names match whatever their case, so "scrdata" in a file is not kept a second time beside
    // SCRDATA.
    for (auto k : known) is_known = is_known || base::iequals(v.name, k);
    if (!is_known) out.set(v.name, v.value);
  }
  return out;
}

data::MemNumber number(double v) {
  return data::MemNumber{v, 10, 0};
}

}  // namespace

// The present value of each field is passed along as the fallback for a variable the file lacks.
// `others` is replaced, not added to, so extras of an earlier read are gone.
void Settings::read(const data::MemVars& vars) {
  SCRDATA = vars.text("SCRDATA", SCRDATA);
  SCRPROG = vars.text("SCRPROG", SCRPROG);
  SCRSYS = vars.logical("SCRSYS", SCRSYS);
  SCRHELP = vars.logical("SCRHELP", SCRHELP);
  SCRPAUSE = vars.number("SCRPAUSE", SCRPAUSE);
  // A new field has to be named here as well as in write(); otherwise its old value would also sit
  // in `others` and be added after the new one.
  others = others_of(vars, {"SCRDATA", "SCRPROG", "SCRSYS", "SCRHELP", "SCRPAUSE"});
}

data::MemVars Settings::write() const {
  data::MemVars out;
  out.set("SCRDATA", SCRDATA);
  out.set("SCRPROG", SCRPROG);
  out.set("SCRSYS", SCRSYS);
  out.set("SCRHELP", SCRHELP);
  out.set("SCRPAUSE", number(SCRPAUSE));
  out.add(others);
  return out;
}

void Firm::read(const data::MemVars& vars) {
  M_NAME8 = vars.text("M_NAME8", M_NAME8);
  M_STREE8 = vars.text("M_STREE8", M_STREE8);
  M_STATE8 = vars.text("M_STATE8", M_STATE8);
  M_PHONE8 = vars.text("M_PHONE8", M_PHONE8);
  others = others_of(vars, {"M_NAME8", "M_STREE8", "M_STATE8", "M_PHONE8"});
}

data::MemVars Firm::write() const {
  data::MemVars out;
  out.set("M_NAME8", M_NAME8);
  out.set("M_STREE8", M_STREE8);
  out.set("M_STATE8", M_STATE8);
  out.set("M_PHONE8", M_PHONE8);
  out.add(others);
  return out;
}

namespace {

// The printer values in the order the printer selection stores them.
template <typename Self>
auto printer_fields(Self& s) {
  // The template lets read() use the list on a changeable object and write() on a const one. The
  // pairs point into `s`, so they are good only while it lives, and std::array needs them all of
  // one type, which is why the values that keep their own types have a separate list.
  return std::array{std::pair{"PR_PTR_DES", &s.PR_PTR_DES}, std::pair{"PR_6_LI_PE", &s.PR_6_LI_PE},
                    std::pair{"PR_8_LI_PE", &s.PR_8_LI_PE}, std::pair{"PR_ONBOLD", &s.PR_ONBOLD},
                    std::pair{"PR_OFFBOLD", &s.PR_OFFBOLD}, std::pair{"PR_ONUNDER", &s.PR_ONUNDER},
                    std::pair{"PR_OFFUNDE", &s.PR_OFFUNDE}, std::pair{"PR_ONITAL", &s.PR_ONITAL},
                    std::pair{"PR_OFFITAL", &s.PR_OFFITAL}, std::pair{"PR_FORM_FE", &s.PR_FORM_FE},
                    std::pair{"PR_PICA", &s.PR_PICA},       std::pair{"PR_ELITE", &s.PR_ELITE},
                    std::pair{"PR_COMPRES", &s.PR_COMPRES}, std::pair{"PR_LT_QUAL", &s.PR_LT_QUAL},
                    std::pair{"PR_DRAFT", &s.PR_DRAFT},     std::pair{"PR_ONWIDE", &s.PR_ONWIDE},
                    std::pair{"PR_OFFWIDE", &s.PR_OFFWIDE}, std::pair{"PR_ONMARGI", &s.PR_ONMARGI},
                    std::pair{"PR_OFFMARG", &s.PR_OFFMARG}, std::pair{"PR_RESET", &s.PR_RESET},
                    std::pair{"PR_PORT", &s.PR_PORT}};
}

// The values copied from the printer table with their own types.
template <typename Self>
auto copied_fields(Self& s) {
  return std::array{std::pair{"PR_PATH", &s.PR_PATH}, std::pair{"PR_PAGE_LE", &s.PR_PAGE_LE},
                    std::pair{"PR_MARGIN", &s.PR_MARGIN}};
}

}  // namespace

// A variable that is absent leaves its field as it was. Values of the first list become text
// whatever their type, so a number stored there by an older file is written back as a string;
// those of the second list are taken over unchanged.
void PrinterSettings::read(const data::MemVars& vars) {
  std::vector<std::string_view> known;
  for (auto& [name, field] : printer_fields(*this)) {
    if (const auto* v = vars.find(name)) *field = as_text(v);
    known.push_back(name);
  }
  for (auto& [name, field] : copied_fields(*this)) {
    if (const auto* v = vars.find(name)) *field = *v;
    known.push_back(name);
  }
  data::MemVars rest;
  for (const auto& v : vars.all()) {
    bool is_known = false;
    for (auto k : known) is_known = is_known || base::iequals(v.name, k);
    if (!is_known) rest.set(v.name, v.value);
  }
  others = rest;
  // Set even when none of the variables was found: it tells that a read took place, not that the
  // fields were filled.
  loaded = true;
}

data::MemVars PrinterSettings::write() const {
  data::MemVars out;
  // The order of the list is the order of the file: 20 values up to PR_RESET, then PR_PATH,
  // PR_PAGE_LE and PR_MARGIN, then PR_PORT, then `others`.
  for (auto& [name, field] : printer_fields(*this)) {
    out.set(name, *field);
    // The three copied values keep their place in the file, after PR_RESET.
    if (std::string_view(name) == "PR_RESET")
      for (auto& [copied, value] : copied_fields(*this)) out.set(copied, *value);
  }
  out.add(others);
  return out;
}

// Takes characters 5 to 7 and then 1 to 3, with nothing between: "W/B,B/W,W/B,W/B" gives "B/WW/B".
// This counts on the first two colour pairs being three characters each, which holds for both
// COLORNORM strings below but not for a pair such as "N/BG".
std::string form_revi(std::string_view colornorm) {
  return base::substr(colornorm, 5, 3) + base::substr(colornorm, 1, 3);
}

ColorStrings colour_strings(bool colour_display) {
  ColorStrings c;
  if (colour_display) {
    c.COLORNORM = "W/B,B/W,W/B,W/B";
    c.COLORINVE = "N/BG,BG+/R+,W/B,W/B";
    c.COLORHELP = "BG+/R+";
  } else {
    c.COLORNORM = "W/N,N/W,W/N,W/N";
    c.COLORINVE = "N/W,W/N,W/N,W/N";
    c.COLORHELP = "W+/N";
  }
  // Derived last, since it reads the COLORNORM chosen above.
  c.REVI = form_revi(c.COLORNORM);
  return c;
}

// Worked out anew at each call, so it follows SCRDATA when the settings are read again.
std::filesystem::path journal_dir(const Run& run) {
  return run.drives.resolve(run.settings.SCRDATA);
}

void Run::set_default_dir(std::string_view dos_dir) {
  db.set_directory(drives.resolve(Drives::normalize(dos_dir)));
}

}  // namespace run
