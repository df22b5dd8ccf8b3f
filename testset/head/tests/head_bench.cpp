// What a head transaction costs over a pseudo-terminal against the emulated
// head, beside a raw echo of the same frame over a pty: the ratio is the
// library's own overhead (framing, reply slots, the reader thread, waking the
// waiter) on top of the line itself.
//
//   head_bench [Google Benchmark flags]
//
// Prints each benchmark, then "transaction / echo round trip: N.NN".
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "commands.h"
#include "exchange.h"
#include "head.h"
#include "kplatform/serial.h"
#include "link_serial.h"

namespace {

using cdlib::head::HeadMessage;

// A frame the size of a "ZI" query and its reply.
constexpr uint8_t kZiFrame[] = {0x05, 0x01, 0x5A, 0x49, 0xA9, 0x52};

// Echoes every byte from the master side back, as a loop-back plug would.
class Echo {
 public:
  explicit Echo(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~Echo() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    uint8_t buffer[256];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) (void)!write(fd_, buffer, static_cast<size_t>(n));
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_RawPtyEchoRoundTrip(benchmark::State& state) {
  kplatform::PtyPair pty;
  if (!kplatform::PtyPair::Open(&pty)) return state.SkipWithError("no pty");
  auto port = kplatform::SerialPort::Open(pty.device);
  if (port == nullptr) return state.SkipWithError("port");
  kplatform::SerialSettings line;
  line.baud = 38400;
  (void)port->Configure(line);
  Echo echo(pty.master_fd);
  uint8_t back[sizeof kZiFrame];
  for (auto _ : state) {
    if (port->Write(kZiFrame, sizeof kZiFrame, 1000) != kplatform::SerialError::kOk) {
      return state.SkipWithError("write");
    }
    size_t have = 0;
    while (have < sizeof back) {
      size_t got = 0;
      if (port->Read(back + have, sizeof back - have, &got, 1000) != kplatform::SerialError::kOk) {
        return state.SkipWithError("read");
      }
      have += got;
    }
  }
}
BENCHMARK(BM_RawPtyEchoRoundTrip)->UseRealTime();

void BM_HeadTransactionRoundTrip(benchmark::State& state) {
  kplatform::PtyPair pty;
  if (!kplatform::PtyPair::Open(&pty)) return state.SkipWithError("no pty");
  r740::R740Head emulator;
  if (!emulator.Start(pty.master_fd)) return state.SkipWithError("emulator");
  cdlib::head::HeadExchange exchange;
  cdlib::head::HeadHuntMemory hunt;
  cdlib::head::SerialHeadLink link(exchange, &hunt);
  if (link.OpenPort(pty.device) != 0 || link.HuntHeadBaudRate() != 0) {
    return state.SkipWithError("open");
  }
  const HeadMessage zi("ZI");
  for (auto _ : state) {
    if (exchange.HeadCommand(zi) != 0) return state.SkipWithError("transaction");
  }
  emulator.Stop();
}
BENCHMARK(BM_HeadTransactionRoundTrip)->UseRealTime();

// Passes everything on to the console and keeps each benchmark's time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto echo = reporter.times_.find("BM_RawPtyEchoRoundTrip");
  const auto transaction = reporter.times_.find("BM_HeadTransactionRoundTrip");
  if (echo == reporter.times_.end() || transaction == reporter.times_.end() || echo->second <= 0) {
    std::fputs("transaction / echo round trip: not measured\n", stdout);
    return 1;
  }
  std::printf("transaction / echo round trip: %.2f\n", transaction->second / echo->second);
  benchmark::Shutdown();
  return 0;
}
