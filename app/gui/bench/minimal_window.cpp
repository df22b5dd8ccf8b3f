// kestrova-minimal-window: the yardstick of the start benchmark, a Qt
// Widgets window with a label and a button and nothing else.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Minimal window"));
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("Idle"), &window));
  layout->addWidget(new QPushButton(QStringLiteral("Run Script"), &window));
  window.show();
  return app.exec();
}
