// Loading libcdlib.so from its file, as a program that links it does, and
// where the build put it and its neighbours.
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

namespace cdlib::testing_support {

class Library {
 public:
  // nullptr when the file does not load; `error` says why.
  static std::unique_ptr<Library> Open(const std::string& path, std::string* error = nullptr);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  void* Symbol(const char* name) const { return dlsym(handle_, name); }
  template <typename Fn>
  Fn Function(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }
  void* handle() const { return handle_; }

 private:
  explicit Library(void* handle) : handle_(handle) {}
  void* handle_;
};

// The shipped library and its neighbours in the build's output directory.
std::string CdlibFile();
std::string LanguageModuleFile(const std::string& suffix);  // "_FR"
std::string LongTextsModuleFile();

}  // namespace cdlib::testing_support
