// The shape every page of the Initial and Current settings sheets shares,
// without its window. A page copies its values (from the stored settings or
// from the test set) when it is built; its window, once the operator opened
// the tab, binds controls to the page's members. Until then the page checks,
// stores and resets the values it copied and touches no control:
//
//   Validate:        created? host.ReadControls() (refused -> false) -> Check
//   Apply:           created? host.ReadControls() (result ignored)   -> Store
//   ResetToDefaults: created? host.ReadControls() (refused -> stop)
//                    -> Defaults -> created? host.WriteControls()
#pragma once

namespace kestrova {

// What a settings page needs from its window.
class SettingsPageHost {
 public:
  virtual ~SettingsPageHost() = default;
  // Controls into the members; false when an entry was refused (its prompt
  // has been shown).
  virtual bool ReadControls() = 0;
  // Members into the controls.
  virtual void WriteControls() = 0;
};

class SettingsPageModel {
 public:
  virtual ~SettingsPageModel() = default;

  // Set when the page's window was first shown.
  bool created() const { return created_; }
  void SetCreated() { created_ = true; }

  // True: the page passes (a refusing check has shown its box).
  bool Validate(SettingsPageHost& host);
  void Apply(SettingsPageHost& host);
  void ResetToDefaults(SettingsPageHost& host);

 protected:
  virtual bool Check() = 0;
  // Members into the stored settings, or the changed ones to the test set.
  virtual void Store() = 0;
  // Members := the built-in defaults.
  virtual void Defaults() = 0;

 private:
  bool created_ = false;
};

}  // namespace kestrova
