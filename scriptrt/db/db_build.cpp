// BUILD: a record assembled clause by clause in the scratch file, then
// saved through the common save.
//
//   I name     rewind, "(" name            one clause open
//   ( or <     "(" name " "                one more open
//   ) or >     ")"                         one fewer
//   + items    strings "…" (double quotes as apostrophes), " %d", " %g"
//   * arrays   every element as "+" writes it
//   = db key status   exactly one open: ")" and a zero byte, then saved
//
// A failure of "(", ")", "+" or "*" ends the build; "=" ends it always.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "db/db_args.h"
#include "db/db_build.h"
#include "db/db_buffers.h"
#include "db/db_commands.h"
#include "kplatform/numbers.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

using namespace dbargs;

constexpr int kBuildDone = '=';

bool IsClauseName(const std::string& name) {
  if (name.empty()) return false;
  const auto first = static_cast<unsigned char>(name[0]);
  if (!std::isalpha(first) && first != '_') return false;
  static constexpr std::string_view kMarks = "_!#$%&*+-.";
  for (char c : name.substr(1)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && kMarks.find(c) == std::string_view::npos) return false;
  }
  return true;
}

void Put(std::FILE* f, std::string_view text) { std::fwrite(text.data(), 1, text.size(), f); }

// One item as "+" writes it. Double quotes become apostrophes so the text
// stays one string; backslashes are doubled so it reads back as written.
void PutItem(Runtime& rt, std::FILE* f, int kind) {
  switch (kind) {
    case kString: {
      std::string text = "\"";
      for (char c : rt.result().text) {
        if (c == '"') text += '\'';
        else if (c == '\\') text += "\\\\";
        else text += c;
      }
      Put(f, text + "\"");
      break;
    }
    case kInteger: Put(f, " " + std::to_string(rt.result().integer)); break;
    case kDouble: Put(f, " " + kplatform::FormatShort(rt.result().real, 6)); break;
    default: Put(f, "\"\""); break;
  }
}

int ClauseName(Runtime& rt, ValueNode* arg, std::string* name) {
  if (!String(rt, arg, name)) return rt.Fail("#2 must be Clause Name");
  if (!IsClauseName(*name)) return rt.Fail("Illegal Clause Name");
  return kString;
}

int Finish(Runtime& rt, DatabaseState& s, std::FILE* f, ValueNode* args) {
  s.building = false;
  std::string database, key;
  int32_t status = 0;
  if (!Name(rt, args, &database)) return rt.Fail("#2");
  if (!Name(rt, Nth(args, 1), &key)) return rt.Fail("#3");
  if (!Integer(rt, Nth(args, 2), &status)) return rt.Fail("#4");
  if (s.open_clauses != 1) return rt.Fail("Unbalanced clauses");
  Put(f, ")");
  std::fputc('\0', f);
  return SaveScratchRecord(rt, f, database, key, SaveModeFor(status), kBuildDone);
}

// The steps that may fail and so end the build.
int Step(Runtime& rt, DatabaseState& s, std::FILE* f, char code, ValueNode* rest) {
  std::string name;
  switch (code) {
    case '(':
    case '<':
      if (ClauseName(rt, rest, &name) == kFailed) return kFailed;
      Put(f, "(" + name + " ");
      ++s.open_clauses;
      return StringResult(rt, name);
    case ')':
    case '>':
      if (s.open_clauses == 0) return rt.Fail("No clause to close");
      Put(f, ")");
      --s.open_clauses;
      return IntegerResult(rt, code);
    case '+':
      if (s.open_clauses == 0) return rt.Fail("No Clause Open yet");
      for (ValueNode* v = rest; v != nullptr; v = v->next) PutItem(rt, f, rt.Evaluate(v));
      return IntegerResult(rt, 1);
    case '*':
      if (s.open_clauses == 0) return rt.Fail("No Clause Open yet");
      for (ValueNode* v = rest; v != nullptr; v = v->next) {
        ScriptVariable* array = v->kind == kName ? rt.FindVariable(v->text, FindMode::kFind) : nullptr;
        if (array == nullptr) continue;
        int32_t i = 0;
        for (const ValueNode* e = *array->values; e != nullptr && i <= *array->extent; e = e->next, ++i) {
          PutItem(rt, f, e->kind == kNoKind ? kNoKind : rt.EvaluateValueNode(e));
        }
      }
      return IntegerResult(rt, 1);
    default: return rt.Fail("#1");
  }
}

}  // namespace

int CmdBuild(Runtime& rt, ValueNode* args, int /*op*/) {
  std::string code_text;
  if (!String(rt, args, &code_text) || code_text.empty()) return rt.Fail("#1");
  const char code = code_text[0];
  DatabaseState& s = Databases(rt);
  if (code == 'I') {
    std::string name;
    s.building = false;
    if (ClauseName(rt, args->next, &name) == kFailed) return kFailed;
    std::FILE* f = ScratchFile(rt);
    Put(f, "(" + name);
    s.open_clauses = 1;
    s.building = true;
    return StringResult(rt, name);
  }
  if (!s.building) return rt.Fail("BUILD not initialised/Error In Building");
  std::FILE* f = s.scratch;
  if (code == '=') return Finish(rt, s, f, args->next);
  const int r = Step(rt, s, f, code, args->next);
  if (r == kFailed) s.building = false;
  return r;
}

}  // namespace kmorv
