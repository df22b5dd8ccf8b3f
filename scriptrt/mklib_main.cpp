// kmorv-mklib: compiles the FUNCTION forms of script files into a library
// database of the directory named by KDBASE (else the current directory).
//
//   kmorv-mklib DATABASE FILE...
//
// Each function becomes a new instance of the key named after it, so a
// later write of the same name is the one that loads. Prints one line per
// function; exit code 0, or 1 at the first file that cannot be read,
// compiled or written.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/krecdb.h"
#include "library_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: kmorv-mklib DATABASE FILE...\n", stderr);
    return 2;
  }
  krecdb::DbInit();
  for (int i = 2; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "kmorv-mklib: cannot open %s\n", argv[i]);
      return 1;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const kmorv::LibraryWrite written = kmorv::WriteLibraryFunctions(argv[1], bytes.str(), argv[i]);
    for (const std::string& name : written.functions) std::printf("%s: %s\n", argv[1], name.c_str());
    if (!written.error.empty()) {
      std::fprintf(stderr, "kmorv-mklib: %s\n", written.error.c_str());
      return 1;
    }
  }
  krecdb::DbClose(nullptr);
  return 0;
}
