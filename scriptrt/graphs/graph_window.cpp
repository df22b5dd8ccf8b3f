// Graph frame windows on Qt; see graph_window.h.
#include "graphs/graph_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <deque>

#include "gswdll32/gsw_message.h"
#include "kui/message_box.h"
#include "kui/test_mode.h"
#include "kui/window_fit.h"

namespace kmorv {
namespace {

// This is the only library message the client records. It accepts every other library message and
// drops it.
constexpr int32_t kPointMessage = 0x511;

// Serves the graph windows once from the event loop, however many messages
// were recorded before it runs.
void RequestServe() {
  // A single pending zero-delay timer handles any burst of recorded messages. The flag is cleared
  // before pumping, so a message recorded during the pump schedules a further round.
  static bool pending = false;
  if (pending) return;
  pending = true;
  QTimer::singleShot(0, [] {
    pending = false;
    PumpGraphWindows();
  });
}

// The client area: parent of the library's view and of the status line, and
// the window the library's click messages are posted to.
class GraphClient final : public QWidget {
 public:
  explicit GraphClient(std::deque<GraphMessage>* queue) : queue_(queue) {}

 protected:
  // Library messages arrive as custom events and are consumed whatever their number. A click keeps
  // its lparam as the third field.
  bool event(QEvent* e) override {
    if (e->type() == gsw::kMessageEventType) {
      auto* m = static_cast<gsw::MessageEvent*>(e);
      if (m->message() == kPointMessage) Record({GraphMessage::kPointClicked, 0, m->lparam()});
      return true;
    }
    return QWidget::event(e);
  }
  // A resize is not recorded while the window is minimized.
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (!window()->isMinimized()) Record({GraphMessage::kSize, 0, 0});
  }

 private:
  void Record(const GraphMessage& m) {
    queue_->push_back(m);
    RequestServe();
  }
  std::deque<GraphMessage>* queue_;
};

class GraphFrameWindow final : public QMainWindow {
 public:
  explicit GraphFrameWindow(const QString& title) {
    setObjectName("MorvGraphClass");
    // Closing never deletes the window. It lives until the QtGraphFrame that owns it is destroyed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(title);
    client = new GraphClient(&queue);
    client->setObjectName("graph_client");
    setCentralWidget(client);
    status = new QLabel(client);
    status->setObjectName("graph_status");
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status->setWordWrap(false);
    status->show();
    QMenu* file = menuBar()->addMenu("&File");
    print = Command(file, "&Print", kGraphPrint);
    Command(file, "&Copy", kGraphCopy);
    QMenu* save = file->addMenu("&Save As");
    Command(save, "&Placeable Metafile...", kGraphPlaceable);
    Command(save, "Windows &Metafile...", kGraphMetafile);
    Command(save, "Windows &Bitmap...", kGraphBitmapFile);
    Command(file, "&Refresh", kGraphRefresh);
    file->addSeparator();
    Command(file, "C&lose", kGraphClose);
    QMenu* mode = menuBar()->addMenu("&Mode");
    bitmap = Command(mode, "&Bitmap", kGraphBitmapMode);
    metafile = Command(mode, "&Metafile", kGraphMetafileMode);
    bitmap->setCheckable(true);
    metafile->setCheckable(true);
    resize(640, 480);
  }

  // The client, the menu actions and closeEvent fill this queue, and TakeMessage drains it from
  // the front.
  std::deque<GraphMessage> queue;
  GraphClient* client;
  QLabel* status;
  QAction* print;
  QAction* bitmap;
  QAction* metafile;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The window goes when the run-time handles the message.
    e->ignore();
    queue.push_back({GraphMessage::kClose, 0, 0});
    RequestServe();
  }

 private:
  // Each action gets an object name that holds its id. Triggering it queues a kCommand message
  // carrying that id.
  QAction* Command(QMenu* menu, const QString& text, int id) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString("graph_command_%1").arg(id));
    connect(action, &QAction::triggered, this, [this, id] {
      queue.push_back({GraphMessage::kCommand, id, 0});
      RequestServe();
    });
    return action;
  }
};

class QtGraphFrame final : public GraphFrame {
 public:
  // The QPointer becomes null if the Qt window is destroyed elsewhere. Every method checks it and
  // then does nothing or returns 0.
  explicit QtGraphFrame(GraphFrameWindow* window) : window_(window) {}
  ~QtGraphFrame() override { delete window_.data(); }

  // The handle is the client widget's address, the same value that MoveChild compares children
  // against.
  GraphHandle Handle() const override {
    return window_ ? reinterpret_cast<GraphHandle>(window_->client) : 0;
  }
  int ClientWidth() const override { return window_ ? window_->client->width() : 0; }
  int ClientHeight() const override { return window_ ? window_->client->height() : 0; }
  int StatusHeight() const override {
    if (!window_) return 0;
    const QFontMetrics fm(window_->status->font());
    return fm.height() + fm.leading() + 2;
  }
  void SetTitle(const std::string& title) override {
    if (window_) window_->setWindowTitle(QString::fromStdString(title));
  }
  void SetStatus(const std::string& text) override {
    if (window_) window_->status->setText(QString::fromStdString(text));
  }
  void PlaceStatus(int y, int width, int height) override {
    if (window_) window_->status->setGeometry(0, y, width, height);
  }
  // Only direct children of the client are moved. A handle that matches none of them is ignored.
  void MoveChild(GraphHandle child, int x, int y, int width, int height) override {
    if (!window_) return;
    // Only a child of this client: a handle is never trusted blindly.
    for (QWidget* w : window_->client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (reinterpret_cast<GraphHandle>(w) == child) w->setGeometry(x, y, width, height);
    }
  }
  // Exactly one mode item is checked, and Print is enabled only in metafile mode.
  void SetModeMenu(bool bitmap) override {
    if (!window_) return;
    window_->bitmap->setChecked(bitmap);
    window_->metafile->setChecked(!bitmap);
    window_->print->setEnabled(!bitmap);
  }
  void Focus() override {
    if (!window_) return;
    window_->activateWindow();
    window_->client->setFocus();
  }
  // Messages are taken first in, first out, and false means the queue is empty.
  bool TakeMessage(GraphMessage* message) override {
    if (!window_ || window_->queue.empty()) return false;
    *message = window_->queue.front();
    window_->queue.pop_front();
    return true;
  }

 private:
  QPointer<GraphFrameWindow> window_;
};

}  // namespace

// This object installs itself as the graph window factory and replaces the failed-load box. The
// empty loader keeps the default module rule.
QtGraphWindows::QtGraphWindows() {
  InstallGraphWindows(this);
  SetGraphBindingHooks({[](const std::string& caption, const std::string& text) {
                          // Nobody can answer a box on the offscreen platform
                          // unless a test scripts it.
                          if (QGuiApplication::platformName() == "offscreen" &&
                              kui::ScriptedUi::Active() == nullptr) {
                            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
                            return;
                          }
                          kui::MessageBox(nullptr, QString::fromStdString(text),
                                          QString::fromStdString(caption), kui::MB_OK);
                        },
                        {}});
}

// Graphs are closed while the library is still loaded, then graphics stop, and only then are the
// factory and hooks removed.
QtGraphWindows::~QtGraphWindows() {
  CloseAllGraphs();
  StopGraphics();
  InstallGraphWindows(nullptr);
  SetGraphBindingHooks({});
}

// The returned frame owns the new window and deletes it when the frame is destroyed.
std::unique_ptr<GraphFrame> QtGraphWindows::Create(const std::string& title) {
  auto* window = new GraphFrameWindow(QString::fromStdString(title));
  // Beside the main window, inside the screen: neither its menu and
  // Interrupt button nor the graph's own bottom hidden.
  kui::ShowInFront(window, opener_);
  // The client has its size once the window is laid out.
  window->client->ensurePolished();
  // The layout is activated here so the caller can read the client's size at once.
  if (window->layout() != nullptr) window->layout()->activate();
  return std::make_unique<QtGraphFrame>(window);
}

std::string QtGraphWindows::ChoosePictureFile() {
  // The installed chooser, when set, replaces the dialog entirely.
  if (choose_) return choose_();
  QWidget* owner = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The owner is the last visible main window that is not a graph frame, told apart by its
    // object name.
    if (w->inherits("QMainWindow") && w->objectName() != "MorvGraphClass" && w->isVisible()) owner = w;
  }
  // A cancelled dialog gives an empty string. Any name is cut to 511 characters.
  return QFileDialog::getSaveFileName(owner, "Save file", QString(), "All files(*.*)", nullptr,
                                      QFileDialog::Options())
      .left(511)
      .toStdString();
}

void QtGraphWindows::set_print_file(std::string file) {
  print_file_ = std::move(file);
  // printer_.output_file points into print_file_, so the two must change only through this setter.
  // An empty name gives nullptr.
  printer_.output_file = print_file_.empty() ? nullptr : print_file_.c_str();
}

}  // namespace kmorv
