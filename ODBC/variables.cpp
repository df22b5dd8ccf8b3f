/*
 * Reads and writes the name and string fields of an OD_Variable. RunVariables looks up a run's
 * variables and makes untyped locals on demand, indexing their names for Find.
 */
#include "variables.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace kxodbc {

std::string_view NameOf(const OD_Variable& variable) {
  return {variable.name, strnlen(variable.name, sizeof variable.name)};
}

std::string_view StringOf(const OD_Variable& variable) {
  // No buffer, or a size of zero or below, reads as empty text.
  if (variable.string_value == nullptr || variable.buffer_size <= 0) return {};
  return {variable.string_value,
          strnlen(variable.string_value, static_cast<size_t>(variable.buffer_size))};
}

bool StoreString(OD_Variable* variable, std::string_view text) {
  // Keeping the length below INT32_MAX lets the length plus one fit in buffer_size.
  if (text.size() >= static_cast<size_t>(INT32_MAX)) return false;
  const size_t size = text.size() + 1;
  // realloc grows or reuses the old buffer, or acts as malloc when there was none; on failure the
  // old buffer stays with the variable.
  char* buffer = static_cast<char*>(std::realloc(variable->string_value, size));
  if (buffer == nullptr) return false;
  if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  variable->string_value = buffer;
  variable->buffer_size = static_cast<int32_t>(size);
  return true;
}

RunVariables::~RunVariables() {
  if (!locals_) return;
  // Only the locals' buffers are freed here; those in the caller's arrays are left to the caller.
  for (OD_Variable& local : *locals_) std::free(local.string_value);
}

FoundVariable RunVariables::Find(std::string_view name) {
  for (OD_Variable& v : parameters_)
    if (NameOf(v) == name) return {&v, VariableKind::kParameter};
  for (OD_Variable& v : returns_)
    if (NameOf(v) == name) return {&v, VariableKind::kReturn};
  if (const auto it = local_index_.find(name); it != local_index_.end())
    return {it->second, VariableKind::kLocal};
  return {};
}

FoundVariable RunVariables::FindOrMake(std::string_view name) {
  // A local is made only after Find misses, so it never shares a name with a parameter or a
  // return.
  if (FoundVariable found = Find(name)) return found;
  if (name.empty() || name.size() > OD_NAME_MAX) return {};
  try {
    if (!locals_) locals_.emplace();
    OD_Variable& local = locals_->emplace_back();
    // Zeroing first leaves every byte after the copied name zero and string_value null.
    std::memset(&local, 0, sizeof local);
    std::memcpy(local.name, name.data(), name.size());
    local.type = OD_TYPE_INTEGER;
    local.untyped = 1;
    local.integer_value = -1;
    local.real_value = -1.0;
    try {
      // The key views the name inside the deque's element, which stays put as later locals are
      // pushed.
      local_index_.emplace(NameOf(local), &local);
    } catch (const std::bad_alloc&) {
      // Removing the new local keeps the deque and the index in step before the outer handler
      // returns nothing.
      locals_->pop_back();
      throw;
    }
    return {&local, VariableKind::kLocal};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace kxodbc
