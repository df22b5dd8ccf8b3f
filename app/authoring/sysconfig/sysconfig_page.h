// The shape every page of the System Configuration sheet shares, without its
// window. A page model copies its values out of the settings when it is
// built; its window (when the operator opened its tab) binds controls to
// the model's members. Validate and Apply read the controls only when that
// window was created, so a page never opened checks and stores the values
// it copied:
//
//   Validate: created? host.ReadControls() (a refused entry fails) -> Check
//   Apply:    created? host.ReadControls()                         -> Store
//
// Pages whose rules differ (the Control scripts page checks nothing, and the
// Lookup Files page stores nothing, unless created) override the two.
#pragma once

#include <string>

namespace kestrova {

// What a page's checks need from its window.
class ConfigPageHost {
 public:
  virtual ~ConfigPageHost() = default;
  // Controls into the model; false when an entry was refused (its prompt
  // has been shown and the control focused).
  virtual bool ReadControls() = 0;
  // The page becomes the sheet's active page (nothing when it is).
  virtual void MakeActive() = 0;
  // The focus to control `id` with the characters [first, last) selected;
  // last -1 selects to the end.
  virtual void FocusControl(int id, int first, int last) = 0;
  // The focus to the page itself.
  virtual void FocusPage() = 0;
};

class ConfigPageModel {
 public:
  virtual ~ConfigPageModel() = default;

  // Set when the page's window was first shown.
  bool created() const { return created_; }
  void SetCreated() { created_ = true; }

  // True: the page passes.
  virtual bool Validate(ConfigPageHost& host);
  virtual void Apply(ConfigPageHost& host);

 protected:
  // The page's own checks on its members.
  virtual bool Check(ConfigPageHost& host);
  // Members into the settings.
  virtual void Store() = 0;

 private:
  bool created_ = false;
};

// A Yes/No question with the exclamation icon under `caption_id`; true for
// Yes. `no_default` makes No the default button.
bool AskYesNo(int text_id, int caption_id, bool no_default);
// An exclamation box with OK under the program's caption.
void ShowExclamation(const std::string& text);

}  // namespace kestrova
