// Loaded into a kmorv process with LD_PRELOAD by the program's tests: the
// person of person.h, with the plan from the file that KMORV_TEST_PERSON
// names, starts with the process's QApplication. A step it cannot take goes
// to standard error, for the test to show.
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "person.h"

namespace {

void StartPerson() {
  const char* plan_file = std::getenv("KMORV_TEST_PERSON");
  if (plan_file == nullptr) return;
  std::ifstream in(plan_file);
  std::stringstream plan;
  plan << in.rdbuf();
  // Owned by the application, which outlives every window it acts on. The
  // bound leaves the test's own wait (ktest's Eventually) time to see the
  // report and the program's end.
  new kmorv::testing::Person(plan.str(), std::chrono::seconds(8),
                             [](const std::string& why) { std::fprintf(stderr, "person: %s\n", why.c_str()); },
                             QCoreApplication::instance());
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartPerson)
