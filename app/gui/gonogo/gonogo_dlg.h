// CGoNogoDlg (dialog 259): the one window the operator sees in Go/NoGo
// mode. It covers the main window and walks the operator through the cycle
// of GoNogoModel (gonogo_model.h) with one action button; the run side
// drives its state through the request bridge (GoNogoView). Its menu
// (menu 260) passes commands on to the main window's handlers through
// GoNogoHost (gonogo_host.h), some behind the advanced-mode password. Background tiles and the logo come from the
// layout files of gonogo_layout.h, drawn under the children.
#pragma once

#include <QImage>
#include <QSize>
#include <map>
#include <string>
#include <vector>

#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "gonogo_host.h"
#include "gonogo_layout.h"
#include "gonogo_model.h"
#include "kui/dialog.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenuBar;

namespace kestrova {

class CStatusAnimation;
struct CommandInputs;

inline constexpr int IDD_GONOGO = 259;
inline constexpr int IDC_GONOGO_FRAME = 1581;
inline constexpr int IDC_GONOGO_STATUS = 1612;
inline constexpr int IDC_GONOGO_RESULT = 1613;
inline constexpr int IDC_GONOGO_TYPE = 1151;
inline constexpr int IDC_GONOGO_SCRIPT = 1196;
inline constexpr int IDC_GONOGO_TABLE = 1569;
inline constexpr int IDC_GONOGO_NOTES = 1580;
inline constexpr int IDC_GONOGO_ACTION = 1532;
// Menu 260's own command.
inline constexpr int ID_USE_ADVANCED_MODE = 25853;

class CGoNogoDlg : public kui::Dialog, public GoNogoView {
  Q_OBJECT

 public:
  // `host`: the window it covers and takes its commands to, `parent` of it.
  CGoNogoDlg(GoNogoHost& host, QWidget* parent);
  ~CGoNogoDlg() override;

  bool OnInitDialog() override;
  void OnOK() override {}      // Enter does nothing
  void OnCancel() override {}  // nor does Esc (the function keys have it first)
  // The operator of Go/NoGo mode gets no help pages.
  void OnHelp() override {}

  // --- GoNogoView (requests 100, 103, 105, 107) ---
  void SetScriptName(const char* path) override;
  void SetGoNogoState(int state) override;
  void ShowLastRunStatus() override { TakeLastRunOutcome(); }
  std::string SelectedCableTable() override { return GetSelectedCableTable(); }

  void TakeLastRunOutcome();
  std::string GetSelectedCableTable() const;
  void SetStatusText(const QString& text);
  void SetScriptText(const QString& text);
  void SetTypeText(const QString& text);
  void SetImeiText(const QString& text) { imei_text_ = text; }
  QString imei_text() const { return imei_text_; }
  bool IsIdle() const { return model_.state() == kGoNogoReady; }
  int GetState() const { return model_.state(); }
  int outcome() const { return model_.outcome(); }

  void UpdateControls();
  void FillCableTableCombo();
  void UpdateNotesButton();
  // After the System Configuration sheet.
  void OnConfigurationChanged();
  void OnActionButton();
  // The menu's items follow the Go/NoGo rules of `in`.
  void UpdateMenu(const CommandInputs& in);
  // Runs a command of menu 260 (or a forwarded one) when its rule holds.
  void OnMenuCommand(int id);
  QAction* MenuAction(int id) const;

  // The smallest size that keeps the group box whole above the logo.
  void RecordLayout();
  QSize recorded_minimum() const { return minimum_; }
  // The main window's client area changed: the window takes it over.
  void OnParentSize(int width, int height);

  // Reloaded on creation; tests read what was loaded.
  void LoadLayouts();
  const std::vector<LayoutTile>& tiles() const { return tiles_; }
  int logo_height() const { return logo_height_; }
  CStatusAnimation& status_picture() const { return *picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void ApplyEnlargedFont();
  void AddTiles(const kplatform::IniFile* ini, const std::string& directory, bool logo);
  // The password prompt for commands an operator may not run alone: true
  // when the command may go on.
  bool RequireAdvancedPassword(int text_id);
  void ResetOnShowOrHide();

  GoNogoHost& host_;
  GoNogoModel model_;
  QString imei_text_;
  std::vector<std::string> cable_tables_;
  std::vector<LayoutTile> tiles_;
  std::vector<QImage> tile_images_;  // beside tiles_; null: the built-in logo
  QImage logo_;
  int logo_height_ = 0;
  QSize minimum_;
  QMenuBar* menu_bar_ = nullptr;
  std::map<int, QAction*> actions_;
  QGroupBox* frame_ = nullptr;
  CStatusAnimation* picture_ = nullptr;
  QComboBox* table_ = nullptr;
  ScopedUiView<GoNogoView> view_{this};
};

}  // namespace kestrova
