// Helpers of the GUI tests: act on a modal window once its own loop runs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace kui::testing {

// Runs `action` on the top modal window as soon as one of type T is up
// (polled from the event loop that the modal run spins). When none shows,
// the test fails and whatever modal window there is gets closed, so that a
// broken test ends instead of hanging.
template <class T>
void OnModal(std::function<void(T*)> action, int tries = 500) {
  QTimer::singleShot(tries == 500 ? 0 : 2, [action, tries] {
    if (auto* window = dynamic_cast<T*>(QApplication::activeModalWidget())) {
      action(window);
    } else if (tries > 0) {
      OnModal<T>(action, tries - 1);
    } else {
      ADD_FAILURE() << "the modal window looked for did not appear";
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
    }
  });
}

inline void Click(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace kui::testing
