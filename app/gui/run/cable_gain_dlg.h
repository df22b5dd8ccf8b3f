// The cable gain/loss dialogs of the cable lookup (lookup_files.h), run on
// the window thread when the lookup tables leave a value open:
//   CCableGainDlg (264)        one table tried: enter what was not found
//   CCableGainSelectDlg (266)  several tables tried: choose one, enter what
//                              it lacks
// Found values are shown and locked; OK needs both values accepted by the
// offset parser, which explains a refused text itself.
#pragma once

#include <vector>

#include "core/unit/lookup_files.h"
#include "kui/dialog.h"

namespace kestrova {

inline constexpr int IDD_CABLE_GAIN = 264;
inline constexpr int IDD_CABLE_GAIN_SELECT = 266;
inline constexpr int IDC_CABLE_TX = 1550;
inline constexpr int IDC_CABLE_RX = 1619;
inline constexpr int IDC_CABLE_TX_LABEL = 1567;
inline constexpr int IDC_CABLE_RX_LABEL = 1568;
inline constexpr int IDC_CABLE_TABLES = 1569;
inline constexpr int IDC_CABLE_PROMPT = 1393;

class CCableGainDlg : public kui::Dialog {
  Q_OBJECT

 public:
  // `select`: dialog 266 over every entry; else dialog 264 over the first.
  CCableGainDlg(std::vector<CableGainEntry> entries, bool select, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void OnOK() override;

  int chosen() const { return chosen_; }
  int tx() const { return tx_; }
  int rx() const { return rx_; }

 private:
  void ShowEntry(int index);

  std::vector<CableGainEntry> entries_;
  bool select_;
  int chosen_ = 0;
  int tx_ = 0;
  int rx_ = 0;
};

// Installs LookupDialogHooks() with these dialogs over the window that
// `owner` names when one is shown (the main window's OwnerWindow).
void InstallCableGainDialogs(QWidget* (*owner)());

}  // namespace kestrova
