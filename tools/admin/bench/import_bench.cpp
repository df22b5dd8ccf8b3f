// What an import costs as the configuration grows: the time of an import of
// a large file against that of a small one, each into a registry that holds
// a configuration already. An import that grows with the file gives a ratio
// near the ratio of the sizes; one that rewrote the registry per value grew
// with its square. Not a test: run it by hand and read the ratio.
//
//   kadmin_import_bench [--small N] [--large N] [--runs R]
//
// Defaults: 2000 and 20000 values, 5 runs of each by turns; the medians and
// their ratio are printed. Each run works in a fresh directory below the
// temporary directory, removed at the end.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config_transfer.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"
#include "tests/config_records.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Plan {
  int small = 2000;
  int large = 20000;
  int runs = 5;
};

bool ParseArgs(int argc, char** argv, Plan* plan) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const int value = std::atoi(argv[i + 1]);
    if (value <= 0) return false;
    if (std::strcmp(argv[i], "--small") == 0) {
      plan->small = value;
    } else if (std::strcmp(argv[i], "--large") == 0) {
      plan->large = value;
    } else if (std::strcmp(argv[i], "--runs") == 0) {
      plan->runs = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

// Seconds of one import of `values` values into a registry in `dir` that
// holds a configuration of the same size; -1 when the import failed.
double TimeImport(const std::string& dir, int values) {
  std::filesystem::remove_all(dir + "/registry");
  ::setenv("KESTROVA_REGISTRY", (dir + "/registry").c_str(), 1);
  const std::string file = dir + "/import.cfg";
  const kadmin::ConfigTree tree = kadmin::testing::ManyValues(values);
  if (kplatform::AtomicWriteFile(file, kadmin::EncodeConfigFile(tree)) != 0) return -1;
  if (kadmin::ImportConfig(file) != kadmin::AdminMessage::kImportDone) return -1;
  const Clock::time_point start = Clock::now();
  if (kadmin::ImportConfig(file) != kadmin::AdminMessage::kImportDone) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  Plan plan;
  if (!ParseArgs(argc, argv, &plan)) {
    std::fputs("usage: kadmin_import_bench [--small N] [--large N] [--runs R]\n", stderr);
    return 2;
  }
  std::string pattern = kplatform::TempDirectory() + "/kadmin-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  std::vector<double> small, large;
  bool failed = false;
  for (int run = 0; run < plan.runs && !failed; ++run) {
    small.push_back(TimeImport(dir, plan.small));
    large.push_back(TimeImport(dir, plan.large));
    failed = small.back() < 0 || large.back() < 0;
  }
  std::filesystem::remove_all(dir);
  if (failed) {
    std::fputs("kadmin_import_bench: an import failed\n", stderr);
    return 1;
  }
  const double s = Median(small), l = Median(large);
  std::printf("import of %6d values: %9.4f s (median of %d)\n", plan.small, s, plan.runs);
  std::printf("import of %6d values: %9.4f s (median of %d)\n", plan.large, l, plan.runs);
  std::printf("time ratio %.2f for a size ratio of %.2f\n", l / s,
              static_cast<double>(plan.large) / plan.small);
  return 0;
}
