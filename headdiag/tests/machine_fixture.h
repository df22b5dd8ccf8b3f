// Hand-emitted code for machine, operation and program file tests: a
// fixture that starts from an empty program, captures both panes and
// emits instructions as the compiler would.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "machine.h"
#include "operations.h"

namespace headdiag {

class PaneText : public Pane {
 public:
  explicit PaneText(Stream stream) : stream_(stream) { SetPane(stream, this); }
  ~PaneText() override { SetPane(stream_, nullptr); }
  void InsertText(std::string_view fragment) override { text_ += fragment; }
  void InsertLineEnd() override { text_ += '\n'; }
  std::string Take() { return std::exchange(text_, {}); }
  const std::string& text() const { return text_; }

 private:
  Stream stream_;
  std::string text_;
};

class MachineTest : public ::testing::Test {
 public:
  MachineTest() { Reset(); }
  ~MachineTest() override { Reset(); }
  static void Reset() {
    ClearProgram();
    ClearControl();
    TraceFlags().store(0);
    OutputSelection() = Stream::kOutput;
    SetMachineWindow(nullptr);
  }

  static int Emit(int op) {
    int at = CodeCount();
    EmitInstruction(op);
    return at;
  }
  static int EmitInt(int op, int32_t value, int32_t type = kInt) {
    CodeSlot().operand_type = type;
    CodeSlot().operand.integer = value;
    return Emit(op);
  }
  static int Push(int32_t value) { return EmitInt(kOpLiteral, value); }
  static int PushDbl(double value) {
    CodeSlot().operand_type = kDbl;
    CodeSlot().operand.dbl = value;
    return Emit(kOpLiteral);
  }
  static int PushText(std::string_view text) {
    CodeSlot().operand_type = kStringConst;
    CodeSlot().operand.text = NewText(text);
    return Emit(kOpLiteral);
  }
  static int EmitRef(int op, int32_t type, void* record) {
    CodeSlot().operand_type = type;
    if (type == kVar) CodeSlot().operand.symbol = static_cast<SymbolRecord*>(record);
    if (type == kLsym) CodeSlot().operand.parameter = static_cast<ParameterRecord*>(record);
    if (type == kFnptr) CodeSlot().operand.function = static_cast<FunctionRecord*>(record);
    return Emit(op);
  }
  static void Patch(int at, int target) { CodeAt(at).operand.integer = target; }

  // PRINT of the value on top, then a line end.
  static void PrintTop() {
    EmitInt(kOpSetOutput, 0, kDest);
    Emit(kOpPrint);
    Emit(kOpNl);
  }

  static SymbolRecord* NewVariable(const std::string& name) {
    auto* r = new SymbolRecord;
    r->name = name;
    r->next = CurrentProgram().variables;
    CurrentProgram().variables = r;
    return r;
  }
  // A function with parameters named in declaration order; the compiler's
  // list is newest first and the last declared has offset 0.
  static FunctionRecord* NewFunction(const std::string& name,
                                     std::initializer_list<const char*> params) {
    auto* f = new FunctionRecord;
    f->name = name;
    f->start = CodeCount();
    int offset = 1 - static_cast<int>(params.size());
    for (const char* p : params) {
      auto* r = new ParameterRecord;
      r->name = p;
      r->offset = offset++;
      r->next = f->parameters;
      f->parameters = r;
      ++f->parameter_count;
    }
    f->next = CurrentProgram().functions;
    CurrentProgram().functions = f;
    return f;
  }
  static ParameterRecord* Param(FunctionRecord* f, const char* name) {
    for (ParameterRecord* p = f->parameters; p != nullptr; p = p->next)
      if (p->name == name) return p;
    return nullptr;
  }
  // The compiler's ending of every function: DEST 0 and return.
  static void EndFunction() {
    EmitInt(kOpLiteral, 0, kDest);
    Emit(kOpReturn);
  }

 protected:
  PaneText output_{Stream::kOutput};
  PaneText status_{Stream::kStatus};
};

}  // namespace headdiag
