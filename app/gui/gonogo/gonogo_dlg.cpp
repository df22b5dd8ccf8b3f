/*
 * Builds and drives the Go/NoGo window. The constructor creates the group box with the status
 * labels and the animation, the table combo, the Notes and action buttons and the menu.
 * OnInitDialog then sets the fonts, the status pictures and the background tiles read through
 * gonogo_layout. Every state change goes through SetGoNogoState: it asks model_ what to show, then
 * UpdateControls applies the visibility rules and enables the menu items. The button and the menu
 * pass their commands to host_. An explicit show or hide resets the window to ready. tiles_ and
 * tile_images_ grow together, so index i of each describes the same tile.
 */
#include "gonogo_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/main/model/command_states.h"
#include "core/config/config.h"
#include "core/config/config_dirs.h"
#include "core/run/current_script.h"
#include "core/unit/lookup_files.h"
#include "core/bridge/message_box.h"
#include "core/results/results_store.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/bridge/ui_requests.h"
#include "gui/results/dib_file.h"
#include "kplatform/paths.h"
#include "gui/service/password_dlg.h"
#include "gui/gonogo/status_animation.h"

namespace kestrova {

namespace {

constexpr int kStrKestrovaCaption = 27422;
constexpr int kStrNoBitmapName = 30067;  // "Error - No bitmap filename defined in section %s"
constexpr int kStrAbortPrompt = 30012;
constexpr int kStrLeavePrompt = 30011;
constexpr int kStrScriptWizard = 27420;

// Id 0 gives an empty string without a table lookup, so a display field of 0 from the model clears
// its control.
QString Str(int id) { return id == 0 ? QString() : QString::fromStdString(LoadStr(id)); }

QString NameOf(std::string_view path) {
  return QString::fromStdString(std::string(kplatform::FileNamePart(path)));
}

// The first of the Custom and Standard directories that holds `file`.
bool FindLayoutFile(const char* file, kplatform::IniFile* ini, std::string* directory) {
  // Custom comes before Standard, so a file in Custom hides the Standard one. An empty directory
  // is skipped, and a file that fails to load falls through to the next directory.
  for (const std::string& dir : {GetCustomConfigDir(0), GetStandardConfigDir(0)}) {
    if (!dir.empty() && ini->Load(kplatform::JoinPath(dir, file))) {
      *directory = dir;
      return true;
    }
  }
  return false;
}

struct MenuEntry {
  const char* menu;
  int id;
  const char* text;
};
// Entries are grouped by the menu text. BuildMenu creates the menus in the order each name first
// appears, so entries of one menu must keep their relative order here.
constexpr MenuEntry kMenu260[] = {
    {"&File", ID_APP_EXIT, "E&xit"},
    {"&Test", ID_RUN_CONTROL_SCRIPTS, "Run C&ontrol Script(s)\tF5"},
    {"&Test", ID_ABORT_SCRIPT, "&Abort script\tESC"},
    {"&Test", ID_INITIALISE_TEST_SET, "(Re)Initialise &Test Set"},
    {"&Test", ID_HALT_COMMUNICATIONS, "&Halt Communications"},
    {"&Configuration", ID_SYSTEM_CONFIGURATION, "&System Configuration"},
    {"&Configuration", ID_TEST_SET_INFORMATION, "Display &Test Set Information"},
    {"&Configuration", ID_USE_ADVANCED_MODE, "Use &Advanced Mode"},
    {"&Help", ID_APP_ABOUT, "&About Kestrova..."},
};

}  // namespace

CGoNogoDlg::CGoNogoDlg(GoNogoHost& host, QWidget* parent) : kui::Dialog(IDD_GONOGO, parent), host_(host) {
  // A child that covers the main window, not a window of its own.
  setWindowFlags(Qt::Widget);
  // The palette gives the children black text on white, matching the white that paintEvent fills.
  setObjectName(QStringLiteral("gonogo_window"));
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  setPalette(white);
  setAutoFillBackground(false);  // paintEvent draws the white and the tiles
  BuildControls();
  BuildMenu();
  // The window starts hidden; the host shows it when Go/NoGo mode begins.
  hide();
}

CGoNogoDlg::~CGoNogoDlg() = default;

void CGoNogoDlg::BuildControls() {
  frame_ = new QGroupBox(this);
  RegisterControl(IDC_GONOGO_FRAME, frame_);
  // Each label is word-wrapped, is parented to the group box and is registered so GetDlgItem,
  // SetDlgItemText and ShowControl can reach it by its id.
  auto label = [this](int id) {
    auto* l = new QLabel(frame_);
    l->setWordWrap(true);
    RegisterControl(id, l);
    return l;
  };
  QLabel* status = label(IDC_GONOGO_STATUS);
  status->setAlignment(Qt::AlignCenter);
  QLabel* result = label(IDC_GONOGO_RESULT);
  result->setAlignment(Qt::AlignCenter);
  label(IDC_GONOGO_TYPE);
  label(IDC_GONOGO_SCRIPT);
  picture_ = new CStatusAnimation(frame_);
  picture_->setFixedSize(96, 96);
  RegisterControl(IDC_GONOGO_PICTURE, picture_);
  auto* grid = new QGridLayout(frame_);
  grid->addWidget(status, 0, 0);
  // The animation spans all four label rows in column 1, and column 0 takes the spare width.
  grid->addWidget(picture_, 0, 1, 4, 1, Qt::AlignCenter);
  grid->addWidget(result, 1, 0);
  grid->addWidget(GetDlgItem(IDC_GONOGO_TYPE), 2, 0);
  grid->addWidget(GetDlgItem(IDC_GONOGO_SCRIPT), 3, 0);
  grid->setColumnStretch(0, 1);

  table_ = new QComboBox(this);
  table_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  RegisterControl(IDC_GONOGO_TABLE, table_);
  // Hidden until UpdateControls applies the table rule from GoNogoControlsFor.
  table_->hide();
  MakeButton(IDC_GONOGO_NOTES, QStringLiteral("&Notes"));
  SetCommandHandler(IDC_GONOGO_NOTES, [] { (void)UiRunNotesCommand(); });
  QPushButton* action = MakeButton(IDC_GONOGO_ACTION, Str(30023));
  action->setDefault(true);
  action->setMinimumHeight(40);
  SetCommandHandler(IDC_GONOGO_ACTION, [this] { OnActionButton(); });

  auto* row = new QHBoxLayout;
  // Hiding the table combo lets the Notes button take its place.
  row->addWidget(table_);
  row->addWidget(GetDlgItem(IDC_GONOGO_NOTES));
  row->addStretch(1);
  row->addWidget(action);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame_);
  layout->addLayout(row);
  layout->addStretch(1);
}

void CGoNogoDlg::BuildMenu() {
  // BuildControls must run first: setMenuBar below goes through layout(), which exists only once
  // BuildControls has installed the QVBoxLayout.
  menu_bar_ = new QMenuBar(this);
  std::map<std::string, QMenu*> menus;
  for (const MenuEntry& item : kMenu260) {
    // The reference into the map lets the first entry of each menu name create that QMenu and
    // every later entry reuse it.
    QMenu*& menu = menus[item.menu];
    if (menu == nullptr) menu = menu_bar_->addMenu(QString::fromLatin1(item.menu));
    QAction* action = menu->addAction(QString::fromLatin1(item.text));
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
    // actions_ is what UpdateMenu walks and MenuAction looks up by command id.
    actions_[id] = action;
  }
  layout()->setMenuBar(menu_bar_);
}

QAction* CGoNogoDlg::MenuAction(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CGoNogoDlg::ApplyEnlargedFont() {
  QFont big = GetDlgItem(IDC_GONOGO_STATUS)->font();
  // Fonts given in pixels report a point size of -1, so the pixel size is scaled instead. For
  // example, 9 pt becomes 11.7 pt.
  if (big.pointSizeF() > 0) {
    big.setPointSizeF(big.pointSizeF() * 13 / 10);
  } else {
    big.setPixelSize(big.pixelSize() * 13 / 10);
  }
  big.setStretch(120);
  // Weight grows by 40 % and is capped at 900: a weight of 400 becomes 560, and 700 would give
  // 980, so it becomes 900.
  big.setWeight(static_cast<QFont::Weight>(std::min(900, static_cast<int>(big.weight()) * 14 / 10)));
  for (int id : {IDC_GONOGO_STATUS, IDC_GONOGO_FRAME, IDC_GONOGO_ACTION}) GetDlgItem(id)->setFont(big);
  // The group box's font would reach every label inside it; a font with
  // nothing marked as set would still inherit it.
  QFont plain = font();
  // With every property marked as set, the labels keep the dialog's plain font in full.
  plain.setResolveMask(QFont::AllPropertiesResolved);
  for (int id : {IDC_GONOGO_RESULT, IDC_GONOGO_TYPE, IDC_GONOGO_SCRIPT}) GetDlgItem(id)->setFont(plain);
}

bool CGoNogoDlg::OnInitDialog() {
  // Order matters here: the fonts come before the layout files, and UpdateNotesButton already runs
  // UpdateControls before the model's current state is applied.
  kui::Dialog::OnInitDialog();
  ApplyEnlargedFont();
  picture_->LoadStatusImages(GetCustomConfigDir(0), GetStandardConfigDir(0));
  LoadLayouts();
  UpdateNotesButton();
  SetGoNogoState(model_.state());
  return true;
}

// --- layout files ------------------------------------------------------------

void CGoNogoDlg::LoadLayouts() {
  // Everything is rebuilt from the files as they are now, so calling this again drops the earlier
  // tiles.
  tiles_.clear();
  tile_images_.clear();
  logo_height_ = 0;
  // The built-in logo is fetched only once; its size sets the size of every logo tile.
  if (logo_.isNull()) logo_ = BuiltinLogo();
  kplatform::IniFile ini;
  std::string directory;
  if (FindLayoutFile("BITMAPS.INFO", &ini, &directory)) AddTiles(&ini, directory, false);
  kplatform::IniFile logo_ini;
  if (FindLayoutFile("ZORVIKLOGO.INFO", &logo_ini, &directory)) {
    AddTiles(&logo_ini, directory, true);
  } else {
    // Without ZORVIKLOGO.INFO, the null file makes ReadBitmapLayout give the built-in logo at 30 %
    // in the bottom-right corner.
    AddTiles(nullptr, std::string(), true);
  }
  update();
}

void CGoNogoDlg::AddTiles(const kplatform::IniFile* ini, const std::string& directory, bool logo) {
  std::vector<QImage> loaded;
  // Only pictures that load are appended to loaded. ReadBitmapLayout drops the tiles whose loader
  // returned nullopt, so the survivors match loaded one for one, in order.
  TilePictureLoader load = [&](const std::string& section,
                               const std::string& filename) -> std::optional<PictureSize> {
    if (filename.empty()) {
      std::string text = LoadStr(kStrNoBitmapName);
      // Only the first %s is replaced with the section name.
      if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, section);
      (void)ShowMessageText(text.c_str(), kStrKestrovaCaption, kMbIconExclamation, 0);
      return std::nullopt;
    }
    QImage image = LoadDibFile(filename, directory);
    if (image.isNull()) return std::nullopt;
    loaded.push_back(image);
    return PictureSize{image.width(), image.height()};
  };
  // A null or sectionless file gets the single built-in logo tile, even when it is BITMAPS.INFO.
  // Its height is recorded as logo_height_ for RecordLayout.
  const bool default_logo = ini == nullptr || ini->Sections().empty();
  std::vector<LayoutTile> tiles =
      ReadBitmapLayout(ini, logo, {logo_.width(), logo_.height()}, load);
  size_t next = 0;
  for (LayoutTile& tile : tiles) {
    const bool builtin = logo || default_logo;
    // A null image stands for the built-in logo; paintEvent substitutes logo_ for it.
    tile_images_.push_back(builtin ? QImage() : loaded[next++]);
    if (default_logo) logo_height_ = tile.height;
    tiles_.push_back(std::move(tile));
  }
}

void CGoNogoDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const LayoutTile& tile = tiles_[i];
    // Negative positions are measured from the right or bottom edge at paint time, so these tiles
    // follow resizes.
    const PictureSize at = TileOrigin(tile, width(), height());
    const QImage& image = tile_images_[i].isNull() ? logo_ : tile_images_[i];
    // Each picture is scaled into its drawn size; the smooth hint set above keeps the scaled
    // pictures from looking blocky.
    p.drawImage(QRect(at.width, at.height, tile.width, tile.height), image);
  }
}

// --- state -------------------------------------------------------------------

void CGoNogoDlg::SetGoNogoState(int state) {
  const GoNogoDisplay v = model_.SetState(state, GoNogoPrintSave::FromSettings());
  // A negative picture leaves the animation in its current state.
  if (v.picture >= 0) picture_->SetState(v.picture);
  SetDlgItemText(IDC_GONOGO_ACTION, Str(v.action_text));
  SetDlgItemText(IDC_GONOGO_STATUS, Str(v.status_text));
  SetDlgItemText(IDC_GONOGO_RESULT, Str(v.result_text));
  // Advanced mode has no use for the list; it is filled on every showing.
  if (v.state == kGoNogoReady && host_.InGoNogoMode()) FillCableTableCombo();
  UpdateControls();
}

void CGoNogoDlg::TakeLastRunOutcome() {
  const TestRunList& runs = TestRuns();
  const int last = runs.last_run_index();
  // With no runs, last is -1 and the outcome is computed from a null run.
  model_.SetOutcome(LastRunOutcome(last >= 0 ? runs.GetRun(last) : nullptr));
}

void CGoNogoDlg::UpdateControls() {
  // The rule also depends on how many cable tables were listed and on whether Notes are
  // configured.
  const GoNogoControls c = GoNogoControlsFor(model_.state(), cable_tables_.size(), cfg::UseGoNogoNotes != 0);
  EnableControl(IDC_GONOGO_ACTION, c.action_enabled);
  ShowControl(IDC_GONOGO_SCRIPT, c.script_visible);
  ShowControl(IDC_GONOGO_TYPE, c.type_visible);
  ShowControl(IDC_GONOGO_RESULT, c.result_visible);
  ShowControl(IDC_GONOGO_TABLE, c.table_visible);
  EnableControl(IDC_GONOGO_TABLE, c.table_enabled);
  ShowControl(IDC_GONOGO_NOTES, c.notes_visible);
  UpdateMenu(host_.CurrentInputs());
  update();
}

void CGoNogoDlg::SetStatusText(const QString& text) { SetDlgItemText(IDC_GONOGO_STATUS, text); }
void CGoNogoDlg::SetScriptText(const QString& text) { SetDlgItemText(IDC_GONOGO_SCRIPT, text); }
void CGoNogoDlg::SetTypeText(const QString& text) { SetDlgItemText(IDC_GONOGO_TYPE, text); }

void CGoNogoDlg::SetScriptName(const char* path) {
  QString name;
  if (path != nullptr) {
    // A given path shows only its file-name part.
    name = NameOf(path);
  } else if (!TheScript().steps.empty()) {
    // With no path given, the current script is shown: nothing when it has no steps, the wizard's
    // name when it has steps but no file.
    name = TheScript().path.empty() ? Str(kStrScriptWizard) : NameOf(TheScript().path);
  }
  SetScriptText(name);
}

// --- cable tables and Notes ----------------------------------------------------

void CGoNogoDlg::FillCableTableCombo() {
  std::optional<std::string> previous;
  // The selected name is kept so the refilled list can select the same table again if it is still
  // present.
  if (table_->currentIndex() >= 0) previous = table_->currentText().toStdString();
  // Lookup method 1 lists no tables, so the combo stays empty.
  cable_tables_ = cfg::CableLookupMethod1 == 1 ? std::vector<std::string>{} : ListCableOffsetTables();
  // Blocking signals keeps clear() and addItem from emitting index changes while the list is being
  // rebuilt.
  const QSignalBlocker block(table_);
  table_->clear();
  for (const std::string& name : cable_tables_) table_->addItem(QString::fromStdString(name));
  table_->setCurrentIndex(CableTableSelection(cable_tables_, previous));
}

std::string CGoNogoDlg::GetSelectedCableTable() const {
  // The namespace qualification reaches the free function; unqualified, the name would resolve to
  // this class's SelectedCableTable override.
  return ::kestrova::SelectedCableTable(cable_tables_, table_->currentIndex());
}

void CGoNogoDlg::UpdateNotesButton() {
  SetDlgItemText(IDC_GONOGO_NOTES, QString::fromStdString(cfg::NotesTitle));
  UpdateControls();
}

void CGoNogoDlg::OnConfigurationChanged() {
  // The table list is refilled only in Go/NoGo mode, matching SetGoNogoState.
  if (host_.InGoNogoMode()) FillCableTableCombo();
  UpdateNotesButton();
}

// --- commands ------------------------------------------------------------------

void CGoNogoDlg::OnActionButton() {
  switch (model_.state()) {
    case kGoNogoClear:
      // The unit is dropped before the window returns to ready.
      host_.ClearUnit();
      SetGoNogoState(kGoNogoReady);
      break;
    case kGoNogoResult:
      // The completion prints and logs by the pass and fail settings; the
      // window shows it busy meanwhile and ready once it has ended, however
      // it ended.
      SetGoNogoState(kGoNogoBusy);
      (void)UiDone();
      SetGoNogoState(kGoNogoReady);
      break;
    case kGoNogoReady:
    case kGoNogoTesting:
      host_.StartOrAbortControlScripts();
      break;
    // In any other state, such as busy, the button does nothing beyond the command-state update
    // below.
    default:
      break;
  }
  // This runs after every press, so the main window's commands follow the new state.
  host_.UpdateCommandStates();
}

bool CGoNogoDlg::RequireAdvancedPassword(int text_id) {
  // With no password stored, every guarded command goes ahead without a prompt.
  if (ReadUiPassword().empty()) return true;
  return AskAdvancedPassword(host_.DialogOwner(), text_id);
}

void CGoNogoDlg::OnMenuCommand(int id) {
  if (id == ID_USE_ADVANCED_MODE) {
    // Leaving Go/NoGo mode is handled here and never forwarded; it needs the password when one is
    // set.
    if (RequireAdvancedPassword(kStrLeavePrompt)) host_.EnterAdvancedMode();
    return;
  }
  const GoNogoForward how = GoNogoForwarding(id);
  if (how == kNotForwarded) return;
  // The state may have changed since the menu was last updated.
  if (!GoNogoCommandEnabled(id, host_.CurrentInputs())) return;
  if (how == kBehindPassword && !RequireAdvancedPassword(kStrAbortPrompt)) return;
  // The host runs the handler without checking the main menu's rule again; the checks above stand
  // in for it.
  host_.RunCommandHandler(id);
}

void CGoNogoDlg::UpdateMenu(const CommandInputs& in) {
  // Every action is checked against the same Go/NoGo rule that OnMenuCommand checks again at run
  // time.
  for (auto& [id, action] : actions_) action->setEnabled(GoNogoCommandEnabled(id, in));
}

void CGoNogoDlg::keyPressEvent(QKeyEvent* event) {
  // Function keys go to the host first, so keys such as F5 and Esc work even though OnCancel and
  // OnOK do nothing.
  if (host_.HandleFunctionKey(event)) {
    event->accept();
    return;
  }
  // Enter must not press the action button: a unit would be completed or
  // cleared by a stray key.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  kui::Dialog::keyPressEvent(event);
}

// --- showing and size ------------------------------------------------------------

void CGoNogoDlg::ResetOnShowOrHide() {
  SetGoNogoState(kGoNogoReady);
  host_.UpdateCommandStates();
}

void CGoNogoDlg::showEvent(QShowEvent* event) {
  kui::Dialog::showEvent(event);
  // Spontaneous show and hide events come from the window system, for example minimizing and
  // restoring; only explicit show() and hide() calls reset the window.
  if (!event->spontaneous()) ResetOnShowOrHide();
}

void CGoNogoDlg::hideEvent(QHideEvent* event) {
  kui::Dialog::hideEvent(event);
  if (!event->spontaneous()) ResetOnShowOrHide();
}

void CGoNogoDlg::RecordLayout() {
  const QSize box = frame_->minimumSizeHint();
  const QSize least = layout()->minimumSize();
  // For example, with a layout minimum of 300×200, a group box hint 320 wide and a logo 30 high,
  // the result is 324×234.
  minimum_ = QSize(std::max(least.width(), box.width() + 4),
                   std::max(least.height(), least.height() + logo_height_ + 4));
}

void CGoNogoDlg::OnParentSize(int width, int height) {
  // The window fills the parent's client area from its top-left corner.
  setGeometry(0, 0, width, height);
  update();
}

}  // namespace kestrova
