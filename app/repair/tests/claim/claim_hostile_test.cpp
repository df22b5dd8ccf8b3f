// Hostile claim-form templates: numbers past what a page can hold, deep
// tables, huge words, NUL bytes, and output names that are no file. Each
// must end in a template error or a form, in seconds, with output that
// grows with what the template asks for; none may wait on the clock.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "repair/tests/claim_test_support.h"
#include "kplatform/clock.h"
#include "ktest/fifo_trap.h"
#include "repair/claim/claim_form.h"

namespace kestrova {
namespace {

std::string Repeat(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// `depth` tables, each in the only cell of the one before.
std::string NestedTables(int depth, const std::string& attributes) {
  return Repeat("<table" + attributes + "><tr><td width=5>", depth) + "x" +
         Repeat("</td></tr></table>", depth);
}

constexpr size_t kNone = 0;

struct Hostile {
  const char* why;
  std::string body;      // after the "<file" tag
  std::string width;     // of the "<file" tag
  std::string out;       // the output's name in the test's directory; "fifo": a FIFO
  const char* box;       // the only box shown, up to the template's path; "": none
  size_t min_output, max_output;  // bytes written
};

TEST(HostileClaimForms, Issue_harden2_EndInSecondsWithBoundedOutput) {
  const std::string word(5'000'000, 'x');
  const Hostile kCases[] = {
      {"a gutter of 16000000", "<table cellgutter=16000000><tr><td width=10>x</td></tr></table>",
       "80", "out.txt", "cellgutter=16000000 on line 1 is more than a page can hold (at most 1000)",
       kNone, kNone},
      {"a gutter near INT_MAX", "<table cellgutter=2147483000><tr><td width=10>x</td></tr></table>",
       "80", "out.txt",
       "cellgutter=2147483000 on line 1 is more than a page can hold (at most 1000)", kNone, kNone},
      {"the widest gutter a page holds",
       "<table cellgutter=1000><tr><td width=10>x</td></tr></table>", "80", "out.txt", "", 1,
       100'000},
      {"a border past a page", "<table border=5000><tr><td width=10>x</td></tr></table>", "80",
       "out.txt", "border=5000 on line 1 is more than a page can hold (at most 4000)", kNone,
       kNone},
      {"a file as wide as INT_MAX, with a rule", "<hr>", "2147483647", "out.txt",
       "width=2147483647 on line 1 is more than a page can hold (at most 1000)", kNone, kNone},
      {"a width past INT_MAX reads as INT_MAX", "<hr>", "99999999999", "out.txt",
       "width=2147483647 on line 1 is more than a page can hold (at most 1000)", kNone, kNone},
      {"the widest file a page holds, with a rule", "<hr>", "1000", "out.txt", "", 1004, 1004},
      {"a draft printer past a page", "x\n<draftprinter width=5000>", "80", "out.txt",
       "width=5000 on line 2 is more than a page can hold (at most 1000)", kNone, kNone},
      {"a cell wider than a page", "<table><tr><td width=5000>x</td></tr></table>", "80",
       "out.txt",
       "Column does not fit within a page on line 1\n\nRequested width = 5000; Width available "
       "= 1000",
       kNone, kNone},
      {"a row of cells wider than a page",
       "<table><tr><td width=600>a</td><td width=600>b</td></tr></table>", "80", "out.txt",
       "Column does not fit within a page on line 1\n\nRequested width = 600; Width available = "
       "401",
       kNone, kNone},
      {"4000 nested tables", NestedTables(4000, ""), "80", "out.txt",
       "Tables nested more than 50 deep on line 1", kNone, kNone},
      {"50 nested tables without frames", NestedTables(50, " border=0 cellgutter=0"), "80",
       "out.txt", "", 1, 1000},
      {"51 nested tables without frames", NestedTables(51, " border=0 cellgutter=0"), "80",
       "out.txt", "Tables nested more than 50 deep on line 1", kNone, kNone},
      {"a 5 MB word at width 10", word, "10", "out.txt", "", 6'000'000, 6'000'000},
      {"a million ++++ line ends", Repeat("a++++", 1'000'000), "80", "out.txt", "", 3'000'002,
       3'000'002},
      {"NUL bytes in text are dropped", std::string("a\0b\0", 4), "80", "out.txt", "", 4, 4},
      {"a FIFO as the output file", "text", "80", "fifo",
       "Problem writing Warranty Claim Form to output file", kNone, kNone},
      {"an output file in a missing directory", "text", "80", "no such dir/out.txt",
       "Problem writing Warranty Claim Form to output file", kNone, kNone},
  };
  for (const Hostile& c : kCases) {
    SCOPED_TRACE(c.why);
    ktest::TempDir dir;
    const std::string out = dir.Join(c.out);
    std::unique_ptr<ktest::FifoTrap> fifo;
    if (c.out == "fifo") fifo = std::make_unique<ktest::FifoTrap>(out);
    kplatform::FakeClock clock;
    kplatform::ScopedClock scoped(&clock);
    const kplatform::TimePoint clock_start = clock.Now();
    const std::string path = testing::WriteTemplate(
        dir, "<body><file name=\"" + out + "\" width=" + c.width + ">" + c.body + "</body>");

    const auto wall_start = std::chrono::steady_clock::now();
    testing::ClaimRun run = testing::Print(path, testing::ClaimUnit());
    const auto wall = std::chrono::steady_clock::now() - wall_start;

    EXPECT_LT(wall, std::chrono::seconds(30)) << "seconds, not minutes";
    EXPECT_EQ(clock.Now() - clock_start, kplatform::Millis(0)) << "no attempt waits";
    if (fifo) {
      EXPECT_FALSE(fifo->Release()) << "the FIFO was refused without blocking";
    }
    const bool refused = *c.box != '\0';
    EXPECT_EQ(run.result, refused ? 0 : 1) << run.first_text();
    if (refused) {
      ASSERT_EQ(run.boxes.size(), 1u);
      const std::string& text = run.boxes[0].text;
      EXPECT_EQ(text.substr(0, text.rfind(" (")), c.box);
    } else {
      EXPECT_TRUE(run.boxes.empty()) << run.first_text();
    }
    const size_t written = fifo == nullptr && std::filesystem::is_regular_file(out)
                               ? std::filesystem::file_size(out)
                               : 0;
    EXPECT_GE(written, c.min_output);
    EXPECT_LE(written, c.max_output);
  }
}

// The cut pieces of a long word and a text of many line ends land where
// short ones do: only the work changed.
TEST(HostileClaimForms, LongWordsAndLineEndsKeepTheirPlaces) {
  ktest::TempDir dir;
  const std::string out = dir.Join("out.txt");
  const std::string body = std::string(25, 'w') + std::string("++++a\0b++++", 11) + "zzz";
  const std::string path = testing::WriteTemplate(
      dir, "<body><file name=\"" + out + "\" width=10>" + std::string("x ") + body +
               std::string("\0", 1) + "</body>");
  testing::ClaimRun run = testing::Print(path, testing::ClaimUnit());
  EXPECT_EQ(run.result, 1) << run.first_text();
  EXPECT_EQ(ktest::ReadFile(out),
            "x\r\nwwwwwwwwww\r\nwwwwwwwwww\r\nwwwww\r\nab\r\nzzz\r\n");
}

// A FIFO where the template should be is a template that cannot be opened.
TEST(HostileClaimForms, AFifoAsTheTemplateIsRefusedWithoutWaiting) {
  ktest::TempDir dir;
  ktest::FifoTrap fifo(dir.Join("form.tpl"));
  EXPECT_EQ(GetClaimFormAssociation(fifo.path()), 5);
  EXPECT_EQ(GetClaimFormTitle(fifo.path()), "");
  EXPECT_FALSE(fifo.Release()) << "the template's read blocked on the FIFO";
}

// Checking a template meets the same bounds as printing it.
TEST(HostileClaimForms, ValidationRefusesWhatAPageCannotHold) {
  ktest::TempDir dir;
  testing::ClaimRun run = testing::Validate(
      testing::WriteTemplate(dir, "<body>\n<table cellgutter=1001><tr><td width=1>x</td></tr>"
                                  "</table></body>"),
      testing::ClaimUnit());
  EXPECT_EQ(run.result, 0);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text.substr(0, run.boxes[0].text.rfind(" (")),
            "cellgutter=1001 on line 2 is more than a page can hold (at most 1000)");
}

// How many times a file was opened, from an inotify watch on its directory.
class OpenCounter {
 public:
  OpenCounter(const std::string& directory, std::string name)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
    // Closes are watched too: inotify merges an event with an identical
    // one still queued before it, so opens alone would count once.
    if (fd_ >= 0) inotify_add_watch(fd_, directory.c_str(), IN_OPEN | IN_CLOSE);
  }
  ~OpenCounter() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // The opens since the last call.
  int Take() {
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return opens;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_OPEN) && event->len > 0 && name_ == event->name) ++opens;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  std::string name_;
};

// harden-4: every pass of one check or print parses the text the run's
// first pass read; the template file is opened once per call.
TEST(HostileClaimForms, Harden4_ACheckOrAPrintReadsItsTemplateOnce) {
  ktest::TempDir dir;
  const std::string out = dir.Join("out.txt");
  const std::string path =
      testing::WriteTemplate(dir, "<body><file name=\"" + out + "\" width=20><hr></body>");
  OpenCounter opens(dir.path(), "form.wcf");
  ASSERT_TRUE(opens.ok()) << "inotify: " << errno;
  EXPECT_EQ(testing::Validate(path, testing::ClaimUnit()).result, 1);
  EXPECT_EQ(opens.Take(), 1) << "check";
  EXPECT_EQ(testing::Print(path, testing::ClaimUnit()).result, 1);
  EXPECT_EQ(opens.Take(), 1) << "print";
  EXPECT_EQ(ktest::ReadFile(out), "\r\n" + std::string(20, '-') + "\r\n");
}

// harden-4: a template swapped for one wider than a page while forms are
// printed: each print checks and renders one text, so no form gets a line
// past the page bound, whichever text it met.
TEST(HostileClaimForms, Harden4_ATemplateSwappedBetweenPassesPrintsWithinThePage) {
  ktest::TempDir dir;
  const std::string out = dir.Join("out.txt");
  auto form = [&](const char* width) {
    return "<body><file name=\"" + out + "\" width=" + width + "><hr></body>";
  };
  const std::string path = testing::WriteTemplate(dir, form("80"));
  const std::string narrow = dir.Write("narrow", form("80"));
  const std::string wide = dir.Write("wide", form("5000"));
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string next = dir.Join("next");
    for (int i = 0; !stop; ++i) {
      // A new file renamed over the template, as an editor saves one.
      if (link((i % 2 == 0 ? wide : narrow).c_str(), next.c_str()) == 0) {
        std::rename(next.c_str(), path.c_str());
      }
    }
  });
  // On until prints met both texts: a loaded machine can hold the swapper
  // back for a whole run of prints.
  int printed = 0, refused = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < 400 || printed == 0 || refused == 0; ++i) {
    if (std::chrono::steady_clock::now() > deadline) break;
    testing::ClaimRun run = testing::Print(path, testing::ClaimUnit());
    (run.result == 1 ? printed : refused) += 1;
  }
  stop = true;
  swapper.join();
  EXPECT_GT(printed, 0);
  EXPECT_GT(refused, 0);
  const std::string text = ktest::ReadFile(out);
  size_t longest = 0;
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    longest = std::max(longest, end - at);
  }
  EXPECT_EQ(longest, 80u) << printed << " printed, " << refused << " refused";
}

}  // namespace
}  // namespace kestrova
