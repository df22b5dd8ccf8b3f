// kmorv: runs one script function, for the local user or, with "-NAME[:PORT]",
// for every telnet client that connects (command_line.h). Without a display
// a fatal message only goes to standard error, so an unattended server ends
// instead of waiting on a box nobody sees.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "driver.h"
#include "engine/krecdb.h"

namespace {

void SayListening(int port) {
  std::printf("kmorv: listening on port %d\n", port);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  const kmorv::CommandLine cl = kmorv::ParseCommandLine(words);
  krecdb::DbInit();
  kmorv::DriverIo io;
  io.listening = SayListening;
  const int code = kmorv::RunKmorv(cl, words, io);
  krecdb::DbClose(nullptr);
  return code & 0xFF;
}
