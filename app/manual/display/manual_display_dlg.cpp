/*
 * Builds and drives a manual-control measurement window in one of two twin layouts, chosen by
 * ManualLayoutKind through LayoutSpec tables of control ids. The constructor builds and registers
 * every widget, then sets fonts and handlers, then applies the model's initial arrangement.
 * Operator actions go through OnControl into requests on the shared ManualModeState. Arrangement
 * calls update model_, and ApplyModel and ApplyRxRows copy its visibility, enabled state and texts
 * onto the widgets. Refresh calls take a ManualDisplayRecord snapshot and build views, and the Put
 * helpers write only what differs, counting each real change in display_changes_.
 */
#include "manual/display/manual_display_dlg.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>

#include "core/config/settings.h"
#include "core/bridge/ui_requests.h"
#include "kui/gauge.h"
#include "kui/strings.h"
#include "manual/manual_control_requests.h"
#include "manual/settings/manual_settings_model.h"
#include "manual/settings/manual_settings_row.h"
#include "manual/tch/tch_test_store.h"
#include "cdlib.h"

namespace kestrova {
namespace {

using namespace manual_ctl;

using kui::Q;

// One quantity of a value area. A gauge with an upper limit text spans a
// window (ticks at 25 % and 75 %); with only `lower` it has one limit at
// mid-scale. `extra` is the range text of RxLev and RxQual or the progress
// bar of an error-rate row.
struct ValueRow {
  // Id for the row's label. A Tx row with 0 leaves its label unregistered; every Rx label is
  // registered.
  int label;
  const char* text;
  int value;
  // Id of the 19x20 label that shows FailPicture or nothing.
  int picture;
  // 0 means the row has no gauge: BuildGauge is skipped, and PutGauged and PutRx stop after the
  // value, picture and range text.
  int gauge = 0;
  // Id of the limit text under the first mark. It is registered whenever the row has a gauge.
  int lower = 0;
  // 0 means one limit and one mark, which MarkRow centres under the gauge.
  int upper = 0;
  // Ids for the two tick marks. A 0 entry leaves that mark drawn but unregistered, so it cannot be
  // shown or hidden by id.
  std::array<int, 2> ticks{};
  // For rows 0 and 1 this is a label for the range text; from kFirstRateRow on it is a hidden
  // progress bar.
  int extra = 0;
};

// The Tx group, in the order of the TxView fields the refresh copies:
// profile, power, RMS phase, peak phase, frequency error, timing.
constexpr ValueRow kTxRowsTx[] = {
    {0, "Power Profile", 1034, 1082},
    {1736, "Power Level", 1035, 1017, 1036, 1009, 1010},
    {0, "RMS Phase Error", 1037, 1018, 1038, 1012},
    {0, "Peak Phase Error", 1039, 1026, 1041, 1016},
    {0, "Freqency Error", 1043, 1049, 1050, 1046},
    {1398, "Timing", 1051, 1052, 1055, 1047, 1048, {1399, 1403}},
};
// In the Rx-expanded layout the Tx rows have no gauges, so each shows only its value and picture.
// The ids match kTxRowsTx except for the Power Profile picture.
constexpr ValueRow kTxRowsRx[] = {
    {0, "Power Profile", 1034, 1029},    {1736, "Power Level", 1035, 1017},
    {0, "RMS Phase Error", 1037, 1018},  {0, "Peak Phase Error", 1039, 1026},
    {0, "Freqency Error", 1043, 1049},   {1398, "Timing", 1051, 1052},
};
// The Rx group: RxLev, RxQual, then the three error-rate rows.
constexpr ValueRow kRxRowsTx[] = {
    {1127, "RxLEV", 1053, 1092, 0, 0, 0, {}, 1187},
    {1128, "RxQUAL", 1059, 1093, 0, 0, 0, {}, 1188},
    {1107, "Rx1", 1064, 1094, 0, 0, 0, {}, 1066},
    {1108, "Rx2", 1067, 1095, 0, 0, 0, {}, 1069},
    {1109, "Rx3", 1070, 1096, 0, 0, 0, {}, 1072},
};
// Only here do the Rx rows carry gauges. RxLEV has two limits and two ticks; the others have one
// limit and one tick at mid-scale.
constexpr ValueRow kRxRowsRx[] = {
    {1127, "RxLEV", 1053, 1092, 1097, 1190, 1101, {1186, 1194}, 1187},
    {1128, "RxQUAL", 1059, 1093, 1054, 1102, 0, {1130}, 1188},
    {1107, "Rx1", 1064, 1094, 1098, 1103, 0, {1112}, 1066},
    {1108, "Rx2", 1067, 1095, 1099, 1105, 0, {1111}, 1069},
    {1109, "Rx3", 1070, 1096, 1033, 1106, 0, {1110}, 1072},
};
// Rows from this index on are the three error-rate rows. ApplyRxRows, ClearRxRow and
// RefreshRxValues address them as kFirstRateRow + i for i from 0 to 2.
constexpr size_t kFirstRateRow = 2;

// The differences of the twins.
struct LayoutSpec {
  int dialogId;
  const ValueRow* txRows;
  const ValueRow* rxRows;
  // MakeFonts scales this control's font to 80 % for every limit text.
  int firstLimitText;  // the limit font is made from its font
  // Command id of the button that calls on_expand.
  int expandId;
  const char* expandText;
};
// The Tx layout uses 1009 (the Power Level lower limit) as its font source; the Rx layout uses
// 1190 (the RxLEV lower limit).
constexpr LayoutSpec kTxSpec{kManualTxDialogId, kTxRowsTx, kRxRowsTx, 1009, 1077, "E&xpand Rx"};
constexpr LayoutSpec kRxSpec{kManualRxDialogId, kTxRowsRx, kRxRowsRx, 1190, 1042, "E&xpand Tx"};
// Loops reach the tables through LayoutSpec pointers, so these counts must stay equal to the table
// sizes.
constexpr size_t kTxRowCount = 6;
constexpr size_t kRxRowCount = 5;

// Every kind other than kTxExpanded gets the Rx spec.
const LayoutSpec& SpecOf(ManualLayoutKind kind) {
  return kind == ManualLayoutKind::kTxExpanded ? kTxSpec : kRxSpec;
}

// The Tx-expanded layout's own controls.
constexpr int kAccessBurstLabel = 1476;
// Header and values of the Reported column. Only the Tx-expanded layout builds these, and
// refreshes write them only in that layout.
constexpr int kReportedHeader = 1397;
constexpr int kReportedPower = 1031;
constexpr int kReportedTiming = 1056;

// MakeFonts calls setFont on each of these without a null check, so each id must name a control
// that BuildWidgets registers in both layouts.
constexpr int kValueFontIds[] = {1035, 1034, 1037, 1039, 1043, 1051, 1053, 1059,
                                 1064, 1067, 1070, 1073, 1075, 1076, 1079, 1068,
                                 1060, 1606, 1618, 1608, 1080, 1607, 1722};
// Texts the model owns: the mode buttons and the test-mode radios.
constexpr int kModelTextIds[] = {kMode1, kMode2, kMode3, kShortMessage, kTchTestMode, kGprs,
                                 kRadioAuto, kRadioA, kRadioB};
// Controls whose tooltip eventFilter rebuilds from the current cable offsets each time it is about
// to appear.
constexpr int kTipIds[] = {1060, 1531, 1035};

// The combo index is the trace kind: OnControl writes it, and RefreshSettings sets it from
// state_.traceKind. RemoveFftTraces drops entries 5 and 6.
const char* const kTraceNames[] = {"None",   "Full Power Profile",  "Useful Part",  "Ramps",
                                   "Phase Profile", "In-channel spectrum", "IQ adjustment"};

}  // namespace

// Yellow warning triangle with a black exclamation mark (bar at rows 6 to 12, dot at rows 14 to
// 15) on grey. It is sized to the fixed 19x20 picture labels.
QPixmap FailPicture() {
  QPixmap picture(19, 20);
  picture.fill(QColor(192, 192, 192));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, false);
  QPainterPath triangle;
  triangle.moveTo(9.5, 1);
  triangle.lineTo(18, 18);
  triangle.lineTo(1, 18);
  triangle.closeSubpath();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(255, 255, 0));
  p.drawPath(triangle);
  p.fillRect(QRect(9, 6, 2, 7), Qt::black);
  p.fillRect(QRect(9, 14, 2, 2), Qt::black);
  return picture;
}

// The order matters: MakeFonts and ConnectControls look up controls that BuildWidgets registered,
// and ApplyModel then sets their first visibility.
CManualDisplayDlg::CManualDisplayDlg(ManualLayoutKind kind, ManualModeState& state,
                                     ManualDisplayRecord& display, TchTestStore* store)
    : kui::Dialog(SpecOf(kind).dialogId),
      kind_(kind),
      state_(state),
      display_(display),
      store_(store),
      model_(kind) {
  setObjectName(kind == ManualLayoutKind::kTxExpanded ? QStringLiteral("manual_tx_layout")
                                                      : QStringLiteral("manual_rx_layout"));
  BuildWidgets();
  MakeFonts();
  ConnectControls();
  ApplyModel();
  installEventFilter(this);
  // Only widgets that exist now get the filter, so a key pressed in any child reaches
  // function_key_handler.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

CManualDisplayDlg::~CManualDisplayDlg() = default;

// --- building --------------------------------------------------------------

namespace {

QLabel* Label(const char* text, QWidget* parent) {
  return new QLabel(QString::fromUtf8(text), parent);
}

// A row of marks under a gauge: at 25 % and 75 %, or at 50 %.
QHBoxLayout* MarkRow(const std::array<QWidget*, 2>& marks) {
  // Stretches of 1, 2 and 1 place two marks at 1/4 and 3/4 of the width. A single mark sits
  // between two equal stretches, at 1/2.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  if (marks[1]) {
    row->addWidget(marks[0]);
    row->addStretch(2);
    row->addWidget(marks[1]);
  } else {
    row->addWidget(marks[0]);
  }
  row->addStretch(1);
  return row;
}

// A row's gauge with its tick marks and limit texts below it.
QVBoxLayout* BuildGauge(QWidget* group, const ValueRow& row, const std::function<void(int, QWidget*)>& register_control,
                        std::map<int, kui::CGauge*>& gauges) {
  // The gauge goes into gauges_ for PutGauge and is also registered by id for showing and hiding.
  auto* box = new QVBoxLayout;
  auto* gauge = new kui::CGauge(group);
  gauge->setProperty("controlId", row.gauge);
  gauges[row.gauge] = gauge;
  register_control(row.gauge, gauge);
  box->addWidget(gauge);
  // The marks are "'" labels; a second mark and a second limit exist only when the row has an
  // upper limit.
  std::array<QWidget*, 2> marks{Label("'", group), row.upper ? Label("'", group) : nullptr};
  std::array<QWidget*, 2> limits{new QLabel(group), row.upper ? new QLabel(group) : nullptr};
  for (size_t k = 0; k < 2; ++k) {
    if (marks[k] && row.ticks[k]) register_control(row.ticks[k], marks[k]);
  }
  register_control(row.lower, limits[0]);
  if (row.upper) register_control(row.upper, limits[1]);
  box->addLayout(MarkRow(marks));
  box->addLayout(MarkRow(limits));
  // Room the page has beyond the least goes around the gauge with its marks
  // and limits, which stay together beside their label.
  box->insertStretch(0, 1);
  box->addStretch(1);
  return box;
}

}  // namespace

// Builds the two measurement groups, the operating column on the right, and the bottom row with
// trace, Update and Expand.
void CManualDisplayDlg::BuildWidgets() {
  const LayoutSpec& desc = SpecOf(kind_);
  auto* tx = new QGroupBox(QStringLiteral("Tx measurements"), this);
  auto* rx = new QGroupBox(QStringLiteral("Rx measurements"), this);
  BuildTxGroup(tx);
  BuildRxGroup(rx);
  auto* values = new QVBoxLayout;
  // The expanded side comes first and takes the room.
  if (kind_ == ManualLayoutKind::kTxExpanded) {
    // The expanded group gets 3 of every 5 units of spare height.
    values->addWidget(tx, 3);
    values->addWidget(rx, 2);
  } else {
    values->addWidget(rx, 3);
    values->addWidget(tx, 2);
  }
  auto* top = new QHBoxLayout;
  top->addLayout(values, 1);
  top->addWidget(BuildOperating());

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label("Trace:", this));
  auto* trace = new QComboBox(this);
  for (const char* name : kTraceNames) trace->addItem(QString::fromUtf8(name));
  RegisterControl(kTraceCombo, trace);
  bottom->addWidget(trace);
  bottom->addStretch(1);
  QPushButton* update = MakeButton(kUpdate, QStringLiteral("&Update"));
  // Enter presses Update, which like OnOK sends the kUpdate request without closing the window.
  update->setDefault(true);
  bottom->addWidget(update);
  QPushButton* expand = MakeButton(desc.expandId, QString::fromUtf8(desc.expandText));
  // This keeps Expand from becoming the Enter button when it has focus.
  expand->setAutoDefault(false);
  bottom->addWidget(expand);
  // Name lists of the settings row, never shown.
  for (int id : {1083, 1496, 1723}) {
    auto* list = new QComboBox(this);
    for (const char* name : SettingsRowNames(id)) list->addItem(QString::fromUtf8(name));
    list->hide();
    RegisterControl(id, list);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);
}

// Grid columns are label, value, picture, gauge and Reported; row 0 holds the headers.
void CManualDisplayDlg::BuildTxGroup(QWidget* group) {
  const auto registrar = [this](int id, QWidget* w) { RegisterControl(id, w); };
  const LayoutSpec& desc = SpecOf(kind_);
  const bool tx = kind_ == ManualLayoutKind::kTxExpanded;
  auto* grid = new QGridLayout(group);
  // Registered in both layouts, so lookups by id always find it. The Rx layout keeps it hidden.
  auto* access = new QLabel(group);
  RegisterControl(kAccessBurstLabel, access);
  if (tx) {
    grid->addWidget(access, 0, 3, Qt::AlignHCenter);
    auto* reported = Label("Reported", group);
    RegisterControl(kReportedHeader, reported);
    grid->addWidget(reported, 0, 4);
  } else {
    access->hide();
  }
  for (size_t i = 0; i < kTxRowCount; ++i) {
    const ValueRow& row = desc.txRows[i];
    // Offset by one for the header row: table index 1 (Power Level) lands on grid row 2.
    const int r = static_cast<int>(i) + 1;
    auto* label = Label(row.text, group);
    if (row.label) RegisterControl(row.label, label);
    auto* value = new QLabel(group);
    value->setMinimumWidth(90);
    RegisterControl(row.value, value);
    auto* picture = new QLabel(group);
    picture->setFixedSize(19, 20);
    RegisterControl(row.picture, picture);
    grid->addWidget(label, r, 0);
    grid->addWidget(value, r, 1);
    grid->addWidget(picture, r, 2);
    if (row.gauge) grid->addLayout(BuildGauge(group, row, registrar, gauges_), r, 3);
  }
  if (tx) {
    auto* power = new QLabel(group);
    auto* timing = new QLabel(group);
    RegisterControl(kReportedPower, power);
    RegisterControl(kReportedTiming, timing);
    // Row 2 is Power Level and row 6 is Timing, so the reported values sit beside their measured
    // ones.
    grid->addWidget(power, 2, 4);
    grid->addWidget(timing, 6, 4);
  }
  // Spare width goes to the gauges.
  grid->setColumnStretch(3, 1);
}

// Same columns as the Tx group but with no header row, so table index and grid row are equal.
void CManualDisplayDlg::BuildRxGroup(QWidget* group) {
  const auto registrar = [this](int id, QWidget* w) { RegisterControl(id, w); };
  const LayoutSpec& desc = SpecOf(kind_);
  auto* grid = new QGridLayout(group);
  for (size_t i = 0; i < kRxRowCount; ++i) {
    const ValueRow& row = desc.rxRows[i];
    const int r = static_cast<int>(i);
    auto* label = Label(row.text, group);
    RegisterControl(row.label, label);
    auto* value = new QLabel(group);
    value->setMinimumWidth(90);
    RegisterControl(row.value, value);
    auto* picture = new QLabel(group);
    picture->setFixedSize(19, 20);
    RegisterControl(row.picture, picture);
    grid->addWidget(label, r, 0);
    grid->addWidget(value, r, 1);
    grid->addWidget(picture, r, 2);
    QWidget* extra = nullptr;
    // Error-rate rows get a 0 to 100 bar that starts hidden; PutProgress shows it. RxLEV and
    // RxQUAL get a range-text label instead.
    if (i >= kFirstRateRow) {
      auto* bar = new QProgressBar(group);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->hide();
      extra = bar;
    } else {
      extra = new QLabel(group);
    }
    RegisterControl(row.extra, extra);
    grid->addWidget(extra, r, 4);
    if (row.gauge) grid->addLayout(BuildGauge(group, row, registrar, gauges_), r, 3);
  }
  grid->setColumnStretch(3, 1);
}

// Mode buttons, Stored Settings and Test Mode on top, the settings values below. Button and radio
// texts start empty because ApplyModel fills them from the model.
QWidget* CManualDisplayDlg::BuildOperating() {
  auto* column = new QWidget(this);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* mode = new QGroupBox(QStringLiteral("Mode"), column);
  auto* buttons = new QVBoxLayout(mode);
  for (int id : {kMode1, kMode2, kMode3, kShortMessage, kTchTestMode, kGprs}) {
    QPushButton* button = MakeButton(id, QString());
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  auto* stored = new QGroupBox(QStringLiteral("Stored Settings"), mode);
  RegisterControl(kStoredBox, stored);
  auto* stored_layout = new QVBoxLayout(stored);
  auto* group_label = Label("Group", stored);
  RegisterControl(kGroupLabel, group_label);
  auto* groups = new QComboBox(stored);
  // Item 0 is fixed; RefillStoredSettings keeps it and rebuilds only the items after it.
  groups->addItem(QStringLiteral("None"));
  RegisterControl(kGroupCombo, groups);
  auto* config_label = Label("Configuration", stored);
  RegisterControl(kConfigLabel, config_label);
  auto* configs = new QComboBox(stored);
  configs->addItem(QStringLiteral("Manual Control"));
  RegisterControl(kConfigCombo, configs);
  for (QWidget* w : std::initializer_list<QWidget*>{group_label, groups, config_label, configs}) {
    stored_layout->addWidget(w);
  }
  buttons->addWidget(stored);
  auto* test_mode = new QGroupBox(QStringLiteral("Test Mode"), mode);
  RegisterControl(kTestModeBox, test_mode);
  auto* radios = new QVBoxLayout(test_mode);
  for (int id : {kRadioAuto, kRadioA, kRadioB}) {
    auto* radio = new QRadioButton(test_mode);
    RegisterControl(id, radio);
    radios->addWidget(radio);
  }
  // The three radios form one group; ApplyModel can still clear all of them.
  RegisterRadioGroup({kRadioAuto, kRadioA, kRadioB});
  buttons->addWidget(test_mode);
  buttons->addStretch(1);
  layout->addWidget(mode, 1);

  // The settings row; labels that share a place are shown one at a time.
  auto* settings = new QGroupBox(QStringLiteral("Settings"), column);
  auto* grid = new QGridLayout(settings);
  struct Pair {
    int label;
    const char* text;
    int value;
    int row;
    int col;
  };
  // TCH and PD share cell (0,1), TA and Freq Offset share (2,1), and Modulation and Coding Scheme
  // share (4,1). Each value sits one grid row below its label.
  const Pair pairs[] = {{1482, "BCCH", 1073, 0, 0},     {0, "TCH", 1075, 0, 1},
                        {1711, "PD", 0, 0, 1},          {0, "TN", 1076, 0, 2},
                        {1305, "PL", 1079, 2, 0},       {1483, "TA", 1068, 2, 1},
                        {1306, "Freq Offset", 1080, 2, 1}, {1531, "Gen Level", 1060, 2, 2},
                        {1126, "TCH mode", 1606, 4, 0}, {1497, "Modulation", 1607, 4, 1},
                        {1712, "Coding\nScheme", 1722, 4, 1}};
  for (const Pair& pair : pairs) {
    auto* label = Label(pair.text, settings);
    if (pair.label) RegisterControl(pair.label, label);
    grid->addWidget(label, pair.row, pair.col);
    // PD has no value of its own, and an id already registered is not created a second time.
    if (pair.value && !GetDlgItem(pair.value)) {
      auto* value = new QLabel(settings);
      RegisterControl(pair.value, value);
      grid->addWidget(value, pair.row + 1, pair.col);
    }
  }
  grid->addWidget(Label("Cable Gain", settings), 6, 0);
  grid->addWidget(Label("Tx", settings), 6, 1);
  grid->addWidget(Label("Rx", settings), 6, 2);
  // Tx and Rx cable gain values go under their headings in row 7.
  for (auto [id, col] : {std::pair{1618, 1}, std::pair{1608, 2}}) {
    auto* value = new QLabel(settings);
    RegisterControl(id, value);
    grid->addWidget(value, 7, col);
  }
  layout->addWidget(settings);
  return column;
}

// Limit texts use 80 % of the source size: 10 pt becomes 8 pt, and 1 pt would become 0, so it is
// clamped to 1. Fonts sized in pixels are scaled the same way.
void CManualDisplayDlg::MakeFonts() {
  const LayoutSpec& desc = SpecOf(kind_);
  QFont limit = GetDlgItem(desc.firstLimitText)->font();
  if (limit.pointSize() > 0) {
    limit.setPointSize(std::max(1, limit.pointSize() * 8 / 10));
  } else if (limit.pixelSize() > 0) {
    limit.setPixelSize(std::max(1, limit.pixelSize() * 8 / 10));
  }
  for (const ValueRow* rows : {desc.txRows, desc.rxRows}) {
    const size_t count = rows == desc.txRows ? kTxRowCount : kRxRowCount;
    for (size_t i = 0; i < count; ++i) {
      for (int id : {rows[i].lower, rows[i].upper}) {
        if (id) GetDlgItem(id)->setFont(limit);
      }
    }
  }
  QFont value = GetDlgItem(1035)->font();
  // On Qt's weight scale Normal (400) becomes 600 and Bold (700) would be 1050, so it is capped at
  // 900.
  value.setWeight(static_cast<QFont::Weight>(std::min(900, value.weight() * 15 / 10)));
  for (int id : kValueFontIds) GetDlgItem(id)->setFont(value);
  // The access-burst label is shown only in the Tx layout.
  if (kind_ == ManualLayoutKind::kTxExpanded) GetDlgItem(kAccessBurstLabel)->setFont(value);
}

void CManualDisplayDlg::ConnectControls() {
  for (int id : {kMode1, kMode2, kMode3, kShortMessage, kTchTestMode, kGprs, kUpdate}) {
    // Mode buttons and Update send their request with the default index and text.
    SetCommandHandler(id, [this, id] { OnControl(id); });
  }
  SetCommandHandler(SpecOf(kind_).expandId, [this] {
    // Without on_expand the button does nothing.
    if (on_expand) on_expand();
  });
  for (int id : {kTraceCombo, kGroupCombo, kConfigCombo}) {
    auto* combo = GetDlgItemAs<QComboBox>(id);
    // activated fires only on the operator's choice, so the programmatic setCurrentIndex calls in
    // RefreshSettings and RefillStoredSettings send no request.
    connect(combo, &QComboBox::activated, this,
            [this, id, combo](int index) { OnControl(id, index, combo->itemText(index)); });
  }
  for (int id : {kRadioAuto, kRadioA, kRadioB}) {
    // clicked comes only from the operator or click(); ApplyModel's setChecked sends nothing.
    connect(GetDlgItemAs<QRadioButton>(id), &QRadioButton::clicked, this,
            [this, id] { OnControl(id); });
  }
  // A non-empty placeholder; eventFilter puts the real text in place just before the tooltip
  // appears.
  for (int id : kTipIds) GetDlgItem(id)->setToolTip(QStringLiteral(" "));
}

void CManualDisplayDlg::RemoveFftTraces() {
  auto* trace = GetDlgItemAs<QComboBox>(kTraceCombo);
  // Index 6 goes first so index 5 still names the same entry. Seven entries become five, and a
  // second call does nothing.
  if (trace->count() > 6) trace->removeItem(6);
  if (trace->count() > 5) trace->removeItem(5);
}

// --- operator --------------------------------------------------------------

void CManualDisplayDlg::OnControl(int id, int index, const QString& text) {
  // Settings are disabled before the request is written. The injected callback is used when set,
  // otherwise UiEnableManualSettings(0).
  if (ControlDisablesSettingsFirst(id, gprs_layout_)) {
    if (disable_settings) {
      disable_settings();
    } else {
      UiEnableManualSettings(0);
    }
  }
  WriteControlRequest(state_, id, index, text.toStdString());
}

// Enter sends the Update request and leaves the window open.
void CManualDisplayDlg::OnOK() { OnControl(kUpdate); }

QString CManualDisplayDlg::CableTipText() const {
  return Q(GenLevelTooltip(GetWord(state_.currentTxOffset), GetWord(state_.currentRxOffset)));
}

bool CManualDisplayDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && !QWhatsThis::inWhatsThisMode() &&
      function_key_handler && function_key_handler(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  if (event->type() == QEvent::ToolTip) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // A watched object that is not a widget gets id 0, which is not in kTipIds.
    const int id = widget ? GetControlId(widget) : 0;
    if (std::find(std::begin(kTipIds), std::end(kTipIds), id) != std::end(kTipIds)) {
      // The offsets change under the window: the text is built when shown.
      widget->setToolTip(CableTipText());
    }
  }
  // A tooltip event is passed on after the text is set, so it is still shown.
  return kui::Dialog::eventFilter(watched, event);
}

// --- arrangement -----------------------------------------------------------

LayoutInputs CManualDisplayDlg::Inputs() const {
  LayoutInputs in;
  in.testerType = cfg::TesterType;
  in.tchMode = GetWord(state_.tchMode);
  in.efrActive = GetWord(state_.efrActive);
  // LargestArrangementSize injects a callback that always returns true. Without one, the flag is
  // read from the library.
  if (gprs_network_enabled) {
    in.gprsNetworkEnabled = gprs_network_enabled();
  } else {
    int on = 0;
    GPRS_GetEnableGprsNetwork(&on);
    in.gprsNetworkEnabled = on != 0;
  }
  in.storedGroup = GetWord(state_.storedGroup);
  in.storedConfig = GetWord(state_.storedConfig);
  in.codingScheme = GetWord(state_.codingScheme);
  return in;
}

void CManualDisplayDlg::ApplyModel() {
  for (const auto& [id, control] : model_.Controls()) {
    QWidget* widget = GetDlgItem(id);
    if (!widget) continue;  // a control of the other layout
    // A hidden widget has isHidden() true, so equality with shown means a mismatch. Only widgets
    // that differ are changed, which avoids needless relayouts.
    if (widget->isHidden() == control.shown) widget->setVisible(control.shown);
    if (widget->isEnabled() != control.enabled) widget->setEnabled(control.enabled);
  }
  for (int id : kModelTextIds) {
    const QString text = Q(model_.Control(id).text);
    QWidget* widget = GetDlgItem(id);
    if (GetDlgItemText(id) != text) SetDlgItemText(id, text);
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
      const bool checked = model_.Control(id).checked;
      if (radio->isChecked() != checked) {
        // Radios of one group: the model may clear all of them.
        radio->setAutoExclusive(false);
        radio->setChecked(checked);
        radio->setAutoExclusive(true);
      }
    }
  }
  // Applied only when the model's shown flag changes. The value text is written, and the model's
  // ModulationShown is stored into state_.modulation.
  if (model_.ModulationShows() != modulation_shows_applied_) {
    modulation_shows_applied_ = model_.ModulationShows();
    PutText(kModulationValue, model_.Control(kModulationValue).text);
    PutWord(state_.modulation, model_.ModulationShown());
  }
}

void CManualDisplayDlg::ApplyRxRows() {
  const auto& rows = model_.RxRows();
  bool arranged = false;
  for (size_t i = 0; i < 3; ++i) {
    // A negative show state means the row was never applied, so it is arranged even when the model
    // rows are equal.
    arranged |= rows[i] != rows_applied_[i] || row_show_state_[i] < 0;
  }
  if (!arranged) return;
  const LayoutSpec& desc = SpecOf(kind_);
  for (size_t i = 0; i < 3; ++i) {
    const ValueRow& row = desc.rxRows[kFirstRateRow + i];
    // The row is cleared before it is relabelled, so no old value is left under a new label.
    ClearRxRow(i);
    if (!rows[i].label.empty()) SetDlgItemText(row.label, Q(rows[i].label));
    // 5 marks a shown row and 0 a hidden one. RefreshRxValues treats only 5 as shown.
    const int show = rows[i].shown ? 5 : 0;
    if (show != row_show_state_[i]) {
      // The progress bar is not in this list; PutProgress decides its visibility.
      for (int id : {row.label, row.value, row.picture, row.gauge, row.lower, row.ticks[0]}) {
        if (id) ShowControl(id, show != 0);
      }
      // A row whose visibility changed gets its gauge reset to 0 with the default colour.
      if (row.gauge) PutGauge(row.gauge, 0, {});
      row_show_state_[i] = show;
    }
  }
  rows_applied_ = rows;
}

// Builds a never-shown scratch window with its own state and record, fills every value with its
// widest text, and measures each arrangement it can take. The largest height requested and the
// largest least width are kept.
QSize LargestArrangementSize(ManualLayoutKind kind) {
  ManualModeState state;
  ManualDisplayRecord display;
  CManualDisplayDlg scratch(kind, state, display);
  // GPRS network on, so every GPRS-dependent control can appear.
  scratch.gprs_network_enabled = [] { return true; };
  // Measured with every value, limit, reported value and label shown.
  display.SetProfile(kProfilePassedText, 0, 2, 0);
  display.SetTxPower(-100.0, 1, 1, -100.0, -100.0);
  for (auto set : {&ManualDisplayRecord::SetRmsPhase, &ManualDisplayRecord::SetPeakPhase,
                   &ManualDisplayRecord::SetFreqError}) {
    (display.*set)(-1000.0, 1, 1, -1000.0);
  }
  display.SetTiming(-100.0, 1, 1, -100.0, -100.0);
  display.SetReportedPower(1, 31, -100.0);
  display.SetReportedTiming(1, 63);
  display.SetRxLev(63, 1, 1, 63, 63);
  display.SetRxQual(7, 1, 1, 7);
  for (int row = 1; row <= 3; ++row) display.SetRxRow(row, 100.0, 50, 1, 1, 100.0);
  QSize largest;
  const auto measure = [&] {
    // Forced, because an arrangement that changes the layout marks both halves not shown.
    scratch.RefreshTxValues(true);
    scratch.RefreshRxValues(true);
    // Never shown, the scratch runs no layout requests: every cached size
    // is dropped by hand.
    for (QWidget* child : scratch.findChildren<QWidget*>()) child->updateGeometry();
    for (QLayout* layout : scratch.findChildren<QLayout*>()) layout->invalidate();
    // The height every control asks for (a gauge squeezed to its least
    // height loses its bar), the least width: the page is wider anyway.
    largest = largest.expandedTo(QSize(scratch.minimumSizeHint().width(), scratch.sizeHint().height()));
  };
  // Protocol states 3 to 9 first, before SetGprsMode switches the layout.
  for (const int state : {3, 4, 5, 6, 7, 8, 9}) {
    scratch.ArrangeForProtocolState(state, 1);
    measure();
  }
  scratch.SetGprsMode(1);
  // Both GPRS test modes, each in states 3 and 10.
  for (const int gprs_test_mode : {0, 1}) {
    scratch.SetGprsClassButtons(0, gprs_test_mode);
    for (const int state : {3, 10}) {
      scratch.ArrangeForProtocolState(state, 1);
      measure();
    }
  }
  return largest;
}

void CManualDisplayDlg::SetGprsMode(int flag) {
  // OnControl also reads this flag.
  gprs_layout_ = flag != 0;
  model_.SetGprsMode(gprs_layout_);
}

void CManualDisplayDlg::ArrangeForProtocolState(int state, int modulation) {
  // When the model reports a change, values are blanked and both halves are marked not shown. From
  // then on only a forced refresh repaints them until the record's shown flags are set again.
  if (model_.ArrangeForProtocolState(state, modulation, Inputs())) {
    BlankValues();
    display_.SetTxShown(0);
    display_.SetRxShown(0);
  }
  ApplyModel();
  // Rate rows may change with the protocol state.
  ApplyRxRows();
}

void CManualDisplayDlg::ShowCodingSchemeControls() {
  model_.ShowCodingSchemeControls(Inputs());
  ApplyModel();
}

void CManualDisplayDlg::SetGprsClassButtons(int automatic, int mode) {
  model_.SetGprsClassButtons(automatic != 0, mode);
  ApplyModel();
  // The class buttons change which rate rows are shown.
  ApplyRxRows();
}

void CManualDisplayDlg::ShowModulation(int modulation) {
  model_.ShowModulation(modulation);
  ApplyModel();
}

void CManualDisplayDlg::UpdateStoredSettingsEnable() {
  model_.UpdateStoredSettingsEnable(Inputs());
  ApplyModel();
}

void CManualDisplayDlg::SelectTraceKind(int kind) {
  // setCurrentIndex sends no activated, so no request is written.
  GetDlgItemAs<QComboBox>(kTraceCombo)->setCurrentIndex(kind);
}

void CManualDisplayDlg::RefreshSettings() {
  SettingsRowInputs in;
  in.bcchArfcn = GetWord(state_.bcchArfcn);
  in.tchArfcn = GetWord(state_.tchArfcn);
  in.tchTimeslot = GetWord(state_.tchTimeslot);
  in.msPowerLevel = GetWord(state_.msPowerLevel);
  in.timingAdvance = GetWord(state_.timingAdvance);
  in.tchFreqOffset = GetWord(state_.tchFreqOffset);
  in.rfGenLevel = GetWord(state_.rfGenLevel);
  in.txOffset = GetWord(state_.currentTxOffset);
  in.rxOffset = GetWord(state_.currentRxOffset);
  in.tchMode = GetWord(state_.tchMode);
  in.modulation = GetWord(state_.modulation);
  in.codingScheme = GetWord(state_.codingScheme);
  // Writes the settings texts; after that the combos follow the state words without sending
  // requests.
  for (const auto& [id, text] : SettingsRowTexts(in)) PutText(id, text);
  GetDlgItemAs<QComboBox>(kTraceCombo)->setCurrentIndex(GetWord(state_.traceKind));
  GetDlgItemAs<QComboBox>(kGroupCombo)->setCurrentIndex(GetWord(state_.storedGroup));
  GetDlgItemAs<QComboBox>(kConfigCombo)->setCurrentIndex(GetWord(state_.storedConfig));
  model_.RefreshSettingsEnable(Inputs());
  ApplyModel();
}

void CManualDisplayDlg::RefillStoredSettings(int reload_groups) {
  // Without an injected store the shared TchStore() is used.
  TchTestStore& store = store_ ? *store_ : TchStore();
  auto refill = [](QComboBox* combo, auto name_of, int selected) {
    while (combo->count() > 1) combo->removeItem(combo->count() - 1);
    for (int i = 1;; ++i) {
      const std::string* name = name_of(i);
      if (!name) break;
      combo->addItem(Q(*name));
    }
    combo->setCurrentIndex(selected);
  };
  auto* groups = GetDlgItemAs<QComboBox>(kGroupCombo);
  // With reload_groups 0 only the group selection is set. Configurations are always reloaded.
  if (reload_groups) {
    refill(groups, [&](int i) { return store.GetTchGroupName(i); }, GetWord(state_.storedGroup));
  } else {
    groups->setCurrentIndex(GetWord(state_.storedGroup));
  }
  refill(GetDlgItemAs<QComboBox>(kConfigCombo), [&](int i) { return store.GetTchConfigName(i); },
         GetWord(state_.storedConfig));
  UpdateStoredSettingsEnable();
}

// --- values ----------------------------------------------------------------

void CManualDisplayDlg::PutText(int id, const std::string& text) {
  const QString q = Q(text);
  // Writing the same text again does not count as a change.
  if (GetDlgItemText(id) == q) return;
  SetDlgItemText(id, q);
  ++display_changes_;
}

void CManualDisplayDlg::PutPicture(int id, bool fail) {
  auto* label = GetDlgItemAs<QLabel>(id);
  // The picture state lives in a dynamic property; a missing property reads false, so a new label
  // counts as blank.
  const bool shown = label->property("failPicture").toBool();
  if (shown == fail) return;
  label->setProperty("failPicture", fail);
  if (fail) {
    label->setPixmap(FailPicture());
  } else {
    label->clear();
  }
  ++display_changes_;
}

void CManualDisplayDlg::PutGauge(int id, int value, GaugeColour colour) {
  // at throws for an id that BuildGauge did not build, so only gauge ids of the current layout may
  // be passed.
  kui::CGauge* gauge = gauges_.at(id);
  if (gauge->GetValue() != value) {
    gauge->SetValue(static_cast<short>(value));
    ++display_changes_;
  }
  if (gauge->GetForeColor() != colour.ColorRef()) {
    gauge->SetForeColor(colour.ColorRef());
    ++display_changes_;
  }
}

void CManualDisplayDlg::PutGauged(int value_id, int picture_id, int gauge_id, int lower_id,
                                  int upper_id, const GaugedShow& show) {
  PutText(value_id, show.value.text);
  PutPicture(picture_id, show.value.failPicture);
  // A row without a gauge stops here, so its limit texts are not written.
  if (!gauge_id) return;
  PutText(lower_id, show.lowerText);
  if (upper_id) PutText(upper_id, show.upperText);
  PutGauge(gauge_id, show.gauge, show.colour);
}

void CManualDisplayDlg::PutRx(int value_id, int picture_id, int range_id, int gauge_id,
                              int lower_id, int upper_id, const RxShow& show) {
  PutText(value_id, show.text);
  PutPicture(picture_id, show.failPicture);
  PutText(range_id, show.rangeText);
  if (!gauge_id) return;
  PutText(lower_id, show.lowerText);
  if (upper_id) PutText(upper_id, show.upperText);
  PutGauge(gauge_id, show.gauge, show.colour);
}

void CManualDisplayDlg::PutProgress(int id, const RowProgress& progress) {
  auto* bar = GetDlgItemAs<QProgressBar>(id);
  // The position is written only while the bar is visible; a hidden bar keeps its old position.
  if (progress.visible && bar->value() != progress.position) {
    bar->setValue(progress.position);
    ++display_changes_;
  }
  // The same mismatch test as in ApplyModel: isHidden equal to visible means the state must
  // change.
  if (bar->isHidden() == progress.visible) {
    bar->setVisible(progress.visible);
    ++display_changes_;
  }
}

// i counts the rate rows from 0 to 2, not table rows.
void CManualDisplayDlg::ClearRxRow(size_t i) {
  const ValueRow& row = SpecOf(kind_).rxRows[kFirstRateRow + i];
  PutText(row.value, {});
  PutPicture(row.picture, false);
  if (row.gauge) {
    PutText(row.lower, {});
    kui::CGauge* gauge = gauges_.at(row.gauge);
    // The gauge is zeroed directly, so this does not add to display_changes_.
    if (gauge->GetValue() != 0) gauge->SetValue(0);
  }
  PutProgress(row.extra, {false, 0});
  // Set directly because PutProgress skips the position when it hides the bar.
  GetDlgItemAs<QProgressBar>(row.extra)->setValue(0);
}

void CManualDisplayDlg::BlankValues() {
  const LayoutSpec& desc = SpecOf(kind_);
  auto blank = [this](const ValueRow& row) {
    PutText(row.value, {});
    PutPicture(row.picture, false);
    for (int id : {row.lower, row.upper}) {
      if (id) PutText(id, {});
    }
    if (row.gauge) {
      kui::CGauge* gauge = gauges_.at(row.gauge);
      if (gauge->GetValue() != 0) gauge->SetValue(0);
    }
  };
  for (size_t i = 0; i < kTxRowCount; ++i) blank(desc.txRows[i]);
  // RxLEV and RxQUAL also lose their range text.
  for (size_t i = 0; i < kFirstRateRow; ++i) {
    blank(desc.rxRows[i]);
    PutText(desc.rxRows[i].extra, {});
  }
  for (size_t i = 0; i < 3; ++i) ClearRxRow(i);
  // Only the Tx layout has these.
  if (kind_ == ManualLayoutKind::kTxExpanded) {
    for (int id : {kAccessBurstLabel, kReportedPower, kReportedTiming}) PutText(id, {});
  }
}

void CManualDisplayDlg::RefreshTxValues(bool force) {
  const ManualDisplayState s = display_.Snapshot();
  // Skipped while the record says not shown, unless forced.
  if (s.txShown == 0 && !force) return;
  display_.SetTxShown(1);
  const TxViewInputs in{GetWord(state_.msPowerLevel), GetWord(state_.timingAdvance),
                        GetWord(state_.currentTxOffset)};
  const TxView v = BuildTxView(s, kind_, in);
  const LayoutSpec& desc = SpecOf(kind_);
  // Index 0 is the Power Profile row, which has no gauge and is written from v.profile.
  const GaugedShow* shows[kTxRowCount] = {nullptr,       &v.power,     &v.rmsPhase,
                                          &v.peakPhase,  &v.freqError, &v.timing};
  for (size_t i = 0; i < kTxRowCount; ++i) {
    const ValueRow& row = desc.txRows[i];
    if (shows[i]) {
      PutGauged(row.value, row.picture, row.gauge, row.lower, row.upper, *shows[i]);
    } else {
      PutText(row.value, v.profile.text);
      PutPicture(row.picture, v.profile.failPicture);
    }
  }
  if (kind_ == ManualLayoutKind::kTxExpanded) {
    PutText(kAccessBurstLabel, v.accessBurst);
    PutText(kReportedPower, v.reportedPower);
    PutText(kReportedTiming, v.reportedTiming);
  }
}

void CManualDisplayDlg::RefreshRxValues(bool force) {
  const ManualDisplayState s = display_.Snapshot();
  if (s.rxShown == 0 && !force) return;
  display_.SetRxShown(1);
  const std::array<bool, 3> shown{row_show_state_[0] == 5, row_show_state_[1] == 5,
                                  row_show_state_[2] == 5};
  const RxView v = BuildRxView(s, kind_, shown);
  const ValueRow* rows = SpecOf(kind_).rxRows;
  PutRx(rows[0].value, rows[0].picture, rows[0].extra, rows[0].gauge, rows[0].lower,
        rows[0].upper, v.rxLev);
  PutRx(rows[1].value, rows[1].picture, rows[1].extra, rows[1].gauge, rows[1].lower,
        rows[1].upper, v.rxQual);
  for (size_t i = 0; i < 3; ++i) {
    const ValueRow& row = rows[kFirstRateRow + i];
    // Rate rows have a lower limit only, so 0 is passed for the upper limit.
    PutGauged(row.value, row.picture, row.gauge, row.lower, 0, v.rows[i].value);
    PutProgress(row.extra, v.rows[i].progress);
  }
}

}  // namespace kestrova
