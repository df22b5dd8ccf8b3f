// The counted poll, INTERRUPT, SLEEP and the engine's lock wait, on a
// recording pump and the fake clock: no test waits in real time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/krecdb.h"
#include "kplatform/clock.h"
#include "library_writer.h"
#include "language/pump.h"
#include "tests/run_text.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

// Records what the run-time asks of its queue; presses Interrupt at the
// drains and ticks a test names.
class RecordingPump final : public Pump {
 public:
  // Counts every drain and, when asked, presses Interrupt at each one, so a handler runs at every
  // drain.
  void Drain() override {
    ++drains;
    if (interrupt_every_drain) InterruptRunningScript();
  }
  // Records the requested wait without sleeping, so SLEEP and the lock wait take no real time in
  // these tests.
  void WaitForTick(uint32_t ms) override {
    ticks.push_back(ms);
    if (interrupt_at_tick) InterruptRunningScript();
  }
  int drains = 0;
  std::vector<uint32_t> ticks;
  bool interrupt_every_drain = false;
  bool interrupt_at_tick = false;
};

Transcript RunOn(RecordingPump& pump, const std::string& script) {
  // Puts this pump in place of the default one for the run.
  return RunText(script, {}, [&pump](ScriptRun& run) { run.pump = &pump; });
}

TEST(Interrupt, WithoutAHandlerTheRunEnds) {
  ScopedDatabaseDirectory no_libraries;
  RecordingPump pump;
  pump.interrupt_every_drain = true;
  // With no INTERRUPT function, the first drain ends the run: "b" is never printed, the exit code
  // is -1, and only one drain happens.
  const Transcript t = RunOn(pump, R"k((PRINT "a") (WHILE 1 (SET x 1)) (PRINT "b"))k");
  EXPECT_EQ(t.out, "a");
  EXPECT_EQ(t.err, "ABORTED BY USER\n");
  EXPECT_EQ(t.code, -1);
  EXPECT_EQ(pump.drains, 1);
}

TEST(Interrupt, AHandlerRunsInTheInterruptedScopeAndTheLoopGoesOn) {
  ScopedDatabaseDirectory no_libraries;
  struct Row {
    const char* why;
    std::string script;
    std::string out;
  };
  // In the first row the handler runs at each drain until n reaches 3. In the RETURN row, (INC n)
  // still runs after (RETURN 5), so n is 1. In the row that keeps the value, the WHILE still
  // yields NIL with an empty trace, not the handler's "handler".
  const Row kRows[] = {
      {"prints and the loop goes on",
       R"k((FUNCTION (INTERRUPT) (PRINT "int;") (INC n)) (SET n 0) (WHILE (LESS n 3) 1) (PRINT n))k", "int;int;int;3"},
      {"sees the interrupted function's locals",
       R"k((FUNCTION (INTERRUPT) (INC k)) (FUNCTION (f) (SET k 0) (WHILE (LESS k 2) 1) (RETURN k)) (PRINT (f)))k",
       "2"},
      {"RETURN does not stop its body",
       R"k((FUNCTION (INTERRUPT) (RETURN 5) (INC n)) (SET n 0) (WHILE (LESS n 1) 1) (PRINT n))k", "1"},
      {"the interrupted evaluation keeps its value",
       R"k((FUNCTION (INTERRUPT) (SET done 1) "handler") (SET done 0) (PRINT (WHILE (EQUAL done 0) 1) (TRACE) "|" (ADD 1 2)))k",
       "<NIL>|3"},
      // The handler's name n is a parameter at a different place in each
      // function, a local in h and a global at the top level.
      {"reads the interrupted call's parameter, local or global of that name",
       R"k((FUNCTION (INTERRUPT) (PRINT n ";") (INC stop))
           (FUNCTION (f n) (SET stop 0) (WHILE (LESS stop 1) 1))
           (FUNCTION (g n m) (SET stop 0) (WHILE (LESS stop 1) 1))
           (FUNCTION (h m) (SET n "h-local") (SET stop 0) (WHILE (LESS stop 1) 1))
           (SET n "top") (f "f1") (g "g1" "g2") (h "h1") (g "g3" "g4") (f "f2")
           (SET stop 0) (WHILE (LESS stop 1) 1))k",
       "f1;g1;h-local;g3;f2;top;"},
  };
  // Every row must finish normally, with empty error output and code 0.
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    RecordingPump pump;
    pump.interrupt_every_drain = true;
    const Transcript t = RunOn(pump, row.script);
    EXPECT_EQ(t.out, row.out);
    EXPECT_EQ(t.err, "");
    EXPECT_EQ(t.code, 0);
  }
}

TEST(Interrupt, TheHandlerLoadsFromTheLibraries) {
  ScopedDatabaseDirectory db;
  // No handler is defined in the script, so the one in kmorvlib is loaded when the interrupt
  // comes.
  ASSERT_EQ(WriteLibraryFunctions("kmorvlib", R"k((FUNCTION (INTERRUPT) (PRINT "lib;") (SET stop 1)))k", "i.kmv").error,
            "");
  RecordingPump pump;
  pump.interrupt_every_drain = true;
  const Transcript t = RunOn(pump, R"k((SET stop 0) (WHILE (EQUAL stop 0) 1) (PRINT "on"))k");
  EXPECT_EQ(t.out, "lib;on");
  EXPECT_EQ(t.code, 0);
}

// The queue is emptied once per 10000 evaluations, not at every one.
TEST(Interrupt, TheQueueIsServedEveryTenThousandEvaluations) {
  RecordingPump pump;
  RunOn(pump, "(LOOP 10000 1)");  // 1 + 10000 passes + the LOOP's own evaluation
  // About 10002 evaluations give exactly one drain, so the queue is not drained at each
  // evaluation.
  EXPECT_EQ(pump.drains, 1);
}

TEST(Sleep, WaitsInTicksOfAtMostASecondAndServesTheQueueAfterEach) {
  struct Row {
    const char* script;
    std::vector<uint32_t> ticks;
    int drains;
    std::string out;
  };
  // A positive SLEEP argument counts seconds and a negative one milliseconds. Waits are split into
  // ticks of at most 1000 ms, so -2500 gives 1000, 1000 and 500, and there is one drain after each
  // tick. SLEEP 0 waits no ticks but still drains once. A string argument fails before any tick or
  // drain. SLEEP returns its argument.
  const Row kRows[] = {
      {"(PRINT (SLEEP -250))", {250}, 1, "-250"},
      {"(PRINT (SLEEP 2))", {1000, 1000}, 2, "2"},
      {"(PRINT (SLEEP -2500))", {1000, 1000, 500}, 3, "-2500"},
      {"(PRINT (SLEEP 0))", {}, 1, "0"},
      {"(PRINT (SLEEP \"1\") (TRACE))", {}, 0, "<NIL>Faulty Argument Number 1"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.script);
    RecordingPump pump;
    EXPECT_EQ(RunOn(pump, row.script).out, row.out);
    EXPECT_EQ(pump.ticks, row.ticks);
    EXPECT_EQ(pump.drains, row.drains);
  }
}

TEST(Sleep, TheHeadlessPumpSleepsOnTheClock) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock use(&clock);
  const kplatform::TimePoint start = clock.Now();
  // With no pump given, the run's waits advance the fake clock: 3 seconds plus 250 ms makes 3250
  // ms.
  EXPECT_EQ(RunText("(SLEEP 3) (SLEEP -250)").code, 0);
  EXPECT_EQ(clock.Now() - start, kplatform::Millis(3250));
}

TEST(Sleep, AnInterruptDuringTheWaitIsTaken) {
  ScopedDatabaseDirectory no_libraries;
  RecordingPump pump;
  pump.interrupt_at_tick = true;
  // SLEEP 2 waits two ticks, and the handler runs at each one before SLEEP returns 2.
  const Transcript t = RunOn(pump, R"k((FUNCTION (INTERRUPT) (PRINT "int;")) (PRINT (SLEEP 2)))k");
  EXPECT_EQ(t.out, "int;int;2");
}

// The engine's lock wait: whole seconds, timer ticks only.
TEST(WaitSeconds, TicksOnTheNewestRuntimesPump) {
  RecordingPump pump;
  RunOptions options;
  options.pump = &pump;
  Runtime rt(options);
  // Called directly, outside any script. Two seconds gives two 1000 ms ticks, while 0 and -1 give
  // none, and the wait never drains the queue.
  krecdb::WaitSeconds(2);
  krecdb::WaitSeconds(0);
  krecdb::WaitSeconds(-1);
  EXPECT_EQ(pump.ticks, (std::vector<uint32_t>{1000, 1000}));
  EXPECT_EQ(pump.drains, 0);
}

}  // namespace
}  // namespace kmorv
