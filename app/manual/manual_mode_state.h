// The one block of shared values between the manual-mode windows (window
// thread) and the manual mode loop (its worker thread): current values the
// loop reads from the test set, pending edit texts, request words (-1 none)
// and request flags (1 wanted).
//
// NOTES ON SHARING
//   1. Every word and flag is an atomic int. A window writes its data first
//      (texts, then request words, each with release), then sets the flag
//      (release). The loop takes the flag with one test-and-clear
//      (TakeRequest, acquire), then reads the data: whatever the window wrote
//      before the flag is seen.
//   2. A text is copied whole under its own short lock, so a reader never
//      sees half of one. Nobody waits on anything while holding it.
//   3. A text longer than its buffer is refused by Set (false, text
//      unchanged); it is never cut.
//   4. Values in a group (the settings row) may be seen half updated outside
//      a bridge request; the next refresh shows them whole.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace kestrova {

// A NUL-terminated text of at most N - 1 characters behind a short lock.
template <size_t N>
class SharedText {
 public:
  static constexpr size_t kCapacity = N - 1;

  // False (and the text unchanged) when `text` is longer than kCapacity or
  // holds a NUL, which could not read back the same.
  bool Set(std::string_view text) {
    if (text.size() > kCapacity || text.find('\0') != std::string_view::npos) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    text.copy(buffer_.data(), text.size());
    buffer_[text.size()] = '\0';
    return true;
  }
  void Clear() { Set({}); }
  std::string Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::string(buffer_.data());
  }
  bool Empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return buffer_[0] == '\0';
  }

 private:
  mutable std::mutex mutex_;
  std::array<char, N> buffer_{};
};

using PendingText = SharedText<32>;

struct ManualModeState {
  ManualModeState() = default;
  ManualModeState(const ManualModeState&) = delete;
  ManualModeState& operator=(const ManualModeState&) = delete;

  // Current values and selections (the loop writes the test-set values).
  std::atomic<int> bcchArfcn{0};
  std::atomic<int> tchArfcn{0};
  std::atomic<int> tchTimeslot{0};
  std::atomic<int> msPowerLevel{0};
  std::atomic<int> timingAdvance{0};
  std::atomic<int> currentTxOffset{0};  // tenths of dB, for the band in use
  std::atomic<int> currentRxOffset{0};
  std::atomic<int> loBandTxOffset{0};
  std::atomic<int> loBandRxOffset{0};
  std::atomic<int> hiBandTxOffset{0};
  std::atomic<int> hiBandRxOffset{0};
  std::atomic<int> tchFreqOffset{0};  // Hz, as last applied
  std::atomic<int> rfGenLevel{0};     // tenths of dBm
  std::atomic<int> tchMode{0};
  std::atomic<int> modulation{0};
  std::atomic<int> codingScheme{0};
  std::atomic<int> gprsTestMode{0};
  std::atomic<int> gprsTestModeAuto{0};
  std::atomic<int> traceKind{0};
  std::atomic<int> storedGroup{0};   // index into the store's groups; 0 none
  std::atomic<int> storedConfig{0};  // index into its configurations; 0 none
  SharedText<260> extAppCommand;
  std::atomic<int> extAppAutoRun{0};
  std::atomic<int> extAppWait{0};
  std::atomic<int> efrActive{0};

  // Request flags: the writer sets 1, the loop takes them (TakeRequest).
  std::atomic<int> applyRequest{0};
  std::atomic<int> bcchHandoffRequest{0};
  std::atomic<int> registerClearRequest{0};
  std::atomic<int> pageEfrPacketRequest{0};
  std::atomic<int> smsRequest{0};
  std::atomic<int> tchTestRequest{0};
  std::atomic<int> storeRequest{0};  // survives from one run to the next
  std::atomic<int> showSettingsRequest{0};
  std::atomic<int> runExtAppRequest{0};
  std::atomic<int> gprsRequest{0};
  std::atomic<int> gprsClassRequest{0};

  // Request words: -1 none; the loop takes them (TakeWord).
  std::atomic<int> tchModeRequest{0};
  std::atomic<int> traceRequest{0};
  std::atomic<int> modulationRequest{0};
  std::atomic<int> codingSchemeRequest{0};
  std::atomic<int> groupRequest{0};
  std::atomic<int> configRequest{0};
  std::atomic<int> gprsClassRequestMode{0};
  std::atomic<int> gprsClassRequestAuto{0};  // not a taken word: never reset to -1

  SharedText<64> traceTitle;

  // Pending edit texts; empty leaves the value unchanged.
  PendingText bcchText;
  PendingText tchText;
  PendingText timeslotText;
  PendingText powerLevelText;
  PendingText timingAdvanceText;
  PendingText freqOffsetText;
  PendingText genLevelText;
  PendingText loBandTxText;
  PendingText hiBandTxText;
  PendingText loBandRxText;
  PendingText hiBandRxText;

  // The "Include these settings in store" boxes.
  std::atomic<int> includeGeneral{0};
  std::atomic<int> includeCable{0};
  std::atomic<int> includeExtApp{0};

  std::atomic<int> traceWindowClosed{0};

  // The trace window's marker toolbar.
  std::atomic<int> measureHold{0};
  std::atomic<int> measureOnce{0};
  std::atomic<int> peakHold{0};
  std::atomic<int> peakHoldRestart{0};
  std::atomic<int> traceAverage{1};  // "Average" is on from program start
  std::atomic<int> traceAverageChanged{0};

  // Kept from one manual-mode run to the next, used only by the loop.
  std::atomic<int> gprsModeOn{0};
  std::atomic<int> lastTraceKind{0};
};

// The process's block.
ManualModeState& ManualState();

// The name of a trace kind as the trace lists show it (0 None to 6 IQ
// adjustment); "" outside them.
const char* TraceKindName(int kind);

// Sets a request flag after its data (release).
inline void PostRequest(std::atomic<int>& flag) { flag.store(1, std::memory_order_release); }
// Writes a request word or a value (release).
inline void PutWord(std::atomic<int>& word, int value) {
  word.store(value, std::memory_order_release);
}
// Reads a word or value (acquire).
inline int GetWord(const std::atomic<int>& word) { return word.load(std::memory_order_acquire); }
// Test-and-clear of a request flag: true when it was set. The data written
// before the flag is visible afterwards.
inline bool TakeRequest(std::atomic<int>& flag) {
  return flag.exchange(0, std::memory_order_acq_rel) != 0;
}
// Takes a request word: its value (-1 none), leaving -1 behind.
inline int TakeWord(std::atomic<int>& word) {
  return word.exchange(-1, std::memory_order_acq_rel);
}

// Each start of a manual-mode run, before the loop starts: the requests are
// dropped (storeRequest is kept); on the first run of the program the
// External Application line and the include boxes get their defaults, which
// keep the operator's choices from then on.
void ResetForManualRun(ManualModeState& state, bool first_run);

// Installs ResetForManualRun of ManualState() as the core's
// reset_manual_state hook (run_services.h).
void InstallManualStateHooks();

}  // namespace kestrova
