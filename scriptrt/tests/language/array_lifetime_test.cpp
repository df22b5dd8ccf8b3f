// An array's elements live as long as the array, whichever call grows it:
// growth inside another call's argument list, through by-reference and
// by-name parameters, of locals, statics and globals, followed by calls
// that reuse the frames those calls had. Thousands of generated scripts are
// run against a model of what they must print.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/run_text.h"

namespace kmorv {
namespace {

TEST(ArrayLifetime, Issue84_ElementsGrownInACalleeOutliveTheCallsAroundIt) {
  ScopedDatabaseDirectory no_libraries;
  RunCases({
      {"a global grown by name while another call's arguments are evaluated",
       R"k((FUNCTION (outer n) n) (FUNCTION (grow !x) (SET x[10] 10) 1) (SET a 0) (outer (grow "a"))
           (SET x 0) (grow "x") (PRINT a[10] "\n"))k",
       "10\n"},
      {"a local grown in the argument list of a call",
       R"k((FUNCTION (g x) 1) (FUNCTION (f) (SET a 0) (g (SET a[5] 7)) (SET q 1) (SET r 2) (PRINT a[5] "\n")) (f))k",
       "7\n"},
      {"a static grown through a by-reference parameter, read again after other calls",
       R"k((FUNCTION (grow &a) (SET a[64] 1)) (FUNCTION (f) (SDIM arr 0) (grow arr) (PRINT "f: " arr[64] "\n"))
           (FUNCTION (g x y z) (ADD x y z)) (f) (g 1 2 3) (f))k",
       "f: 1\nf: 1\n"},
      {"a large static grown by reference after a nested call, three times",
       R"k((FUNCTION (f0 i &a) (f2) (SET a[64])) (FUNCTION (f1 s) (SDIM arr 65536) (f0 s arr)) (FUNCTION (f2 s))
           (SET k) (WHILE (LESS k 3) (INC k) (FNEXEC "f1" 1)) (PRINT "done\n"))k",
       "done\n"},
      {"a variable made in an argument list is the caller's, and so is its growth",
       R"k((FUNCTION (g x) (SET mine[30] "callee") 1)
           (FUNCTION (f) (g (SET made "in args")) (g (SET made[40] "grown")) (g 1) (g (ADD 1 2))
                         (PRINT made " " made[40] " " (EXTENT made) "\n"))
           (f) (f))k",
       "in args grown 40\nin args grown 40\n"},
      {"a by-value parameter grown in an argument list inside its own call",
       R"k((FUNCTION (g ?x) (SET junk[80] "junk junk junk") 1)
           (FUNCTION (f p) (g (SET p[50] "fifty")) (g (g 1)) (RETURN (ADD p[50] (EXTENT p))))
           (PRINT (f 1) " " (f 2) "\n"))k",
       "fifty50 fifty50\n"},
      {"a jump out of calls whose arrays grew in argument lists, then the same calls again",
       R"k((FUNCTION (g ?x) 1) (FUNCTION (f n) (SET a 0) (g (SET a[n] "grown")) (IF (EQUAL n 1) (IJUMP)) a[n])
           (f 1) (PRINT (f 70) " " (f 2) "\n"))k",
       "grown grown\n"},
      {"strings stored by reference into a global from deep calls stay after the returns",
       R"k((FUNCTION (deep &a n) (SET a[n] (ADD "s" n)) (IF (LESS 0 n) (deep a (SUB n 1))))
           (FUNCTION (noise n) (SET t[n] "noise noise noise noise") (IF (LESS 0 n) (noise (SUB n 1))))
           (SET g 0) (deep g 300) (noise 300) (noise 5) (PRINT g[300] g[150] g[0] "\n"))k",
       "s300s150s0\n"},
  });
}

// The number on the last whole line a run printed before it ended.
int LastPrintedNumber(const std::string& out) {
  if (out.empty()) return 0;
  const size_t start = out.rfind('\n', out.size() - 2);
  return std::atoi(out.c_str() + (start == std::string::npos ? 0 : start + 1));
}

// What a run printed after its first "|".
std::string AfterTheBar(const std::string& out) {
  const size_t bar = out.find('|');
  return bar == std::string::npos ? "<no bar in " + out + ">" : out.substr(bar + 1);
}

// Helpers that grow their caller's array while they stand above it.
const std::string kGrowers =
    "(FUNCTION (sink ?x) 1) (FUNCTION (add1 &a v) (SET a[1] v)) (FUNCTION (addn !a v) (SET a[1] v)) ";

// Where each level of a recursion grows its own local: in its body, which
// the frame pool takes as the level goes, or while a later call stands
// above it, through a by-reference or by-name parameter or in an argument
// list.
struct Growth {
  const char* why;
  const char* text;  // grows loc to two elements, holding v in element 1
};
const Growth kBelowTheTop[] = {
    {"through &", "(add1 loc v)"},
    {"through !", "(addn \"loc\" v)"},
    {"in an argument list", "(sink (SET loc[1] v))"},
    {"through & in an argument list", "(sink (add1 loc v))"},
};

// harden-8: each call whose array grew while a later call stood above it
// took a whole pool block for that growth, so a recursion growing its
// locals that way ran out of memory at a fraction of the depth the same
// growth in the body reaches. It costs what the elements take, integers
// and strings alike.
TEST(ArrayLifetime, Harden8_GrowthBelowTheTopReachesTheDepthOfGrowthInTheBody) {
  ScopedDatabaseDirectory no_libraries;
  const auto small_pools = [](ScriptRun& run) { run.pool_blocks = 256; };
  // The deepest level that printed before the pools ran out.
  auto depth = [&](const std::string& growth, const std::string& value) {
    const Transcript t = RunText(kGrowers + "(FUNCTION (r d) (SET v " + value + ") (SET loc 0) " + growth +
                                     " (PRINT d \"\n\") (r (ADD d 1))) (r 1)",
                                 {}, small_pools);
    EXPECT_EQ(t.err, "No more memory left\n");
    return LastPrintedNumber(t.out);
  };
  for (const char* value : {"7", "\"a string of some length in a cell\""}) {
    SCOPED_TRACE(value);
    const int in_body = depth("(SET loc[1] v)", value);
    ASSERT_GT(in_body, 1500);
    for (const Growth& g : kBelowTheTop) {
      SCOPED_TRACE(g.why);
      EXPECT_GE(depth(g.text, value), in_body);
    }
  }
}

// harden-8: what the returned calls had taken stayed counted for the rest
// of the run, so a large SET after the recursion was refused with "Bad
// Index". After it a SET reaches exactly what it reaches with no recursion
// before it, and %B is what the recursion with no growth leaves.
TEST(ArrayLifetime, Harden8_AfterTheRecursionALargeSetStoresAsWithoutIt) {
  ScopedDatabaseDirectory no_libraries;
  const auto small_pools = [](ScriptRun& run) { run.pool_blocks = 256; };
  // `levels` levels (%1) growing as `growth` says, then what %B grew by,
  // a bar, and `set`.
  auto run = [&](const std::string& growth, int levels, const std::string& set) {
    return RunText(kGrowers + "(FUNCTION (r d) (IF (LESS d 1) (RETURN 0)) (SET v 1) (SET loc 0) " + growth +
                       " (r (SUB d 1))) (SET before %B) (r (ADD 0 %1)) (PRINT (SUB %B before) \"|\")" + set,
                   {std::to_string(levels)}, small_pools);
  };
  // The last index that one SET at a time stores with no recursion.
  const Transcript fill = run("", 0, "(SET i 0) (WHILE 1 (SET g[i] 0) (PRINT i \"\n\") (INC i))");
  ASSERT_EQ(fill.err, "No more memory left\n");
  const int reach = LastPrintedNumber(fill.out);
  ASSERT_GT(reach, 20000);
  auto set = [](int n) { return "(SET g[" + std::to_string(n) + "] 5) (PRINT (TRACE) \"|\" (EXTENT g))"; };
  ASSERT_EQ(AfterTheBar(run("", 0, set(reach)).out), "|" + std::to_string(reach));

  constexpr int kLevels = 200;
  const Transcript plain = run("", kLevels, "");
  const int plain_growth = std::atoi(plain.out.c_str());
  ASSERT_GT(plain_growth, 0) << plain.out << plain.err;
  for (const Growth& g : kBelowTheTop) {
    SCOPED_TRACE(g.why);
    const Transcript t = run(g.text, kLevels, set(reach));
    EXPECT_EQ(t.err, "");
    const int growth = std::atoi(t.out.c_str());
    EXPECT_LE(growth, plain_growth + 8000) << t.out;
    EXPECT_GE(growth, plain_growth) << t.out;
    EXPECT_EQ(AfterTheBar(t.out), "|" + std::to_string(reach));
    EXPECT_EQ(AfterTheBar(run(g.text, kLevels, set(reach + 1)).out), "Bad Index |0");
  }
}

// harden-8: what calls that returned had taken serves a growth of a global
// while their caller still stands, and the caller's own storage, before
// that position in the frame pool, stays as it was.
TEST(ArrayLifetime, Harden8_ReturnedCallsStorageServesGrowthUnderTheirCaller) {
  ScopedDatabaseDirectory no_libraries;
  const auto small_pools = [](ScriptRun& run) { run.pool_blocks = 256; };
  auto run = [&](int depth, const std::string& growth) {
    return RunText("(FUNCTION (deep n) (SET t[40] n) (IF (LESS 0 n) (deep (SUB n 1))))"
                   "(FUNCTION (f &g) (SET mine[300] \"kept\") (SET mine[5] 55) (deep " + std::to_string(depth) + ") " +
                       growth + " (PRINT \"|\" mine[300] mine[5] mine[299]))"
                   "(SET g 0) (f g)",
                   {}, small_pools);
  };
  // The last index of g that one SET at a time stores with no deep calls.
  const Transcript fill = run(0, "(SET i 0) (WHILE 1 (SET g[i] 0) (PRINT i \"\n\") (INC i))");
  ASSERT_EQ(fill.err, "No more memory left\n");
  const int reach = LastPrintedNumber(fill.out);
  ASSERT_GT(reach, 20000);
  const std::string set = "(SET g[" + std::to_string(reach) + "] 5) (PRINT (TRACE) (EXTENT g))";
  const Transcript t = run(300, set);
  EXPECT_EQ(t.out, std::to_string(reach) + "|kept550");
  EXPECT_EQ(t.err, "");
}

// One value of an element: an integer or a string.
struct Value {
  bool is_string = false;
  int integer = 0;
  std::string text;

  std::string Literal() const { return is_string ? "\"" + text + "\"" : std::to_string(integer); }
  std::string Printed() const { return is_string ? text : std::to_string(integer); }
};

using Array = std::vector<Value>;  // elements 0 to extent

// One generated growth, already in script text, and what it does to the
// model.
struct Op {
  std::string text;
  std::string target;  // the array's name where the op is written
  int index = 0;
  Value value;
  int mid = -1;        // a generated function that the op calls, or -1
  std::string made;    // a variable made in an argument list, or empty
};

// Makes random scripts from a seed, with the output the model gives them.
class GrowthScripts {
 public:
  explicit GrowthScripts(uint32_t seed) : rng_(seed) {}

  std::string Script(std::string* want);

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  int Index();
  Value NewValue();
  // A growth of the array written `name` (a parameter inside a generated
  // function), of any kind the scope allows.
  Op NewOp(const std::string& name, int mids_callable, bool in_body);
  void Apply(const Op& op, Array* a, std::map<std::string, Value>* made);

  std::mt19937 rng_;
  int values_ = 0;
  std::vector<std::vector<Op>> mids_;  // the ops of each generated function, on its parameter
};

int GrowthScripts::Index() {
  switch (Pick(6)) {
    case 0: return 150 + Pick(260);  // crosses pool blocks and index buckets
    case 1: return 20 + Pick(60);
    default: return Pick(14);
  }
}

Value GrowthScripts::NewValue() {
  Value v;
  ++values_;
  if (Pick(2) == 0) {
    v.integer = values_ * 7 + Pick(1000);
    return v;
  }
  v.is_string = true;
  // Lengths from one cell class to another and past them to the heap.
  const int length = Pick(3) == 0 ? 100 + Pick(100) : 1 + Pick(40);
  v.text = "v" + std::to_string(values_) + "_";
  while (static_cast<int>(v.text.size()) < length) v.text += static_cast<char>('a' + (values_ + v.text.size()) % 26);
  return v;
}

Op GrowthScripts::NewOp(const std::string& name, int mids_callable, bool in_body) {
  Op op;
  op.target = name;
  op.index = Index();
  op.value = NewValue();
  const std::string k = std::to_string(op.index);
  const std::string v = op.value.Literal();
  const std::string element = name + "[" + k + "]";
  switch (Pick(in_body ? 11 : 10)) {
    case 0: op.text = "(SET " + element + " " + v + ")"; break;
    case 1: op.text = "(sink (SET " + element + " " + v + "))"; break;
    case 2: op.text = "(sink 0 (sink (SET " + element + " " + v + ")) (churn 2))"; break;
    case 3: op.text = "(gref " + name + " " + k + " " + v + ")"; break;
    case 4: op.text = "(sink (gref " + name + " " + k + " " + v + "))"; break;
    case 5: op.text = "(gname \"" + name + "\" " + k + " " + v + ")"; break;
    case 6: op.text = "(sink 1 (gname \"" + name + "\" " + k + " " + v + ") (deep 2))"; break;
    case 7: op.text = "(relay " + name + " " + k + " " + v + ")"; break;
    case 8: op.text = "(rgrow " + name + " " + std::to_string(1 + Pick(6)) + " " + k + " " + v + ")"; break;
    case 9:
      if (mids_callable > 0) {
        op.mid = Pick(mids_callable);
        const std::string call = "(mid" + std::to_string(op.mid) + " " + name + ")";
        op.text = Pick(2) == 0 ? call : "(sink " + call + ")";
      } else {
        op.text = "(SET " + element + " " + v + ")";
      }
      break;
    default:
      // A variable of the running call made while another call's
      // arguments are evaluated.
      op.made = "n" + std::to_string(Pick(3));
      op.text = "(sink (SET " + op.made + " " + v + "))";
      break;
  }
  return op;
}

void GrowthScripts::Apply(const Op& op, Array* a, std::map<std::string, Value>* made) {
  if (!op.made.empty()) {
    (*made)[op.made] = op.value;
    return;
  }
  if (op.mid >= 0) {
    for (const Op& inner : mids_[static_cast<size_t>(op.mid)]) Apply(inner, a, made);
    return;
  }
  if (static_cast<size_t>(op.index) >= a->size()) a->resize(static_cast<size_t>(op.index) + 1);
  (*a)[static_cast<size_t>(op.index)] = op.value;
}

std::string ShowAll(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += " (show " + n + ")";
  return text;
}

std::string Shown(const Array& a) {
  std::string text;
  for (const Value& v : a) text += v.Printed() + ",";
  return text + "|";
}

std::string GrowthScripts::Script(std::string* want) {
  std::string text = R"k(
(FUNCTION (sink ?a ?b ?c) 1)
(FUNCTION (gref &a k v) (SET a[k] v) 1)
(FUNCTION (gname !a k v) (SET a[k] v) 1)
(FUNCTION (relay &a k v) (sink (gref a k v)))
(FUNCTION (rgrow &a n k v) (IF (LESS 0 n) (rgrow a (SUB n 1) k v) (SET a[k] v)))
(FUNCTION (churn n) (SET t[n] "churn churn churn churn churn churn churn churn") (SET u[(ADD n 40)] n)
  (sink t[n] u[n] (ADD n 1)))
(FUNCTION (deep n) (SET s[3] "deep deep deep") (IF (LESS 0 n) (deep (SUB n 1))) 1)
(FUNCTION (show &a) (SET i 0) (WHILE (LESS i (ADD (EXTENT a) 1)) (PRINT a[i] ",") (INC i)) (PRINT "|"))
)k";
  // Functions that grow their by-reference parameter, each calling only
  // those made before it.
  mids_.clear();
  const int mids = Pick(4);
  for (int m = 0; m < mids; ++m) {
    std::vector<Op> ops;
    std::string body;
    for (int n = 1 + Pick(4); n > 0; --n) {
      ops.push_back(NewOp("a", m, false));
      body += " " + ops.back().text;
    }
    mids_.push_back(ops);
    text += "(FUNCTION (mid" + std::to_string(m) + " &a)" + body + ")\n";
  }

  // The body's locals, a static and an SDIM static; the model's statics
  // last from one call of the body to the next.
  const std::vector<std::string> locals = {"l0", "l1"}, statics = {"s0", "d0"};
  std::vector<Op> body_ops;
  std::string body = "(FUNCTION (body) (SET l0 0) (SET l1 0) (STATIC s0 0) (SDIM d0 0)";
  for (int n = 4 + Pick(10); n > 0; --n) {
    const std::string& name = Pick(2) == 0 ? locals[static_cast<size_t>(Pick(2))] : statics[static_cast<size_t>(Pick(2))];
    body_ops.push_back(NewOp(name, mids, true));
    body += " " + body_ops.back().text;
    if (Pick(3) == 0) body += " (churn " + std::to_string(Pick(5)) + ")";
  }
  body += ShowAll({"l0", "l1", "s0", "d0"}) + " (PRINT (IF (FAILS n0) \"-\" n0) (IF (FAILS n1) \"-\" n1)" +
          " (IF (FAILS n2) \"-\" n2) \"\\n\"))\n";
  text += body;

  const std::vector<std::string> globals = {"g0", "g1"};
  std::vector<Op> top_ops;
  text += "(SET g0 0) (SET g1 0)";
  for (int n = 2 + Pick(6); n > 0; --n) {
    top_ops.push_back(NewOp(globals[static_cast<size_t>(Pick(2))], mids, false));
    text += " " + top_ops.back().text;
  }
  text += " (body) (churn 7) (deep 4) (body)" + ShowAll(globals) + " (PRINT \"\\n\")\n";

  // The model.
  std::map<std::string, Array> arrays;
  for (const char* name : {"g0", "g1", "s0", "d0"}) arrays[name] = Array(1);
  std::map<std::string, Value> top_made;
  for (const Op& op : top_ops) Apply(op, &arrays[op.target], &top_made);
  want->clear();
  for (int call = 0; call < 2; ++call) {
    arrays["l0"] = Array(1);
    arrays["l1"] = Array(1);
    std::map<std::string, Value> made;
    for (const Op& op : body_ops) Apply(op, &arrays[op.target], &made);
    for (const char* name : {"l0", "l1", "s0", "d0"}) *want += Shown(arrays[name]);
    for (const char* name : {"n0", "n1", "n2"}) *want += made.count(name) != 0 ? made[name].Printed() : "-";
    *want += "\n";
  }
  *want += Shown(arrays["g0"]) + Shown(arrays["g1"]) + "\n";
  return text;
}

// Each script runs in a fresh run-time; the first one that prints other
// than the model says stops the test with its seed and its text.
TEST(ArrayLifetime, Issue84_GeneratedGrowthInCalleesPrintsWhatTheModelSays) {
  ScopedDatabaseDirectory no_libraries;
  constexpr uint32_t kScripts = 2000;
  for (uint32_t seed = 1; seed <= kScripts; ++seed) {
    GrowthScripts maker(seed);
    std::string want;
    const std::string script = maker.Script(&want);
    const Transcript t = RunText(script);
    ASSERT_EQ(t.out, want) << "seed " << seed << ":\n" << script << "\n" << t.err;
    ASSERT_EQ(t.code, 0) << "seed " << seed << ":\n" << script << "\n" << t.err;
  }
}

}  // namespace
}  // namespace kmorv
