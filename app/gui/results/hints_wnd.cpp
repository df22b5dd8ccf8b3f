/*
 * Builds the Repair Hints window from a dialog (CHintsDlg) embedded in a plain top-level widget
 * (CHintsWnd). CHintsWnd::ShowHints passes a run copy and the hints to the dialog. The dialog
 * sorts the hints, refills the failure list and shows statistics for row 0; after that, the list's
 * current-row signal and the limit edit redraw the statistics tree. On the dialog's first fill it
 * measures the list font, builds the result column layout and installs a delegate that paints
 * tab-separated entries at those pixel stops.
 */
#include "hints_wnd.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/bridge/string_table.h"
#include "hints_model.h"
#include "kui/ddx.h"
#include "gui/printing/qt_text_metrics.h"
#include "kui/strings.h"

namespace kestrova {

namespace {

inline constexpr int kStrRepairHints = 27161;
inline constexpr int kStrSection = 28014;
inline constexpr int kListWidth = 560;

// Draws list entries with their TAB columns at fixed pixel stops.
class TabStopDelegate final : public QStyledItemDelegate {
 public:
  // The delegate keeps a pointer to the dialog's `stops_` and reads it on every paint, so that
  // vector must outlive the delegate.
  TabStopDelegate(const std::vector<int>* stops, QObject* parent)
      : QStyledItemDelegate(parent), stops_(stops) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The style draws the background and selection with the text removed. The text is then drawn
    // here so that its TAB characters land on the layout's stops instead of Qt's default tab
    // width.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    QTextOption layout;
    QList<QTextOption::Tab> tabs;
    for (int stop : *stops_) {
      if (stop > 0) tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
    }
    layout.setTabs(tabs);
    layout.setWrapMode(QTextOption::NoWrap);
    painter->save();
    painter->setPen(opt.palette.color(
        opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    // Two pixels of left inset. The pen follows the selection state, so selected entries use the
    // highlighted-text colour.
    painter->drawText(QRectF(opt.rect.adjusted(2, 0, 0, 0)), text, layout);
    painter->restore();
  }

 private:
  const std::vector<int>* stops_;
};

}  // namespace

// Controls are registered under their dialog ids so that the dialog helpers (DDX, SetDlgItemText)
// can find them by id.
CHintsDlg::CHintsDlg(QWidget* parent) : kui::Dialog(IDD_HINTS, parent) {
  auto* heading = new QLabel(QStringLiteral("Test Failures:"), this);
  failures_ = new QListWidget(this);
  failures_->setSelectionMode(QAbstractItemView::SingleSelection);
  failures_->setMinimumWidth(kListWidth);
  auto* limit = new QLineEdit(this);
  limit->setMaximumWidth(50);
  statistics_ = new QTreeWidget(this);
  statistics_->setRootIsDecorated(false);
  statistics_->setColumnCount(4);
  statistics_->setMinimumWidth(kListWidth);
  RegisterControl(IDC_HINTS_HEADING, heading);
  RegisterControl(IDC_HINTS_FAILURES, failures_);
  RegisterControl(IDC_HINTS_LIMIT, limit);
  RegisterControl(IDC_HINTS_STATISTICS, statistics_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(failures_);
  layout->addWidget(new QLabel(QStringLiteral("Repair Statistics for selected failure:"), this));
  auto* limit_row = new QHBoxLayout;
  limit_row->addWidget(new QLabel(QStringLiteral("Limit sections to"), this));
  limit_row->addWidget(limit);
  limit_row->addWidget(new QLabel(QStringLiteral("entries"), this));
  limit_row->addStretch();
  layout->addLayout(limit_row);
  layout->addWidget(statistics_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(MakeButton(IDC_HINTS_HELP, QStringLiteral("Help")));
  layout->addLayout(buttons);
  SetCommandHandler(IDC_HINTS_HELP, [this] { OnHelp(); });

  // Row -1, which an emptied list reports, shows nothing.
  connect(failures_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) ShowStatistics(row);
  });
  // editingFinished fires on Enter or when the edit loses focus.
  connect(limit, &QLineEdit::editingFinished, this, [this] { ApplyLimit(); });
  // Puts the starting value of m_limit into the edit.
  UpdateData(false);
}

void CHintsDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_HINTS_LIMIT, m_limit);
}

void CHintsDlg::ApplyLimit() {
  // The statistics are rebuilt only when the accepted value differs from the previous one.
  const int before = m_limit;
  // A text that is no integer is refused here, with the standard prompt.
  if (!UpdateData(true)) return;
  // currentRow() can be -1 here, and ShowStatistics then clears the tree and stops.
  if (m_limit != before) ShowStatistics(failures_->currentRow());
}

std::vector<int> CHintsDlg::tab_stops() const {
  return {layout_.tab_stops.begin(), layout_.tab_stops.end()};
}

void CHintsDlg::ShowHints(RunChain copy, HintList hints, const std::string& imei_text,
                          const std::string& run_label) {
  copy_ = std::move(copy);
  hints_ = SortHintsForUnit(std::move(hints), imei_text);
  SetDlgItemText(IDC_HINTS_HEADING, QString::fromStdString(FailuresHeading(imei_text, run_label)));
  // The layout, delegate and column widths are set only on the first call; later calls keep that
  // first layout.
  if (!initialised_) {
    // Qt lays the list out in pixels already: the layout's stops are used
    // as they are, without Windows' dialog-unit conversion.
    metrics_ = std::make_unique<QtTextMetrics>(failures_->font());
    // The width is at least kListWidth, so a list that has not been shown yet, with a small
    // viewport, still gets a usable layout.
    InitResultColumnsForWindow(*metrics_, std::max(failures_->viewport()->width(), kListWidth),
                               &layout_, false);
    // `stops_` is a member so that the delegate's pointer stays valid for the dialog's lifetime.
    stops_ = tab_stops();
    failures_->setItemDelegate(new TabStopDelegate(&stops_, failures_));
    const int width = std::max(statistics_->viewport()->width(), kListWidth);
    // Column widths are percentages of the tree width. At 560 pixels they come to 168, 56, 56 and
    // 280.
    const int percent[] = {30, 10, 10, 50};
    QStringList titles;
    for (int column = 0; column < 4; ++column) {
      // The four header titles come from four consecutive string ids, starting at kStrSection.
      titles << kui::Q(LoadStr(kStrSection + column));
      statistics_->setColumnWidth(column, width * percent[column] / 100);
    }
    statistics_->setHeaderLabels(titles);
    initialised_ = true;
  }
  std::vector<std::string> lines;
  // Without a copy, the list holds only the "no results" entry.
  if (copy_) lines = FailureLines(*copy_, layout_);
  failure_lines_ = static_cast<int>(lines.size());
  // The blocker keeps clear() and setCurrentRow() from running ShowStatistics on each change. The
  // explicit call at the end does it once.
  const QSignalBlocker block(failures_);
  failures_->clear();
  for (const std::string& entry : FailureListEntries(lines)) {
    failures_->addItem(QString::fromStdString(entry));
  }
  failures_->setCurrentRow(0);
  ShowStatistics(0);
}

void CHintsDlg::ShowStatistics(int index) {
  statistics_->clear();
  // With no failure lines, the combined row 0 shows nothing either.
  if (failure_lines_ == 0 || index < 0) return;
  for (const HintRow& row : StatisticsRows(hints_, index, m_limit)) {
    auto* item = new QTreeWidgetItem(statistics_);
    item->setText(0, QString::fromStdString(row.section));
    item->setText(1, QString::fromStdString(row.count));
    item->setText(2, QString::fromStdString(row.percentage));
    item->setText(3, QString::fromStdString(row.path));
  }
}

// The dialog is turned back into a plain child widget that fills the window without margins, and
// focus is passed to it.
CHintsWnd::CHintsWnd(std::function<void()> state_changed, QWidget* parent)
    : QWidget(parent, Qt::Window), state_changed_(std::move(state_changed)) {
  setWindowTitle(kui::Q(LoadStr(kStrRepairHints)));
  dialog_ = new CHintsDlg(this);
  dialog_->setWindowFlags(Qt::Widget);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(dialog_);
  setFocusProxy(dialog_);
}

void CHintsWnd::ShowHints(RunChain copy, HintList hints, const std::string& imei_text,
                          const std::string& run_label) {
  if (copy) {
    dialog_->ShowHints(std::move(copy), std::move(hints), imei_text, run_label);
    // The size is fixed once, from the first filled dialog.
    if (!sized_) {
      // The client area fits the dialog exactly, and stays so.
      setFixedSize(sizeHint());
      sized_ = true;
    }
    showNormal();
    raise();
    activateWindow();
    shown_ = true;
  } else {
    hide();
    shown_ = false;
  }
  if (state_changed_) state_changed_();
}

// This does nothing while the window is hidden. A closed window therefore reopens only through
// ShowHints.
void CHintsWnd::Restore() {
  if (!shown_) return;
  showNormal();
  raise();
  activateWindow();
}

// The close is refused, so the window and its dialog survive. The window is hidden and reported as
// no longer shown.
void CHintsWnd::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
  shown_ = false;
  if (state_changed_) state_changed_();
}

// Focus arriving at the frame is passed on to the dialog.
void CHintsWnd::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  dialog_->setFocus();
}

}  // namespace kestrova
