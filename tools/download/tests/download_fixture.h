// A download against the emulated head on a pseudo-terminal, mapped to COM1.
// Time runs on a fake clock: the worker's pauses pass at once, and a reply
// time-out happens only when a test moves the clock. The clock file times
// are stamped from moves with it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "download_worker.h"
#include "head.h"
#include "image_fixture.h"
#include "kplatform/clock.h"
#include "kplatform/serial.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace download::testing {

// Answers the worker's questions from a list and records every text.
class RecordingPrompts final : public DownloadPrompts {
 public:
  bool AskYesNo(const std::string& text) override {
    asked.push_back(text);
    return answer_yes;
  }
  void Inform(const std::string& text) override { informed.push_back(text); }

  bool answer_yes = true;
  std::vector<std::string> asked;
  std::vector<std::string> informed;
};

class DownloadFixture : public ::testing::Test {
 protected:
  void StartHead(const char* scenario_text) {
    std::string error;
    ASSERT_TRUE(r740::StartOnPty(scenario_text, &pty_, &emulator_, &error)) << error;
    com1_.reset();  // the old mapping is put back before the new one is set
    com1_ = std::make_unique<ktest::ScopedEnv>("KESTROVA_COM1", pty_.device.c_str());
  }
  // The letters the head received, each run of "DD" as one "DD*n".
  std::vector<std::string> Conversation() const {
    std::vector<std::string> out;
    for (const r740::ReceivedFrame& r : emulator_->Received()) {
      const std::string letters = r.frame.Letters();
      if (letters == "DD" && !out.empty() && out.back().rfind("DD*", 0) == 0) {
        out.back() = "DD*" + std::to_string(std::stoi(out.back().substr(3)) + 1);
      } else if (letters == "DD") {
        out.push_back("DD*1");
      } else {
        out.push_back(letters + (r.frame.params.empty() ? "" : " " + HexOf(r.frame.params)));
      }
    }
    return out;
  }
  static std::string HexOf(const std::vector<uint8_t>& bytes) { return r740::Hex(bytes); }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  kplatform::ScopedFileVersionSeams file_times_{FileTimesOn(clock_)};
  ktest::TempDir dir_;
  kplatform::PtyPair pty_;
  std::unique_ptr<r740::R740Head> emulator_;
  std::unique_ptr<ktest::ScopedEnv> com1_;
  cdlib::head::HeadHuntMemory hunt_;
};

}  // namespace download::testing
