// The settings file (".stg"): the test set's current settings as 78
// setting steps in a fixed order, no comment, so that loading the file puts
// the set back as it was. Every value is written, repeats included (plain
// appends only).
//
// Values come from the test-set library through the core's call seam
// (core/testset_calls.h), so a test can make any read fail, and from three
// settings the program keeps itself: the IMSI layout switch, the GPRS test
// mode and the mobile-terminated SMS text.
//
// The SMS text in force: the core keeps two. cfg::CurrentSmsText is what the
// settings sheets and manual mode read and write; TheRun().mt_sms_text is the text of
// the last Set_MT_SMS_Message step that ran ("" until one did), which
// Mobile_Terminated_SMS sends. The file writes the text a step set when one
// did, else cfg::CurrentSmsText, so a file saved after a script (or after a
// loaded settings file) keeps the text that script set.
//
// Every read starts from an initialised value, and the first read that
// fails stops the build with a box naming the setting: no file is written
// then, and an existing one is kept.
#pragma once

#include "core/run/script_step.h"

namespace kestrova {

// Fills `steps` (emptied first). False after the box when a read failed;
// `steps` is then empty.
bool BuildSettingsSteps(ScriptStepList* steps);

// Makes Test > Save Settings File build its list here.
void InstallSettingsFileBuilder();

}  // namespace kestrova
