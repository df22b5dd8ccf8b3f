// The views of the request bridge: each window registers the small
// interface through which requests reach it (ui_views.h), and a request
// finds its window here on the window thread. A request whose view is not
// registered (its window is not open yet, or already gone) gets the
// interface's "window absent" answer (View::Absent(), ui_absent_views.h)
// and a trace line, so nothing is dropped unseen.
//
// One view per interface: the last one registered is the one used, and a
// view unregisters only itself. Windows register and unregister on the
// window thread, where requests look them up; the slot is atomic because
// work run without any window (OnWindowThread) looks on its own thread.
#pragma once

#include <atomic>
#include <string>
#include <type_traits>
#include <utility>

#include "core/bridge/ui_bridge.h"

namespace kestrova {

template <class View>
std::atomic<View*>& UiViewSlot() {
  static std::atomic<View*> slot{nullptr};
  return slot;
}

template <class View>
void RegisterUiView(View* view) {
  UiViewSlot<View>().store(view);
}

template <class View>
void UnregisterUiView(View* view) {
  View* expected = view;
  UiViewSlot<View>().compare_exchange_strong(expected, nullptr);
}

template <class View>
View* FindUiView() {
  return UiViewSlot<View>().load();
}

// Registers `view` for the life of this object (a member of the window).
template <class View>
class ScopedUiView {
 public:
  explicit ScopedUiView(View* view) : view_(view) { RegisterUiView(view_); }
  ~ScopedUiView() { UnregisterUiView(view_); }
  ScopedUiView(const ScopedUiView&) = delete;
  ScopedUiView& operator=(const ScopedUiView&) = delete;

 private:
  View* view_;
};

// The registered view for request `code`, else (traced) the absent one.
template <class View>
View& UiViewFor(UiRequestCode code) {
  if (View* view = FindUiView<View>()) return *view;
  TraceUiRequest(code, std::string("no ") + View::kViewName + " registered; answered as absent");
  return View::Absent();
}

// Sends request `code` (plain value `arg`, for the trace) to View: `fn`
// gets the view on the window thread. An `fn` that returns an int gives
// the send's result on the window thread; one that returns nothing gives 1.
template <class View, class Fn>
int SendToView(UiRequestCode code, intptr_t arg, Fn&& fn) {
  return SendUiRequest(code, arg, [code, &fn]() -> int {
    View& view = UiViewFor<View>(code);
    if constexpr (std::is_void_v<std::invoke_result_t<Fn&, View&>>) {
      fn(view);
      return 1;
    } else {
      return fn(view);
    }
  });
}

}  // namespace kestrova
