// The person at kmorv's windows; see person.h.
#include "person.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <type_traits>

namespace kmorv::testing {
namespace {

std::vector<std::vector<std::string>> ParsePlan(const std::string& plan) {
  std::vector<std::vector<std::string>> steps;
  size_t at = 0;
  while (at < plan.size()) {
    size_t end = plan.find('\n', at);
    if (end == std::string::npos) end = plan.size();
    const std::string line = plan.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
      fields.push_back(line.substr(from, tab - from));
    }
    fields.push_back(line.substr(from));
    steps.push_back(std::move(fields));
  }
  return steps;
}

bool Names(const QObject* o, const std::string& name) {
  const QString n = QString::fromStdString(name);
  if (o->objectName() == n) return true;
  if (const auto* w = qobject_cast<const QWidget*>(o)) return w->windowTitle() == n;
  return false;
}

QWidget* ShownWindow(const std::string& name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && Names(w, name)) return w;
  }
  return nullptr;
}

template <typename T>
T* Control(QWidget* window, const std::string& name) {
  const QString n = QString::fromStdString(name);
  for (T* c : window->findChildren<T*>()) {
    if (!c->isVisible() || !c->isEnabled()) continue;
    if (c->objectName() == n) return c;
    if constexpr (std::is_base_of_v<QAbstractButton, T>) {
      if (c->text() == n) return c;
    }
  }
  return nullptr;
}

// An enabled command in menus that are enabled all the way up.
bool Reachable(const QAction* action, int depth = 0) {
  if (!action->isEnabled() || depth > 8) return false;
  for (const QObject* holder : action->associatedObjects()) {
    if (const auto* menu = qobject_cast<const QMenu*>(holder)) {
      if (!Reachable(menu->menuAction(), depth + 1)) return false;
    }
  }
  return true;
}

QAction* Command(QWidget* window, const std::string& name) {
  const QString n = QString::fromStdString(name);
  for (QAction* a : window->findChildren<QAction*>()) {
    if ((a->objectName() == n || a->text() == n) && Reachable(a)) return a;
  }
  return nullptr;
}

}  // namespace

Person::Person(const std::string& plan, std::chrono::milliseconds bound, Report report, QObject* parent)
    : QObject(parent),
      steps_(ParsePlan(plan)),
      deadline_(std::chrono::steady_clock::now() + bound),
      report_(std::move(report)) {
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start(10);
}

void Person::Tick() {
  // A step's own input may spin a nested loop (the file dialog's).
  if (busy_ || finished()) return;
  busy_ = true;
  if (Take(steps_[next_])) {
    ++next_;
    if (finished()) timer_.stop();
  } else if (!finished() && std::chrono::steady_clock::now() > deadline_) {
    std::string step;
    for (const std::string& f : steps_[next_]) step += (step.empty() ? "" : " ") + f;
    GiveUp("step " + std::to_string(next_ + 1) + " never became possible: " + step);
  }
  busy_ = false;
}

bool Person::Take(const std::vector<std::string>& s) {
  const std::string& verb = s[0];
  const auto field = [&s](size_t i) { return i < s.size() ? s[i] : std::string(); };
  if (verb == "save") {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      // Typed into the name field as a person does: selectFile leaves a
      // field that has the focus alone.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (name == nullptr) return false;
      name->setText(QString::fromStdString(field(1)));
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it; it is still the dialog's OK
      // The dialog reads its directory on a thread of its own; until it
      // has, OK may not take the name yet. The next tick tries again.
      return !dialog->isVisible();
    }
    return false;
  }
  QWidget* window = ShownWindow(field(1));
  if (verb == "gone") return window == nullptr;
  if (window == nullptr) return false;
  if (verb == "click") {
    QAbstractButton* button = Control<QAbstractButton>(window, field(2));
    if (button == nullptr) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  }
  if (verb == "type") {
    QWidget* control = Control<QWidget>(window, field(2));
    if (control == nullptr) return false;
    QTest::keyClicks(control, QString::fromStdString(field(3)));
    return true;
  }
  if (verb == "key") {
    const QKeySequence key = QKeySequence::fromString(QString::fromStdString(field(2)));
    if (key.isEmpty()) return false;
    QTest::keyClick(window, key[0].key(), key[0].keyboardModifiers());
    return true;
  }
  if (verb == "choose") {
    QAction* action = Command(window, field(2));
    if (action == nullptr) return false;
    action->trigger();
    return true;
  }
  GiveUp("unknown step " + verb);
  return false;
}

void Person::GiveUp(const std::string& why) {
  failure_ = why;
  next_ = steps_.size();
  timer_.stop();
  if (report_) report_(why);
  // The program ends as when the person quits; Exit works in every state,
  // once a file dialog's own loop has let go.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog != nullptr && dialog->isVisible()) dialog->reject();
  }
  if (QWidget* main = ShownWindow("kmorv_main")) {
    for (QAction* a : main->findChildren<QAction*>()) {
      if (a->text() == "E&xit") a->trigger();
    }
  }
}

}  // namespace kmorv::testing
