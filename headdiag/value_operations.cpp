// The dictionary as script operations: reading and writing values, their
// raw body bytes, sending messages and watching what came back. Each first
// gives one background task of the message layer a turn, so replies keep
// being taken in while a script only looks at values.
#include "link_actions.h"
#include "operation_families.h"
#include "tasks.h"

namespace headdiag::ops {
namespace {

void TaskTurn() { ProgramTasks().RunTasks(); }

// The descriptor of a value entry, or nullptr.
const ValueDescriptor* DescriptorOf(const DataEntry& e) {
  if (e.type != kValueTyp || e.value.node == nullptr) return nullptr;
  return e.value.node->value;
}

const DictionaryNode& PopMessage(const char* not_a_message) {
  DataEntry e = PopEntry();
  if (e.type != kMessageTyp || e.value.node == nullptr || e.value.node->message == nullptr) {
    ReleaseEntry(e);
    FatalError(not_a_message);
  }
  return *e.value.node;
}

// The body byte a PEEKVAL or POKEVAL reaches, or nullptr after saying why.
uint8_t* BodyByte(const DataEntry& value, int32_t offset) {
  const ValueDescriptor* d = DescriptorOf(value);
  if (d == nullptr || d->message == nullptr) {
    ReportScriptError("Value or message null\n");
    return nullptr;
  }
  const int64_t at = static_cast<int64_t>(d->position) + offset;
  if (offset < 0 || offset >= d->count || at >= d->message->storage) {
    ReportScriptError("Body offset out of range\n");
    return nullptr;
  }
  return d->message->body + at;
}

void PushFormat(const ValueDescriptor& d) {
  std::string_view text;
  if (d.type->format != nullptr) text = d.type->format(d);
  if (text.data() == nullptr) {
    DataEntry& e = PushEntry();
    e.type = kStringConst;
    e.value.text = const_cast<char*>("");  // a constant, never released
    return;
  }
  PushText(text);
}

// The warning for a message that no frame can reach.
void CheckReceivable(const DictionaryNode& node) {
  const MessageRecord& m = *node.message;
  if (LookupLetters(m.first, m.second) != &m)
    ReportScriptError("Warning - message '%s' cannot be received\n", {node.name});
}

}  // namespace

int ReadValue(const VmInstruction& in, int index) {
  TaskTurn();
  const ValueDescriptor* d = in.operand_type == kValueTyp && in.operand.node != nullptr
                                 ? in.operand.node->value
                                 : nullptr;
  if (d == nullptr || d->type == nullptr) FatalError("Not a value\n");
  if (d->type->get != nullptr) {
    PushInt(d->type->get(*d));
  } else if (d->type->format != nullptr) {
    PushFormat(*d);
  } else {
    ReportScriptError("Value has no read method\n");
    PushInt(0);
  }
  return Next(index);
}

int ValueToText(const VmInstruction&, int index) {
  TaskTurn();
  DataEntry e = PopEntry();
  const ValueDescriptor* d = DescriptorOf(e);
  if (d == nullptr || d->type == nullptr) {
    ReleaseEntry(e);
    FatalError("Argument isn't a value\n");
  }
  PushFormat(*d);
  return Next(index);
}

int WriteValue(const VmInstruction&, int index) {
  TaskTurn();
  DataEntry x = PopEntry();
  DataEntry target = PopEntry();
  const ValueDescriptor* d = DescriptorOf(target);
  if (d == nullptr || d->type == nullptr) {
    ReleaseEntry(x);
    FatalError("Assignment to non value\n");
  }
  int32_t number;
  if (IsText(x.type) && d->type->set != nullptr && d->type->parse != nullptr) {
    number = d->type->parse(*d, TextOf(x));
    ReleaseEntry(x);
  } else {
    ToInteger(x);
    number = x.value.integer;
  }
  if (!AssignDictionaryValue(*d, number)) ReportScriptError("Value has no write method\n");
  PushInt(d->type->set != nullptr && d->type->get != nullptr ? d->type->get(*d) : 0);
  return Next(index);
}

int PeekValue(const VmInstruction&, int index) {
  TaskTurn();
  const int32_t offset = PopInteger();
  DataEntry value = PopEntry();
  const uint8_t* byte = BodyByte(value, offset);
  PushInt(byte == nullptr ? 0 : *byte);
  return Next(index);
}

int PokeValue(const VmInstruction&, int index) {
  TaskTurn();
  const int32_t b = PopInteger();
  const int32_t offset = PopInteger();
  DataEntry value = PopEntry();
  uint8_t* byte = BodyByte(value, offset);
  if (byte != nullptr) *byte = static_cast<uint8_t>(b);
  PushInt(byte == nullptr ? 0 : *byte);
  return Next(index);
}

int ValueSize(const VmInstruction&, int index) {
  TaskTurn();
  DataEntry value = PopEntry();
  const ValueDescriptor* d = DescriptorOf(value);
  if (d == nullptr || d->message == nullptr) {
    ReportScriptError("Value or message null\n");
    PushInt(0);
  } else {
    PushInt(d->count);
  }
  return Next(index);
}

// Without a bound session nothing can go to the head; the send is refused
// as one that has nothing to send.
int SendMessage(const VmInstruction&, int index) {
  TaskTurn();
  const DictionaryNode& node = PopMessage("Attempt to send non message\n");
  HeadSession* session = BoundSession();
  if (session == nullptr || !session->SendStatement(node))
    ReportScriptError("Cannot send message\n");
  return Next(index);
}

int ReceivedMessage(const VmInstruction&, int index) {
  TaskTurn();
  const DictionaryNode& node = PopMessage("Attempt to find length of non message\n");
  CheckReceivable(node);
  PushInt(node.message->received_length);
  return Next(index);
}

int ClearReceived(const VmInstruction&, int index) {
  TaskTurn();
  const DictionaryNode& node = PopMessage("Attempt clear receive length of non message\n");
  CheckReceivable(node);
  node.message->received_length = 0;
  return Next(index);
}

}  // namespace headdiag::ops
