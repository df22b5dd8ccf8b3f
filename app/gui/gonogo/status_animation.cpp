/*
 * Provides the animated status picture. Each of the five picture states has its own list of frames
 * and an interval, filled first with drawn built-in frames and optionally replaced from a
 * directory holding STATUS.INFO. SetState switches the shown state, restarts at frame 0 and runs
 * the timer only when that state has more than one frame. OnTimer advances the frame index in a
 * cycle, and paintEvent scales the current frame to the widget. BuiltinLogo is a separate drawn
 * picture for other callers.
 */
#include "status_animation.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "gui/results/dib_file.h"
#include "gui/gonogo/gonogo_layout.h"
#include "gui/gonogo/gonogo_model.h"
#include "kplatform/paths.h"

namespace kestrova {

namespace {

constexpr int kFrameSide = 64;
// Indexed by state, so this order must match kPictureIdle through kPictureAbort.
constexpr const char* kSections[kStatusStates] = {"IDLE", "RUN", "PASS", "FAIL", "ABORT"};

QImage BlankFrame() {
  QImage image(kFrameSide, kFrameSide, QImage::Format_RGB32);
  // Every built-in frame starts as the same white 64 by 64 square.
  image.fill(Qt::white);
  return image;
}

// A filled disc with a mark drawn on it by `mark`.
template <class Mark>
QImage Disc(QColor colour, Mark mark) {
  QImage image = BlankFrame();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // This leaves a 4-pixel margin on each side. The mark is then drawn over the disc with a 7-pixel
  // white pen with round ends.
  p.drawEllipse(QRectF(4, 4, kFrameSide - 8, kFrameSide - 8));
  QPen pen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  mark(p);
  return image;
}

QImage IdleFrame(bool lit) {
  QImage image = BlankFrame();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 4));
  p.drawEllipse(QRectF(6, 6, kFrameSide - 12, kFrameSide - 12));
  p.setPen(Qt::NoPen);
  p.setBrush(lit ? QColor(0x20, 0xA0, 0x40) : QColor(0xD0, 0xD0, 0xD0));
  p.drawEllipse(QPointF(kFrameSide / 2.0, kFrameSide / 2.0), 10, 10);
  return image;
}

// One of 16 spinner positions: the lit spoke and a fading tail.
QImage RunFrame(int step) {
  QImage image = BlankFrame();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double c = kFrameSide / 2.0;
  for (int i = 0; i < 16; ++i) {
    // Age 0 is the spoke equal to step, and age grows going backwards around the circle. Ages 0 to
    // 5 shade from 0x30 to 0xD0; all others stay at 0xE0. Example: at step 3, spoke 1 has age 2
    // and shade 0x70.
    const int age = (step - i + 16) % 16;
    const int shade = age < 6 ? 0x30 + age * 0x20 : 0xE0;
    p.setPen(QPen(QColor(shade, shade, 0xFF), 5, Qt::SolidLine, Qt::RoundCap));
    // Sixteen steps of pi/8 cover the full circle; each spoke runs from radius 14 to radius 27.
    const double a = i * M_PI / 8;
    p.drawLine(QPointF(c + 14 * std::cos(a), c + 14 * std::sin(a)),
               QPointF(c + 27 * std::cos(a), c + 27 * std::sin(a)));
  }
  return image;
}

}  // namespace

QImage BuiltinLogo() {
  QImage image(200, 80, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x3A, 0x6E));
  QPainterPath wing;  // a kestrel's wing, roughly
  wing.moveTo(8, 52);
  wing.quadTo(30, 10, 62, 22);
  wing.quadTo(40, 30, 30, 56);
  wing.closeSubpath();
  p.drawPath(wing);
  QFont font = p.font();
  font.setPixelSize(26);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(0x1F, 0x3A, 0x6E));
  p.drawText(QRect(64, 18, 134, 44), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Kestrova"));
  return image;
}

BuiltinFrames BuiltinStatusFrames(int state) {
  BuiltinFrames out;
  switch (state) {
    case kPictureIdle:
      // Two frames alternate the centre dot between lit and unlit, once a second.
      out.frames = {IdleFrame(true), IdleFrame(false)};
      out.interval_ms = 1000;
      break;
    case kPictureRun:
      for (int i = 0; i < 16; ++i) out.frames.push_back(RunFrame(i));
      out.interval_ms = 150;
      break;
    case kPicturePass:
      out.frames = {Disc(QColor(0x20, 0xA0, 0x40), [](QPainter& p) {
        p.drawPolyline(QPolygonF({QPointF(18, 33), QPointF(28, 43), QPointF(46, 22)}));
      })};
      break;
    case kPictureFail:
      out.frames = {Disc(QColor(0xD0, 0x20, 0x20), [](QPainter& p) {
        p.drawLine(QPointF(21, 21), QPointF(43, 43));
        p.drawLine(QPointF(43, 21), QPointF(21, 43));
      })};
      break;
    case kPictureAbort:
      out.frames = {Disc(QColor(0xE0, 0x90, 0x10), [](QPainter& p) {
        p.drawLine(QPointF(18, 32), QPointF(46, 32));
      })};
      break;
    // An unknown state gets no frames and the default 500 ms interval.
    default:
      break;
  }
  return out;
}

CStatusAnimation::CStatusAnimation(QWidget* parent) : QWidget(parent) {
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, &CStatusAnimation::OnTimer);
  for (int s = 0; s < kStatusStates; ++s) {
    BuiltinFrames builtin = BuiltinStatusFrames(s);
    // The built-ins are in place from construction, so the widget has pictures even before, or
    // without, LoadStatusImages.
    states_[s] = {std::move(builtin.frames), builtin.interval_ms};
  }
}

void CStatusAnimation::LoadStatusImages(const std::string& custom_dir, const std::string& standard_dir) {
  kplatform::IniFile ini;
  std::string directory;
  // The custom directory wins when its STATUS.INFO loads. The standard one is tried only
  // otherwise, and empty names are skipped.
  for (const std::string& dir : {custom_dir, standard_dir}) {
    if (!dir.empty() && ini.Load(kplatform::JoinPath(dir, "STATUS.INFO"))) {
      directory = dir;
      break;
    }
  }
  for (int s = 0; s < kStatusStates; ++s) {
    StateFrames loaded;
    if (!directory.empty()) {
      const StatusFrames listed = ReadStatusFrames(ini, kSections[s]);
      for (const std::string& name : listed.files) {
        QImage frame = LoadDibFile(name, directory);
        // Frames that fail to load are dropped, and the file's interval is kept even when some
        // frames are missing.
        if (!frame.isNull()) loaded.frames.push_back(std::move(frame));
      }
      loaded.interval_ms = listed.interval_ms;
    }
    // A state with no usable frames falls back to its built-in frames and interval. This includes
    // every state when neither directory has a STATUS.INFO.
    if (loaded.frames.empty()) {
      BuiltinFrames builtin = BuiltinStatusFrames(s);
      loaded = {std::move(builtin.frames), builtin.interval_ms};
    }
    states_[s] = std::move(loaded);
  }
  // A state shown before the reload starts over with its new frames.
  const int shown = state_;
  // Setting state_ to -1 first defeats SetState's same-state check, so the frame index and timer
  // restart with the new frames.
  state_ = -1;
  SetState(shown);
}

int CStatusAnimation::frame_count(int state) const {
  return state >= 0 && state < kStatusStates ? static_cast<int>(states_[state].frames.size()) : 0;
}

int CStatusAnimation::interval_ms(int state) const {
  return state >= 0 && state < kStatusStates ? states_[state].interval_ms : 0;
}

void CStatusAnimation::SetState(int state) {
  if (state == state_) return;
  timer_.stop();
  state_ = state;
  frame_ = 0;
  // A single-frame state shows a still picture. The interval is raised to at least
  // kMinFrameIntervalMs.
  if (frame_count(state) > 1) timer_.start(std::max(kMinFrameIntervalMs, interval_ms(state)));
  update();
}

void CStatusAnimation::OnTimer() {
  const int count = frame_count(state_);
  // Guards the modulo against a state that has no frames, such as -1.
  if (count == 0) return;
  frame_ = (frame_ + 1) % count;
  update();
}

QImage CStatusAnimation::CurrentFrame() const {
  if (frame_count(state_) == 0) return {};
  return states_[state_].frames[frame_];
}

void CStatusAnimation::paintEvent(QPaintEvent*) {
  // In state -1 nothing is painted at all.
  if (state_ < 0) return;
  QPainter p(this);
  const QImage frame = CurrentFrame();
  // Without frames the control shows white.
  if (frame.isNull()) {
    p.fillRect(rect(), Qt::white);
  } else {
    // The frame is stretched to the whole widget rectangle.
    p.drawImage(rect(), frame);
  }
}

}  // namespace kestrova
