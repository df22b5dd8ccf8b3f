// DIALOG's argument checks and the option letters; see dialog_desc.h.
#include "windows/dialog_desc.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "language/runtime.h"

namespace kmorv {
namespace {

constexpr int kDescriptionArrays = 8;
// Element kinds of arrays 1 to 8.
constexpr NodeKind kArrayKinds[kDescriptionArrays] = {kInteger, kString, kInteger, kInteger,
                                                      kInteger, kInteger, kString, kString};

// Letters that every control type takes. Letters apply in order, so a later one undoes an earlier
// one: "-+" leaves the control enabled and "NY" leaves it shown.
void ApplyCommonLetter(char c, ControlStyle* s) {
  switch (c) {
    case '+': s->flags &= ~kFlagDisabled; break;
    case '-': s->flags |= kFlagDisabled; break;
    case 'G': s->group = true; break;
    case 'T': s->tabstop = true; break;
    case 'N': s->flags |= kFlagHidden; break;
    case 'Y': s->flags &= ~kFlagHidden; break;
    default: break;
  }
}

// Chooses by the control type, so one letter means different things: 'R' right-aligns an edit or a
// static text but puts a check box's or radio button's text on the right. Group boxes take no type
// letters, and list boxes never come here.
void ApplyTypeLetter(char c, ControlStyle* s) {
  switch (s->type) {
    case 'B':
      if (c == 'D') s->default_button = true;
      break;
    case 'C':
    case 'R':
      if (c == 'L') s->text_left = true;
      if (c == 'R') s->text_left = false;
      break;
    case 'E':
      switch (c) {
        case 'A': s->hscroll = true; break;
        case 'B': s->border = false; break;
        case 'C': s->align = TextAlign::kCentre; break;
        case 'H': s->auto_hscroll = true; break;
        case 'L': s->align = TextAlign::kLeft; break;
        case 'M': s->kind |= kKindMultiLine; break;
        case 'P': s->password = true; break;
        case 'R': s->align = TextAlign::kRight; break;
        case 'U': s->vscroll = true; break;
        case 'V': s->auto_vscroll = true; break;
        case 'W': s->want_return = true; break;
        case 'X': s->read_only = true; break;
        default: break;
      }
      break;
    case 'T':
      if (c == 'C') s->align = TextAlign::kCentre;
      if (c == 'L') s->align = TextAlign::kLeft;
      if (c == 'R') s->align = TextAlign::kRight;
      if (c == 'P') s->prefix = true;
      break;
    default: break;
  }
}

// The letter set depends on the class that the combo pre-scan chose. For a combo box, 'D' and 'L'
// set and clear the drop-list kind in opposite ways, so the later one wins; for a list box, 'M'
// and 'X' both set multi-select and the later one decides `extended`.
void ApplyListLetter(char c, ControlStyle* s) {
  if (s->cls == ControlClass::kComboBox) {
    switch (c) {
      case 'A': s->hscroll = true; break;
      case 'U': s->vscroll = true; break;
      case 'D': s->drop_down = true, s->editable_combo = true, s->kind &= ~kKindDropList; break;
      case 'H': s->auto_hscroll = true; break;
      case 'L': s->drop_down = true, s->editable_combo = false, s->kind |= kKindDropList; break;
      case 'S': s->sorted = true; break;
      default: break;
    }
    return;
  }
  switch (c) {
    case 'A': s->hscroll = true; break;
    case 'B': s->border = false; break;
    case 'H': s->multi_column = true; break;
    case 'M': s->kind |= kKindMultiSelect, s->extended = false; break;
    case 'S': s->sorted = true; break;
    case 'U': s->vscroll = true; break;
    case 'X': s->kind |= kKindMultiSelect, s->extended = true; break;
    default: break;
  }
}

// The bare name of an array variable with at least `need` elements whose
// elements 0 to need - 1 (from `first`) have `kind`.
int CheckArray(Runtime& rt, ValueNode* arg, int need, int first, NodeKind kind, ValueNode** elements) {
  if (arg == nullptr) return rt.Fail("Insufficient arguments");
  if (arg->kind != kName) return rt.Fail("Illegal parameter");
  ScriptVariable* v = rt.FindVariable(arg->text, FindMode::kFind);
  if (v == nullptr) return rt.Fail("Nonexistent variable");
  if (*v->extent + 1 < need) return rt.Fail("Array of insufficient size for dialog box");
  ValueNode* e = *v->values;
  *elements = e;
  for (int i = 0; i < need; ++i, e = e->next) {
    if (e == nullptr) return rt.Fail("Array of insufficient size for dialog box");
    if (i >= first && e->kind != kind) return rt.Fail("Incorrect variable type");
  }
  return 1;
}

// Has no null check. It relies on CheckArray having already walked count + 1 elements of every
// array, so `i` must not exceed count.
const ValueNode* Element(const ValueNode* first, int i) {
  while (i-- > 0) first = first->next;
  return first;
}

// A per-control source: the array's element i names a variable when it is
// a text; "anything else" (no such array) means no source.
int ReadSource(Runtime& rt, ValueNode* arg, int count, std::vector<DialogControlSpec>* controls,
               std::string DialogControlSpec::*field) {
  // When the argument is not a name, or names no variable, there is no source and no error.
  // Element 0 is skipped, element i fills controls[i - 1], and non-text elements leave the field
  // empty. The loop stops at count, at the array's extent or at the chain's end, so a short array
  // fills only the first controls.
  if (arg->kind != kName) return 1;
  ScriptVariable* v = rt.FindVariable(arg->text, FindMode::kFind);
  if (v == nullptr) return 1;
  const ValueNode* e = *v->values;
  for (int i = 0; i <= count && i <= *v->extent && e != nullptr; ++i, e = e->next) {
    if (i == 0 || e->kind != kString) continue;
    if (rt.FindVariable(e->text, FindMode::kFind) == nullptr) return rt.Fail("Nonexistent variable");
    (*controls)[i - 1].*field = e->text;
  }
  return 1;
}

}  // namespace

// Builds the style in a local copy and writes *style only on success, so an unknown type returns
// false and leaves *style as it was. Both the type and the letters are folded to uppercase, so 'd'
// acts as 'D'.
bool ParseControlStyle(char type, const std::string& letters, ControlStyle* style) {
  ControlStyle s;
  s.type = static_cast<char>(std::toupper(static_cast<unsigned char>(type)));
  switch (s.type) {
    case 'B': s.cls = ControlClass::kButton, s.kind = kKindPush; break;
    case 'C': s.cls = ControlClass::kButton, s.kind = kKindCheck; break;
    case 'R': s.cls = ControlClass::kButton, s.kind = kKindRadio; break;
    case 'G': s.cls = ControlClass::kStatic, s.group_box = true; break;
    case 'E': s.cls = ControlClass::kEdit; break;
    case 'L': s.cls = ControlClass::kListBox; break;
    case 'T': s.cls = ControlClass::kStatic; break;
    default: return false;
  }
  // A list box with C becomes a combo box whatever the order of the letters.
  if (s.type == 'L') {
    for (char c : letters) {
      if (std::toupper(static_cast<unsigned char>(c)) == 'C') s.cls = ControlClass::kComboBox;
    }
  }
  for (char raw : letters) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
    ApplyCommonLetter(c, &s);
    if (s.type == 'L') {
      ApplyListLetter(c, &s);
    } else {
      ApplyTypeLetter(c, &s);
    }
  }
  *style = s;
  return true;
}

// "Arial:10" gives face "Arial" and size 10. "Arial" with no colon gives the whole text and size
// 8. Empty text gives the default face.
void ParseDialogFont(const std::string& text, std::string* face, int* size) {
  if (text.empty()) {
    *face = "MS Sans Serif";
    *size = 8;
    return;
  }
  const size_t colon = text.find(':');
  *face = text.substr(0, colon);
  *size = colon == std::string::npos ? 8 : static_cast<int>(CInteger(text.c_str() + colon + 1));
}

// The arguments are, in order: the control count, the handler text, eight description arrays and
// three source arguments. *desc is written only after every check passes. A count of 0 is allowed,
// and the arrays then need only element 0.
int ReadDialogSpec(Runtime& rt, ValueNode* args, DialogSpec* desc) {
  if (args == nullptr) return rt.Fail("Insufficient arguments");
  if (rt.Evaluate(args) != kInteger) return rt.Fail("#1");
  const int count = rt.result().integer;
  if (count > kMaxDialogControls) return rt.Fail("Too many controls in dialog");
  if (count < 0) return rt.Fail("#1");
  ValueNode* arg = args->next;
  if (arg == nullptr) return rt.Fail("Insufficient arguments");
  if (rt.Evaluate(arg) != kString) return rt.Fail("#2");
  DialogSpec s;
  s.handler = rt.result().text;
  ValueNode* arrays[kDescriptionArrays] = {};
  for (int a = 0; a < kDescriptionArrays; ++a) {
    arg = arg->next;
    // The other arrays' element 0 holds dialog-wide values, so the kind check starts at 0 for
    // them.
    const int first = a == 0 ? 1 : 0;  // array 1's element 0 is not used
    if (CheckArray(rt, arg, count + 1, first, kArrayKinds[a], &arrays[a]) == kFailed) return kFailed;
  }
  // The source arguments are taken unevaluated. Only a missing one fails here, and ReadSource
  // treats anything that is not a name as no source.
  ValueNode* sources[3] = {};
  for (ValueNode*& source : sources) {
    arg = arg->next;
    if (arg == nullptr) return rt.Fail("Insufficient arguments");
    source = arg;
  }
  auto integer = [&](int a, int i) { return Element(arrays[a], i)->integer; };
  auto text = [&](int a, int i) { return std::string(Element(arrays[a], i)->text); };
  ParseDialogFont(text(1, 0), &s.face, &s.point_size);
  s.x = integer(2, 0), s.y = integer(3, 0), s.width = integer(4, 0), s.height = integer(5, 0);
  s.caption = text(7, 0);
  for (char raw : text(6, 0)) {
    switch (std::toupper(static_cast<unsigned char>(raw))) {
      case 'B': s.modeless = true; break;
      case 'C': s.caption_bar = true; break;
      case 'M': s.caption_bar = s.system_menu = true; break;
      default: break;  // 'P' is accepted and does nothing
    }
  }
  // A modal dialog always gets a caption bar and a system menu, so 'C' and 'M' matter only
  // together with 'B'. This runs after the loop, so the order of letters does not change it.
  if (!s.modeless) s.caption_bar = s.system_menu = true;
  for (int i = 1; i <= count; ++i) {
    DialogControlSpec c;
    const int type = integer(0, i);
    // The range check comes before the narrowing cast, so a value such as 0x142 cannot wrap to
    // 'B'. A lowercase type is accepted because ParseControlStyle folds it to uppercase.
    if (type <= 0 || type > 0xFF || !ParseControlStyle(static_cast<char>(type), text(6, i), &c.style)) {
      return rt.Fail("Unknown dialog control type");
    }
    c.name = text(1, i);
    c.x = integer(2, i), c.y = integer(3, i), c.width = integer(4, i), c.height = integer(5, i);
    c.text = text(7, i);
    s.controls.push_back(std::move(c));
  }
  // Member pointers let a single ReadSource fill `initial`, `list` and `result` from the three
  // source arguments in turn.
  std::string DialogControlSpec::*const fields[3] = {&DialogControlSpec::initial, &DialogControlSpec::list,
                                                     &DialogControlSpec::result};
  // This runs after every control is built, because ReadSource writes into controls[i - 1].
  for (int k = 0; k < 3; ++k) {
    if (ReadSource(rt, sources[k], count, &s.controls, fields[k]) == kFailed) return kFailed;
  }
  *desc = std::move(s);
  return 1;
}

}  // namespace kmorv
