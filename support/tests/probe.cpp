// A program for the start tests: "support_probe OUT EXIT [args...]" writes
// each of its arguments after EXIT to the file OUT ("-" for none), each
// followed by a NUL byte, then exits with the code EXIT, or kills itself
// with SIGTERM when EXIT is "term".
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  if (std::strcmp(argv[1], "-") != 0) {
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 101;
    for (int i = 3; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
    if (std::fclose(out) != 0) return 102;
  }
  if (std::strcmp(argv[2], "term") == 0) raise(SIGTERM);
  return std::atoi(argv[2]);
}
