#include "main_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "about_splash.h"
#include "gui/results/auto_results_page.h"
#include "gui/main/model/command_line.h"
#include "cdlib.h"
#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/run/current_script.h"
#include "core/unit/current_unit.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/config/password.h"
#include "core/results/results_store.h"
#include "gui/results/hints_wnd.h"
#include "core/config/services.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "gui/results/details_page.h"
#include "gui/gonogo/gonogo_dlg.h"
#include "kui/help.h"
#include "kui/message_box.h"
#include "kui/strings.h"
#include "kui/window_fit.h"
#include "gui/results/page_text.h"
#include "gui/unit/history_takeover.h"
#include "gui/main/repair_hooks.h"
#include "gui/repair/repair_tree_ctrl.h"
#include "main_dlg_repair.h"
#include "manual/display/manual_displays.h"
#include "gui/service/password_dlg.h"
#include "main_dlg_requests.h"
#include "main_windows.h"

namespace kestrova {

namespace {

// The file name part of a path (after the last '/' or '\').
QString FileNamePart(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return QString::fromStdString(at == std::string::npos ? path : path.substr(at + 1));
}

}  // namespace

QWidget* OwnerWindow() { return TheMainWindows().owner; }

CMainDlg::CMainDlg(TestSetLink* link, QWidget* parent) : kui::Dialog(IDD_MAIN, parent) {
  if (link == nullptr) {
    own_link_ = std::make_unique<SessionTestSetLink>();
    link = own_link_.get();
  }
  link_ = link;
  setObjectName(QStringLiteral("main_window"));
  // Drawn, not looked up in the desktop's icon theme: that search costs more
  // at start than the rest of the window's icons together.
  setWindowIcon(PageIcon(QColor(40, 90, 160), 'K'));
  BuildControls();
  BuildMenu();
  WireCommands();
  gonogo_ = new CGoNogoDlg(*this, this);
  // A new window starts without a unit; the pages are ready before the
  // first request can reach them.
  TheCurrentUnit().Reset();
  TheCurrentUnit().SetView(this);
  details_->OnInitDialog();
  auto_results_->OnInitDialog();
  // The bridge's window: requests are served from here on.
  requests_ = std::make_unique<Requests>(*this);
  AttachUiWindow(requests_.get());
  run_control_ = std::make_unique<RunControl>(this);
  InstallCoreHooks();
}

CMainDlg::~CMainDlg() {
  CSplashWnd::HideSplashScreen();
  // No thread may send once the window is gone: the run control refuses
  // new requests and joins its threads before the hooks go.
  run_control_->Shutdown();
  run_control_.reset();
  RemoveCoreHooks();
  DetachUiWindow();
  requests_.reset();
  TheCurrentUnit().SetView(nullptr);
  TheCurrentUnit().Reset();
  QPointer<QWidget>& owner = TheMainWindows().owner;
  if (owner == this || owner == gonogo_) owner = nullptr;
  // It holds this window; no request may find it once the members are gone.
  delete gonogo_;
  gonogo_ = nullptr;
}

void CMainDlg::BuildControls() {
  auto label = [this](int id) {
    auto* control = new QLabel(this);
    control->setTextInteractionFlags(Qt::TextSelectableByMouse);
    RegisterControl(id, control);
    return control;
  };
  QLabel* imei = label(IDC_IMEI);
  QLabel* type = label(IDC_MOBILE_TYPE);
  QLabel* script = label(IDC_SCRIPT_NAME);
  QLabel* status1 = label(IDC_STATUS1);
  QLabel* status2 = label(IDC_STATUS2);
  QLabel* link = label(IDC_LINK_STATUS);
  // The status lines use a smaller font (9/10 of the dialog's).
  QFont small = status1->font();
  small.setPointSizeF(small.pointSizeF() * 0.9);
  status1->setFont(small);
  status2->setFont(small);

  QPushButton* enter_imei = MakeButton(IDC_ENTER_IMEI, QStringLiteral("Enter &IMEI"));
  QPushButton* run = MakeButton(IDC_RUN_SCRIPT, kui::LoadString(27103));
  QPushButton* manual = MakeButton(IDC_MANUAL_MODE, kui::LoadString(27105));
  QPushButton* done = MakeButton(IDC_DONE, QStringLiteral("Done"));
  for (QPushButton* button : {enter_imei, run, manual, done}) button->setAutoDefault(false);

  repair_tree_ = new CRepairTreeCtrl(ConfigCodeSetLookup(), this);
  RegisterControl(IDC_REPAIR_TREE, repair_tree_);
  WireRepairTree();

  tabs_ = new QTabBar(this);
  tabs_->setExpanding(false);
  tabs_->addTab(kui::LoadString(27100));
  tabs_->addTab(kui::LoadString(27101));
  RegisterControl(IDC_TABS, tabs_);
  connect(tabs_, &QTabBar::currentChanged, [this](int index) {
    if (index >= 0 && m_firstShowState > 0) ShowView(index);
  });
  auto* frame = new QGroupBox(this);
  RegisterControl(IDC_PAGE_FRAME, frame);
  pages_ = new QStackedWidget(frame);
  // Pages by tab index.
  details_ = new CDetailsDlg(unit_services_, pages_);
  details_->setObjectName(QStringLiteral("page_details"));
  auto_results_ = new CTestResultsDlg(TestRuns(), unit_services_, pages_);
  auto_results_->setObjectName(QStringLiteral("page_auto_results"));
  // The pages pass their keys to the main window's function keys first.
  details_->function_key_handler = [this](QKeyEvent* event) { return HandleFunctionKey(event); };
  auto_results_->function_key_handler = [this](QKeyEvent* event) {
    return HandleFunctionKey(event);
  };
  pages_->addWidget(details_);
  pages_->addWidget(auto_results_);
  // The Manual Display page comes with the hidden windows (BuildHiddenWindows).
  // Wide enough for the Auto Results page's result columns without a
  // horizontal scroll.
  frame->setMinimumSize(900, 380);
  repair_tree_->setMinimumWidth(220);
  auto* frame_layout = new QVBoxLayout(frame);
  frame_layout->setContentsMargins(2, 2, 2, 2);
  frame_layout->addWidget(pages_);

  auto* unit = new QGridLayout;
  unit->addWidget(new QLabel(QStringLiteral("IMEI:"), this), 0, 0);
  unit->addWidget(imei, 0, 1);
  unit->addWidget(new QLabel(QStringLiteral("Type:"), this), 1, 0);
  unit->addWidget(type, 1, 1);
  unit->addWidget(new QLabel(QStringLiteral("Script:"), this), 2, 0);
  unit->addWidget(script, 2, 1);
  unit->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {enter_imei, run, manual, done}) buttons->addWidget(button);
  buttons->addStretch(1);

  auto* left = new QVBoxLayout;
  left->addLayout(unit);
  left->addLayout(buttons);
  left->addWidget(tabs_);
  left->addWidget(frame, 1);
  auto* status_panel = new QFrame(this);
  status_panel->setFrameShape(QFrame::StyledPanel);
  status_panel->setFrameShadow(QFrame::Sunken);
  auto* status_layout = new QVBoxLayout(status_panel);
  status_layout->setContentsMargins(6, 3, 6, 3);
  status_layout->setSpacing(2);
  status_layout->addWidget(status1);
  status_layout->addWidget(status2);
  // An empty line 2 keeps its height, so the window does not jump.
  status2->setMinimumHeight(status2->fontMetrics().height());
  left->addWidget(status_panel);

  auto* body = new QHBoxLayout;
  body->addLayout(left, 3);
  body->addWidget(repair_tree_, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(link);

  SetCommandHandler(IDC_DONE, [this] { CompleteUnit(1); });
  SetCommandHandler(IDC_ENTER_IMEI, [this] { OnEnterImei(); });
  SetCommandHandler(IDC_RUN_SCRIPT, [this] { OnRunScriptButton(); });
  SetCommandHandler(IDC_MANUAL_MODE, [this] { OnManualModeButton(); });
}

void CMainDlg::BuildMenu() {
  menu_bar_ = new QMenuBar(this);
  std::map<QString, QMenu*> menus;
  auto menu_for = [&](const QString& path) {
    QMenu*& menu = menus[path];
    if (menu == nullptr) {
      const qsizetype slash = path.lastIndexOf('/');
      menu = slash < 0 ? menu_bar_->addMenu(path)
                       : menus[path.left(slash)]->addMenu(path.mid(slash + 1));
    }
    return menu;
  };
  for (const MenuItemSpec& item : MainMenuItems()) {
    // The text after a tab is the key that runs the command (HandleFunctionKey),
    // shown at the right of the item as Windows menus show it.
    QAction* action = menu_for(QString::fromUtf8(item.menu))->addAction(QString::fromUtf8(item.text));
    action->setData(item.id);
    if (item.id == ID_USE_SIMULATED_TESTSET || item.id == ID_TRACE_ALWAYS_ON_TOP) {
      action->setCheckable(true);
    }
    const int id = item.id;
    connect(action, &QAction::triggered, [this, id] { OnMenuCommand(id); });
    actions_[id] = action;
  }
  layout()->setMenuBar(menu_bar_);
  menu_handlers_[ID_APP_EXIT] = [this] { OnCancel(); };
  menu_handlers_[ID_APP_ABOUT] = [this] {
    CAboutDlg about(OwnerWindow());
    about.DoModal();
  };
  menu_handlers_[ID_HELP_FINDER] = [] { kui::ShowHelp(0); };
  menu_handlers_[ID_USE_GONOGO_MODE] = [this] { EnterGoNogoMode(); };
  menu_handlers_[ID_SHOW_DEBUG_WINDOW] = [] {
    if (AppHooks().show_debug_window) AppHooks().show_debug_window();
  };
  menu_handlers_[ID_SHOW_DETAILS] = [this] { ShowView(kTabDetails); };
  menu_handlers_[ID_SHOW_AUTO_RESULTS] = [this] { ShowView(kTabAutoResults); };
  menu_handlers_[ID_SHOW_MANUAL_DISPLAY] = [this] {
    if (run_control_->ManualRunning()) ShowView(kTabManual);
  };
  menu_handlers_[ID_SHOW_REPAIR] = [this] {
    if (cfg::UseRepair != 0) repair_tree_->setFocus();
  };
}

QAction* CMainDlg::MenuAction(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CMainDlg::SetMenuHandler(int id, std::function<void()> handler) {
  menu_handlers_[id] = std::move(handler);
}

void CMainDlg::OnMenuCommand(int id) {
  // The rule is evaluated again: the state may have changed since the menu
  // was last updated.
  if (!MainCommandEnabled(id, CurrentInputs())) return;
  auto it = menu_handlers_.find(id);
  if (it != menu_handlers_.end() && it->second) it->second();
  UpdateCommandStates();
}

bool CMainDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  TheMainWindows().owner = this;
  repair_tree_->CreateImageList();
  adjustSize();
  advanced_size_ = size();
  // Advanced mode may grow (and be maximised) so that results and repair
  // entries are seen whole; Go/NoGo mode may grow up to this size.
  UseAdvancedSizeLimits();
  const SavedWindowPos& saved = cfg::GoNogoWindowSize;
  gonogo_size_ = saved.valid ? QSize(saved.width, saved.height) : advanced_size_;
  kui::PlaceWindow(this);
  advanced_last_size_ = size();
  // A saved position wins; else the window goes where Windows puts a
  // program's first window, clear of other programs' menus (the manager's,
  // kdbm's, when they were started first).
  placed_as_first_window_ = !PlaceSavedPosition();
  if (placed_as_first_window_) kui::PlaceFirstWindow(this);
  CSplashWnd::ShowSplashScreen(this);
  m_firstShowState = 0;
  SetStatusText(kStrIdle);
  SetRunCounts(0, 0, 0, 0);
  SetCurrentMobile(nullptr, 0, 0);
  SetDlgItemText(IDC_SCRIPT_NAME, QString());
  SetDlgItemText(IDC_LINK_STATUS, QString());
  UpdateCommandStates();
  return true;
}

void CMainDlg::BuildHiddenWindows() {
  if (manual_displays_ != nullptr) return;
  manual_displays_ = new CManualDisplays(pages_);
  for (CManualDisplayDlg* layout : {static_cast<CManualDisplayDlg*>(&manual_displays_->tx()),
                                    static_cast<CManualDisplayDlg*>(&manual_displays_->rx())}) {
    layout->function_key_handler = [this](QKeyEvent* event) { return HandleFunctionKey(event); };
    if (!TheGuiStartup().fft_traces_allowed) layout->RemoveFftTraces();
  }
  manual_displays_->expand = [this](bool tx_layout) {
    tx_layout ? ShowManualTxLayout() : ShowManualRxLayout();
  };
  pages_->addWidget(manual_displays_);
  // The Manual Display page may want more room than the others: the
  // window's contents size takes it in, measured afresh rather than as the
  // layouts cached it before the page came (a hidden page tells nobody).
  pages_->updateGeometry();
  GetDlgItem(IDC_PAGE_FRAME)->updateGeometry();
  if (layout() != nullptr) layout()->activate();
  advanced_size_ = advanced_size_.expandedTo(sizeHint());
  if (m_bGoNogoMode == 0) {
    UseAdvancedSizeLimits();
    KeepPlaceAfterGrowing();
    advanced_last_size_ = size();
  }
  requests_->BuildHiddenWindows();
  gonogo_->OnInitDialog();
  UpdateCommandStates();
}

void CMainDlg::Repaint() { kui::PaintNow(this); }

void CMainDlg::UseAdvancedSizeLimits() {
  QSize smallest = advanced_size_;
  // On a screen smaller than the window's contents it still fits the screen.
  if (const QScreen* shown_on = screen()) {
    smallest = smallest.boundedTo(shown_on->availableGeometry().size());
  }
  setMinimumSize(smallest);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The window grows when the Manual Display page is built, just after its
// first showing. Where it stands it mostly still fits and is not moved: a
// moved window jumps, and one moved before the window manager had framed it
// landed a title bar lower than asked (openbox), off the bottom.
void CMainDlg::KeepPlaceAfterGrowing() {
  if (placed_as_first_window_) {
    kui::KeepFirstWindowPlace(this);
  } else {
    kui::PlaceWindow(this);
  }
}

// The usable rule keeps 10 pixels of the window on the screen; the window
// then comes whole onto it, as one saved on a larger screen must.
bool CMainDlg::PlaceSavedPosition() {
  const SavedWindowPos& pos = cfg::MainWindowPos;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  const QSize display = screen->size();
  if (!IsSavedPositionOnScreen(pos, width(), height(), display.width(), display.height())) {
    return false;
  }
  move(pos.x, pos.y);
  kui::PlaceWindow(this);
  return true;
}

void CMainDlg::showEvent(QShowEvent* event) {
  kui::Dialog::showEvent(event);
  if (m_firstShowState == 0 && !event->spontaneous()) OnFirstShow();
}

void CMainDlg::OnFirstShow() {
  ShowView(kTabAutoResults);
  m_firstShowState = 1;
  if (!cfg::DefaultScript.empty() && LoadScriptFile(cfg::DefaultScript) == 1) {
    SetScriptName(TheScript().path.c_str());
  }
  // WM_STARTUP_TASKS: after the window has come up. The windows nobody sees
  // yet are built once it is on the screen, before any run can need them.
  QMetaObject::invokeMethod(
      this,
      [this] {
        kui::PaintNow(this);
        BuildHiddenWindows();
        OnStartupTasks();
      },
      Qt::QueuedConnection);
  UpdateCommandStates();
}

void CMainDlg::OnStartupTasks() {
  if (startup_tasks_done_) return;
  RunStartupTasks(m_bConnectAtStart != 0, m_bGoNogoMode != 0, *this);
  startup_tasks_done_ = true;
}

void CMainDlg::GetOperatorName() { (void)kestrova::GetOperatorName(); }

void CMainDlg::LoadCustomerLibrary() {
  if (AppHooks().load_customer_library && AppHooks().load_customer_library() == 1) {
    TheGuiStartup().customer_library_loaded = 1;
  }
}

void CMainDlg::OpenTestSet() { (void)link_->Open(true, false); }

bool CMainDlg::StartupPasswordWanted() {
  return ReadStartupPasswd() != 0 && !ReadUiPassword().empty();
}

bool CMainDlg::AskStartupPassword() {
  return AskAdvancedPassword(OwnerWindow(), kStrPasswordPromptStartup);
}

void CMainDlg::LoadRepairConfig() {
  if (AppHooks().load_repair_config) AppHooks().load_repair_config();
}

void CMainDlg::keyPressEvent(QKeyEvent* event) {
  if (HandleFunctionKey(event)) {
    event->accept();
    return;
  }
  kui::Dialog::keyPressEvent(event);
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
  kui::Dialog::resizeEvent(event);
  if (gonogo_ != nullptr) gonogo_->OnParentSize(width(), height());
  if (m_bGoNogoMode != 0 && m_firstShowState > 0) gonogo_size_ = size();
}

// --- modes -----------------------------------------------------------------

void CMainDlg::EnterGoNogoMode() {
  const bool unsaved = TestRuns().first_run() != nullptr || repair_tree_->topLevelItemCount() > 0;
  if (unsaved && ShowMessage(30032, kStrKestrova, kMbYesNo | kMbIconExclamation | kMbDefButton2, 0) !=
                     kIdYes) {
    return;
  }
  if (AppHooks().check_gonogo_printers) AppHooks().check_gonogo_printers();
  BuildHiddenWindows();
  if (isMaximized()) showNormal();
  advanced_last_size_ = size();
  m_bGoNogoMode = 1;
  gonogo_->RecordLayout();
  setMinimumSize(gonogo_->recorded_minimum().boundedTo(advanced_size_));
  setMaximumSize(advanced_size_);
  resize(gonogo_size_.boundedTo(advanced_size_));
  gonogo_->OnParentSize(width(), height());
  gonogo_->SetStatusText(GetDlgItemText(IDC_STATUS1));
  gonogo_->show();
  gonogo_->raise();
  ShowAdvancedFace(false);
  gonogo_->setFocus();
  TheMainWindows().owner = gonogo_;
  UpdateCommandStates();
}

void CMainDlg::EnterAdvancedMode() {
  m_bGoNogoMode = 0;
  ShowAdvancedFace(true);
  UseAdvancedSizeLimits();
  resize(advanced_last_size_);
  gonogo_->hide();
  TheMainWindows().owner = this;
  UpdateCommandStates();
}

// Covering the advanced face is not enough: a covered menu bar, button,
// page or tree still takes its Alt+letter, the focus of Tab and the keys
// typed into it, and the operator of Go/NoGo mode, who may not know the
// password, would reach Configuration, Enter IMEI or the repair data from
// the keyboard. Hidden, none of it takes a key; the windows of its own
// (popups, the hints window) are left as they are.
void CMainDlg::ShowAdvancedFace(bool shown) {
  if (shown) {
    for (const QPointer<QWidget>& child : hidden_face_) {
      if (child) child->show();
    }
    hidden_face_.clear();
    if (advanced_focus_) advanced_focus_->setFocus();
    return;
  }
  advanced_focus_ = focusWidget();
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child == gonogo_ || child->isWindow() || child->isHidden()) continue;
    hidden_face_.emplace_back(child);
    child->hide();
  }
}

QWidget* CMainDlg::gonogo_window() const { return gonogo_; }

// --- pages -----------------------------------------------------------------

int CMainDlg::SelectedTab() const { return tabs_->currentIndex(); }

void CMainDlg::ShowView(int index) {
  if (requests_) requests_->FollowView(manual_tab_present_ && index == kTabManual);
  if (index < 0 || index >= tabs_->count()) {
    pages_->hide();
    return;
  }
  if (tabs_->currentIndex() != index) {
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(index);
  }
  pages_->setCurrentIndex(index);
  pages_->show();
  pages_->currentWidget()->setFocus();
}

void CMainDlg::ShowManualRxLayout() {
  m_bTxLayout = 0;
  BuildHiddenWindows();
  manual_displays_->ShowLayout(false);
  if (manual_tab_present_) ShowView(kTabManual);
}

void CMainDlg::ShowManualTxLayout() {
  m_bTxLayout = 1;
  BuildHiddenWindows();
  manual_displays_->ShowLayout(true);
  if (manual_tab_present_) ShowView(kTabManual);
}

QString CMainDlg::ManualTabTitle() const {
  int type = 0;
  GetSystemType(&type);
  return kui::LoadString(27102) + " - " + QString::fromUtf8(BandName(type));
}

void CMainDlg::MarkManualTabGprs() {
  if (!manual_tab_present_) return;
  tabs_->setTabText(kTabManual, ManualTabTitle() + " [GPRS]");
  ShowView(tabs_->currentIndex());
}

void CMainDlg::AddManualTab() {
  if (manual_tab_present_) return;
  tabs_->insertTab(kTabManual, ManualTabTitle());
  manual_tab_present_ = true;
  ShowView(kTabManual);
}

void CMainDlg::RemoveManualTab() {
  if (!manual_tab_present_) return;
  if (tabs_->currentIndex() == kTabManual) ShowView(kTabAutoResults);
  {
    const QSignalBlocker block(tabs_);
    tabs_->removeTab(kTabManual);
  }
  ShowView(tabs_->currentIndex());
  manual_tab_present_ = false;
}

// --- status, title, unit ---------------------------------------------------

void CMainDlg::ShowStatusLines() {
  SetDlgItemText(IDC_STATUS1, QString::fromStdString(status_.line1()));
  SetDlgItemText(IDC_STATUS2, QString::fromStdString(status_.line2()));
  gonogo_->SetStatusText(QString::fromStdString(status_.line1()));
}

void CMainDlg::SetStatusText(int string_id) {
  status_.SetStatusText(string_id);
  ShowStatusLines();
}

void CMainDlg::SetRunCounts(int show, int tested, int passed, int failed) {
  status_.SetRunCounts(show, tested, passed, failed);
  ShowStatusLines();
}

void CMainDlg::ShowProtocolState(const ProtocolStateReport& report) {
  status_.ShowProtocolState(report);
  ShowStatusLines();
}

void CMainDlg::ShowManualAction(int action) {
  status_.ShowManualAction(action);
  ShowStatusLines();
}

void CMainDlg::UpdateTitle(const std::string& imei) {
  QString title = kui::LoadString(kStrKestrova) + " [" + QString::fromStdString(TheStation().operator_name) + "]";
  if (!imei.empty()) title += " - " + QString::fromStdString(imei);
  setWindowTitle(title);
}

void CMainDlg::SetLinkStatusText(int string_id) { SetDlgItemText(IDC_LINK_STATUS, kui::LoadString(string_id)); }

void CMainDlg::SetScriptName(const char* path) {
  QString name;
  if (path != nullptr) {
    name = FileNamePart(path);
  } else if (!TheScript().steps.empty()) {
    name = TheScript().path.empty() ? kui::LoadString(27420) : FileNamePart(TheScript().path);
  }
  SetDlgItemText(IDC_SCRIPT_NAME, name);
}

int CMainDlg::SetCurrentMobile(const char* text, int imei_kind, int keep_last_run) {
  const int result = TheCurrentUnit().SetCurrentMobile(text, imei_kind, keep_last_run);
  UpdateCommandStates();
  return result;
}

int CMainDlg::GetCurrentImei(char* buffer, size_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  const std::string digits = DigitsOnly(imei_text_.substr(0, 63));
  const size_t n = std::min(digits.size(), size - 1);
  digits.copy(buffer, n);
  buffer[n] = '\0';
  return digits.empty() ? 0 : 1;
}

void CMainDlg::ShowMobileType() {
  const CurrentUnit& unit = TheCurrentUnit();
  std::string text = unit.manufacturer();
  const std::string type = unit.type();
  if (!type.empty()) text += " (" + type + ")";
  gonogo_->SetTypeText(QString::fromStdString(text));
  SetDlgItemText(IDC_MOBILE_TYPE, text.empty() ? kui::LoadString(27424) : QString::fromStdString(text));
}

// --- the current unit's view -----------------------------------------------

bool CMainDlg::RepairDataPresent() { return repair_tree_->data_item_count() > 0; }

void CMainDlg::DiscardLastRun() { auto_results_->OnRunDiscarded(); }

void CMainDlg::UnitStarted(const std::string& formatted, const std::string& digits, bool had_unit,
                           bool keep_last_run) {
  details_->SetUnit(formatted);
  // Without an earlier unit there are no runs of another handset to drop:
  // the page only learns whose runs it lists.
  auto_results_->SetUnit(digits, keep_last_run, had_unit);
  repair_tree_->LoadUnit(&formatted, false);
  completion_->UnitStarted();
}

void CMainDlg::UnitRewritten(const std::string& formatted) {
  auto_results_->SetUnitText(formatted);
  details_->SetUnitLabel(formatted);
  repair_tree_->SetImeiText(formatted);
}

void CMainDlg::ShowUnit(const std::string& formatted) {
  imei_text_ = formatted;
  SetDlgItemText(IDC_IMEI, QString::fromStdString(formatted));
  gonogo_->SetImeiText(QString::fromStdString(formatted));
  ShowMobileType();
  UpdateTitle(imei_text_);
  UpdateCommandStates();
}

void CMainDlg::UnitCleared(bool keep_last_run) {
  imei_text_.clear();
  SetDlgItemText(IDC_IMEI, QString());
  details_->SetUnit(std::nullopt);
  repair_tree_->LoadUnit(nullptr, false);
  auto_results_->SetUnit(std::string(), keep_last_run, true);
  SetDlgItemText(IDC_MOBILE_TYPE, QString());
  gonogo_->SetTypeText(QString());
  gonogo_->SetImeiText(QString());
  run_control_->UnitCleared();
  UpdateTitle(imei_text_);
  UpdateCommandStates();
}

bool CMainDlg::TakeHistory(void* history) {
  // Request 80's list is a DatalogList made with new; it is ours now.
  std::unique_ptr<DatalogList> list(static_cast<DatalogList*>(history));
  if (list == nullptr) return false;
  if (std::optional<TakenOverSession> taken = TakeOverIncompleteSession(*list, TestRuns())) {
    TheCurrentUnit().SetManufacturerType(taken->manufacturer, taken->type);
    ShowMobileType();
    ReloadRepairTree();
    repair_tree_->RestoreRepairData(taken->repair, taken->warranty);
    completion_->VisitTakenOver(taken->session_start, taken->repair_seconds);
    details_->SetJobRecord(std::move(taken->job));
  }
  details_->SetHistory(std::move(*list));
  UpdateCommandStates();
  return true;
}

void CMainDlg::StartHistory(const std::string& digits) { run_control_->UnitStarted(digits); }

// --- run state and enabling ------------------------------------------------

CommandInputs CMainDlg::CurrentInputs() const {
  CommandInputs in;
  const RunControl& run = *run_control_;
  // The run control keeps one flag for both kinds of run; the rules only
  // ask whether any run is active.
  in.script_running = run.RunActive();
  in.manual_running = run.ManualRunning();
  in.manual_from_paused_run = run.ManualFromScript() || run.ManualFromControl();
  in.imei = !imei_text_.empty();
  in.history = run.HistoryBusy() != 0;
  in.repair_data = repair_tree_->data_item_count() > 0;
  in.use_repair = cfg::UseRepair != 0;
  in.script_loaded = !TheScript().steps.empty();
  in.testset_open = link_->IsOpen();
  in.soft_mode = cfg::SoftMode != 0;
  in.hints = hints_wnd_ != nullptr && hints_wnd_->shown();
  in.imei_button = imei_button_enabled_;
  in.gonogo_state = gonogo_ != nullptr ? gonogo_->GetState() : 0;
  return in;
}

void CMainDlg::UpdateCommandStates() {
  const CommandInputs in = CurrentInputs();
  EnableControl(IDC_REPAIR_TREE, RepairTreeEnabled(in));
  EnableControl(IDC_DONE, DoneButtonEnabled(in));
  EnableControl(IDC_ENTER_IMEI, imei_button_enabled_);
  auto_results_->UpdateButtons();
  for (auto& [id, action] : actions_) {
    action->setEnabled(MainCommandEnabled(id, in));
    if (action->isCheckable() && id == ID_USE_SIMULATED_TESTSET) {
      action->setChecked(MainCommandChecked(id, in));
    }
  }
  if (gonogo_ != nullptr) gonogo_->UpdateMenu(in);
}

bool CMainDlg::ManualButtonEnabled() { return IsControlEnabled(IDC_MANUAL_MODE); }

void CMainDlg::DisableRunButtons() {
  EnableControl(IDC_MANUAL_MODE, false);
  imei_button_enabled_ = false;
  EnableControl(IDC_ENTER_IMEI, false);
}

void CMainDlg::SetScriptRunning(int flag) {
  run_control_->SetScriptRunning(flag);
  SetDlgItemTextId(IDC_RUN_SCRIPT, flag != 0 ? 27104 : 27103);
  UpdateCommandStates();
}

void CMainDlg::SetControlRunning(int flag) {
  run_control_->SetControlRunning(flag);
  SetDlgItemTextId(IDC_RUN_SCRIPT, flag != 0 ? 27104 : 27103);
  UpdateCommandStates();
}

void CMainDlg::SetManualRunning(int flag) {
  if (flag != 0) {
    run_control_->SetManualRunning(1);
    AddManualTab();
    EnableControl(IDC_MANUAL_MODE, true);
    SetDlgItemTextId(IDC_MANUAL_MODE, 27106);
  } else {
    status_.SetRunCounts(0, 0, 0, 0);
    ShowStatusLines();
    SetDlgItemTextId(IDC_MANUAL_MODE, 27105);
    RemoveManualTab();
    run_control_->SetManualRunning(0);
  }
  UpdateCommandStates();
}

// --- closing ---------------------------------------------------------------

void CMainDlg::OnCancel() {
  // Never from inside a request's handler: the bridge would wait for itself.
  if (UiRequestInProgress()) {
    QMetaObject::invokeMethod(this, [this] { OnCancel(); }, Qt::QueuedConnection);
    return;
  }
  run_control_->OnCancel();
}

void CMainDlg::PostClose() {
  QMetaObject::invokeMethod(this, [this] { OnCancel(); }, Qt::QueuedConnection);
}

bool CMainDlg::AskExitQuestion(bool run_active) {
  int text_id = 0;
  if (m_bGoNogoMode != 0) {
    // The window's state tells what would be lost, a run in progress too.
    text_id = GoNogoExitQuestion(gonogo_->GetState());
  } else if (run_active) {
    text_id = 30070;  // "Test in progress - Are you sure you wish to exit ?"
  } else if (m_bGoNogoMode == 0 &&
             (TestRuns().first_run() != nullptr || repair_tree_->data_item_count() > 0)) {
    text_id = 27448;
  }
  if (text_id == 0) return true;
  return ShowMessage(text_id, kStrKestrova, kMbYesNo | kMbIconExclamation | kMbDefButton2, 0) ==
         kIdYes;
}

void CMainDlg::SaveWindowPositions() {
  if (m_bGoNogoMode == 0) {
    const QRect frame = frameGeometry();
    RecordWindowPosition(&cfg::MainWindowPos, frame.x(), frame.y(), width(), height());
  } else {
    const QRect frame = frameGeometry();
    cfg::MainWindowPos.x = frame.x();
    cfg::MainWindowPos.y = frame.y();
    cfg::MainWindowPos.valid = 1;
  }
  RecordWindowPosition(&cfg::GoNogoWindowSize, 0, 0, gonogo_size_.width(), gonogo_size_.height());
  if (requests_) requests_->RecordManualSettingsPosition();
  ::kestrova::SaveWindowPositions();
}

}  // namespace kestrova
