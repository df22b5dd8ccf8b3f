#include "ktest/temp_dir.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "kplatform/paths.h"

namespace ktest {

TempDir::TempDir() {
  std::string pattern =
      kplatform::TempDirectory() + "/" + program_invocation_short_name + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    // Without its directory a test would write wherever it runs.
    std::fprintf(stderr, "mkdtemp %s: %s\n", pattern.c_str(), std::strerror(errno));
    std::abort();
  }
  path_ = pattern;
}

namespace {

namespace fs = std::filesystem;

// A test may take the write bit off a directory to provoke a failed write;
// as root that changes nothing, as anyone else it would keep the tree.
void GiveBackWriteAccess(const std::string& root) {
  constexpr fs::perms kOwnerAll = fs::perms::owner_all;
  std::error_code ignored;
  fs::permissions(root, kOwnerAll, fs::perm_options::add, ignored);
  std::error_code walk;
  for (fs::recursive_directory_iterator it(root, walk), end; !walk && it != end;
       it.increment(walk)) {
    if (!it->is_symlink(ignored) && it->is_directory(ignored)) {
      fs::permissions(it->path(), kOwnerAll, fs::perm_options::add, ignored);
    }
  }
}

}  // namespace

TempDir::~TempDir() {
  GiveBackWriteAccess(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempDir::Join(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::string full = Join(name);
  WriteFile(full, bytes);
  return full;
}

std::string TempDir::Copy(const std::string& from, std::string_view name) const {
  std::string to = Join(name);
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  EXPECT_FALSE(error) << "copy " << from << " to " << to << ": " << error.message();
  return to;
}

// Plain stdio rather than the platform's file functions: those are what
// many tests prove, and a fault countdown a test arms must not hit a helper.
std::string ReadFile(const std::string& path) {
  std::string data;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
    return data;
  }
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, got);
  if (std::ferror(file)) ADD_FAILURE() << "cannot read " << path << ": " << std::strerror(errno);
  std::fclose(file);
  return data;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot create " << path << ": " << std::strerror(errno);
    return;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(errno);
  }
}

}  // namespace ktest
