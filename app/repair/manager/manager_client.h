// The manager link: the main program's TCP client of the manager server
// (the script run-time in its telnet server mode). Every request is made on
// a connection of its own after a version exchange on another:
//
//   connection 1   -> "VERSION" SYN EOT
//                  <- "VERSION" ESC version ... (version 2, or no digits)
//   connection 2   -> the request; <- its reply; closed
//
// Requests: a unit of the spool (manager_spool.h), answered by a field
// whose first byte is ACK or NAK; HISTORY with the IMEI, answered by the
// unit's visits; HINTS with the IMEI and a run's TEST records, answered by
// hints (manager_replies.h). A spool pass makes one handshake at its start
// and then one per unit.
//
// Used only under the data-source lock (data_sources.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "repair/manager/manager_link.h"
#include "repair/manager/manager_replies.h"
#include "repair/manager/manager_socket.h"

namespace kestrova {

class ManagerSpool;

class ManagerClient final : public ManagerLink {
 public:
  explicit ManagerClient(LinkUi& ui = BridgeLinkUi());

  // Where the settings come from at each request (the configuration unless
  // a test gives others).
  void SetSettingsSource(std::function<ManagerLinkSettings()> source);
  // The spool whose waiting units a history query sends first; none: the
  // query goes straight to the server.
  void SetSpool(ManagerSpool* spool) { spool_ = spool; }

  // The handshake that starts a spool pass; it refreshes the reply wait.
  bool Handshake() override;
  // SendSpoolMessage: the unit in pieces of 100 bytes through its EOT, then
  // the server's answer. The connection is closed in every case.
  SendResult SendUnit(std::string_view unit) override;
  std::optional<DatalogList> QueryHistory(const std::string& imei) override;
  std::optional<HintList> QueryHints(const std::string& imei, const RunRecord& run) override;

  ManagerSocket& socket() { return socket_; }

 private:
  // ManagerHandshake: the version exchange, then a new connection for the
  // request (left open on success).
  bool Shake();
  bool CheckVersion();
  void RefreshWait();
  void EndRequest();
  void ShowReplyError(ReplyEnd end, const std::string& unknown);

  LinkUi& ui_;
  ManagerSocket socket_;
  ManagerSpool* spool_ = nullptr;
  std::function<ManagerLinkSettings()> settings_ = &ManagerLinkSettings::FromConfig;
};

}  // namespace kestrova
