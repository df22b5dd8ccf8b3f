// Script dialogs on Qt; see script_dialogs.h.
#include "windows/script_dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "language/errors.h"
#include "kui/list_choice.h"
#include "kui/window_fit.h"
#include "windows/script_text.h"

namespace kmorv {

// Outside the file's anonymous namespace: ScriptDialogs::Record holds one.
// Qt handlers record; the dialog's own ending (Escape, the close box) is a
// cancel event like any other, and nothing here ends the window itself.
class ScriptDialogWindow final : public QDialog {
 public:
  // cancel_ comes from Build and only records a cancel event for the dialog; the window itself
  // stays up until End or Destroy hides it.
  ScriptDialogWindow(QWidget* parent, std::function<void()> cancel)
      : QDialog(parent), cancel_(std::move(cancel)) {}
  // Escape lands in reject(), which records a cancel instead of closing.
  void reject() override { cancel_(); }
  // accept() and done() do nothing, so QDialog's default button and done() paths can never end the
  // window behind the record's back.
  void accept() override {}
  void done(int) override {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Ignoring the close event keeps the window open; the close box only queues a cancel, like
    // Escape.
    event->ignore();
    cancel_();
  }

 private:
  std::function<void()> cancel_;
};

namespace {

// Negative, so it cannot collide with the character codes '1', '2' and 'I' that the other events
// use.
constexpr int kCancelEvent = -1;
// S cuts each text read back from a control to 199 bytes after local 8-bit conversion.
constexpr size_t kStoredTextLimit = 199;
// A single selection of this many characters or more is not carried over by SetList.
constexpr int kRememberedSelectionLimit = 200;

std::string S(const QString& text) {
  std::string s = text.toLocal8Bit().toStdString();
  if (s.size() > kStoredTextLimit) s.resize(kStoredTextLimit);
  return s;
}

Qt::Alignment AlignmentOf(TextAlign a) {
  switch (a) {
    case TextAlign::kCentre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TextAlign::kRight: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// Dialog units through the base units of the dialog's font: a quarter of the
// average letter width across, an eighth of the font height down.
struct DialogUnits {
  // Example: if the 52 letters measure 312 pixels, 312 / 26 is 12 and (12 + 1) / 2 gives base_x 6,
  // the average letter width halved with rounding; with a font height of 16, base_y is 16.
  explicit DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    base_x = (width / 26 + 1) / 2;
    base_y = fm.height();
  }
  // Integer division truncates: with base_x 6, X(10) is 60 / 4 = 15 pixels; with base_y 16, Y(12)
  // is 192 / 8 = 24.
  int X(int du) const { return du * base_x / 4; }
  int Y(int du) const { return du * base_y / 8; }
  int base_x = 1, base_y = 1;
};

std::vector<ScriptValue> ElementsOf(ScriptVariable* v) {
  std::vector<ScriptValue> values;
  const ValueNode* e = *v->values;
  // Walks at most extent + 1 elements and stops early if the chain is shorter; elements of other
  // kinds keep only their kind.
  for (int32_t i = 0; i <= *v->extent && e != nullptr; ++i, e = e->next) {
    ScriptValue value;
    value.kind = e->kind;
    if (e->kind == kInteger) value.integer = e->integer;
    if (e->kind == kString) value.text = e->text;
    values.push_back(std::move(value));
  }
  return values;
}

// The texts of SETDIALOGITEM's edit values or SETDIALOGLIST's items: texts,
// or bare names of array variables whose elements are all texts.
int CollectTexts(Runtime& rt, ValueNode* arg, const char* not_text, std::vector<std::string>* texts) {
  // Arguments are taken in order: a bare name adds every element of that array, and any other
  // argument is evaluated. The first non-text value fails with not_text, and texts gathered up to
  // that point stay in `texts`.
  for (; arg != nullptr; arg = arg->next) {
    if (arg->kind == kName) {
      ScriptVariable* v = rt.FindVariable(arg->text, FindMode::kFind);
      if (v == nullptr) return rt.Fail("No such variable");
      for (const ScriptValue& value : ElementsOf(v)) {
        if (value.kind != kString) return rt.Fail(not_text);
        texts->push_back(value.text);
      }
      continue;
    }
    if (rt.Evaluate(arg) != kString) return rt.Fail(not_text);
    texts->push_back(rt.result().text);
  }
  return 1;
}

}  // namespace

// Records are shared: records_, RunModal's guard and the snapshots each hold one. The Qt lambdas
// keep only a weak_ptr, so a signal that arrives after the last owner is gone does nothing.
struct ScriptDialogs::Record {
  int id = 0;
  DialogSpec desc;
  std::string handler;  // up to the first colon
  Runtime* rt = nullptr;
  QPointer<ScriptDialogWindow> window;
  std::vector<QWidget*> controls;  // control i at [i - 1]
  // One entry per control, parallel to controls; a radio click clears only buttons with the same
  // run number.
  std::vector<int> radio_group;    // the WS_GROUP run each control is in
  // open turns false only in Destroy; ended turns true in End or Destroy, and the modal loop waits
  // on it.
  bool open = true;
  bool ended = false;
  int end_value = 0;
  int pressed = 0;            // the push button remembered as pressed
  std::optional<int> focus;   // SETDIALOGSTATE 'F' while a handler runs
  int handler_depth = 0;
  int quiet = 0;              // > 0 while the program itself changes controls
  // Filled by Note from Qt signals and the cancel callback; emptied in order by ServeEvents,
  // ServeOneEvent or NextWithEvents.
  std::deque<std::pair<int, int>> events;  // (code, control index)

  // Indexes are 1-based, as in the description arrays; index 0 is the dialog and must not reach
  // these.
  const ControlStyle& style(int i) const { return desc.controls[static_cast<size_t>(i - 1)].style; }
  QWidget* control(int i) const { return controls[static_cast<size_t>(i - 1)]; }
  int count() const { return static_cast<int>(controls.size()); }
  void Note(int code, int index) {
    // While quiet is above zero the program's own changes to controls, such as filling a list,
    // queue no handler events.
    if (quiet == 0) events.emplace_back(code, index);
  }
};

// Refuses the person's input to a dialog whose handler runs, as a disabled
// window does on Windows. QWidget::setEnabled would not do: Qt passes it on
// to owned windows, so a dialog or box that the handler opens would be dead
// too. The controls keep the states that the script gave them.
class ScriptDialogs::InputGate final : public QObject {
 public:
  explicit InputGate(ScriptDialogs& dialogs) : dialogs_(dialogs) {}

  bool eventFilter(QObject* target, QEvent* event) override {
    // Only input events can be refused; painting, layout and every other event pass through.
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::Close:
      case QEvent::Wheel:
        break;
      default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    // window() gives the top-level window, so a box or dialog that the handler opens is a
    // different window and still takes input.
    return widget != nullptr && dialogs_.Busy(widget->window());
  }

 private:
  ScriptDialogs& dialogs_;
};

ScriptDialogs::ScriptDialogs(QWidget* main_window)
    : main_window_(main_window), gate_(std::make_unique<InputGate>(*this)) {
  // The filter sits on the application object, so it sees every object's events; an application
  // instance must exist before construction.
  QCoreApplication::instance()->installEventFilter(gate_.get());
}

ScriptDialogs::~ScriptDialogs() {
  // Dialogs close first; the filter is removed only if the application still exists, since it may
  // be torn down before this object.
  CloseAllDialogs();
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(gate_.get());
}

bool ScriptDialogs::Busy(const QWidget* window) const {
  for (const auto& r : records_) {
    // A nested handler raises handler_depth above 1; the window counts as busy until every level
    // has returned.
    if (r->handler_depth > 0 && r->window == window) return true;
  }
  return false;
}

std::shared_ptr<ScriptDialogs::Record> ScriptDialogs::Find(int id) const {
  for (const auto& r : records_) {
    // Ids come from the ever-rising last_id_ and are never reused, and a closed record is not
    // found even while something still holds it.
    if (r->id == id && r->open) return r;
  }
  return nullptr;
}

QDialog* ScriptDialogs::Window(int id) const {
  auto r = Find(id);
  return r == nullptr ? nullptr : r->window.data();
}

std::vector<int> ScriptDialogs::OpenIds() const {
  std::vector<int> ids;
  // records_ keeps only dialogs not yet destroyed, newest first, because Dialog inserts each new
  // record at the front.
  for (const auto& r : records_) ids.push_back(r->id);
  return ids;
}

QWidget* ScriptDialogs::ModalDialogParent() const {
  for (const auto& r : records_) {
    // The first match is the newest open modal dialog; modeless dialogs never own other windows.
    if (r->open && !r->desc.modeless && r->window != nullptr) return r->window;
  }
  return main_window_;
}

void ScriptDialogs::CloseAllDialogs() {
  // Iterates over a copy because Destroy erases each record from records_ as it goes.
  const auto all = records_;
  for (const auto& r : all) Destroy(*r);
  records_.clear();
}

void ScriptDialogs::Destroy(Record& r) {
  // Marking the record closed and ended first lets RunModal's loop and ServeEvents stop. The
  // Record itself lives on while a caller still holds a shared_ptr to it.
  r.open = false;
  r.ended = true;
  std::erase_if(records_, [&r](const auto& p) { return p.get() == &r; });
  if (r.window != nullptr) {
    r.window->hide();
    r.window->deleteLater();  // a handler of this dialog may still be on the stack
    r.window = nullptr;
  }
  // Emptying controls is what the radio click handler checks before it touches any widget.
  r.controls.clear();
}

void ScriptDialogs::Build(const std::shared_ptr<Record>& record) {
  Record& r = *record;
  const std::weak_ptr<Record> weak = record;
  const DialogSpec& s = r.desc;
  // Modeless dialogs hang off the main window; modal ones off the newest modal dialog, so they
  // stack.
  QWidget* owner = s.modeless ? main_window_.data() : ModalDialogParent();
  auto* w = new ScriptDialogWindow(owner, [weak] {
    if (auto r = weak.lock()) r->Note(kCancelEvent, 0);
  });
  r.window = w;
  w->setObjectName("kmorv_script_dialog");
  w->setProperty("dialog_id", r.id);
  // CustomizeWindowHint shows only the hints added here; without a caption bar the window is made
  // frameless.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if (s.caption_bar) flags |= Qt::WindowTitleHint;
  if (s.system_menu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (!s.caption_bar) flags |= Qt::FramelessWindowHint;
  w->setWindowFlags(flags);
  // With an owner, only that owner's window chain is blocked; with none, the whole application is.
  if (!s.modeless) w->setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  QFont font(Q(s.face), s.point_size);
  w->setFont(font);
  w->setWindowTitle(Q(s.caption));
  const DialogUnits du(font);
  w->setFixedSize(du.X(s.width), du.Y(s.height));
  const QPoint at(du.X(s.x), du.Y(s.y));
  // The script's position is relative to the owner's top-left corner: 10 units across with base_x
  // 6 is 15 pixels right of it.
  w->move(owner != nullptr ? owner->mapToGlobal(at) : at);
  kui::PlaceWindow(w);  // where the script puts it, but inside the screen
  int group = 0;
  for (int i = 1; i <= static_cast<int>(s.controls.size()); ++i) {
    const DialogControlSpec& c = s.controls[static_cast<size_t>(i - 1)];
    const ControlStyle& st = c.style;
    const QString text = Q(c.text);
    QWidget* control = nullptr;
    // A control with the group style starts a new run, and controls before the first one share run
    // 0: styles group, -, group, - give runs 1, 1, 2, 2.
    if (st.group) ++group;
    r.radio_group.push_back(group);
    switch (st.cls) {
      case ControlClass::kButton:
        if (st.kind == kKindPush) {
          auto* b = new QPushButton(text, w);
          // Auto-default is off so that only the control the description marks becomes the default
          // button.
          b->setAutoDefault(false);
          b->setDefault(st.default_button);
          QObject::connect(b, &QPushButton::clicked, w, [weak, i] {
            // The pressed button is remembered for ControlValues and End, then queued as event
            // '1'.
            if (auto r = weak.lock()) r->pressed = i, r->Note('1', i);
          });
          control = b;
        } else {
          QAbstractButton* b = st.kind == kKindCheck ? static_cast<QAbstractButton*>(new QCheckBox(text, w))
                                                     : new QRadioButton(text, w);
          // Qt's own exclusivity would span the whole parent; exclusivity by run is done in the
          // click handler below instead.
          b->setAutoExclusive(false);
          if (st.text_left) b->setLayoutDirection(Qt::RightToLeft);
          QObject::connect(b, &QAbstractButton::clicked, w, [weak, i] {
            auto rp = weak.lock();
            // After Destroy the controls list is empty, so a late click does nothing.
            if (rp == nullptr || rp->controls.empty()) return;
            Record& r = *rp;
            // An automatic radio button clears the others of its group.
            if (r.style(i).kind == kKindRadio) {
              for (int k = 1; k <= r.count(); ++k) {
                if (k != i && r.style(k).kind == kKindRadio && r.style(k).cls == ControlClass::kButton &&
                    r.radio_group[static_cast<size_t>(k - 1)] == r.radio_group[static_cast<size_t>(i - 1)]) {
                  static_cast<QAbstractButton*>(r.control(k))->setChecked(false);
                }
              }
              // Set explicitly so that the clicked radio button ends up checked whatever the click
              // did to it.
              static_cast<QAbstractButton*>(r.control(i))->setChecked(true);
            }
            r.Note('1', i);
          });
          control = b;
        }
        break;
      case ControlClass::kStatic:
        if (st.group_box) {
          control = new QGroupBox(text, w);
        } else {
          auto* label = new QLabel(text, w);
          label->setAlignment(AlignmentOf(st.align));
          // Plain text, so markup characters in a script's text show as they are.
          label->setTextFormat(Qt::PlainText);
          control = label;
        }
        break;
      case ControlClass::kEdit:
        if ((st.kind & kKindMultiLine) != 0) {
          auto* e = new QPlainTextEdit(w);
          e->setPlainText(text);
          e->setReadOnly(st.read_only);
          if (!st.border) e->setFrameShape(QFrame::NoFrame);
          if (st.hscroll || st.auto_hscroll) e->setLineWrapMode(QPlainTextEdit::NoWrap);
          e->setVerticalScrollBarPolicy(st.vscroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
          // Tab moves the focus instead of inserting a tab character, so keyboard navigation
          // through the dialog keeps working.
          e->setTabChangesFocus(true);
          control = e;
        } else {
          auto* e = new QLineEdit(text, w);
          e->setAlignment(AlignmentOf(st.align));
          e->setFrame(st.border);
          e->setReadOnly(st.read_only);
          if (st.password) e->setEchoMode(QLineEdit::Password);
          control = e;
        }
        break;
      case ControlClass::kListBox: {
        auto* list = new QListWidget(w);
        // No multi-select flag gives single selection; with the flag, extended picks extended
        // selection and its absence picks multiple selection.
        list->setSelectionMode(!(st.kind & kKindMultiSelect) ? QAbstractItemView::SingleSelection
                               : st.extended                 ? QAbstractItemView::ExtendedSelection
                                                             : QAbstractItemView::MultiSelection);
        list->setSortingEnabled(st.sorted);
        if (!st.border) list->setFrameShape(QFrame::NoFrame);
        if (st.multi_column) {
          list->setFlow(QListView::TopToBottom);
          list->setWrapping(true);
        }
        // The first Down selects the item the focus marks instead of
        // skipping it; the selection's change is noted as any other.
        new kui::ListChoice(list);
        // A change of selection queues '1' and a double click queues '2'; changes made while quiet
        // is set are not queued.
        QObject::connect(list, &QListWidget::itemSelectionChanged, w, [weak, i] {
          if (auto r = weak.lock()) r->Note('1', i);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, w, [weak, i] {
          if (auto r = weak.lock()) r->Note('2', i);
        });
        control = list;
        break;
      }
      case ControlClass::kComboBox: {
        auto* combo = new QComboBox(w);
        combo->setEditable(st.editable_combo);
        // NoInsert keeps Return from adding the typed text as a new item.
        if (st.editable_combo) combo->setInsertPolicy(QComboBox::NoInsert);
        // activated is sent only for the person's choice, so filling or setting the box from the
        // script queues nothing.
        QObject::connect(combo, &QComboBox::activated, w, [weak, i] {
          if (auto r = weak.lock()) r->Note('1', i);
        });
        control = combo;
        break;
      }
    }
    // The object name is the control id: control 1 is named "301".
    control->setObjectName(QString::number(kFirstControlId + i));
    control->setGeometry(du.X(c.x), du.Y(c.y), du.X(c.width), du.Y(c.height));
    if (st.tabstop) control->setFocusPolicy(Qt::StrongFocus);
    // Pushed in description order, so control(i) at [i - 1] matches the spec's control i.
    r.controls.push_back(control);
  }
}

namespace {

using Record = ScriptDialogs::Record;

// Every control gives at least one value: a push button 1 only if it was the last one pressed, a
// multi-line edit one text per line, a list box one text per selected item.
std::vector<ScriptValue> ControlValues(const Record& r, int i) {
  std::vector<ScriptValue> values;
  const ControlStyle& st = r.style(i);
  QWidget* c = r.control(i);
  auto text = [&values](const QString& t) { values.push_back({kString, 0, S(t)}); };
  switch (st.cls) {
    case ControlClass::kButton:
      if (st.kind == kKindPush) {
        values.push_back({kInteger, r.pressed == i ? 1 : 0, {}});
      } else {
        values.push_back({kInteger, static_cast<QAbstractButton*>(c)->isChecked() ? 1 : 0, {}});
      }
      break;
    case ControlClass::kEdit:
      if (auto* e = qobject_cast<QPlainTextEdit*>(c)) {
        for (const QString& line : e->toPlainText().split('\n')) text(line);
      } else {
        text(static_cast<QLineEdit*>(c)->text());
      }
      break;
    case ControlClass::kStatic:
      if (auto* g = qobject_cast<QGroupBox*>(c)) {
        text(g->title());
      } else {
        text(static_cast<QLabel*>(c)->text());
      }
      break;
    case ControlClass::kListBox: {
      auto* list = static_cast<QListWidget*>(c);
      for (int k = 0; k < list->count(); ++k) {
        if (list->item(k)->isSelected()) text(list->item(k)->text());
      }
      break;
    }
    case ControlClass::kComboBox: {
      auto* combo = static_cast<QComboBox*>(c);
      if (combo->isEditable()) {
        text(combo->currentText());
      } else if (combo->currentIndex() >= 0) {
        text(combo->itemText(combo->currentIndex()));
      }
      break;
    }
  }
  // An empty result, such as a list box with nothing selected, becomes a single integer 0.
  if (values.empty()) values.push_back({kInteger, 0, {}});
  return values;
}

// Fails without a message when the text is not an item.
int SelectItem(Runtime& rt, Record& r, int i, const std::vector<ScriptValue>& values) {
  const ControlStyle& st = r.style(i);
  // Only the first value is used, and it must be text; no value clears the selection.
  if (!values.empty() && values[0].kind != kString) return rt.Fail(nullptr);
  const bool none = values.empty();
  const QString wanted = none ? QString() : Q(values[0].text);
  if (st.cls == ControlClass::kListBox) {
    auto* list = static_cast<QListWidget*>(r.control(i));
    if (none) {
      list->clearSelection();
      list->setCurrentRow(-1);
      return 1;
    }
    for (int k = 0; k < list->count(); ++k) {
      if (list->item(k)->text() != wanted) continue;
      // In a single-selection list the old choice is cleared first; a multi-selection list adds to
      // what is selected. Only the first matching item is selected.
      if (!(st.kind & kKindMultiSelect)) list->clearSelection();
      list->item(k)->setSelected(true);
      return 1;
    }
    return rt.Fail(nullptr);
  }
  auto* combo = static_cast<QComboBox*>(r.control(i));
  if (none) {
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) combo->setEditText({});
    return 1;
  }
  if (combo->isEditable()) {
    // An editable combo takes any text as its edit text, whether or not an item matches it.
    combo->setEditText(wanted);
    return 1;
  }
  for (int k = 0; k < combo->count(); ++k) {
    if (combo->itemText(k) == wanted) {
      combo->setCurrentIndex(k);
      return 1;
    }
  }
  return rt.Fail(nullptr);
}

// SETDIALOGITEM on control i >= 1 with its values already read.
int SetItem(Runtime& rt, Record& r, int i, const std::vector<ScriptValue>& values) {
  const ControlStyle& st = r.style(i);
  QWidget* c = r.control(i);
  switch (st.cls) {
    case ControlClass::kButton:
      // A push button accepts an integer but has no state to change.
      if (values.empty() || values[0].kind != kInteger) return rt.Fail("#3");
      if (st.kind != kKindPush) static_cast<QAbstractButton*>(c)->setChecked(values[0].integer != 0);
      return 1;
    case ControlClass::kEdit: {
      QStringList pieces;
      for (const ScriptValue& v : values) {
        if (v.kind != kString) return rt.Fail("Edit control requires STRING data");
        pieces << Q(v.text);
      }
      if (auto* e = qobject_cast<QPlainTextEdit*>(c)) {
        // A single-line edit joins the pieces with nothing between them, so "ab" and "cd" become
        // "abcd"; no values at all empty the edit.
        e->setPlainText(pieces.join('\n'));  // a line break before every piece but the first
      } else {
        static_cast<QLineEdit*>(c)->setText(pieces.join(""));
      }
      return 1;
    }
    case ControlClass::kStatic:
      // Only the first value is shown; later ones are ignored.
      if (values.empty() || values[0].kind != kString) return rt.Fail("#3");
      if (auto* g = qobject_cast<QGroupBox*>(c)) {
        g->setTitle(Q(values[0].text));
      } else {
        static_cast<QLabel*>(c)->setText(Q(values[0].text));
      }
      return 1;
    default:
      return SelectItem(rt, r, i, values);
  }
}

// SETDIALOGLIST on a list or combo box: the selection survives when its
// text is still an item.
int SetList(Record& r, int i, const std::vector<std::string>& items) {
  const ControlStyle& st = r.style(i);
  QStringList texts;
  for (const std::string& item : items) texts << Q(item);
  if (st.cls == ControlClass::kListBox) {
    auto* list = static_cast<QListWidget*>(r.control(i));
    QString kept;
    // Only a single-selection list with exactly one item selected remembers it; the list then
    // re-sorts the new items itself when sorting is on.
    if (!(st.kind & kKindMultiSelect) && list->selectedItems().size() == 1) kept = list->selectedItems()[0]->text();
    if (kept.size() >= kRememberedSelectionLimit) kept.clear();
    list->clear();
    list->addItems(texts);
    if (!kept.isEmpty()) {
      const auto found = list->findItems(kept, Qt::MatchExactly | Qt::MatchCaseSensitive);
      if (!found.isEmpty()) found[0]->setSelected(true);
    }
    return 1;
  }
  auto* combo = static_cast<QComboBox*>(r.control(i));
  // The combo remembers the current item and the edit text and sorts the new items here itself;
  // the edit text is put back after clear() empties it.
  const QString kept = combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()) : QString();
  const QString edit = combo->isEditable() ? combo->currentText() : QString();
  if (st.sorted) texts.sort();
  combo->clear();
  combo->addItems(texts);
  // findText gives -1 when the old item has gone, which leaves nothing selected.
  combo->setCurrentIndex(kept.isEmpty() ? -1 : combo->findText(kept, Qt::MatchExactly | Qt::MatchCaseSensitive));
  if (combo->isEditable()) combo->setEditText(edit);
  return 1;
}

// A control by index (integer) or by name (text, compared exactly). Index 0
// is the dialog; negative indexes are the caller's to judge.
int ResolveControl(Runtime& rt, const Record& r, ValueNode* arg, int* index) {
  if (arg == nullptr) return rt.Fail("#2");
  // An integer is taken as it stands, so 0 names the dialog and a negative value passes through; a
  // text picks the first control with exactly that name.
  const int kind = rt.Evaluate(arg);
  if (kind == kInteger) {
    *index = rt.result().integer;
  } else if (kind == kString) {
    *index = -1;
    for (int i = 1; i <= r.count(); ++i) {
      if (r.desc.controls[static_cast<size_t>(i - 1)].name == rt.result().text) *index = i;
      if (*index == i) break;
    }
    if (*index < 0) return rt.Fail("Cannot locate dialog control ID");
  } else {
    return rt.Fail("#2");
  }
  // An index past the last control fails; an index of 0 or below is left to the caller.
  if (*index > r.count()) return rt.Fail("Cannot locate dialog control ID");
  return 1;
}

}  // namespace

int ScriptDialogs::ResolveDialog(Runtime& rt, ValueNode* arg, std::shared_ptr<Record>* record) {
  // Only open dialogs are found; an id that is unknown or already closed fails.
  if (arg == nullptr || rt.Evaluate(arg) != kInteger) return rt.Fail("#1");
  *record = Find(rt.result().integer);
  if (*record == nullptr) return rt.Fail("Cannot locate dialog box id");
  return 1;
}

void ScriptDialogs::Initialise(Runtime& rt, Record& r) {
  // Quiet for the whole fill, so the initial values queue no handler events.
  ++r.quiet;
  for (int i = 1; i <= r.count(); ++i) {
    const DialogControlSpec& c = r.desc.controls[static_cast<size_t>(i - 1)];
    const ControlClass cls = c.style.cls;
    const bool lists = cls == ControlClass::kListBox || cls == ControlClass::kComboBox;
    // The list is filled before the initial value is set, so a list or combo initial value can
    // select one of those items. A variable that no longer exists is skipped, and non-text
    // elements are dropped.
    if (!c.list.empty() && lists) {
      if (ScriptVariable* v = rt.FindVariable(c.list.c_str(), FindMode::kFind)) {
        std::vector<std::string> items;
        for (const ScriptValue& value : ElementsOf(v)) {
          if (value.kind == kString) items.push_back(value.text);
        }
        SetList(r, i, items);
      }
    }
    if (!c.initial.empty()) {
      if (ScriptVariable* v = rt.FindVariable(c.initial.c_str(), FindMode::kFind)) {
        std::vector<ScriptValue> values = ElementsOf(v);
        // Only edit controls take every element; the others take the first element or none.
        if (cls != ControlClass::kEdit) values.resize(std::min<size_t>(values.size(), 1));
        SetItem(rt, r, i, values);  // a value of the wrong kind leaves the control as it is
      }
    }
    if (c.style.flags & kFlagHidden) r.control(i)->hide();
    if (c.style.flags & kFlagDisabled) r.control(i)->setEnabled(false);
  }
  // Hidden and disabled flags are applied after the values, and quiet is lowered only once every
  // control is set.
  --r.quiet;
  // An owner that is minimised would hide the dialog: centre it on the screen.
  QWidget* owner = r.window->parentWidget();
  if (owner != nullptr && owner->isMinimized() && r.window->screen() != nullptr) {
    const QRect screen = r.window->screen()->geometry();
    r.window->move(screen.center() - QPoint(r.window->width() / 2, r.window->height() / 2));
  }
}

int ScriptDialogs::Dialog(Runtime& rt, ValueNode* args) {
  auto r = std::make_shared<Record>();
  // The id is taken before the description is read, so a failed DIALOG still uses one up.
  r->id = ++last_id_;
  r->rt = &rt;
  if (ReadDialogSpec(rt, args, &r->desc) == kFailed) return kFailed;
  // find gives npos when there is no colon, and substr then keeps the whole text.
  r->handler = r->desc.handler.substr(0, r->desc.handler.find(':'));
  // Newest first, which ModalDialogParent relies on to find the newest modal owner.
  records_.insert(records_.begin(), r);
  Build(r);
  Initialise(rt, *r);
  r->window->show();
  r->window->update();
  // The handler sees 'I' only after the window is shown and filled.
  Handle(rt, r, 'I', 0);
  if (r->desc.modeless) {
    rt.result().integer = r->id;
    return kInteger;
  }
  return RunModal(rt, r);
}

int ScriptDialogs::RunModal(Runtime& rt, const std::shared_ptr<Record>& r) {
  // A restart point thrown from a handler or the pump takes the dialog away.
  struct Guard {
    ScriptDialogs* self;
    std::shared_ptr<Record> r;
    ~Guard() {
      if (r->open) self->Destroy(*r);
    }
  } guard{this, r};
  while (!r->ended) {
    // Blocks until Qt has an event, then lets the run-time drain and serve it; a handler that ends
    // the dialog sets ended.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    rt.PollMessages(true);  // drains the queue, serves the events, takes an interrupt
  }
  const int value = r->end_value;
  if (r->open) Destroy(*r);
  // A cancel ends with -1 and fails without a message, and so does any negative value a handler
  // returns.
  if (value < 0) return rt.Fail(nullptr);
  rt.result().integer = value;
  return kInteger;
}

// A modal dialog's end: the results stored as GETDIALOGITEM stores them.
void ScriptDialogs::End(Runtime& rt, Record& r, int value, bool pressed_counts) {
  // A modeless dialog goes at once and stores no results.
  if (r.desc.modeless) {
    Destroy(r);
    return;
  }
  // A cancel zeroes the pressed button, so every push button stores 0.
  if (!pressed_counts) r.pressed = 0;
  for (int i = 1; i <= r.count(); ++i) {
    const std::string& name = r.desc.controls[static_cast<size_t>(i - 1)].result;
    if (name.empty()) continue;
    // Results go to the named variables that still exist, read before the window is hidden.
    if (ScriptVariable* v = rt.FindVariable(name.c_str(), FindMode::kFind)) StoreArray(rt, v, ControlValues(r, i));
  }
  r.ended = true;
  r.end_value = value;
  if (r.window != nullptr) r.window->hide();
}

void ScriptDialogs::Handle(Runtime& rt, const std::shared_ptr<Record>& r, int code, int index) {
  // A cancel ends a modal dialog with -1 without calling the handler.
  if (code == kCancelEvent) {
    End(rt, *r, -1, false);
    return;
  }
  if (r->handler.empty() || !r->open) return;
  const std::string name = index == 0 ? std::string() : r->desc.controls[static_cast<size_t>(index - 1)].name;
  ValueNode args[4];
  args[0].kind = kInteger, args[0].integer = code;
  args[1].kind = kInteger, args[1].integer = r->id;
  // name lives until the call returns, so the pointer held in the argument stays valid.
  args[2].kind = kString, args[2].text = name.c_str();
  args[3].kind = kInteger, args[3].integer = index;
  for (int k = 0; k < 3; ++k) args[k].next = &args[k + 1];
  // The dialog takes no input while its handler runs (InputGate), also
  // when the handler ends by a restart point.
  int result = kFailed;
  {
    // Depth falls again even when the call unwinds, so InputGate stops refusing input after a
    // restart point.
    ++r->handler_depth;
    struct Depth {
      int& d;
      ~Depth() { --d; }
    } depth{r->handler_depth};
    result = rt.CallByName(r->handler.c_str(), args);
  }
  // The handler may have closed or ended the dialog itself; then nothing more is done.
  if (!r->open || r->ended) return;
  if (r->focus && *r->focus >= 0) {
    QWidget* target = *r->focus == 0 ? static_cast<QWidget*>(r->window) : r->control(*r->focus);
    target->setFocus();
    r->focus.reset();
  }
  // Only a handler call that succeeds ends the dialog. Any returned value ends it: a double is
  // truncated, and a text is turned into an integer.
  if (!Succeeded(result)) return;
  int value = 0;
  switch (result) {
    case kInteger: value = rt.result().integer; break;
    case kDouble: value = TruncateToInt32(rt.result().real); break;
    default: value = CInteger(rt.result().text.c_str()); break;
  }
  End(rt, *r, value, true);
}

void ScriptDialogs::ServeEvents(Runtime& rt) {
  // A snapshot lets handlers open or close dialogs while the loop runs; each record's queue is
  // drained in full.
  const auto snapshot = records_;
  for (const auto& r : snapshot) {
    while (r->open && !r->ended && !r->events.empty()) {
      const auto [code, index] = r->events.front();
      r->events.pop_front();
      Handle(rt, r, code, index);
    }
  }
}

// Events wait for the run-time only when they run a handler: the rest are
// served here, so a modeless dialog cancelled while idle goes at once. A
// modal dialog's events belong to its own loop.
std::shared_ptr<ScriptDialogs::Record> ScriptDialogs::NextWithEvents() {
  const auto snapshot = records_;
  for (const auto& r : snapshot) {
    while (r->desc.modeless && r->open && !r->ended && !r->events.empty()) {
      // Returns at the first event that needs a handler and leaves it queued. Events of a dialog
      // without a handler are dropped, and a cancel destroys the dialog.
      if (r->events.front().first != kCancelEvent && !r->handler.empty()) return r;
      const int code = r->events.front().first;
      r->events.pop_front();
      if (code == kCancelEvent) Destroy(*r);
    }
  }
  return nullptr;
}

std::optional<std::string> ScriptDialogs::NextHandler() {
  const std::shared_ptr<Record> r = NextWithEvents();
  if (r == nullptr) return std::nullopt;
  // Only the handler's name is given; the event stays queued for ServeOneEvent.
  return r->handler;
}

void ScriptDialogs::ServeOneEvent(Runtime& rt) {
  const std::shared_ptr<Record> r = NextWithEvents();
  if (r == nullptr) return;
  const auto [code, index] = r->events.front();
  r->events.pop_front();
  Handle(rt, r, code, index);
}

int ScriptDialogs::SetDialogItem(Runtime& rt, ValueNode* args, int op) {
  std::shared_ptr<Record> r;
  if (ResolveDialog(rt, args, &r) == kFailed) return kFailed;
  int i = 0;
  if (ResolveControl(rt, *r, args->next, &i) == kFailed) return kFailed;
  ValueNode* values = args->next->next;
  // Any negative index, such as -1, destroys a modeless dialog; a modal one cannot be removed this
  // way.
  if (i < 0) {
    if (!r->desc.modeless) return rt.Fail("Cannot destroy a modal dialog box while active");
    Destroy(*r);
    rt.result().integer = 0;
    return kInteger;
  }
  if (i == 0) {
    // Index 0 sets the dialog's caption from a text.
    if (values == nullptr || rt.Evaluate(values) != kString) return rt.Fail("#3");
    r->window->setWindowTitle(Q(rt.result().text));
  } else {
    const ControlClass cls = r->style(i).cls;
    const bool lists = cls == ControlClass::kListBox || cls == ControlClass::kComboBox;
    struct Quiet {
      int& q;
      ~Quiet() { --q; }
    };
    if (op == 2) {
      // SETDIALOGLIST applies only to list and combo boxes and fails without a message on other
      // controls.
      if (!lists) return rt.Fail(nullptr);
      std::vector<std::string> items;
      if (CollectTexts(rt, values, "List box requires STRING data", &items) == kFailed) return kFailed;
      ++r->quiet;
      // Quiet's destructor lowers the count again on every return, including a failure in SetItem.
      Quiet quiet{r->quiet};
      SetList(*r, i, items);
    } else {
      std::vector<ScriptValue> read;
      if (cls == ControlClass::kEdit) {
        std::vector<std::string> texts;
        if (CollectTexts(rt, values, "Edit control requires STRING data", &texts) == kFailed) return kFailed;
        for (std::string& t : texts) read.push_back({kString, 0, std::move(t)});
      } else if (values != nullptr) {
        const int kind = rt.Evaluate(values);
        if (!Succeeded(kind)) return rt.Fail("#3");
        read.push_back({static_cast<NodeKind>(kind), rt.result().integer, rt.result().text});
      }
      ++r->quiet;
      Quiet quiet{r->quiet};
      if (SetItem(rt, *r, i, read) == kFailed) return kFailed;
    }
  }
  if (r->window != nullptr) r->window->update();
  rt.result().integer = 0;
  return kInteger;
}

int ScriptDialogs::GetDialogItem(Runtime& rt, ValueNode* args) {
  std::shared_ptr<Record> r;
  if (ResolveDialog(rt, args, &r) == kFailed) return kFailed;
  int i = 0;
  if (ResolveControl(rt, *r, args->next, &i) == kFailed) return kFailed;
  // Index 0, the dialog, has no values to read.
  if (i < 1) return rt.Fail("Cannot locate dialog control ID");
  ValueNode* name = args->next->next;
  // The third argument must be a bare variable name, not an expression.
  if (name == nullptr || name->kind != kName) return rt.Fail("#3");
  ScriptVariable* v = rt.FindVariable(name->text, FindMode::kFind);
  if (v == nullptr) return rt.Fail("No such variable");
  const std::vector<ScriptValue> values = ControlValues(*r, i);
  StoreArray(rt, v, values);
  // Returns how many values were stored: a list box with two items selected gives 2.
  rt.result().integer = static_cast<int32_t>(values.size());
  return kInteger;
}

int ScriptDialogs::SetDialogState(Runtime& rt, ValueNode* args) {
  std::shared_ptr<Record> r;
  if (ResolveDialog(rt, args, &r) == kFailed) return kFailed;
  int i = 0;
  if (ResolveControl(rt, *r, args->next, &i) == kFailed) return kFailed;
  if (i < 0) return rt.Fail("Cannot locate dialog control ID");
  ValueNode* state = args->next->next;
  if (state == nullptr || rt.Evaluate(state) != kInteger) return rt.Fail("#3");
  QWidget* target = i == 0 ? static_cast<QWidget*>(r->window) : r->control(i);
  // States are character codes; any other value is accepted and changes nothing.
  switch (rt.result().integer) {
    case '+': target->setEnabled(true); break;
    case '-': target->setEnabled(false); break;
    case 'F':
    case 'f':
      target->setFocus();
      if (r->handler_depth > 0) r->focus = i;  // the handler's return would move it again
      break;
    case 'N':
    case 'n': target->hide(); break;
    case 'Y':
    case 'y': target->show(); break;
    default: break;
  }
  r->window->update();
  rt.result().integer = 0;
  return kInteger;
}

int ScriptDialogs::CheckDialog(Runtime& rt, ValueNode* args) {
  std::shared_ptr<Record> r;
  // The dialog id is checked only so that an unknown id fails; serving covers every dialog.
  if (ResolveDialog(rt, args, &r) == kFailed) return kFailed;
  bool wait = false;
  if (args->next != nullptr) {
    if (rt.Evaluate(args->next) != kInteger) return rt.Fail("#2");
    wait = rt.result().integer != 0;
  }
  // A non-zero wait blocks until Qt has an event; then the run-time serves whatever is queued.
  if (wait) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  rt.PollMessages(true);
  rt.result().integer = 0;
  return kInteger;
}

}  // namespace kmorv
