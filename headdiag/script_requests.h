// The script's requests to the execution window: the six operator dialogs
// (codes 1 to 6) beside the trace and stop requests (7 and 8) that
// MachineWindow carries. The worker fills a record, the host shows the
// dialog on its own thread and writes the result into the record before it
// lets the worker go on.
//
// Without a host (the window-free runs) every dialog answers as cancelled:
// an edit keeps its value, a list gives 0, a box answers Cancel, else No,
// else OK.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace headdiag {

enum class WindowRequest : int {
  kSelectOne = 1,
  kSelectMultiple = 2,
  kMessageBox = 3,
  kEditHex = 4,
  kEditDecimal = 5,
  kEditString = 6,
  kShowTraceFlags = 7,
  kShowStopped = 8,
};

struct SelectRequest {  // 1 and 2
  std::string_view caption;
  std::string_view prompt;
  int32_t initial = 0;  // 1-based choice, or the bit set of choices
  const std::vector<std::string>* items = nullptr;
  int32_t result = 0;
};

struct MessageBoxRequest {  // 3
  std::string_view caption;
  std::string_view text;
  int32_t reserved = 0;
  char icon = 0;   // '!', '?', 'X', 'i'
  char style = 0;  // 'O', 'C', 'Y', 'N', 'R'
  int32_t result = 0;  // 1 OK/Yes/Retry, 3 Cancel of Yes/No/Cancel, 2 the others
};

struct NumberRequest {  // 4 and 5
  std::string_view caption;
  std::string_view prompt;
  int32_t value = 0;  // in and out
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t result = 0;  // 1 confirmed, 0 cancelled; request 4 leaves it
};

inline constexpr int kEditStringCapacity = 512;

struct StringRequest {  // 6
  std::string_view caption;
  std::string_view prompt;
  char* buffer = nullptr;  // zero-ended, in and out
  int32_t capacity = 0;
  int32_t result = 0;
};

// The window's side. Perform returns once the dialog has closed and the
// record holds its answer.
class RequestHost {
 public:
  virtual ~RequestHost() = default;
  virtual void Perform(WindowRequest code, void* record) = 0;
};
void SetRequestHost(RequestHost* host);
RequestHost* GetRequestHost();

// What a cancelled dialog of each kind answers, written into the record.
void AnswerCancelled(WindowRequest code, void* record);

// The worker's side: fills the record and asks the host, or answers as
// cancelled without one.
int32_t AskSelectOne(std::string_view caption, std::string_view prompt, int32_t initial,
                     const std::vector<std::string>& items);
int32_t AskSelectMultiple(std::string_view caption, std::string_view prompt, int32_t initial,
                          const std::vector<std::string>& items);
int32_t AskMessageBox(std::string_view caption, std::string_view text, char style, char icon);
void AskHex(std::string_view caption, std::string_view prompt, int32_t& value, int32_t minimum,
            int32_t maximum);
int32_t AskDecimal(std::string_view caption, std::string_view prompt, int32_t& value,
                   int32_t minimum, int32_t maximum);
int32_t AskString(std::string_view caption, std::string_view prompt, char* buffer,
                  int32_t capacity);

}  // namespace headdiag
