// The GRAPH commands: they fill the current graph's record (graphs.h) and
// draw it through the charting library.
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/command_results.h"
#include "graphs/graphs.h"
#include "graphs/graph_commands.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

// A name a script may give in place of an integer code. Lookup lowercases only the script's text,
// so every name in these tables must be written in lower case to match.
struct Named {
  const char* name;
  int32_t code;
};

// Some names share a code: "grey" and "lblack" both give 8, and "yellow" and "lbrown" both give
// 14. Colour arrays and GRAPH LINE's seventh argument resolve their names here.
constexpr Named kColours[] = {
    {"black", 0}, {"blue", 1}, {"green", 2}, {"cyan", 3}, {"red", 4}, {"magenta", 5},
    {"brown", 6}, {"white", 7}, {"grey", 8}, {"yellow", 14}, {"lblack", 8}, {"lblue", 9},
    {"lgreen", 10}, {"lcyan", 11}, {"lred", 12}, {"lmagenta", 13}, {"lbrown", 14},
    {"lwhite", 15}, {"lgrey", 16}, {"lyellow", 22}};
// Codes 0 to 4, used for the elements of line-style arrays and for GRAPH LINE's sixth argument.
constexpr Named kLineStyles[] = {
    {"solid", 0}, {"dash", 1}, {"dot", 2}, {"dashdot", 3}, {"dashdotdot", 4}};
// Each face has two spellings that give the same code, except "script" and "decorated".
constexpr Named kFontFaces[] = {{"roman", 1}, {"serif", 1}, {"swiss", 2}, {"sans-serif", 2},
                                {"modern", 3}, {"script", 4}, {"decorated", 5}};
// Each name gives one bit. An integer argument passes through CodeArg unchanged, so 48 sets both
// 16 and 32 at once.
constexpr Named kFontAttributes[] = {{"italic", 16}, {"bold", 32}, {"underline", 64}};
// The code picks the style row and decides which extra arguments CmdGraphUpdate reads. Codes 3 and
// 4 have no row of their own and fall to the last row.
constexpr Named kGraphTypes[] = {
    {"pie", 1}, {"pie2d", 1}, {"2dpie", 1}, {"pie3d", 2}, {"3dpie", 2}, {"bar", 3},
    {"bar2d", 3}, {"2dbar", 3}, {"bar3d", 4}, {"3dbar", 4}, {"gantt", 5}, {"line", 6},
    {"loglin", 7}, {"area", 8}, {"area2d", 8}, {"2darea", 8}, {"scatter", 9}, {"polar", 10},
    {"hlc", 11}, {"bubble", 12}, {"tape", 13}, {"area3d", 14}, {"3darea", 14}};
// Read only for code 9, as the third argument of CmdGraphUpdate.
constexpr Named kCurveFits[] = {
    {"polynomial", 0}, {"poly", 0}, {"log", 1}, {"exp", 2}, {"exp1", 2}, {"exp2", 3},
    {"power", 4}, {"inv", 5}, {"inv1", 5}, {"inv2", 6}, {"inv3", 7}, {"inv4", 8}, {"inv5", 9}};
// Read only for code 6. A name gives one bit, while an integer may combine several, such as 5.
constexpr Named kStatistics[] = {{"mean", 1}, {"minmax", 2}, {"sd", 4}, {"deviation", 4},
                                 {"line", 8}, {"curve", 16}};

// A character whose presence anywhere in a style string ORs `bit` into the result.
struct StyleLetter {
  char letter;
  int32_t bit;
};
// A list of graph-type codes together with the letters those types understand.
struct StyleRow {
  std::vector<int32_t> types;  // empty: every type without a row of its own
  std::vector<StyleLetter> letters;
};
// StyleRowOf falls back to the last row, so the row with empty `types` must stay last. The same
// letter can carry different bits per type: 'S' is 0x4000 for code 5 but 0x10 for code 6.
const StyleRow kStyleRows[] = {
    {{1, 2}, {{'M', 0x20}, {'N', 1}, {'C', 2}, {'P', 0x2000}, {'%', 0x1800}}},
    {{5}, {{'N', 1}, {'X', 4}, {'Y', 8}, {'S', 0x4000}, {'-', 0x2000}}},
    {{6, 7, 10},
     {{'N', 1}, {'C', 2}, {'X', 4}, {'Y', 8}, {'S', 0x10}, {'L', 0x4000}, {'T', 0x2000},
      {'P', 0x1000}, {'|', 0x800}}},
    {{8, 14}, {{'N', 1}, {'C', 2}, {'X', 4}, {'Y', 8}, {'A', 0x4000}, {'%', 0x2000}}},
    {{9}, {{'N', 1}, {'C', 2}, {'X', 4}, {'Y', 8}, {'S', 0x10}, {'T', 0x2000}, {'P', 0x1000}, {'L', 0x400}}},
    {{11}, {{'N', 1}, {'X', 4}, {'T', 0x1000}, {'C', 0x4000}, {'B', 0x2000}}},
    {{12, 13}, {{'N', 1}, {'C', 2}, {'X', 4}, {'Y', 8}}},
    {{},  // bar, bar3d and the rest
     {{'N', 1}, {'C', 2}, {'X', 4}, {'Y', 8}, {'S', 0x2000}, {'%', 0x1000}, {'H', 0x800},
      {'Z', 0x400}, {'-', 0x200}}},
};

// This is a linear, case-insensitive match, and the first entry with the same length and letters
// wins. For example, "Pie3D" lowercases to "pie3d" and gives 2.
template <size_t N>
std::optional<int32_t> Lookup(const Named (&table)[N], std::string_view name) {
  for (const Named& n : table) {
    if (std::strlen(n.name) != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(name[i])) == n.name[i];
    }
    if (same) return n.code;
  }
  return std::nullopt;
}

// The first row that lists `type` wins. Codes found in no row, such as 3, 4 or any integer a
// script passes, get the last row.
const StyleRow& StyleRowOf(int32_t type) {
  for (const StyleRow& row : kStyleRows) {
    for (int32_t t : row.types) {
      if (t == type) return row;
    }
  }
  return kStyleRows[std::size(kStyleRows) - 1];
}

// Each letter of the row is tested once with an exact, case-sensitive find. For type 1, "M%" gives
// 0x20|0x1800 = 0x1820. For type 6, "nx" gives 0, while "NX" gives 5.
int32_t StyleBits(int32_t type, std::string_view text) {
  int32_t bits = 0;
  for (const StyleLetter& l : StyleRowOf(type).letters) {
    if (text.find(l.letter) != std::string_view::npos) bits |= l.bit;
  }
  return bits;
}

// A missing argument reports kNoKind, so callers see it as the wrong kind instead of touching a
// null node.
int Eval(Runtime& rt, ValueNode* arg) { return arg == nullptr ? kNoKind : rt.Evaluate(arg); }

// The count is 1-based, so Nth(args, 1) is args itself. It returns nullptr when the list is
// shorter than n.
ValueNode* Nth(ValueNode* args, int n) {
  for (int i = 1; i < n && args != nullptr; ++i) args = args->next;
  return args;
}

// An integer, or a name of `table`: the code, or nothing when the argument is
// neither (or an unknown name).
template <size_t N>
std::optional<int32_t> CodeArg(Runtime& rt, ValueNode* arg, const Named (&table)[N]) {
  // An integer is returned unchecked, so even a code absent from the table, such as 99, is
  // accepted. Only strings are looked up.
  const int kind = Eval(rt, arg);
  if (kind == kInteger) return rt.result().integer;
  if (kind == kString) return Lookup(table, rt.result().text);
  return std::nullopt;
}

// This only sets the failure message. Each caller must still return kFailed when the result is
// nullptr.
GraphWindow* Current(Runtime& rt) {
  GraphWindow* g = CurrentGraph();
  if (g == nullptr) rt.Fail("No current graphics window");
  return g;
}

// The frame can be null. This clears the status text and the flag that says a value is showing.
void ClearStatus(GraphWindow& g) {
  if (g.frame) g.frame->SetStatus("");
  g.value_shown = false;
}

// The elements of the array variable named by `arg`, or nullptr (with the
// failure set) when there is no such variable.
ScriptVariable* ArrayVariable(Runtime& rt, ValueNode* arg, const char* missing) {
  // This reads arg->text, so `arg` must be a non-null name node.
  ScriptVariable* v = rt.FindVariable(arg->text, FindMode::kFind);
  if (v == nullptr) rt.Fail(missing);
  return v;
}

// `extent` is the highest index, so extent 2 gives up to three nodes. Fewer come back if the chain
// ends early.
std::vector<const ValueNode*> Elements(const ScriptVariable& v) {
  std::vector<const ValueNode*> out;
  const ValueNode* node = *v.values;
  for (int32_t i = 0; i <= *v.extent && node != nullptr; ++i, node = node->next) out.push_back(node);
  return out;
}

// kIntegers takes only integers. kColours and kLineStyles also accept names from their tables.
enum class ElementKind { kIntegers, kColours, kLineStyles, kTexts, kDoubles };

// Only the vector that matches the ElementKind is filled.
struct ArrayValues {
  std::vector<int32_t> integers;
  std::vector<std::string> texts;
  std::vector<double> doubles;
};

// One array argument: the name of an array variable, or an integer that
// leaves the array empty. False with the failure set otherwise.
bool LoadArray(Runtime& rt, ValueNode* arg, int position, ElementKind kind, ArrayValues* out) {
  *out = {};
  // The argument is required even when an empty array is wanted.
  if (arg == nullptr) return rt.Fail("Insufficient arguments"), false;
  // An integer in place of a name, such as 0, returns true with `out` empty, so callers copy an
  // empty array and clear the field. Any other kind fails with "#position".
  if (arg->kind != kName) {
    if (Eval(rt, arg) == kInteger) return true;
    return rt.Fail(("#" + std::to_string(position)).c_str()), false;
  }
  ScriptVariable* v = ArrayVariable(rt, arg, "Non-existent variable");
  if (v == nullptr) return false;
  for (const ValueNode* e : Elements(*v)) {
    switch (kind) {
      // Integer elements are stored as they are. Strings are allowed only for colours and line
      // styles, and an unknown name stops the load. The caller copies nothing when this returns
      // false.
      case ElementKind::kIntegers: case ElementKind::kColours: case ElementKind::kLineStyles: {
        if (e->kind == kInteger) {
          out->integers.push_back(e->integer);
          break;
        }
        if (e->kind != kString || kind == ElementKind::kIntegers) {
          return rt.Fail("Integer values expected"), false;
        }
        const auto code = kind == ElementKind::kColours ? Lookup(kColours, e->text)
                                                        : Lookup(kLineStyles, e->text);
        if (!code) return rt.Fail("Unrecognised parameter value"), false;
        out->integers.push_back(*code);
        break;
      }
      case ElementKind::kTexts:
        if (e->kind != kString) return rt.Fail("String values expected"), false;
        out->texts.emplace_back(e->text);
        break;
      // Integer elements are widened to double. Strings and every other kind fail.
      case ElementKind::kDoubles:
        if (e->kind == kInteger) {
          out->doubles.push_back(e->integer);
        } else if (e->kind == kDouble) {
          out->doubles.push_back(e->real);
        } else {
          return rt.Fail("floating point values expected"), false;
        }
        break;
    }
  }
  return true;
}

// Optional font arguments from `arg` on: none, or face, attribute and size.
// False with the failure set when they are incomplete or wrong.
bool FontArgs(Runtime& rt, ValueNode* arg, GraphFont* font) {
  *font = {};
  if (arg == nullptr) return true;
  // The font is all or nothing. A face alone fails at the attribute, because Eval of the missing
  // node gives kNoKind. The same happens to a face and attribute without a size.
  const auto face = CodeArg(rt, arg, kFontFaces);
  if (!face) return rt.Fail("Illegal font"), false;
  const auto attribute = CodeArg(rt, arg->next, kFontAttributes);
  if (!attribute) return rt.Fail("Illegal font attribute"), false;
  if (Eval(rt, Nth(arg, 3)) != kInteger) return rt.Fail("Illegal font size"), false;
  *font = {true, *face, *attribute, rt.result().integer};
  return true;
}

// This clears everything the commands fill. It keeps type, style, statistics, fit, granularity,
// order, paint mode, id and frame, so a later update redraws with the old type settings.
void ResetGraph(GraphWindow& g) {
  g.window_title = g.title = g.x_title = g.y_title = {};
  g.symbols.clear(), g.aux.clear(), g.patterns.clear(), g.colours.clear();
  g.labels.clear(), g.legend.clear(), g.distances.clear();
  g.label_font = g.legend_font = {};
  g.data.clear();
  g.groups = g.points = 0;
  g.lines.clear();
  g.x_axis = g.y_axis = {};
  g.drawn = false;
  ClearStatus(g);
}

}  // namespace

int CmdGraphOpen(Runtime& rt, ValueNode* args, int /*op*/) {
  // This is called before any argument is checked, so it runs even when the command then fails.
  StartGraphics(rt);
  if (Eval(rt, args) != kString) return rt.Fail("#1");
  const std::string title = rt.result().text;
  bool bitmap = false;
  // The optional second argument is a nonzero integer for bitmap mode. It selects paint mode 4
  // instead of 5 and sets the Mode menu, which also disables Print.
  if (args->next != nullptr) {
    if (Eval(rt, args->next) != kInteger) return rt.Fail("#2");
    bitmap = rt.result().integer != 0;
  }
  GraphWindows* windows = graph_state::Windows();
  // With no window factory installed, this fails the same way as a refused window.
  std::unique_ptr<GraphFrame> frame = windows != nullptr ? windows->Create(title) : nullptr;
  if (!frame) return rt.Fail("Couldn't create new Graphics Window");
  frame->SetModeMenu(bitmap);
  auto record = std::make_unique<GraphWindow>();
  record->paint_mode = bitmap ? 4 : 5;
  // The height is at least 1 so the scaling below never divides by zero.
  const int width = frame->ClientWidth(), height = std::max(1, frame->ClientHeight());
  const int status = frame->StatusHeight();
  // The status line sits across the bottom of the client, `status` pixels tall.
  frame->PlaceStatus(height - status, width, status);
  const double ax = gs::GSGetAXExt(frame->Handle());
  const double ay = gs::GSGetAYExt(frame->Handle());
  // The library's vertical extent is scaled to the share of the client above the status line. With
  // ay 100, height 400 and status 20, c = 100*380/400 = 95, and the view's bottom is 95*20/400 =
  // 4.75.
  const double c = ay * (height - status) / height;
  const int32_t id = gs::GSOpenChildWin(frame->Handle(), 0.0, c * status / height, ax, c, 1000.0, 0, 261, "");
  // On this return `frame` is destroyed, and the QtGraphFrame destructor deletes the Qt window
  // with it.
  if (id < 0) return rt.Fail("Failed to create new graphics window");
  gs::GSWinPaint(0);
  record->frame = std::move(frame);
  record->id = id;
  record->client_width = width;
  record->client_height = height;
  // graph_state takes ownership of the record. The pointer it returns is used for focus.
  GraphWindow* g = graph_state::Open(std::move(record));
  g->frame->Focus();
  // The result is the library's view id, which the select and close commands later look up.
  return IntegerResult(rt, id);
}

int CmdGraphSelect(Runtime& rt, ValueNode* args, int /*op*/) {
  // The window is found by the view id that the open command returned.
  GraphWindow* g = Eval(rt, args) == kInteger ? graph_state::Find(rt.result().integer) : nullptr;
  if (g == nullptr) return rt.Fail("No such window to select");
  // The current graph changes before the options are checked, so a bad second argument still
  // leaves this window selected.
  const int32_t before = graph_state::Select(g);
  gs::GSUseView(g->id, 0);
  if (args->next != nullptr) {
    if (Eval(rt, args->next) != kInteger) return rt.Fail("#2");
    const int32_t options = rt.result().integer;
    // Bit 1 empties the record, and bit 2 clears the view and repaints it. For example, 3 does
    // both.
    if (options & 1) ResetGraph(*g);
    if (options & 2) {
      gs::GSClearView(1);
      gs::GSWinPaint(3);
    }
  }
  return IntegerResult(rt, before);
}

int CmdGraphClose(Runtime& rt, ValueNode* args, int /*op*/) {
  GraphWindow* g = Eval(rt, args) == kInteger ? graph_state::Find(rt.result().integer) : nullptr;
  if (g == nullptr) return rt.Fail("No such window to close");
  // graph_state owns the record, and this command returns 0 once it hands it back.
  graph_state::Close(*g);
  return IntegerResult(rt, 0);
}

int CmdGraphTitle(Runtime& rt, ValueNode* args, int /*op*/) {
  GraphWindow* g = Current(rt);
  if (g == nullptr) return kFailed;
  if (Eval(rt, args) != kInteger) return rt.Fail("#1");
  GraphTitle* title = nullptr;
  // The first argument is a character code: 'T' for the graph, 'W' for the window, 'X' or 'Y' for
  // the axes.
  switch (rt.result().integer) {
    case 'T': title = &g->title; break;
    case 'W': title = &g->window_title; break;
    case 'X': title = &g->x_title; break;
    case 'Y': title = &g->y_title; break;
    default: return rt.Fail("#1");
  }
  // A missing second argument fails here through kNoKind.
  if (Eval(rt, args->next) != kString) return rt.Fail("#2");
  // The text is stored before the font is parsed, so a bad font leaves the new text set with no
  // font. The window title never takes a font.
  title->set = true;
  title->text = rt.result().text;
  title->font = {};
  if (title != &g->window_title && !FontArgs(rt, Nth(args, 3), &title->font)) return kFailed;
  return IntegerResult(rt, 0);
}

int CmdGraphAxis(Runtime& rt, ValueNode* args, int /*op*/) {
  GraphWindow* g = Current(rt);
  if (g == nullptr) return kFailed;
  if (Eval(rt, args) != kInteger || (rt.result().integer != 'X' && rt.result().integer != 'Y')) {
    return rt.Fail("#1");
  }
  // Only the first argument is given: `flags` is zeroed and the axis is marked absent.
  AxisBlock& axis = rt.result().integer == 'X' ? g->x_axis : g->y_axis;
  axis.flags = 0;
  if (args->next == nullptr) {
    axis.present = false;
    return IntegerResult(rt, 0);
  }
  // The style string is still in rt.result() while the loop reads it, because nothing is evaluated
  // in between.
  if (Eval(rt, Nth(args, 2)) != kString) return rt.Fail("#2");
  for (const StyleLetter l : {StyleLetter{'V', 1}, StyleLetter{'N', 2}, StyleLetter{'-', 0x40},
                              StyleLetter{'T', 0x100}, StyleLetter{'R', 0x200}}) {
    if (rt.result().text.find(l.letter) != std::string::npos) axis.flags |= l.bit;
  }
  // Arguments 3 to 6 are all required, and a string is a placeholder that leaves that value alone.
  // A negative integer stores its absolute value and sets 0x80 instead of 4, so -5 gives first 5
  // with bit 0x80.
  switch (Eval(rt, Nth(args, 3))) {
    case kInteger: {
      const int32_t n = rt.result().integer;
      axis.first = n < 0 ? -n : n;
      axis.flags |= n < 0 ? 0x80 : 4;
      break;
    }
    case kString: break;
    default: return rt.Fail("#3");
  }
  switch (Eval(rt, Nth(args, 4))) {
    case kInteger: axis.second = rt.result().integer, axis.flags |= 0x20; break;
    case kString: break;
    default: return rt.Fail("#4");
  }
  // Position 5 fills second_d with bit 0x10, and position 6 fills first_d with bit 8.
  struct DoubleArg {
    int position;
    double AxisBlock::*field;
    int32_t bit;
  };
  for (const DoubleArg d : {DoubleArg{5, &AxisBlock::second_d, 0x10}, DoubleArg{6, &AxisBlock::first_d, 8}}) {
    switch (Eval(rt, Nth(args, d.position))) {
      case kInteger: axis.*d.field = rt.result().integer, axis.flags |= d.bit; break;
      case kDouble: axis.*d.field = rt.result().real, axis.flags |= d.bit; break;
      case kString: break;
      default: return rt.Fail(("#" + std::to_string(d.position)).c_str());
    }
  }
  // A failure before this point leaves `flags` already changed and `present` as it was.
  axis.present = true;
  return IntegerResult(rt, 0);
}

int CmdGraphUpdate(Runtime& rt, ValueNode* args, int /*op*/) {
  GraphWindow* g = Current(rt);
  if (g == nullptr) return kFailed;
  // The type is either a name from kGraphTypes or any integer.
  const auto type = CodeArg(rt, args, kGraphTypes);
  if (!type) return rt.Fail("#1");
  g->type = *type;
  // These defaults are restored on every update. aux and patterns are cleared so that an omitted
  // array argument leaves them empty.
  g->style = g->statistics = g->fit = 0;
  g->granularity = 50;
  g->order = 1;
  g->aux.clear();
  g->patterns.clear();
  ValueNode* style_arg = args->next;
  ValueNode* third = Nth(args, 3);
  ValueNode* fourth = Nth(args, 4);
  ArrayValues values;
  // A missing argument leaves the field cleared. An integer argument copies the empty array, which
  // also clears it.
  auto load = [&](ValueNode* arg, int position, ElementKind kind, std::vector<int32_t>* into) {
    if (arg == nullptr) return true;
    if (!LoadArray(rt, arg, position, kind, &values)) return false;
    *into = values.integers;
    return true;
  };
  // Pie types read patterns and aux. Types 5, 8, 12 and 14 read patterns only. Line-like types
  // read line styles, and only code 6 reads a statistics argument.
  switch (*type) {
    case 1: case 2:
      if (!load(third, 3, ElementKind::kIntegers, &g->patterns)) return kFailed;
      if (!load(fourth, 4, ElementKind::kIntegers, &g->aux)) return kFailed;
      break;
    case 5: case 8: case 14: case 12:
      if (!load(third, 3, ElementKind::kIntegers, &g->patterns)) return kFailed;
      break;
    case 6: case 7: case 10:
      if (!load(third, 3, ElementKind::kLineStyles, &g->patterns)) return kFailed;
      if (*type == 6 && fourth != nullptr) {
        const auto statistics = CodeArg(rt, fourth, kStatistics);
        if (!statistics) return rt.Fail("Illegal statistics type");
        g->statistics = *statistics;
      }
      break;
    // Scatter reads the curve fit, the granularity (default 50) and the order (default 1) in place
    // of arrays.
    case 9:
      if (third != nullptr) {
        const auto fit = CodeArg(rt, third, kCurveFits);
        if (!fit) return rt.Fail("Illegal curve style");
        g->fit = *fit;
      }
      if (fourth != nullptr) {
        if (Eval(rt, fourth) != kInteger) return rt.Fail("Illegal curve granularity");
        g->granularity = rt.result().integer;
      }
      if (ValueNode* fifth = Nth(args, 5); fifth != nullptr) {
        if (Eval(rt, fifth) != kInteger) return rt.Fail("Illegal curve order");
        g->order = rt.result().integer;
      }
      break;
    // Codes 11 and 13 ignore every argument after the style.
    case 11: case 13: break;
    // Here aux is a colour array, unlike for pie types, where it holds integers only.
    default:  // bar, bar3d and codes without a row
      if (!load(third, 3, ElementKind::kIntegers, &g->patterns)) return kFailed;
      if (!load(fourth, 4, ElementKind::kColours, &g->aux)) return kFailed;
      break;
  }
  // The style is read after the type-specific arguments. A string goes through StyleBits for the
  // new type, and an integer is stored raw.
  if (style_arg != nullptr) {
    const int kind = Eval(rt, style_arg);
    if (kind == kString) {
      g->style = StyleBits(*type, rt.result().text);
    } else if (kind == kInteger) {
      g->style = rt.result().integer;
    } else {
      return rt.Fail("#2");
    }
  }
  // The record is drawn now, with the data, arrays and titles set by earlier commands.
  if (!DrawGraph(*g)) return rt.Fail("Failed to display graph");
  return IntegerResult(rt, 0);
}

int CmdGraphData(Runtime& rt, ValueNode* args, int /*op*/) {
  GraphWindow* g = Current(rt);
  if (g == nullptr) return kFailed;
  if (Eval(rt, args) != kInteger) return rt.Fail("#1");
  const int32_t groups = rt.result().integer;
  if (Eval(rt, args->next) != kInteger) return rt.Fail("#2");
  const int32_t points = rt.result().integer;
  // From the third argument on, every argument must name an array variable.
  ValueNode* names = Nth(args, 3);
  if (names == nullptr) return rt.Fail("Insufficient arguments");
  std::vector<ScriptVariable*> arrays;
  int64_t available = 0;
  // All the names are checked before any counts. `available` sums extent+1, so arrays with extents
  // 4 and 2 offer 8 elements.
  for (ValueNode* n = names; n != nullptr; n = n->next) {
    if (n->kind != kName) return rt.Fail("Illegal parameter");
    ScriptVariable* v = ArrayVariable(rt, n, "Non existent variable");
    if (v == nullptr) return kFailed;
    arrays.push_back(v);
    available += int64_t(*v->extent) + 1;
  }
  // A negative count (or two) would pass the checks below as a product.
  if (groups <= 0 || points <= 0) return rt.Fail("Need at least one element for graph data");
  // The product is taken in 64 bits, so 100000*100000 does not overflow.
  const int64_t wanted = int64_t(groups) * points;
  if (available < wanted) return rt.Fail("Insufficient data for graph");
  ClearStatus(*g);
  std::vector<double> data;
  data.reserve(size_t(wanted));
  // The data fills in array order and continues across arrays until `wanted` is reached. With
  // groups 2 and points 3 over arrays of 5 and 3, it takes 5 from the first and 1 from the second.
  // Elements past that point are never type-checked.
  for (ScriptVariable* v : arrays) {
    for (const ValueNode* e : Elements(*v)) {
      if (int64_t(data.size()) == wanted) break;
      if (e->kind == kInteger) {
        data.push_back(e->integer);
      } else if (e->kind == kDouble) {
        data.push_back(e->real);
      } else {
        // A string or other non-number among the first `wanted` elements fails, and the record's
        // data is left untouched.
        return rt.Fail("Invalid data type for graph");
      }
    }
  }
  // This check repeats because a chain shorter than its extent yields fewer elements than were
  // counted.
  if (int64_t(data.size()) < wanted) return rt.Fail("Insufficient data for graph");
  g->data = std::move(data);
  g->groups = groups;
  g->points = points;
  // The data is stored but not drawn. The update command draws it.
  g->drawn = false;
  return IntegerResult(rt, 0);
}

int CmdGraphArray(Runtime& rt, ValueNode* args, int op) {
  GraphWindow* g = Current(rt);
  if (g == nullptr) return kFailed;
  // The op value comes from the keyword table and picks which array this call fills.
  enum { kSym = 1, kColour, kLabels, kNames, kIndex };
  // Labels and names clear the status line even when loading then fails.
  if (op == kLabels || op == kNames) ClearStatus(*g);
  ArrayValues values;
  switch (op) {
    case kSym:
      if (!LoadArray(rt, args, 1, ElementKind::kIntegers, &values)) return kFailed;
      g->symbols = values.integers;
      break;
    case kColour:
      if (!LoadArray(rt, args, 1, ElementKind::kColours, &values)) return kFailed;
      g->colours = values.integers;
      break;
    case kLabels: case kNames: {
      // A trailing font failure leaves the new texts stored and `drawn` already false.
      if (!LoadArray(rt, args, 1, ElementKind::kTexts, &values)) return kFailed;
      (op == kLabels ? g->labels : g->legend) = values.texts;
      g->drawn = false;
      if (!FontArgs(rt, args->next, op == kLabels ? &g->label_font : &g->legend_font)) return kFailed;
      break;
    }
    case kIndex:
      if (!LoadArray(rt, args, 1, ElementKind::kDoubles, &values)) return kFailed;
      g->distances = values.doubles;
      break;
    // An op outside the enum fails with no message.
    default: return rt.Fail(nullptr);
  }
  return IntegerResult(rt, 0);
}

int CmdGraphInfo(Runtime& rt, ValueNode* args, int /*op*/) {
  GraphWindow* g = Current(rt);
  if (g == nullptr) return kFailed;
  if (Eval(rt, args) != kInteger) return rt.Fail("#1");
  // The index is passed to the library unchecked.
  const int32_t index = rt.result().integer;
  // A closed window's view is refused, so no other graph answers for it.
  if (!g->frame) gs::GSUseView(g->id, 0);
  // Unlike the other commands, this one returns kDouble with the value in `real`.
  rt.result().real = gs::AGInfo(index);
  return kDouble;
}

int CmdGraphLine(Runtime& rt, ValueNode* args, int /*op*/) {
  GraphWindow* g = Current(rt);
  if (g == nullptr) return kFailed;
  // Without arguments, every added line is dropped.
  if (args == nullptr) {
    g->lines.clear();
    return IntegerResult(rt, 0);
  }
  GraphLine line;
  // Four coordinates are required in this order. Integers are widened, and a missing one fails
  // through kNoKind.
  double* coords[] = {&line.x1, &line.y1, &line.x2, &line.y2};
  ValueNode* arg = args;
  for (double* c : coords) {
    const int kind = Eval(rt, arg);
    if (kind == kInteger) {
      *c = rt.result().integer;
    } else if (kind == kDouble) {
      *c = rt.result().real;
    } else {
      return rt.Fail("Invalid co-ordinate");
    }
    arg = arg->next;
  }
  // The flag letters are matched case-sensitively: 'A' 1, 'X' 2, 'Y' 4, 'T' 8.
  if (arg != nullptr) {
    if (Eval(rt, arg) != kString) return rt.Fail("#5");
    for (const StyleLetter l : {StyleLetter{'A', 1}, StyleLetter{'X', 2}, StyleLetter{'Y', 4},
                                StyleLetter{'T', 8}}) {
      if (rt.result().text.find(l.letter) != std::string::npos) line.flags |= l.bit;
    }
    arg = arg->next;
  }
  if (arg != nullptr) {
    const auto style = CodeArg(rt, arg, kLineStyles);
    if (!style) return rt.Fail("#6");
    line.style = *style;
    arg = arg->next;
  }
  if (arg != nullptr) {
    const auto colour = CodeArg(rt, arg, kColours);
    if (!colour) return rt.Fail("#7");
    line.colour = *colour;
  }
  // Each call appends one line, and the list grows until a call without arguments clears it.
  g->lines.push_back(line);
  return IntegerResult(rt, 0);
}

int CmdGraphPrint(Runtime& rt, ValueNode* args, int /*op*/) {
  GraphWindow* g = Current(rt);
  if (g == nullptr) return kFailed;
  if (Eval(rt, args) != kInteger) return rt.Fail("#1");
  int32_t mode = 0;
  // Here 0, 'S', 'P' and 'L' map to modes 0, 1, 2 and 4. Any other value fails.
  switch (rt.result().integer) {
    case 0: mode = 0; break;
    case 'S': mode = 1; break;
    case 'P': mode = 2; break;
    case 'L': mode = 4; break;
    default: return rt.Fail("#1");
  }
  // A failed print sets no message of its own.
  if (!PrintGraph(*g, mode)) return rt.Fail(nullptr);
  return IntegerResult(rt, 0);
}

}  // namespace kmorv
