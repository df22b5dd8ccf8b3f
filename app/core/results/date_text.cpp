// Dates and times in the report language. The pictures are the ones the
// reports have always used ("dddd d MMMM yyyy, " and " HH':'mm':'ss" for the
// long form, "ddd MMM d", " HH':'mm':'ss", " yyyy" for the short one); the
// day and month names are our own tables for the five languages the program
// ships, so a report reads the same whatever locales the machine has
// installed. A language without a table is written in English.
#include <cstdio>
#include <ctime>
#include <string>

#include "core/results/helpers.h"
#include "core/config/language.h"
#include "core/config/settings.h"

namespace kestrova {
namespace {

struct DateNames {
  const char* days[7];  // Sunday first, as struct tm counts them
  const char* short_days[7];
  const char* months[12];
  const char* short_months[12];
};

constexpr DateNames kEnglish = {
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September",
     "October", "November", "December"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
};

constexpr DateNames kFrench = {
    {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"},
    {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."},
    {"janvier", "f\u00e9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\u00fbt",
     "septembre", "octobre", "novembre", "d\u00e9cembre"},
    {"janv.", "f\u00e9vr.", "mars", "avr.", "mai", "juin", "juil.", "ao\u00fbt", "sept.", "oct.",
     "nov.", "d\u00e9c."},
};

constexpr DateNames kGerman = {
    {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
    {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
    {"Januar", "Februar", "M\u00e4rz", "April", "Mai", "Juni", "Juli", "August", "September",
     "Oktober", "November", "Dezember"},
    {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
};

#define KESTROVA_ZH_MONTHS                                                              \
  {"\u4e00\u6708", "\u4e8c\u6708", "\u4e09\u6708", "\u56db\u6708", "\u4e94\u6708",       \
   "\u516d\u6708", "\u4e03\u6708", "\u516b\u6708", "\u4e5d\u6708", "\u5341\u6708",       \
   "\u5341\u4e00\u6708", "\u5341\u4e8c\u6708"},                                         \
  {"1\u6708", "2\u6708", "3\u6708", "4\u6708", "5\u6708", "6\u6708", "7\u6708", "8\u6708", \
   "9\u6708", "10\u6708", "11\u6708", "12\u6708"}

#define KESTROVA_ZH_DAYS                                                                  \
  {"\u661f\u671f\u65e5", "\u661f\u671f\u4e00", "\u661f\u671f\u4e8c", "\u661f\u671f\u4e09", \
   "\u661f\u671f\u56db", "\u661f\u671f\u4e94", "\u661f\u671f\u516d"}

constexpr DateNames kChineseSimplified = {
    KESTROVA_ZH_DAYS,
    {"\u5468\u65e5", "\u5468\u4e00", "\u5468\u4e8c", "\u5468\u4e09", "\u5468\u56db",
     "\u5468\u4e94", "\u5468\u516d"},
    KESTROVA_ZH_MONTHS,
};

constexpr DateNames kChineseTraditional = {
    KESTROVA_ZH_DAYS,
    {"\u9031\u65e5", "\u9031\u4e00", "\u9031\u4e8c", "\u9031\u4e09", "\u9031\u56db",
     "\u9031\u4e94", "\u9031\u516d"},
    KESTROVA_ZH_MONTHS,
};

#undef KESTROVA_ZH_MONTHS
#undef KESTROVA_ZH_DAYS

// The names for the interface language.
const DateNames& InterfaceNames() {
  switch (TheLanguage().primary) {
    case kLangFrench: return kFrench;
    case kLangGerman: return kGerman;
    case kLangChinese:
      return TheLanguage().sub == 2 || TheLanguage().sub == 4 ? kChineseSimplified
                                                          : kChineseTraditional;
    default: return kEnglish;
  }
}

// ReportLang: 0 English (United Kingdom), 1 French, 2 German, 3 Chinese
// simplified, 4 Chinese traditional; anything else the interface language.
const DateNames& NamesFor(int report_language) {
  if (report_language != 0) {
    switch (cfg::ReportLang) {
      case 0: return kEnglish;
      case 1: return kFrench;
      case 2: return kGerman;
      case 3: return kChineseSimplified;
      case 4: return kChineseTraditional;
      default: break;
    }
  }
  return InterfaceNames();
}

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) {
    std::time_t zero = 0;
    localtime_r(&zero, &tm);
  }
  return tm;
}

std::string Time(const std::tm& tm) {
  char buf[16];
  std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string Year(const std::tm& tm) { return std::to_string(tm.tm_year + 1900); }

}  // namespace

std::string FormatLongDateTime(std::time_t t, int long_form, int report_language) {
  const DateNames& names = NamesFor(report_language);
  std::tm tm = LocalTime(t);
  std::string day = std::to_string(tm.tm_mday);
  if (long_form) {
    return std::string(names.days[tm.tm_wday]) + " " + day + " " + names.months[tm.tm_mon] + " " +
           Year(tm) + ", " + Time(tm);
  }
  return std::string(names.short_days[tm.tm_wday]) + " " + names.short_months[tm.tm_mon] + " " +
         day + Time(tm) + " " + Year(tm);
}

std::string FormatShortDate(std::time_t t, int report_language) {
  const DateNames& names = NamesFor(report_language);
  std::tm tm = LocalTime(t);
  return std::to_string(tm.tm_mday) + " " + names.short_months[tm.tm_mon] + " " + Year(tm);
}

}  // namespace kestrova
