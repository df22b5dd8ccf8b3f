// The operator dialogs as script operations: arguments off the data stack,
// one request to the window, the answer pushed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "operation_families.h"
#include "script_requests.h"

namespace headdiag::ops {
namespace {

struct NumberArguments {
  std::string caption, prompt;
  int32_t value, minimum, maximum;
};
// Pops in reverse of written order: EDIT_DEC and EDIT_HEX push caption, prompt, value, minimum and
// maximum, maximum last.
NumberArguments PopNumberArguments() {
  NumberArguments a;
  a.maximum = PopInteger();
  a.minimum = PopInteger();
  a.value = PopInteger();
  a.prompt = PopText();
  a.caption = PopText();
  return a;
}

// The item count n is on top. n must not exceed the depth minus 3, leaving the initial value,
// prompt and caption below the items. The items are popped from the back, so the vector holds them
// in written order.
template <int32_t (*kAsk)(std::string_view, std::string_view, int32_t,
                          const std::vector<std::string>&)>
int Select(const VmInstruction&, int index) {
  const int32_t n = PopInteger();
  if (n < 0 || n > StackCount() - 3) FatalError("Data stack underflow\n");
  std::vector<std::string> items(static_cast<size_t>(n));
  for (auto item = items.rbegin(); item != items.rend(); ++item) *item = PopText();
  const int32_t initial = PopInteger();
  std::string prompt = PopText();
  std::string caption = PopText();
  PushInt(kAsk(caption, prompt, initial, items));
  return Next(index);
}

// The letter of the button a box result stands for.
char ButtonLetter(char style, int32_t result) {
  switch (style) {
    case 'O': return 'O';
    case 'C': return result == 1 ? 'O' : 'C';
    case 'Y': return result == 1 ? 'Y' : 'N';
    case 'N': return result == 1 ? 'Y' : result == 2 ? 'N' : 'C';
    case 'R': return result == 1 ? 'R' : 'C';
    default: return result == 1 ? 'O' : 'C';
  }
}

}  // namespace

// Pushes a.value as it stands after AskDecimal.
int EditDec(const VmInstruction&, int index) {
  NumberArguments a = PopNumberArguments();
  AskDecimal(a.caption, a.prompt, a.value, a.minimum, a.maximum);
  PushInt(a.value);
  return Next(index);
}

int EditHex(const VmInstruction&, int index) {
  NumberArguments a = PopNumberArguments();
  AskHex(a.caption, a.prompt, a.value, a.minimum, a.maximum);
  PushInt(a.value);
  return Next(index);
}

int EditString(const VmInstruction&, int index) {
  std::string initial = PopText();
  std::string prompt = PopText();
  std::string caption = PopText();
  char buffer[kEditStringCapacity] = {};
  // The initial text is cut to capacity-1 bytes so the zero-filled buffer stays terminated. Only
  // an answer of 1 pushes the edited buffer; any other answer pushes the initial text.
  std::memcpy(buffer, initial.data(), std::min(initial.size(), sizeof buffer - 1));
  if (AskString(caption, prompt, buffer, kEditStringCapacity) == 1) {
    buffer[sizeof buffer - 1] = '\0';
    PushText(buffer);
  } else {
    PushText(initial);
  }
  return Next(index);
}

int SelectOne(const VmInstruction& in, int index) { return Select<AskSelectOne>(in, index); }
int SelectMultiple(const VmInstruction& in, int index) {
  return Select<AskSelectMultiple>(in, index);
}

// Pops icon and style codes, which the compiler pushed as literals, then text and title, and
// pushes the button letter as an integer.
int MessageBox(const VmInstruction&, int index) {
  const auto icon = static_cast<char>(PopInteger());
  const auto style = static_cast<char>(PopInteger());
  std::string text = PopText();
  std::string title = PopText();
  PushInt(ButtonLetter(style, AskMessageBox(title, text, style, icon)));
  return Next(index);
}

}  // namespace headdiag::ops
