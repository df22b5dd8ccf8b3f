/*
 * Holds the System Configuration sheet's message texts by string id and registers them with the
 * string table. Registration runs during static initialisation and again whenever a page is about
 * to show one of these texts; after the first run it does nothing.
 */
#include "authoring/sysconfig/sysconfig_strings.h"

namespace kestrova {

namespace {

// Exactly as operators have always seen them (the two blanks of 30030 and
// the blank before "?" included).
constexpr StringEntry kSysConfigStrings[] = {
    {27206, "Warning - No Auto-Import selected. Are you sure?"},
    {27406, "Incorrect IMEI Check-Digit - Expected '%1'"},
    {27428,
     "WARNING: Current Kestrova-Manager Intermediate file exists. You will lose the data in "
     "that file if you change the filename. Are you sure you wish to continue ?"},
    {27436, "Kestrova-Exchange configuration file must be specified"},
    {27437, "Cannot open Kestrova-Exchange Configuration file"},
    {27503,
     "A control script whose path holds \"|\" cannot be added: the list of control scripts is "
     "stored separated by \"|\"."},
    {28700, "Select Kestrova-Exchange Configuration File"},
    {28701, "Select directory containing supplied repair data configuration files"},
    {28704, "Select Default Script (loaded at startup)"},
    {28705, "Select directory containing Kestrova scripts"},
    {28706, "Specify Filename to store intermediate data for Kestrova-Manager"},
    {28708, "Select directory containing Tch Test Mode settings files"},
    {30002, "Add Control Script"},
    {30030, "Selected Pass Status String does not have status P (passed)  - Are you sure ?"},
    {30031,
     "Selected Fail Status String has status U (unfinished). This may cause confusing results "
     "when retrieving logged data - Are you sure ?"},
};

}  // namespace

// Exposes the table for reading without registering it.
std::span<const StringEntry> SysConfigStrings() { return kSysConfigStrings; }

bool RegisterSysConfigStrings() {
  // The function-local static makes RegisterStrings run only once, on the first call; every later
  // call returns that same result.
  static const bool registered = RegisterStrings(kSysConfigStrings);
  return registered;
}

// Registers at start-up. Callers still call RegisterSysConfigStrings themselves, because another
// file's static initialisers may run before this one.
[[maybe_unused]] static const bool kSysConfigStringsRegistered = RegisterSysConfigStrings();

}  // namespace kestrova
