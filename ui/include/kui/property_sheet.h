// Property sheets and their pages, plain (tabs with OK, Cancel, Apply) and in
// wizard mode (Back, Next or Finish, Cancel).
//
// Pages are usually members of the sheet's class, built with it and added in
// its constructor (members are destroyed before the sheet, which is what Qt
// needs); a page made with new and no parent becomes the sheet's child and is
// deleted with it. A page's
// controls exist from its constructor, but it counts as having a window only
// once it was first shown: OnInitDialog runs then (HasWindow() from then on),
// and pages that were never opened are applied with the values they were
// built with.
//
// Leaving a page (tab change, Back, Next, OK, Apply) asks OnKillActive first,
// whose default saves and validates the page's controls; false keeps the
// page. Showing a page calls OnSetActive, which reloads the controls from the
// members (except on the first showing, where OnInitDialog did) and may
// refuse the page.
//
// Wizard mode (SetWizardMode before the modal run):
//   Next:   page OnWizardNext() -> 0 / -1 / dialog id (wizard_flow.h),
//           then OnKillActive, then the target's OnSetActive; a target that
//           refuses is passed over in the same direction.
//   Back:   the same with OnWizardBack().
//   Finish: page OnWizardFinish() (default: save and validate the page);
//           true ends the sheet with ID_WIZFINISH.
//   Cancel: page OnQueryCancel(), then OnReset() of every page with a
//           window; the sheet ends with IDCANCEL.
// A page sets the buttons in its OnSetActive: GetSheet()->SetWizardButtons().
//
// Plain mode: OK = OnKillActive of the shown page, then OnApply() of every
// page with a window (false from one keeps the sheet open on that page), then
// IDOK; Apply the same without closing, enabled while a page is modified.
// Sheets with their own OK sequence override OnOK().
//
// Keyboard, as Windows sheets: Ctrl+Tab and Ctrl+PgDn show the next page,
// Ctrl+Shift+Tab and Ctrl+PgUp the previous one, round from the last page
// to the first; in wizard mode they press Next and Back (when shown and
// enabled), so the wizard's own page flow decides.
#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <vector>

#include "kui/control_host.h"
#include "kui/dialog.h"
#include "kui/wizard_flow.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QTabBar;

namespace kui {

class PropertySheet;

class PropertyPage : public QWidget, public ControlHost {
  Q_OBJECT

 public:
  // `caption` is the tab text (and the wizard's title while it is shown).
  explicit PropertyPage(int dialog_id, const QString& caption = QString(),
                        QWidget* parent = nullptr);
  ~PropertyPage() override;

  QWidget* HostWidget() override { return this; }
  PropertySheet* GetSheet() const { return sheet_; }
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);

  // True once the page was first shown and OnInitDialog ran.
  bool HasWindow() const { return has_window_; }
  // Pages have a Help button unless they say otherwise.
  void SetHasHelp(bool has_help);
  bool HasHelp() const { return has_help_; }
  // A modified page enables the sheet's Apply button.
  void SetModified(bool modified = true);
  bool IsModified() const { return modified_; }

  virtual bool OnSetActive();
  virtual bool OnKillActive();
  virtual int OnWizardBack();
  virtual int OnWizardNext();
  virtual bool OnWizardFinish();
  // Plain mode, OK and Apply: the base calls OnOK() and clears the modified
  // flag.
  virtual bool OnApply();
  virtual void OnOK();
  // Cancel: the base calls OnCancel().
  virtual void OnReset();
  virtual void OnCancel();
  virtual bool OnQueryCancel();

 private:
  friend class PropertySheet;
  // The sheet shows the page for the first time: OnInitDialog.
  void CreateWindowOnce();

  PropertySheet* sheet_ = nullptr;
  QString caption_;
  bool has_window_ = false;
  bool first_activation_ = true;
  bool has_help_ = true;
  bool modified_ = false;
};

class PropertySheet : public Dialog {
  Q_OBJECT

 public:
  explicit PropertySheet(const QString& caption, QWidget* parent = nullptr,
                         int start_page = 0);
  ~PropertySheet() override;

  // Adds a page at the end.
  void AddPage(PropertyPage* page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPage* GetPage(int index) const;
  int GetPageIndex(const PropertyPage* page) const;
  PropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return active_; }
  // Shows another page, with the leaving and showing checks of a tab change.
  bool SetActivePage(int index);
  bool SetActivePage(PropertyPage* page);

  // The caption (the window title; in wizard mode the shown page's caption
  // takes its place when the page has one).
  void SetTitle(const QString& caption);

  // Wizard mode: set before the modal run.
  void SetWizardMode();
  bool IsWizard() const { return wizard_; }
  void SetWizardButtons(unsigned flags);
  WizardButtonState wizard_buttons() const { return wizard_state_; }
  // Gives Finish a text of its own and shows it in place of Next and Back.
  void SetFinishText(const QString& text);

  // Plain mode: the Apply button (shown unless hidden here).
  void SetApplyButtonVisible(bool visible);

  // A push button with command id `id` left of the sheet's own buttons
  // (e.g. a Reset button); its clicks run OnCommand(id).
  QPushButton* AddButton(int id, const QString& text);
  // The sheet's own buttons by command id: IDOK, IDCANCEL, IDHELP,
  // ID_APPLY_NOW, ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH.
  QPushButton* Button(int command_id) const;

  // Presses one of the sheet's buttons (PSBTN_); a button that is hidden or
  // disabled does nothing, as a click on it would.
  void PressButton(int psbtn);

  // The page `step` (+1 next, -1 previous) from the shown one, as the
  // keyboard asks it; false when the sheet stayed where it was.
  bool StepPage(int step);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool OnCommand(int id) override;
  void OnHelp() override;
  // The Apply sequence: false when a page kept the sheet from applying.
  virtual bool OnApplyNow();

 private:
  WizardPageOrder Order() const;
  void ApplyMode();
  void InstallPageKeys();
  void FitTabs();
  void ApplyWizardState();
  void ShowPage(int index);
  bool LeaveAndShow(int target, WizardStep direction, bool pass_over_refusals);
  void Navigate(WizardStep step);
  void WizardFinish();
  bool ApplyAll();
  void UpdateApplyButton();
  void UpdateTitle();
  void UpdateHelpButton();
  void OnTabChanged(int index);
  void ForgetPage(PropertyPage* page);
  void PageCaptionChanged(PropertyPage* page);

  friend class PropertyPage;

  std::vector<PropertyPage*> pages_;
  int start_page_;
  int active_ = -1;
  bool wizard_ = false;
  bool apply_visible_ = true;
  bool syncing_tabs_ = false;
  WizardButtonState wizard_state_;
  QString caption_;

  QTabBar* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QFrame* wizard_rule_ = nullptr;
  QHBoxLayout* button_row_ = nullptr;
  int extra_buttons_ = 0;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* help_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
};

}  // namespace kui
