// The files of the PDF printer. A set-up that prints to a PDF names one
// file; every print makes a new file beside it instead, named after that
// file, the unit's IMEI and the date and time of the print, so that each
// unit's report and forms are kept and no print replaces an earlier one.
//
//   Kestrova-Reports.pdf -> Kestrova-Reports-490154203237518-20261216-230412.pdf
//
// The name is chosen when the device is made; the file is created only when
// a print job starts (File > Print Setup makes a device and prints nothing),
// exclusively, so a second print in the same second, or another station
// printing into the same directory, gets "-2", "-3" ... instead.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace kestrova {

// The file of one print: `setup_file`'s directory and stem, "-" and the
// IMEI's letters and digits (nothing else of it reaches the name; none: no
// part), "-" and the local date and time as YYYYMMDD-HHMMSS, and the setup
// file's extension (".pdf" without one).
std::string PdfFileForPrint(const std::string& setup_file, const std::string& imei,
                            std::time_t now);

// Creates `path` empty, exclusively; when a file of that name exists, the
// first free of "stem-2.ext", "stem-3.ext" ... beside it. The created path,
// or nullopt when none could be created (no directory, no right, or no free
// name among the first thousand).
std::optional<std::string> CreateFreshFile(const std::string& path);

}  // namespace kestrova
