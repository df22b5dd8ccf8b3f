/*
 * Shows an AutoResultsModel in Qt widgets: a run list with Print, Hints and Notes buttons beside
 * the run's text. Each view request and operator action goes to the model first. Sync then copies
 * the model's rows, selection, text and button flags into the widgets, reusing list items and
 * appending text when the model only grew. Button clicks and the Enable/Inhibit menu actions
 * arrive as command ids through the control host's handlers. Keys on the list and the text pass
 * through the function-key handler first.
 */
#include "auto_results_page.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "core/bridge/core_strings.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "page_text.h"
#include "gui/printing/qt_text_metrics.h"
#include "kui/list_choice.h"

namespace kestrova {
namespace {

constexpr int kStrNoHints = 27457;
// The width the column layout is made for while the page is not laid out.
constexpr int kMinimumTextWidth = 640;

// The icons are made once, on first use, and shared. An icon value outside 0 to 5 is clamped, so 7
// draws the inhibited image and -1 the in-progress one.
const QIcon& RunIconImage(int icon) {
  static const QIcon kIcons[] = {
      PageIcon(QColor(0x3a, 0x7b, 0xd5), '>'),  // in progress
      PageIcon(QColor(0x2e, 0x9e, 0x44), 'P'),  // passed
      PageIcon(QColor(0xc6, 0x28, 0x28), 'F'),  // failed
      PageIcon(QColor(0x9e, 0x9e, 0x9e), 'A'),  // aborted
      PageIcon(QColor(0xe0, 0x7b, 0x00), 'A'),  // aborted with failures
      PageIcon(QColor(0x60, 0x60, 0x60), '-'),  // inhibited
  };
  return kIcons[std::clamp(icon, 0, 5)];
}

std::vector<int> Stops(const ResultColumns& layout) {
  return {layout.tab_stops.begin(), layout.tab_stops.end()};
}

}  // namespace

CTestResultsDlg::CTestResultsDlg(TestRunList& store, const UnitServices& services, QWidget* parent)
    : QWidget(parent),
      kui::ControlHost(IDD_TEST_RESULTS),
      services_(services),
      model_(store, layout_) {
  list_ = new QListWidget(this);
  list_->setViewMode(QListView::ListMode);
  list_->setIconSize(QSize(16, 16));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setWordWrap(false);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  text_ = new QTextEdit(this);
  SetUpPageText(text_);
  // A run chosen with the keys is shown as a clicked one is (first, so that
  // the function keys' filter below still sees every key first).
  auto* choice = new kui::ListChoice(list_);
  connect(choice, &kui::ListChoice::chosen, this, [this](int row) { OnRowClicked(row); });
  text_->installEventFilter(this);
  list_->installEventFilter(this);
  RegisterControl(IDC_RUN_LIST, list_);
  RegisterControl(IDC_RESULTS_TEXT, text_);

  auto* buttons = new QHBoxLayout;
  const std::pair<int, const char*> kButtons[] = {
      {IDC_RESULTS_PRINT, "&Print"}, {IDC_RESULTS_HINTS, "H&ints"}, {IDC_RESULTS_NOTES, "&Notes"}};
  for (const auto& [id, label] : kButtons) {
    auto* button = new QPushButton(QString::fromLatin1(label), this);
    button->setAutoDefault(false);
    RegisterControl(id, button);  // its clicks reach OnCommand(id)
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  SetCommandHandler(IDC_RESULTS_PRINT, [this] { OnPrint(); });
  SetCommandHandler(IDC_RESULTS_HINTS, [this] { OnHints(); });
  SetCommandHandler(IDC_RESULTS_NOTES, [this] {
    if (services_.run_notes_command) services_.run_notes_command();
  });
  SetCommandHandler(ID_ENABLE_RESULT_SET, [this] { OnResultSetCommand(ID_ENABLE_RESULT_SET); });
  SetCommandHandler(ID_INHIBIT_RESULT_SET, [this] { OnResultSetCommand(ID_INHIBIT_RESULT_SET); });

  // A click outside any item gives no menu. Building a menu for a row also selects and shows that
  // run.
  connect(list_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QListWidgetItem* item = list_->itemAt(pos);
    if (item == nullptr) return;
    if (QMenu* menu = ContextMenuFor(list_->row(item))) menu->popup(list_->mapToGlobal(pos));
  });

  auto* side = new QVBoxLayout;
  side->addWidget(list_, 1);
  side->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(side, 1);
  layout->addWidget(text_, 3);
}

CTestResultsDlg::~CTestResultsDlg() = default;

bool CTestResultsDlg::OnInitDialog() {
  // The column layout is measured with the text edit's own font. A viewport narrower than
  // kMinimumTextWidth, as before the page is laid out, is measured as 640 wide.
  QFont font = text_->font();
  text_->setFont(font);
  metrics_ = std::make_unique<QtTextMetrics>(font);
  InitResultColumnsForWindow(*metrics_, std::max(text_->viewport()->width(), kMinimumTextWidth),
                             &layout_, false);
  list_->clear();
  model_.Initialise();
  // -1 differs from every generation the model gives, since those start at 0 and only grow, so the
  // first Sync replaces the text rather than appending.
  shown_generation_ = -1;
  Sync();
  return kui::ControlHost::OnInitDialog();
}

void CTestResultsDlg::Sync() {
  const std::vector<RunRow>& rows = model_.rows();
  while (list_->count() > static_cast<int>(rows.size())) delete list_->takeItem(list_->count() - 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    const QString text = QString::fromStdString(rows[i].text);
    QListWidgetItem* item = list_->item(static_cast<int>(i));
    if (item == nullptr) item = new QListWidgetItem(list_);
    if (item->text() != text) item->setText(text);
    item->setIcon(RunIconImage(rows[i].icon));
    item->setData(Qt::UserRole, rows[i].icon);
  }
  if (model_.selected_row() >= 0 && model_.selected_row() < list_->count()) {
    list_->setCurrentRow(model_.selected_row());
  }

  const std::string& text = model_.text();
  // The text is replaced when the model bumped its generation or the text shrank; otherwise only
  // the new tail is appended. Example: 120 bytes shown and 180 now, in the same generation, append
  // the last 60.
  if (model_.text_generation() != shown_generation_ || text.size() < shown_length_) {
    SetPageText(text_, text, Stops(layout_));
    shown_generation_ = model_.text_generation();
  } else if (text.size() > shown_length_) {
    AppendPageText(text_, text.substr(shown_length_));
  }
  shown_length_ = text.size();

  EnableControl(IDC_RESULTS_PRINT, model_.print_enabled());
  EnableControl(IDC_RESULTS_HINTS, model_.hints_enabled());
  EnableControl(IDC_RESULTS_NOTES, model_.notes_enabled());
}

void CTestResultsDlg::OnRunsInserted(int count) {
  model_.OnRunsInserted(count);
  Sync();
}
void CTestResultsDlg::OnRunStarted(int index) {
  model_.OnRunStarted(index);
  Sync();
}
void CTestResultsDlg::OnRunEnded(int index) {
  model_.OnRunEnded(index);
  Sync();
}
void CTestResultsDlg::OnResultAdded(const RunRecord* run, const ResultRecord* result) {
  model_.OnResultAdded(run, result);
  Sync();
}
void CTestResultsDlg::OnRunDiscarded() {
  // With no row listed the model has nothing to update, but the store's last run is still deleted.
  if (model_.GetRowCount() == 0) {
    model_.store().DeleteLastRun();
    return;
  }
  model_.OnRunDiscarded();
  Sync();
}
void CTestResultsDlg::OnRunRenamed(int index) {
  model_.OnRunRenamed(index);
  Sync();
}
void CTestResultsDlg::SetUnit(const std::string& imei_text, bool keep_last, bool clear) {
  model_.SetUnit(imei_text, keep_last, clear);
  Sync();
  // Any open hints window is closed on every unit change, whether or not the rows were cleared.
  if (services_.hide_hints) services_.hide_hints();
}
void CTestResultsDlg::SetUnitText(const std::string& imei_text) { model_.SetUnitText(imei_text); }
void CTestResultsDlg::UpdateButtons() {
  model_.UpdateButtons();
  Sync();
}
void CTestResultsDlg::SetHistoryBusy(bool busy) {
  model_.SetHistoryBusy(busy);
  Sync();
}

void CTestResultsDlg::OnRowClicked(int row) {
  // Negative rows, as from a choice of no item, are ignored.
  if (row < 0) return;
  model_.SelectRow(row);
  model_.ShowRun(row);
  Sync();
}

QMenu* CTestResultsDlg::ContextMenuFor(int row) {
  if (row < 0 || row >= model_.GetRowCount()) return nullptr;
  context_row_ = row;
  model_.SelectRow(row);
  model_.ShowRun(row);
  Sync();
  // Only one menu exists at a time: the previous one is deleted when the next is built, and the
  // page is its parent.
  delete menu_;
  menu_ = new QMenu(this);
  // The check marks show the run's current state, with exactly one of the two checked.
  const bool enabled = model_.IsRunEnabled(row);
  QAction* enable = menu_->addAction(QStringLiteral("&Enable Result Set"));
  QAction* inhibit = menu_->addAction(QStringLiteral("&Inhibit Result Set"));
  enable->setCheckable(true);
  inhibit->setCheckable(true);
  enable->setChecked(enabled);
  inhibit->setChecked(!enabled);
  // The actions go through OnCommand, so the handlers registered in the constructor apply them to
  // context_row_.
  connect(enable, &QAction::triggered, this, [this] { OnCommand(ID_ENABLE_RESULT_SET); });
  connect(inhibit, &QAction::triggered, this, [this] { OnCommand(ID_INHIBIT_RESULT_SET); });
  return menu_;
}

void CTestResultsDlg::OnResultSetCommand(int id) {
  if (context_row_ < 0) return;
  // Any id other than ID_ENABLE_RESULT_SET inhibits the run.
  model_.SetRunEnabled(context_row_, id == ID_ENABLE_RESULT_SET ? 1 : 0);
  Sync();
}

void CTestResultsDlg::OnPrint() {
  const RunRecord* run = model_.SelectedRun();
  // Nothing is printed without a selected run and a print service.
  if (run == nullptr || !services_.print_run_report) return;
  services_.print_run_report(*run, 0, 1);
}

void CTestResultsDlg::OnHints() {
  const int row = model_.selected_row();
  const RunRecord* run = model_.SelectedRun();
  if (run == nullptr) return;
  // The hints service gets a copy of the run's failures, the unit text reduced to digits, the
  // formatted IMEI and the row's text. When it shows nothing, the no-hints message appears
  // instead.
  RunChain failures = model_.store().CopyRunFailures(*run);
  const std::string digits = DigitsOnly(model_.unit_text());
  const std::string row_text = model_.rows()[row].text;
  if (services_.show_hints &&
      services_.show_hints(digits, std::move(failures), FormatImei(digits, -1), row_text)) {
    return;
  }
  ShowMessage(kStrNoHints, kStrKestrova, kMbOk, 0);
}

bool CTestResultsDlg::eventFilter(QObject* watched, QEvent* event) {
  // Keys that the function-key filter uses stop here and reach neither the list nor the text.
  if (FilterPageKeys(event, function_key_handler)) return true;
  return QWidget::eventFilter(watched, event);
}

}  // namespace kestrova
