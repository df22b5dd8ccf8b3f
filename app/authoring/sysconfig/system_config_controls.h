// Builders of the System Configuration pages' controls: each makes a widget,
// registers it under its dialog id and puts it into the page's layout.
// Layouts are ours; ids and texts are the ones operators and tests know.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <initializer_list>
#include <string>

#include "core/run/current_script.h"
#include "core/bridge/string_table.h"
#include "kui/control_host.h"

namespace kestrova::sysconfig_controls {

inline QString Text(const char* text) { return QString::fromUtf8(text); }

inline QLabel* Label(kui::ControlHost& host, int id, const char* text) {
  auto* label = new QLabel(Text(text), host.HostWidget());
  if (id != 0) host.RegisterControl(id, label);
  return label;
}

inline QComboBox* Combo(kui::ControlHost& host, int id, std::initializer_list<const char*> items) {
  auto* combo = new QComboBox(host.HostWidget());
  for (const char* item : items) combo->addItem(Text(item));
  host.RegisterControl(id, combo);
  return combo;
}

inline QLineEdit* Edit(kui::ControlHost& host, int id) {
  auto* edit = new QLineEdit(host.HostWidget());
  host.RegisterControl(id, edit);
  return edit;
}

inline QCheckBox* Check(kui::ControlHost& host, int id, const char* text) {
  auto* box = new QCheckBox(Text(text), host.HostWidget());
  host.RegisterControl(id, box);
  return box;
}

inline QRadioButton* Radio(kui::ControlHost& host, int id, const char* text) {
  auto* radio = new QRadioButton(Text(text), host.HostWidget());
  host.RegisterControl(id, radio);
  return radio;
}

// A push button whose clicks run `handler` (through OnCommand).
inline QPushButton* Button(kui::ControlHost& host, int id, const char* text,
                           std::function<void()> handler) {
  auto* button = new QPushButton(Text(text), host.HostWidget());
  host.RegisterControl(id, button);
  host.SetCommandHandler(id, std::move(handler));
  return button;
}

// An edit with its Browse button beside it, as one form row.
inline QHBoxLayout* EditWithButton(QLineEdit* edit, QPushButton* button) {
  auto* row = new QHBoxLayout;
  row->addWidget(edit, 1);
  row->addWidget(button);
  return row;
}

// The program's file dialog (the core's file-dialog service): true with the
// chosen path. No type filter; the read-only box hidden.
inline bool AskFile(bool save, int title_id, const std::string& file,
                    const std::string& initial_dir, std::string* path) {
  if (!ScriptServices().file_dialog) return false;
  FileDialogRequest request;
  request.save = save;
  request.title = LoadStr(title_id);
  request.file = file;
  request.initial_dir = initial_dir;
  request.must_exist = !save;
  request.overwrite_prompt = save;
  request.hide_read_only = true;
  return ScriptServices().file_dialog(request, path);
}

}  // namespace kestrova::sysconfig_controls
