// Library calls of the test-set connection through the observer seam
// (testset_session.h): each call is named with its arguments, so a test can
// record the order of a download or make one call fail.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/connection/testset_session.h"

namespace kestrova::testset_calls {

TestSetCallObserver* Observer();

inline void AppendArg(std::string* out, double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, r.ptr);
}
inline void AppendArg(std::string* out, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, r.ptr);
}
inline void AppendArg(std::string* out, const char* v) {
  out->push_back('"');
  out->append(v ? v : "");
  out->push_back('"');
}

template <class T>
void AppendAny(std::string* out, T v) {
  if (!out->empty()) out->push_back(',');
  if constexpr (std::is_floating_point_v<T>) {
    AppendArg(out, static_cast<double>(v));
  } else if constexpr (std::is_integral_v<T>) {
    AppendArg(out, static_cast<long long>(v));
  } else if constexpr (std::is_same_v<T, const char*>) {
    AppendArg(out, v);
  } else {
    out->append("out");  // an out parameter
  }
}

template <class... A>
std::string ArgsText(A... args) {
  std::string out;
  (AppendAny(&out, args), ...);
  return out;
}

// Calls fn(args...) unless the observer supplies the result.
template <class Fn, class... A>
int Call(const char* name, Fn fn, A... args) {
  if (TestSetCallObserver* observer = Observer()) {
    if (std::optional<int> r = observer->BeforeCall(name, ArgsText(args...))) return *r;
  }
  if constexpr (std::is_void_v<decltype(fn(args...))>) {
    fn(args...);
    return 0;
  } else {
    return fn(args...);
  }
}

}  // namespace kestrova::testset_calls
