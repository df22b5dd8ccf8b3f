// Names and creates the PDF printer's files.
#include "repair/printing/pdf_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "kplatform/paths.h"

namespace kestrova {
namespace {

// Bounds the names CreateFreshFile tries: n runs from 1 to 1000, and n == 1 is the path itself, so
// at most 999 numbered names follow it.
constexpr int kMaxNumberedNames = 1000;

// The stem is everything before the extension that kplatform::Extension reports. Cutting it by
// length only works because that extension is a suffix of `path`.
std::string SplitExtension(const std::string& path, std::string* extension) {
  *extension = std::string(kplatform::Extension(path));
  return path.substr(0, path.size() - extension->size());
}

}  // namespace

std::string PdfFileForPrint(const std::string& setup_file, const std::string& imei,
                            std::time_t now) {
  std::string extension;
  std::string name = SplitExtension(setup_file, &extension);
  if (extension.empty()) extension = ".pdf";
  std::string tag;
  // Only ASCII letters and digits are kept. For example, "49-0154 2032" becomes the tag
  // "4901542032".
  for (char c : imei) {
    if (std::isalnum(static_cast<unsigned char>(c))) tag += c;
  }
  if (!tag.empty()) name += "-" + tag;
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  // The stamp is 16 characters plus its NUL, so it fits the 32-byte buffer.
  std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
  return name + stamp + extension;
}

std::optional<std::string> CreateFreshFile(const std::string& path) {
  std::string extension;
  const std::string stem = SplitExtension(path, &extension);
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::string candidate = n == 1 ? path : stem + "-" + std::to_string(n) + extension;
    // O_EXCL makes the existence check and the creation one step. If another print or station has
    // already taken the name, open fails with EEXIST and the next number is tried. The file is
    // closed at once and left empty.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    // Any other error, such as a missing directory or no permission, stops the search, because
    // each later name would fail the same way.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kestrova
