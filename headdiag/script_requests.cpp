/*
 * Routes each operator dialog from the script worker to whichever RequestHost is installed, or
 * answers it as cancelled when none is. Each Ask function builds its request record on its own
 * stack, hands its address to Ask, and reads the answer back from the same record once Ask
 * returns. Host() holds the single host pointer that SetRequestHost and GetRequestHost share.
 */
#include "script_requests.h"

namespace headdiag {
namespace {

// Function-local static: it starts null, so every request answers as cancelled until
// SetRequestHost installs a host, and passing null removes it again.
RequestHost*& Host() {
  static RequestHost* host = nullptr;
  return host;
}

void Ask(WindowRequest code, void* record) {
  if (RequestHost* host = Host())
    host->Perform(code, record);
  else
    AnswerCancelled(code, record);
}

}  // namespace

void SetRequestHost(RequestHost* host) { Host() = host; }
RequestHost* GetRequestHost() { return Host(); }

void AnswerCancelled(WindowRequest code, void* record) {
  switch (code) {
    case WindowRequest::kSelectOne:
    case WindowRequest::kSelectMultiple:
      static_cast<SelectRequest*>(record)->result = 0;
      break;
    // Traced: style 'O' gives 1, style 'N' gives 3, and any other style, including 0, gives 2.
    case WindowRequest::kMessageBox: {
      auto* box = static_cast<MessageBoxRequest*>(record);
      // Cancel where the box has one, else No, else OK.
      box->result = box->style == 'O' ? 1 : box->style == 'N' ? 3 : 2;
      break;
    }
    // A hex edit has no result field to clear; leaving value untouched is the whole cancel answer,
    // so AskHex writes back the value it started with.
    case WindowRequest::kEditHex:
      break;
    case WindowRequest::kEditDecimal:
      static_cast<NumberRequest*>(record)->result = 0;
      break;
    case WindowRequest::kEditString:
      static_cast<StringRequest*>(record)->result = 0;
      break;
    case WindowRequest::kShowTraceFlags:
    case WindowRequest::kShowStopped:
      break;
  }
}

int32_t AskSelectOne(std::string_view caption, std::string_view prompt, int32_t initial,
                     const std::vector<std::string>& items) {
  // The record lives only for this call, so reading result afterwards depends on Perform returning
  // only once the answer is written.
  SelectRequest r{caption, prompt, initial, &items, 0};
  Ask(WindowRequest::kSelectOne, &r);
  return r.result;
}

int32_t AskSelectMultiple(std::string_view caption, std::string_view prompt, int32_t initial,
                          const std::vector<std::string>& items) {
  SelectRequest r{caption, prompt, initial, &items, 0};
  Ask(WindowRequest::kSelectMultiple, &r);
  return r.result;
}

int32_t AskMessageBox(std::string_view caption, std::string_view text, char style, char icon) {
  MessageBoxRequest r{caption, text, 0, icon, style, 0};
  Ask(WindowRequest::kMessageBox, &r);
  return r.result;
}

void AskHex(std::string_view caption, std::string_view prompt, int32_t& value, int32_t minimum,
            int32_t maximum) {
  NumberRequest r{caption, prompt, value, minimum, maximum, 0};
  Ask(WindowRequest::kEditHex, &r);
  value = r.value;
}

int32_t AskDecimal(std::string_view caption, std::string_view prompt, int32_t& value,
                   int32_t minimum, int32_t maximum) {
  NumberRequest r{caption, prompt, value, minimum, maximum, 0};
  Ask(WindowRequest::kEditDecimal, &r);
  value = r.value;
  return r.result;
}

int32_t AskString(std::string_view caption, std::string_view prompt, char* buffer,
                  int32_t capacity) {
  StringRequest r{caption, prompt, buffer, capacity, 0};
  Ask(WindowRequest::kEditString, &r);
  return r.result;
}

}  // namespace headdiag
