// The head link as R740Test's scripts see it: the serial link, the frame
// layer over it, the background tasks, and the write actions that dictionary
// values carry (sending their message, opening the link, keeping the two
// frequencies in step, the periodic level query, handshake modes).
//
// How a script triggers an action:
//  - the send statement on a message (SendStatement): the first value with
//    an action decides; SendHeadMessage and ApplyFrequencyTracking become a
//    send that waits for the reply;
//  - an assignment (AssignValue): only the handshake, modem line, tracking,
//    write length and empty actions, and OpenLink on BaudRate, run;
//  - a value whose type sets and acts runs its action on every set.
//
// NOTES: one session a process in the program (tests make their own). Only
// the script worker thread uses it; the write actions reach the bound
// session through a process-wide pointer that is set while no script runs.
#pragma once

#include <cstdint>

#include "dictionary.h"
#include "frame_layer.h"
#include "link_serial.h"
#include "tasks.h"
#include "timers.h"

namespace headdiag {

class HeadSession;

// The session the write actions reach, or nullptr when none is bound.
HeadSession* BoundSession();

// A script's assignment of `number` to `value`, as AssignValue below; it
// needs no session (the actions it runs reach the bound one, if any).
bool AssignDictionaryValue(const ValueDescriptor& value, int32_t number);

class HeadSession {
 public:
  explicit HeadSession(TaskList& tasks = ProgramTasks(),
                       LinkDeviceOpener opener = OpenPlatformDevice);
  ~HeadSession();
  HeadSession(const HeadSession&) = delete;
  HeadSession& operator=(const HeadSession&) = delete;

  // Binds every write action (the message-script ones included) to this
  // session; Unbind releases them when they are bound here.
  void Bind();
  void Unbind();

  // The send statement: false for a local message without actions, which
  // the caller reports as "Cannot send message\n".
  bool SendStatement(const DictionaryNode& message);
  // An assignment of `value`: false for a value that has neither a set
  // method nor an action that runs on assignment, which the caller reports
  // as "Value has no write method\n".
  bool AssignValue(const ValueDescriptor& value, int32_t number);

  // The actions.
  void OpenLink(const ValueDescriptor* descriptor);
  void ApplyFrequencyTracking(const ValueDescriptor& descriptor);
  void SetCalFrequency(const ValueDescriptor& descriptor);
  void SetTrackingMode(const ValueDescriptor& descriptor);
  void SetAutoSendPeriod(const ValueDescriptor& descriptor);
  void SetWriteLength(const ValueDescriptor& descriptor);
  void SetHandshakeMode(const ValueDescriptor* descriptor);
  void SetModemLines(const ValueDescriptor& descriptor);

  SerialLink& link() { return link_; }
  FrameLayer& frames() { return frames_; }
  TaskList& tasks() { return tasks_; }
  BackgroundTask& auto_send_task() { return auto_send_task_; }
  BackgroundTask& modem_line_task() { return modem_line_task_; }
  bool modem_task_installed() const { return modem_task_installed_; }
  const MessageTimer& auto_send_timer() const { return auto_send_timer_; }

 private:
  void AutoSendTask();
  void ModemLineTask();
  void SendFrequencies();

  TaskList& tasks_;
  SerialLink link_;
  FrameLayer frames_;
  BackgroundTask auto_send_task_;
  BackgroundTask modem_line_task_;
  MessageTimer auto_send_timer_;
  bool modem_task_installed_ = false;
  bool link_open_ = false;
};

}  // namespace headdiag
