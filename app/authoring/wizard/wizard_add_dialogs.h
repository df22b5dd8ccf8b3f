// The Add Traffic Channel (167) and Add Power Level (169) dialogs of the
// wizard's protocol page. They collect texts and check them; the page
// expands the range into its lists.
//
// The increments are edits with a separate up-down control that writes its
// position into the edit: a spin box would clamp what the edit shows (the
// channel increment reads "1" beside a 128..251 range on GSM850).
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <string>

#include "kui/dialog.h"

namespace kestrova {

class UpDownControl : public QWidget {
  Q_OBJECT
 public:
  UpDownControl(QLineEdit* buddy, QWidget* parent);
  void SetRange(int low, int high);
  void SetPos(int pos);
  int pos() const { return pos_; }
  int low() const { return low_; }
  int high() const { return high_; }
  void Step(int delta);

 private:
  QLineEdit* buddy_;
  int low_ = 0, high_ = 100, pos_ = 0;
};

class CAddTrafficChannelDlg : public kui::Dialog {
  Q_OBJECT
 public:
  explicit CAddTrafficChannelDlg(QWidget* parent = nullptr);
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  void OnOK() override;

  int m_nSystemType = 0;
  std::string m_strFirst = "1";
  std::string m_strTimeslot = "1";
  std::string m_strLast = "124";
  int m_bAutoIncrement = 0;
  int m_nChannelIncrement = 1;
  int m_nTimeslotIncrement = 1;

  UpDownControl* channel_spin() const { return channel_spin_; }
  UpDownControl* timeslot_spin() const { return timeslot_spin_; }

 private:
  void ApplyAutoIncrementRule();
  UpDownControl* channel_spin_ = nullptr;
  UpDownControl* timeslot_spin_ = nullptr;
};

class CAddPowerLevelDlg : public kui::Dialog {
  Q_OBJECT
 public:
  explicit CAddPowerLevelDlg(QWidget* parent = nullptr);
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  void OnOK() override;

  int m_nSystemType = 0;
  std::string m_strFirst = "5";
  std::string m_strLast = "15";
  int m_bAutoIncrement = 0;
  int m_nIncrement = 0;

  UpDownControl* spin() const { return spin_; }

 private:
  void ApplyControlRule(const std::string& first_text);
  UpDownControl* spin_ = nullptr;
  std::string highest_, middle_, lowest_;
};

// Control ids of the two dialogs.
inline constexpr int IDD_ADD_TRAFFIC_CHANNEL = 167;
inline constexpr int IDD_ADD_POWER_LEVEL = 169;
inline constexpr int IDC_AUTO_INCREMENT = 1290;
inline constexpr int IDC_TCH_FIRST = 1299;
inline constexpr int IDC_TCH_TIMESLOT = 1300;
inline constexpr int IDC_TCH_INCREMENT_LABEL = 1296;
inline constexpr int IDC_TCH_INCREMENT = 1291;
inline constexpr int IDC_TCH_INCREMENT_SPIN = 1292;
inline constexpr int IDC_TS_INCREMENT_LABEL = 1298;
inline constexpr int IDC_TS_INCREMENT = 1293;
inline constexpr int IDC_TS_INCREMENT_SPIN = 1294;
inline constexpr int IDC_TCH_LAST_LABEL = 1295;
inline constexpr int IDC_TCH_LAST = 1310;
inline constexpr int IDC_LEVEL_FIRST = 1301;
inline constexpr int IDC_LEVEL_INCREMENT_LABEL = 1302;
inline constexpr int IDC_LEVEL_INCREMENT = 1303;
inline constexpr int IDC_LEVEL_INCREMENT_SPIN = 1297;
inline constexpr int IDC_LEVEL_LAST_LABEL = 1305;
inline constexpr int IDC_LEVEL_LAST = 1304;

}  // namespace kestrova
