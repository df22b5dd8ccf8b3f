// Whole downloads into the emulated head: the order of the conversation, the
// "DD" pieces, the flash, the version questions, cancel, and every way a
// download ends early.
#include "download_worker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <future>

#include "download_fixture.h"
#include "image_fixture.h"
#include "ktest/eventually.h"
#include "ktest/fifo_trap.h"
#include "ktest/file_times.h"

namespace download {
namespace {

using namespace std::chrono_literals;
using testing::ImageShape;
using testing::MakeImage;
using testing::OtherImage;
using testing::RecordingPrompts;
using testing::SharedMapping;

class DownloadWorkerTest : public testing::DownloadFixture {
 protected:
  // A job for `image` at `baud_choice` on COM1, as the progress dialog fills it.
  void PrepareJob(const std::string& image, int baud_choice = 0) {
    PrepareJobAt(dir_.Join("image.app"), image, baud_choice);
  }
  // The same with the image written at `path`.
  void PrepareJobAt(const std::string& path, const std::string& image, int baud_choice = 0) {
    image_ = image;
    job_.Clear();
    ktest::WriteFile(path, image);
    job_.path = path;
    const ImageHeader shown = ParseImageHeader(reinterpret_cast<const uint8_t*>(image.data()),
                                               image.size(), static_cast<int64_t>(image.size()));
    job_.version = shown.version;
    job_.part_number = shown.part_number;
    job_.baud_choice = baud_choice;
    job_.port_index = 0;
  }
  void Run() { DownloadWorker(job_, link_, prompts_); }
  std::string Flash() const {
    const std::vector<uint8_t> flash = emulator_->Flash();
    return std::string(flash.begin(), flash.end());
  }
  // Where the flash first differs from `image`, or -1: a short message
  // where a whole flash would flood the log.
  std::ptrdiff_t FlashDiffersAt(const std::string& image) const {
    const std::string flash = Flash();
    const auto [at, _] = std::mismatch(flash.begin(), flash.end(), image.begin(), image.end());
    if (at == flash.end() && flash.size() == image.size()) return -1;
    return at - flash.begin();
  }
  // The "DD" frames' offsets and counts of one sector, as "offset:count".
  std::vector<std::string> Pieces(size_t first_frame, size_t count) const {
    std::vector<std::string> out;
    const auto frames = emulator_->Received();
    for (size_t k = first_frame; k < first_frame + count && k < frames.size(); ++k) {
      const auto& p = frames[k].frame.params;
      const uint32_t offset = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
      out.push_back(std::to_string(offset) + ":" + std::to_string(p[4]));
    }
    return out;
  }
  static std::vector<std::string> ExpectedPieces(int bytes) {
    std::vector<std::string> out;
    for (int offset = 0; offset < bytes; offset += 244) {
      out.push_back(std::to_string(offset) + ":" + std::to_string(std::min(244, bytes - offset)));
    }
    return out;
  }

  DownloadJob job_;
  DownloadLink link_{&hunt_};
  RecordingPrompts prompts_;
  std::string image_;
};

TEST_F(DownloadWorkerTest, SeventyThousandBytesInThreeSectors) {
  StartHead("firmware 2 0\n");
  PrepareJob(MakeImage({.size = 70000, .major = 3}), 2);
  Run();
  EXPECT_EQ(job_.error, 0);
  EXPECT_EQ(Conversation(), (std::vector<std::string>{
                                "ZI",  // the hunt
                                "ZI", "VM 00", "ZI", "DJ 00 00 04 30",
                                "DZ 25 80", "ZI",  // 9600 baud
                                "VW", "DD*135", "DP 01", "DD*135", "DP 02", "DD*19", "DP 03",
                                "VM 01", "ZI", "DJ 00 02 10 30"}));
  EXPECT_EQ(Pieces(8, 135), ExpectedPieces(32768));
  EXPECT_EQ(Pieces(144, 135), ExpectedPieces(32768));
  EXPECT_EQ(Pieces(280, 19), ExpectedPieces(4464));
  EXPECT_EQ(Flash(), image_);
  EXPECT_EQ(emulator_->StartupMode(), 1);
  EXPECT_EQ(emulator_->process(), 1) << "back in the application";
  EXPECT_EQ(prompts_.asked, std::vector<std::string>{}) << "a newer image needs no question";
  EXPECT_EQ(prompts_.informed, std::vector<std::string>{"Programming completed successfully"});
  EXPECT_FALSE(link_.serial.IsOpen());
  EXPECT_EQ(job_.sectors, 3);
  EXPECT_EQ(job_.current_sector, 3);
  EXPECT_EQ(job_.sector_bytes, 4464);
  EXPECT_EQ(job_.sent_in_sector, 4464);
  EXPECT_EQ(job_.overall_progress, 30);
  EXPECT_EQ(job_.sector_progress, 100);
  EXPECT_EQ(job_.phase, kPhaseStartingApplication);
}

TEST_F(DownloadWorkerTest, ASmallImageGoesAsOneWholeSector) {
  StartHead("process 0\n");
  PrepareJob(MakeImage({.size = 1000}));
  Run();
  EXPECT_EQ(job_.error, 0);
  // Already in its loader: neither "VM" 0 nor the jump into the loader; at
  // 2400 baud no rate change.
  EXPECT_EQ(Conversation(), (std::vector<std::string>{"ZI", "ZI", "VW", "DD*135", "DP 01",
                                                      "VM 01", "ZI", "DJ 00 02 10 30"}));
  std::string expected = image_;
  expected.resize(32768, '\0');
  EXPECT_EQ(Flash(), expected);
  EXPECT_EQ(job_.sector_bytes, 32768);
}

TEST_F(DownloadWorkerTest, VersionQuestions) {
  constexpr const char* kOlder =
      "Software version to Download is older than current version.\nDo you still want to carry on ?";
  constexpr const char* kSame =
      "Software version to Download is same as current version.\nDo you still want to carry on ?";
  struct Row {
    const char* scenario;
    bool answer_yes;
    const char* question;  // "" none
    bool programmed;
  };
  const Row rows[] = {
      {"process 0\nfirmware 1 5\n", true, kSame, true},
      {"process 0\nfirmware 1 5\n", false, kSame, false},
      {"process 0\nfirmware 2 0\n", true, kOlder, true},
      {"process 0\nfirmware 2 0\n", false, kOlder, false},
      {"process 0\nfirmware 1 6\n", false, kOlder, false},
      {"process 0\nfirmware 0 99\n", false, "", true},
      {"process 0\nfirmware 1 4\n", false, "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.scenario) + (row.answer_yes ? "yes" : "no"));
    StartHead(row.scenario);
    DownloadLink link(&hunt_);
    RecordingPrompts prompts;
    prompts.answer_yes = row.answer_yes;
    PrepareJob(MakeImage({.size = 1000, .major = 1, .minor = 5}));
    DownloadWorker(job_, link, prompts);
    EXPECT_EQ(job_.error, 0);
    EXPECT_EQ(prompts.asked, std::string(row.question).empty()
                                 ? std::vector<std::string>{}
                                 : std::vector<std::string>{row.question});
    const std::vector<std::string> no_programming = {"ZI", "ZI", "VW", "VM 01", "ZI",
                                                     "DJ 00 02 10 30"};
    if (row.programmed) {
      EXPECT_EQ(emulator_->ProgrammedSectors(), std::vector<uint8_t>{1});
      EXPECT_EQ(prompts.informed.size(), 1u);
    } else {
      // No still restarts the head in its application, without the box.
      EXPECT_EQ(Conversation(), no_programming);
      EXPECT_EQ(prompts.informed, std::vector<std::string>{});
    }
    emulator_.reset();
  }
}

TEST_F(DownloadWorkerTest, CancelDuringTheTransferGoesBackTo2400) {
  StartHead("process 0\n");
  PrepareJob(MakeImage({.size = 70000}), 5);
  auto worker = std::async(std::launch::async, [this] { Run(); });
  ASSERT_TRUE(ktest::Eventually([&] {
    const auto letters = emulator_->LettersReceived();
    return std::count(letters.begin(), letters.end(), "DD") >= 10;
  }));
  job_.cancel = 1;
  worker.get();
  EXPECT_EQ(job_.error, kDownloadAborted);
  EXPECT_EQ(DownloadErrorText(job_.error, job_.path), "Download Aborted");
  const std::vector<std::string> talk = Conversation();
  ASSERT_GE(talk.size(), 3u);
  EXPECT_EQ(talk[talk.size() - 2], "DZ 09 60");
  EXPECT_EQ(talk.back(), "ZI") << "the rate change's own check";
  EXPECT_EQ(emulator_->head_rate(), 2400u);
  EXPECT_EQ(emulator_->ProgrammedSectors(), std::vector<uint8_t>{});
  EXPECT_FALSE(link_.serial.IsOpen());
}

TEST_F(DownloadWorkerTest, CancelBeforeTheLinkTalksEndsAtOnce) {
  StartHead("process 0\n");
  PrepareJob(MakeImage({.size = 1000}));
  job_.cancel = 1;
  Run();
  EXPECT_EQ(job_.error, kDownloadAborted);
  EXPECT_EQ(Conversation(), std::vector<std::string>{"ZI"}) << "only the hunt";
}

TEST_F(DownloadWorkerTest, APortThatDoesNotOpenIsError1) {
  StartHead("");
  ktest::ScopedEnv elsewhere("KESTROVA_COM1", dir_.Join("no-such-port").c_str());
  PrepareJob(MakeImage({.size = 1000}));
  Run();
  EXPECT_EQ(job_.error, kDownloadPortOpen);
  EXPECT_EQ(Conversation(), std::vector<std::string>{});
}

TEST_F(DownloadWorkerTest, AnErrorReplyToProgrammingIsError2) {
  StartHead("process 0\nerror DP 4\n");
  PrepareJob(MakeImage({.size = 70000}));
  Run();
  EXPECT_EQ(job_.error, kDownloadTransaction);
  EXPECT_EQ(Conversation().back(), "DP 01") << "nothing after the failed sector";
  EXPECT_EQ(prompts_.informed, std::vector<std::string>{});
  EXPECT_FALSE(link_.serial.IsOpen());
}

// The dialog counted sectors when it opened; the worker takes the size again
// itself, so an image emptied or removed meanwhile ends before any "DD",
// never in a transfer without end.
TEST_F(DownloadWorkerTest, Issue46_AnImageGoneOrEmptyEndsWithError5) {
  struct Row {
    const char* name;
    bool remove;
    off_t size;
  };
  const Row rows[] = {{"removed", true, 0},
                      {"emptied", false, 0},
                      {"grown past 255 sectors", false, 255 * 32768 + 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartHead("process 0\n");
    DownloadLink link(&hunt_);
    RecordingPrompts prompts;
    PrepareJob(MakeImage({.size = 70000}), 2);
    job_.sectors = 3;  // as counted by the dialog
    if (row.remove) {
      ASSERT_EQ(unlink(job_.path.c_str()), 0);
    } else {
      ASSERT_EQ(truncate(job_.path.c_str(), row.size), 0);
    }
    DownloadWorker(job_, link, prompts);
    EXPECT_EQ(job_.error, kDownloadFileOpen);
    EXPECT_EQ(DownloadErrorText(job_.error, job_.path), "Error - Can not open file " + job_.path);
    const std::vector<std::string> talk = Conversation();
    ASSERT_GE(talk.size(), 2u);
    EXPECT_EQ(std::count(talk.begin(), talk.end(), "DD*1"), 0);
    EXPECT_EQ(talk.back(), "ZI");
    EXPECT_EQ(talk[talk.size() - 2], "DZ 09 60") << "back to 2400 first";
    EXPECT_FALSE(link.serial.IsOpen());
    emulator_.reset();
  }
}

// Without an answer to any of the ten "ZI" after programming, the head is
// not known to be running: no success box and error 2.
TEST_F(DownloadWorkerTest, Issue46_AHeadSilentAfterProgrammingIsNoSuccess) {
  StartHead("process 0\nmute-after-program\n");
  PrepareJob(MakeImage({.size = 1000}));
  auto worker = std::async(std::launch::async, [this] { Run(); });
  for (int tried = 1; tried <= 10; ++tried) {
    SCOPED_TRACE(tried);
    ASSERT_TRUE(ktest::Eventually([&] {
      int silent = 0;
      for (const auto& r : emulator_->Received()) silent += r.action.find("silent") != std::string::npos;
      return silent >= tried;
    }));
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(5s);
  }
  worker.get();
  EXPECT_EQ(job_.error, kDownloadTransaction);
  EXPECT_EQ(prompts_.informed, std::vector<std::string>{});
  const std::vector<std::string> talk = Conversation();
  EXPECT_EQ(std::count(talk.begin(), talk.end(), "ZI"), 12);  // hunt, first, ten after
  EXPECT_EQ(std::count(talk.begin(), talk.end(), "DJ 00 02 10 30"), 0);
  EXPECT_FALSE(link_.serial.IsOpen());
}

// The second refused rate change ends the download: going on would talk at
// a rate nobody knows.
TEST_F(DownloadWorkerTest, Issue46_ASecondFailedRateChangeIsError6) {
  StartHead("process 0\nerror DZ 3\n");
  PrepareJob(MakeImage({.size = 1000}), 5);
  Run();
  EXPECT_EQ(job_.error, kDownloadBaudChange);
  EXPECT_EQ(DownloadErrorText(job_.error, job_.path), "Error - Can not change comms baud rate");
  EXPECT_EQ(Conversation(),
            (std::vector<std::string>{"ZI", "ZI", "DZ 96 00", "DZ 96 00"}));
  EXPECT_FALSE(link_.serial.IsOpen());
}

TEST_F(DownloadWorkerTest, ReadSectorStopsOnCancelAndMissingFile) {
  job_.Clear();
  job_.path = dir_.Write("image.app", MakeImage({.size = 40000}));
  job_.image = std::make_unique<const ImageCopy>(job_.path);
  job_.first_sector = true;
  ASSERT_EQ(ReadSector(job_), 1);
  EXPECT_EQ(job_.sector_bytes, 32768);
  EXPECT_EQ(job_.next_offset, 32768);
  ASSERT_EQ(ReadSector(job_), 1);
  EXPECT_EQ(job_.sector_bytes, 40000 - 32768);
  EXPECT_EQ(job_.buffer[40000 - 32768], 0) << "zero after the file's end";

  job_.cancel = 1;
  EXPECT_EQ(ReadSector(job_), 0);
  EXPECT_EQ(job_.error, kDownloadAborted);
  job_.image = std::make_unique<const ImageCopy>(dir_.Join("gone.app"));
  EXPECT_EQ(ReadSector(job_), 0);
  EXPECT_EQ(job_.error, kDownloadFileOpen);
  job_.image.reset();
  EXPECT_EQ(ReadSector(job_), 0);
  EXPECT_EQ(job_.error, kDownloadFileOpen);
}

// An image swapped for a FIFO between the header check and the transfer.
TEST_F(DownloadWorkerTest, ReadSectorRefusesAFifoAtOnce) {
  ktest::FifoTrap fifo(dir_.Join("image.app"));
  job_.Clear();
  job_.path = fifo.path();
  job_.image = std::make_unique<const ImageCopy>(job_.path);
  job_.first_sector = true;
  EXPECT_EQ(ReadSector(job_), 0);
  EXPECT_EQ(job_.error, kDownloadFileOpen);
  EXPECT_FALSE(fifo.Release()) << "the read blocked on the FIFO";
}

// The worker once opened the image again for every sector: another image
// renamed over the path during the transfer had its sectors programmed after
// the first one's, and the download said "Programming completed
// successfully". Now every byte comes from the file opened at the start; an
// image written over in place (cp onto it, with or without its times put
// back) ends the download before a sector of the mix is sent.
TEST_F(DownloadWorkerTest, Harden6_AnImageReplacedDuringTheTransferIsNeverMixed) {
  enum class Swap { kRenamedOver, kInPlaceNewTime, kInPlaceTimePutBack };
  struct Row {
    const char* why;
    Swap swap;
    int error;
  };
  // Written over with the time put back, as "cp -p" or "rsync --inplace -t"
  // leave it: size and modification time as they were opened, so only the
  // change time tells.
  const Row rows[] = {{"renamed over", Swap::kRenamedOver, kDownloadOk},
                      {"written over in place", Swap::kInPlaceNewTime, kDownloadFileOpen},
                      {"written over in place, its modification time put back",
                       Swap::kInPlaceTimePutBack, kDownloadFileOpen}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Frame 20 is a "DD" of the first sector; its late answer holds the
    // worker there while the image is replaced.
    StartHead("process 0\nlate 20 300\n");
    DownloadLink link(&hunt_);
    RecordingPrompts prompts;
    PrepareJob(MakeImage({.size = 70000}), 2);
    std::string other = MakeImage({.size = 70000, .major = 4});
    for (size_t k = 19; k < other.size(); ++k) other[k] = static_cast<char>('a' + k % 26);
    struct stat before {};
    ASSERT_EQ(::stat(job_.path.c_str(), &before), 0);

    auto worker = std::async(std::launch::async, [&] { DownloadWorker(job_, link, prompts); });
    ASSERT_TRUE(emulator_->WaitForFrames(20));
    if (row.swap == Swap::kRenamedOver) {
      ASSERT_EQ(::rename(dir_.Write("other.app", other).c_str(), job_.path.c_str()), 0);
    } else {
      ktest::WriteFile(job_.path, other);
      const struct timespec new_time = {1000000000, 0};
      const struct timespec times[2] = {
          row.swap == Swap::kInPlaceNewTime ? new_time : before.st_atim,
          row.swap == Swap::kInPlaceNewTime ? new_time : before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, job_.path.c_str(), times, 0), 0);
      struct stat after {};
      ASSERT_EQ(::stat(job_.path.c_str(), &after), 0);
      ASSERT_EQ(after.st_size, before.st_size);
      if (row.swap == Swap::kInPlaceTimePutBack) {
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
      }
    }
    worker.get();

    EXPECT_EQ(job_.error, row.error);
    const std::string flash = Flash();
    const std::vector<uint8_t> programmed = emulator_->ProgrammedSectors();
    if (row.error == kDownloadOk) {
      EXPECT_EQ(flash, image_) << "the first image whole";
      EXPECT_EQ(prompts.informed, std::vector<std::string>{"Programming completed successfully"});
    } else {
      EXPECT_EQ(DownloadErrorText(job_.error, job_.path), "Error - Can not open file " + job_.path);
      EXPECT_EQ(programmed, std::vector<uint8_t>{1}) << "only the sector read before";
      EXPECT_EQ(flash.substr(0, 32768), image_.substr(0, 32768));
      EXPECT_EQ(prompts.informed, std::vector<std::string>{});
      EXPECT_FALSE(link.serial.IsOpen());
    }
    EXPECT_EQ(flash.find("abcdefghij"), std::string::npos) << "a byte of the second image";
    emulator_.reset();
  }
}

// harden-9: once the open image had lost a link, a moved change time passed
// for any later reason, and a write through a shared mapping raises no
// inotify event. A second link removed, or another image renamed over the
// path, and then the first image written through a mapping: the sectors read
// after the write came from the second image, and the download said
// "Programming completed successfully". A write the times do not show (into
// pages a mapping had written already) went the same way, under the first
// image's header. Now the flash holds exactly the image whose header was
// checked and shown, or the download ends with error 5 before a byte of
// another image is sent.
TEST_F(DownloadWorkerTest, Harden9_WhatIsProgrammedIsTheImageWhoseHeaderWasChecked) {
  struct Scene {
    std::string path;
    std::string other;
    struct stat before {};  // the image as the job was made
    std::unique_ptr<SharedMapping> mapping;
  };
  using Step = std::function<void(Scene&)>;
  enum class Want { kFirstWhole, kNothingSent };
  struct Row {
    const char* why;
    Step before_start;
    // Done while the head holds its answer to that frame: 1 is the rate
    // hunt's "ZI", after the worker took the image; 20 a "DD" of sector 1,
    // 300 one of sector 3 (136 frames a sector).
    std::vector<std::pair<size_t, Step>> at_frames;
    Want want;
  };
  const auto second_link = [](const Scene& s) { return s.path + ".second"; };
  const Row rows[] = {
      {"a second link removed in sector 1, then written through a mapping in sector 3, its "
       "times put back",
       [&](Scene& s) { ASSERT_EQ(::link(s.path.c_str(), second_link(s).c_str()), 0); },
       {{20, [&](Scene& s) { ASSERT_EQ(::unlink(second_link(s).c_str()), 0); }},
        {300,
         [](Scene& s) {
           SharedMapping mapping(s.path);
           mapping.Write(s.other);
           mapping.PutTimesBack(s.before);
         }}},
       Want::kFirstWhole},
      {"another image renamed over the path in sector 1, then the first one written through a "
       "mapping made before in sector 3, its times put back",
       [](Scene& s) { s.mapping = std::make_unique<SharedMapping>(s.path); },
       {{20,
         [&](Scene& s) {
           const std::string next = dir_.Write("other.app", s.other);
           ASSERT_EQ(::rename(next.c_str(), s.path.c_str()), 0);
         }},
        {300,
         [](Scene& s) {
           s.mapping->Write(s.other);
           s.mapping->PutTimesBack(s.before);
         }}},
       Want::kFirstWhole},
      {"written through a mapping whose pages were written before the download opened it",
       [](Scene& s) {
         s.mapping = std::make_unique<SharedMapping>(s.path);
         s.mapping->TouchEveryPage();
       },
       {{1, [](Scene& s) { s.mapping->Write(s.other); }}},
       Want::kNothingSent},
      {"another image renamed over the path after the first one's header was shown",
       [&](Scene& s) {
         const std::string next = dir_.Write("other.app", s.other);
         ASSERT_EQ(::rename(next.c_str(), s.path.c_str()), 0);
       },
       {},
       Want::kNothingSent},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::string scenario = "process 0\n";
    for (const auto& [frame, step] : row.at_frames) {
      scenario += "late " + std::to_string(frame) + " 300\n";
    }
    StartHead(scenario.c_str());
    DownloadLink link(&hunt_);
    RecordingPrompts prompts;
    // Seven sectors: four are read after a write during sector 3.
    PrepareJob(MakeImage({.size = 200000}), 2);
    Scene scene;
    scene.path = job_.path;
    scene.other = OtherImage(200000);
    ASSERT_EQ(::stat(scene.path.c_str(), &scene.before), 0);
    row.before_start(scene);

    auto worker = std::async(std::launch::async, [&] { DownloadWorker(job_, link, prompts); });
    for (const auto& [frame, step] : row.at_frames) {
      ASSERT_TRUE(emulator_->WaitForFrames(frame));
      step(scene);
    }
    worker.get();

    const std::string flash = Flash();
    EXPECT_EQ(flash.find("abcdefghij"), std::string::npos) << "a byte of the second image";
    const std::vector<std::string> talk = Conversation();
    if (row.want == Want::kFirstWhole) {
      EXPECT_EQ(job_.error, kDownloadOk);
      EXPECT_EQ(FlashDiffersAt(image_), -1) << "the first image whole";
      EXPECT_EQ(prompts.informed, std::vector<std::string>{"Programming completed successfully"});
    } else {
      EXPECT_EQ(job_.error, kDownloadFileOpen);
      EXPECT_EQ(emulator_->ProgrammedSectors(), std::vector<uint8_t>{});
      EXPECT_EQ(std::count(talk.begin(), talk.end(), "DD*1"), 0) << "no sector sent";
      ASSERT_GE(talk.size(), 2u);
      EXPECT_EQ(talk[talk.size() - 2], "DZ 09 60") << "back to 2400 first";
      EXPECT_EQ(prompts.informed, std::vector<std::string>{});
      EXPECT_FALSE(link.serial.IsOpen());
    }
    job_.Clear();
    emulator_.reset();
  }
}

// harden-9: the copy of an image written a moment ago goes only after a
// wait of a few seconds at most, for its times to lie behind the clock. The
// remaining time divides the transfer's time by the bytes sent, and that
// wait is not transfer time: on the fake clock, which moves for nothing
// else during the transfer, no estimate is made.
TEST_F(DownloadWorkerTest, Harden9_TheWaitToConfirmAFreshImageIsNotTransferTime) {
  StartHead("process 0\n");
  PrepareJob(MakeImage({.size = 70000}));
  // The image's times read as the file clock when the worker first looks
  // at them: written just before the transfer.
  kplatform::FileVersionSeams seams = testing::FileTimesOn(clock_);
  int64_t written = 0;
  kplatform::TimePoint first_look{};
  seams.adjust_stat = [&, file_clock = seams.file_clock_ns](const std::string&,
                                                            kplatform::FileVersion* version) {
    if (written == 0) {
      written = file_clock();
      first_look = clock_.Now();
    }
    version->modified_ns = version->changed_ns = written;
  };
  kplatform::ScopedFileVersionSeams fresh(std::move(seams));
  Run();
  EXPECT_EQ(job_.error, kDownloadOk);
  ASSERT_NE(written, 0);
  EXPECT_GE(clock_.Now() - first_look, 2s) << "confirmed once its times lay the margin behind";
  EXPECT_EQ(job_.remaining_minutes, 0);
  EXPECT_EQ(job_.remaining_seconds, 0);
}

// harden-9: on a file system that keeps whole seconds (ext4 with 128-byte
// inodes), an image copied and then written through a mapping within the
// second the download opened it keeps its times, and the download
// programmed the second image under the header checked from the first. An
// image taken while its times are not yet older than the clock's second is
// read again once that second has passed (on the test's clock), and must
// match; an image left alone is programmed.
TEST_F(DownloadWorkerTest, Harden9_AnImageWrittenInTheSecondItWasCopiedIsNotProgrammed) {
  ktest::TempDir mount_dir;
  ktest::LoopMountedFileSystem fs(mount_dir, {"-I", "128"});
  if (!fs.why_not().empty()) {
    GTEST_SKIP() << "no ext4 file system of whole seconds: " << fs.why_not();
  }
  struct Row {
    const char* why;
    bool written;
  };
  const Row rows[] = {{"left alone", false}, {"written through a mapping", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The write must fall within the second the image was copied in; a row
    // that crossed into the next one is run again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      StartHead("process 0\nlate 1 300\n");
      DownloadLink link(&hunt_);
      RecordingPrompts prompts;
      PrepareJobAt(fs.path() + "/image.app", MakeImage({.size = 70000}), 2);
      struct stat copied {};
      ASSERT_EQ(::stat(job_.path.c_str(), &copied), 0);
      ASSERT_EQ(copied.st_mtim.tv_nsec, 0) << "times in whole seconds";

      auto worker = std::async(std::launch::async, [&] { DownloadWorker(job_, link, prompts); });
      ASSERT_TRUE(emulator_->WaitForFrames(1));
      if (row.written) SharedMapping(job_.path).Write(OtherImage());
      struct stat after {};
      ASSERT_EQ(::stat(job_.path.c_str(), &after), 0);
      worker.get();
      const int error = job_.error;
      job_.Clear();  // the image's file closed before the file system goes
      if (after.st_mtim.tv_sec != copied.st_mtim.tv_sec) {
        emulator_.reset();
        continue;
      }

      const std::string flash = Flash();
      EXPECT_EQ(flash.find("abcdefghij"), std::string::npos) << "a byte of the second image";
      if (row.written) {
        EXPECT_EQ(error, kDownloadFileOpen);
        EXPECT_EQ(emulator_->ProgrammedSectors(), std::vector<uint8_t>{});
        EXPECT_EQ(prompts.informed, std::vector<std::string>{});
      } else {
        EXPECT_EQ(error, kDownloadOk);
        EXPECT_EQ(FlashDiffersAt(image_), -1) << "the first image whole";
        EXPECT_EQ(prompts.informed,
                  std::vector<std::string>{"Programming completed successfully"});
      }
      emulator_.reset();
      break;
    }
  }
}

}  // namespace
}  // namespace download
