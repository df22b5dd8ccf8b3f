/*
 * Mirrors DetailsModel in a Qt tree and text edit. Each tree item keeps its data and both image
 * indices in user roles. Selecting an item swaps its icon and asks the model for text using the
 * root-first path of item data; that same path restores the selection after a rebuild. The job
 * import is split into BeginJobImport, the fetch and StoreFetchedJob, run in a row by
 * AutoImportJobDetails or across threads by ImportJobDetailsFromWorker. OnInitDialog creates the
 * text metrics, and no text is shown before it runs.
 */
#include "details_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/unit/current_unit.h"
#include "core/config/settings.h"
#include "page_text.h"
#include "gui/printing/qt_text_metrics.h"

namespace kestrova {
namespace {

// Data and both image indices live in user roles on column 0, so a tree item maps back to the
// model without a side table.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;

const QIcon& TreeIcon(int image) {
  static const QIcon kIcons[] = {
      PageIcon(QColor(0x3a, 0x7b, 0xd5), 'M'),  // the unit
      PageIcon(QColor(0x90, 0xa4, 0xae), '\0'),  // a leaf
      PageIcon(QColor(0xe0, 0xb0, 0x40), '+'),  // a closed folder
      PageIcon(QColor(0xe0, 0xb0, 0x40), '-'),  // an open folder
  };
  // The array order follows DetailsImage; an out-of-range index is clamped to the first or last
  // icon.
  return kIcons[std::clamp(image, 0, 3)];
}

void AddItems(QTreeWidgetItem* parent, const DetailsItem& item) {
  auto* node = new QTreeWidgetItem(parent);
  node->setText(0, QString::fromStdString(item.text));
  node->setIcon(0, TreeIcon(item.image));
  node->setData(0, kDataRole, item.data);
  node->setData(0, kImageRole, item.image);
  node->setData(0, kSelectedImageRole, item.selected_image);
  for (const DetailsItem& child : item.children) AddItems(node, child);
  node->setExpanded(item.expanded);
}

// Both halves do nothing; Absent() returns one shared instance of it.
class AbsentDetailsView final : public DetailsView {
 public:
  void BeginJobImport() override {}
  void StoreFetchedJob(JobFetch) override {}
};

}  // namespace

DetailsView& DetailsView::Absent() {
  static AbsentDetailsView absent;
  return absent;
}

void ImportJobDetailsFromWorker(const UnitServices& services, const std::string& imei_digits,
                                bool typed_in) {
  if (cfg::DbJob == 0) return;
  SendToView<DetailsView>(UIREQ_DO_MODAL, 0, [](DetailsView& page) { page.BeginJobImport(); });
  // The fetch runs on the calling thread between the two window-thread requests, so it reaches the
  // operator only through the services.
  JobFetch fetch = FetchJobDetails(services, imei_digits, typed_in);
  SendToView<DetailsView>(UIREQ_DO_MODAL, 0, [&](DetailsView& page) {
    // If another unit became current during the fetch, the answer is dropped and Edit Details
    // stays as BeginJobImport left it.
    if (TheCurrentUnit().CurrentImeiDigits() == imei_digits) page.StoreFetchedJob(std::move(fetch));
  });
}

CDetailsDlg::CDetailsDlg(const UnitServices& services, QWidget* parent)
    : QWidget(parent), kui::ControlHost(IDD_DETAILS), services_(services) {
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  text_ = new QTextEdit(this);
  SetUpPageText(text_);
  // Both widgets send their events through eventFilter, so the page's function keys work wherever
  // the focus is.
  tree_->installEventFilter(this);
  text_->installEventFilter(this);
  RegisterControl(IDC_UNIT_TREE, tree_);
  RegisterControl(IDC_DETAILS_TEXT, text_);

  auto* buttons = new QHBoxLayout;
  const std::pair<int, const char*> kButtons[] = {{IDC_EDIT_DETAILS, "&Edit Details"},
                                                  {IDC_DETAILS_PRINT, "&Print"}};
  for (const auto& [id, label] : kButtons) {
    auto* button = new QPushButton(QString::fromLatin1(label), this);
    button->setAutoDefault(false);
    RegisterControl(id, button);  // its clicks reach OnCommand(id)
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  SetCommandHandler(IDC_EDIT_DETAILS, [this] { OnEditDetails(); });
  SetCommandHandler(IDC_DETAILS_PRINT, [this] { OnPrint(); });
  connect(tree_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
            // The previous item gets back its normal icon and the new one its selected icon, both
            // read from the roles, before the text is shown.
            if (previous != nullptr) {
              previous->setIcon(0, TreeIcon(previous->data(0, kImageRole).toInt()));
            }
            if (current != nullptr) {
              current->setIcon(0, TreeIcon(current->data(0, kSelectedImageRole).toInt()));
            }
            ShowItem(current);
          });

  auto* side = new QVBoxLayout;
  side->addWidget(tree_, 1);
  side->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(side, 1);
  layout->addWidget(text_, 2);
}

CDetailsDlg::~CDetailsDlg() = default;

bool CDetailsDlg::OnInitDialog() {
  // The metrics exist only from here on; until then ShowItem clears the text instead of asking the
  // model.
  metrics_ = std::make_unique<QtTextMetrics>(text_->font());
  EnableControl(IDC_DETAILS_PRINT, false);
  SetUnit(std::nullopt);
  return kui::ControlHost::OnInitDialog();
}

void CDetailsDlg::RebuildTree() {
  // The selection is saved as a data path because clearing deletes the items it points to.
  const std::vector<int> selected = DataPath(tree_->currentItem());
  {
    // Signals are blocked, so clearing and reselecting fire no currentItemChanged; callers that
    // need the text redrawn call RefreshDetail themselves.
    const QSignalBlocker block(tree_);
    tree_->clear();
    if (model_.tree()) {
      auto* root = new QTreeWidgetItem(tree_);
      const DetailsItem& item = *model_.tree();
      root->setText(0, QString::fromStdString(item.text));
      root->setIcon(0, TreeIcon(item.image));
      root->setData(0, kDataRole, item.data);
      root->setData(0, kImageRole, item.image);
      root->setData(0, kSelectedImageRole, item.selected_image);
      for (const DetailsItem& child : item.children) AddItems(root, child);
      root->setExpanded(item.expanded);
    }
    // The old selection comes back only if the same path still exists; for example, a run of a
    // visit that the new history dropped is gone.
    if (QTreeWidgetItem* again = FindItem(selected)) tree_->setCurrentItem(again);
  }
}

std::vector<int> CDetailsDlg::DataPath(const QTreeWidgetItem* item) const {
  std::vector<int> path;
  // Inserting at the front while climbing gives the root-first order that ShowItem and FindItem
  // expect; a null item gives an empty path.
  for (; item != nullptr; item = item->parent()) path.insert(path.begin(), item->data(0, kDataRole).toInt());
  return path;
}

QTreeWidgetItem* CDetailsDlg::FindItem(const std::vector<int>& data_path) const {
  if (data_path.empty() || tree_->topLevelItemCount() == 0) return nullptr;
  QTreeWidgetItem* item = tree_->topLevelItem(0);
  if (item->data(0, kDataRole).toInt() != data_path[0]) return nullptr;
  for (size_t i = 1; i < data_path.size(); ++i) {
    QTreeWidgetItem* next = nullptr;
    // Takes the first child with matching data; the model gives siblings distinct data, so at most
    // one child can match.
    for (int c = 0; c < item->childCount() && next == nullptr; ++c) {
      if (item->child(c)->data(0, kDataRole).toInt() == data_path[i]) next = item->child(c);
    }
    if (next == nullptr) return nullptr;
    item = next;
  }
  return item;
}

void CDetailsDlg::ShowItem(const QTreeWidgetItem* item) {
  EnableControl(IDC_DETAILS_PRINT, false);
  if (item == nullptr || metrics_ == nullptr) {
    SetPageText(text_, "", {});
    return;
  }
  const DetailText detail =
      model_.ShowItem(DataPath(item), *metrics_, std::max(text_->viewport()->width(), 1));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SetPageText(text_, detail.text, detail.stops_px);
  QApplication::restoreOverrideCursor();
  EnableControl(IDC_DETAILS_PRINT, detail.print_enabled);
}

void CDetailsDlg::RefreshDetail() { ShowItem(tree_->currentItem()); }

void CDetailsDlg::SetUnit(const std::optional<std::string>& imei_text) {
  // The tree is cleared with signals blocked before RebuildTree, so RebuildTree finds no selection
  // to restore.
  SetPageText(text_, "", {});
  model_.SetUnit(imei_text);
  EnableControl(IDC_EDIT_DETAILS, false);
  {
    const QSignalBlocker block(tree_);
    tree_->clear();
  }
  EnableControl(IDC_DETAILS_PRINT, false);
  RebuildTree();
}

void CDetailsDlg::SetUnitLabel(const std::string& imei_text) {
  model_.SetUnitLabel(imei_text);
  // Only the root's label changes; nothing is rebuilt, so the selection and the shown text stay.
  if (tree_->topLevelItemCount() > 0 && model_.tree()) {
    tree_->topLevelItem(0)->setText(0, QString::fromStdString(model_.tree()->text));
  }
}

void CDetailsDlg::SetHistory(DatalogList history) {
  model_.SetHistory(std::move(history));
  RebuildTree();
  RefreshDetail();
}

void CDetailsDlg::SetJobRecord(std::optional<JobRecord> job) {
  model_.SetJob(std::move(job));
  RefreshDetail();
}

void CDetailsDlg::BeginJobImport() {
  if (cfg::DbJob == 0) return;
  model_.EnableEdit(false);
  EnableControl(IDC_EDIT_DETAILS, false);
}

void CDetailsDlg::StoreFetchedJob(JobFetch fetch) {
  // An unattempted fetch leaves both the job and Edit Details untouched.
  if (!fetch.attempted) return;
  if (fetch.job) {
    model_.SetJob(std::move(fetch.job));
    RefreshDetail();
  }
  // Edit Details is enabled even when nothing was found, and the model keeps whatever job it
  // already held.
  model_.EnableEdit(true);
  EnableControl(IDC_EDIT_DETAILS, true);
}

void CDetailsDlg::AutoImportJobDetails(const std::string& imei_digits, bool typed_in) {
  BeginJobImport();
  StoreFetchedJob(FetchJobDetails(services_, imei_digits, typed_in));
}

void CDetailsDlg::OnEditDetails() {
  if (!services_.edit_job) return;
  // edit_job edits the model's job in place, and the text is redrawn only when it returns true.
  if (services_.edit_job(model_.job_for_edit())) RefreshDetail();
}

void CDetailsDlg::OnPrint() {
  const std::vector<int> path = DataPath(tree_->currentItem());
  const size_t n = path.size();
  // Printing needs a run item: at least three path entries, a parent that is the results folder
  // and a non-negative run index. The entry above that is the visit index.
  if (n < 3 || path[n - 2] != DETAILS_RESULTS || path[n - 1] < 0) return;
  const RunRecord* run = model_.RunAt(path[n - 3], path[n - 1]);
  // RunAt returns null when the run is gone, and then nothing is printed.
  if (run != nullptr && services_.print_run_report) services_.print_run_report(*run, 0, 1);
}

bool CDetailsDlg::eventFilter(QObject* watched, QEvent* event) {
  // A key that the page handler consumes stops here; every other event goes to the default filter.
  if (FilterPageKeys(event, function_key_handler)) return true;
  return QWidget::eventFilter(watched, event);
}

}  // namespace kestrova
