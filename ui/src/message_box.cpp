// Message boxes: the box window, the test mode hand-off, the help key.
#include "kui/message_box.h"

#include "kui/window_fit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <cassert>

#include "kui/help.h"
#include "kui/test_mode.h"

namespace kui {
namespace {

QString& DefaultCaptionStore() {
  static QString caption;
  return caption;
}

QString ButtonText(int id) {
  switch (id) {
    case IDOK: return QStringLiteral("OK");
    case IDCANCEL: return QStringLiteral("Cancel");
    case IDABORT: return QStringLiteral("&Abort");
    case IDRETRY: return QStringLiteral("&Retry");
    case IDIGNORE: return QStringLiteral("&Ignore");
    case IDYES: return QStringLiteral("&Yes");
    case IDNO: return QStringLiteral("&No");
    case IDHELP: return QStringLiteral("&Help");
    case IDTRYAGAIN: return QStringLiteral("&Try Again");
    case IDCONTINUE: return QStringLiteral("&Continue");
    default: return QString::number(id);
  }
}

QStyle::StandardPixmap IconPixmap(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::kStop: return QStyle::SP_MessageBoxCritical;
    case BoxIcon::kQuestion: return QStyle::SP_MessageBoxQuestion;
    case BoxIcon::kExclamation: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
  }
}

}  // namespace

void SetDefaultCaption(const QString& caption) { DefaultCaptionStore() = caption; }

QString DefaultCaption() {
  const QString& caption = DefaultCaptionStore();
  return caption.isEmpty() ? QCoreApplication::applicationName() : caption;
}

int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags,
               int help_id) {
  const QString shown_caption = caption.isEmpty() ? DefaultCaption() : caption;
  if (ScriptedUi* script = ScriptedUi::Active()) {
    BoxRecord box;
    box.caption = shown_caption;
    box.text = text;
    box.flags = flags;
    box.help_id = help_id;
    return script->AnswerBox(box);
  }
  // Workers reach boxes through the request bridge; a box built on another
  // thread would touch widgets there.
  assert(QThread::currentThread() == QCoreApplication::instance()->thread());
  MessageBoxWindow box(owner, text, shown_caption, flags, help_id);
  const int result = box.exec();
  if (IsBoxAnswer(box.layout(), result)) return result;
  // The box went away without an answer (the application is shutting down).
  return box.layout().escape_button;
}

MessageBoxWindow::MessageBoxWindow(QWidget* owner, const QString& text, const QString& caption,
                                   unsigned flags, int help_id)
    : QDialog(owner), flags_(flags), help_id_(help_id), layout_(DescribeBox(flags)) {
  setObjectName(QStringLiteral("kui_message_box"));
  setWindowTitle(caption);
  setModal(true);
  if (layout_.escape_button == 0) {
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
  }

  auto* body = new QHBoxLayout;
  if (layout_.icon != BoxIcon::kNone) {
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(IconPixmap(layout_.icon), nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    body->addWidget(icon);
  }
  text_label_ = new QLabel(this);
  text_label_->setObjectName(QStringLiteral("text"));
  // Messages are plain text with line breaks; never markup.
  text_label_->setTextFormat(Qt::PlainText);
  text_label_->setWordWrap(true);
  text_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text_label_->setMinimumWidth(260);
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text_label_->setText(shown);
  body->addWidget(text_label_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto add_button = [&](int id) {
    auto* button = new QPushButton(ButtonText(id), this);
    button->setObjectName(QStringLiteral("button_%1").arg(id));
    button->setProperty("kui_id", id);
    buttons->addWidget(button);
    return button;
  };
  for (int id : layout_.buttons) {
    QPushButton* button = add_button(id);
    connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
    if (id == layout_.default_button) {
      button->setDefault(true);
      button->setFocus(Qt::OtherFocusReason);
    }
  }
  if (layout_.help) {
    QPushButton* button = add_button(IDHELP);
    connect(button, &QPushButton::clicked, this, &MessageBoxWindow::OpenHelp);
  }
  buttons->addStretch(1);

  auto* outer = new QVBoxLayout(this);
  outer->addLayout(body);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  // The box's size is fixed by its layout, so a long caption widens the text
  // instead of being cut in the title bar.
  const int short_of_title = TitleWidth(this) - sizeHint().width();
  if (short_of_title > 0) text_label_->setMinimumWidth(text_label_->minimumWidth() + short_of_title);
}

QString MessageBoxWindow::text() const { return text_label_->text(); }

QPushButton* MessageBoxWindow::Button(int id) const {
  return findChild<QPushButton*>(QStringLiteral("button_%1").arg(id));
}

void MessageBoxWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    OpenHelp();
    event->accept();
    return;
  }
  if (QPushButton* button = ButtonOfMnemonic(event)) {
    button->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Windows boxes take a button's underlined letter without Alt (Y and N in
// a Yes/No box): the box holds no field that wants letters. Qt's own
// shortcut takes it only with Alt, and only while the box is the active
// window, so Alt comes here too when it did not.
QPushButton* MessageBoxWindow::ButtonOfMnemonic(const QKeyEvent* event) const {
  const Qt::KeyboardModifiers held =
      event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::AltModifier);
  if (held != Qt::NoModifier) return nullptr;
  for (QPushButton* button : findChildren<QPushButton*>()) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
    if (!mnemonic.isEmpty() && mnemonic[0].key() == event->key() && button->isEnabled()) {
      return button;
    }
  }
  return nullptr;
}

void MessageBoxWindow::reject() {
  if (layout_.escape_button != 0) done(layout_.escape_button);
}

void MessageBoxWindow::OpenHelp() { ShowHelp(help_id_, this); }

}  // namespace kui
