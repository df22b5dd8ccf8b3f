// The Go/NoGo window's status picture (control 1572): per state (idle,
// running, passed, failed, aborted) a strip of frames that a timer steps
// through. The frames come from STATUS.INFO when an installation has one,
// else they are our own built-in pictures; a state whose files all fail
// falls back to its built-in frames as well.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

namespace kestrova {

inline constexpr int IDC_GONOGO_PICTURE = 1572;
inline constexpr int kStatusStates = 5;  // kPictureIdle .. kPictureAbort

// Our own pictures in place of the Windows resources: the logo (268) and
// each state's frames and interval (269-290).
QImage BuiltinLogo();
struct BuiltinFrames {
  std::vector<QImage> frames;
  int interval_ms = 500;
};
BuiltinFrames BuiltinStatusFrames(int state);

class CStatusAnimation : public QWidget {
  Q_OBJECT

 public:
  explicit CStatusAnimation(QWidget* parent = nullptr);

  // LoadStatusImages: STATUS.INFO from `custom_dir`, else `standard_dir`
  // (either may be empty); the operator sees a message for each frame
  // file that cannot be loaded.
  void LoadStatusImages(const std::string& custom_dir, const std::string& standard_dir);
  // -1: nothing drawn. The same state again changes nothing.
  void SetState(int state);
  int state() const { return state_; }
  int frame() const { return frame_; }
  int frame_count(int state) const;
  int interval_ms(int state) const;
  bool timer_running() const { return timer_.isActive(); }
  // What the timer does each interval (tests step it by hand).
  void OnTimer();
  // The picture as painted now.
  QImage CurrentFrame() const;

  QSize sizeHint() const override { return {96, 96}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct StateFrames {
    std::vector<QImage> frames;
    int interval_ms = 500;
  };
  std::array<StateFrames, kStatusStates> states_;
  int state_ = -1;
  int frame_ = 0;
  QTimer timer_;
};

}  // namespace kestrova
