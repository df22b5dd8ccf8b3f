/*
 * Implements the manager link over one ManagerSocket. Each request first connects for the version
 * exchange, then reconnects for the request itself, sends it, reads the reply and closes. Shake
 * performs that pair of connections and is the first step of SendUnit, QueryHistory and
 * QueryHints. Handshake and the two queries first refresh the reply wait from the settings source.
 * Errors reach the operator as exclamation boxes through the LinkUi, and EndRequest clears the
 * status line and closes the socket once a request is done.
 */
#include "repair/manager/manager_client.h"

#include <algorithm>

#include "core/bridge/message_box.h"
#include "kplatform/numbers.h"
#include "repair/manager/manager_record.h"
#include "repair/manager/manager_replies.h"
#include "repair/manager/manager_spool.h"

namespace kestrova {
namespace {

// The only number CheckVersion accepts from the server.
constexpr int kServerVersion = 2;
// SendUnit writes a unit in slices of this size: a 250-byte unit goes out as 100, 100 and 50
// bytes.
constexpr size_t kUnitPieceBytes = 100;
// The answer to a unit: a field of up to 99 characters.
constexpr size_t kAnswerFieldSize = 100;

// Adapts the socket to the FieldSource that the reply parsers read from, reading each field with
// ReadFieldAlloc.
class SocketFields final : public FieldSource {
 public:
  explicit SocketFields(ManagerSocket& socket) : socket_(socket) {}
  bool Read(std::string* text, char* separator) override {
    return socket_.ReadFieldAlloc(text, separator);
  }

 private:
  ManagerSocket& socket_;
};

void ShowError(LinkUi& ui, const std::string& text) {
  ui.Message(text, kMbOk | kMbIconExclamation);
}

}  // namespace

ManagerClient::ManagerClient(LinkUi& ui) : ui_(ui), socket_(ui) {}

void ManagerClient::SetSettingsSource(std::function<ManagerLinkSettings()> source) {
  settings_ = std::move(source);
}

void ManagerClient::RefreshWait() { socket_.SetWaitSeconds(settings_().server_wait); }

// A failed read has been reported where it failed; a reply past its bounds
// is reported as the read error it ends in.
void ManagerClient::ShowReplyError(ReplyEnd end, const std::string& unknown) {
  // Only these two ends are shown here; any other end shows nothing from this method.
  if (end == ReplyEnd::kUnknownRecord) ShowError(ui_, LinkText(kStrLinkUnknownRecord, unknown));
  if (end == ReplyEnd::kTooLarge) ShowError(ui_, LinkText(kStrLinkReadError));
}

void ManagerClient::EndRequest() {
  ui_.Status(kStrClearStatus);
  socket_.Close();
}

bool ManagerClient::CheckVersion() {
  std::string name, version;
  char separator = 0;
  // The first field must be VERSION. The number is read only when that field ended in ESC or 0;
  // otherwise version stays empty and the check passes.
  if (!socket_.ReadFieldAlloc(&name, &separator)) return false;
  if (name != "VERSION") {
    ShowError(ui_, LinkText(kStrLinkUnknownRecord, name));
    return false;
  }
  if (separator == kMgrEsc || separator == 0) {
    if (!socket_.ReadFieldAlloc(&version, &separator)) return false;
  }
  // The number that begins at the first digit; a field without any digit
  // passes.
  const size_t digit = version.find_first_of("0123456789");
  // For example "v2.1" finds its first digit at index 1 and LeadingInt of "2.1" gives 2, which
  // passes. A reply of "3" shows the version box with 3 and 2.
  if (digit == std::string::npos) return true;
  const int64_t got = kplatform::LeadingInt(std::string_view(version).substr(digit));
  if (got == kServerVersion) return true;
  ShowError(ui_, LinkText(kStrLinkVersion, kplatform::FormatInt(got),
                          kplatform::FormatInt(kServerVersion)));
  return false;
}

bool ManagerClient::Shake() {
  ui_.Status(kStrLinkAttempting);
  const ManagerLinkSettings settings = settings_();
  if (!socket_.Connect(settings)) return false;
  const std::string request = std::string("VERSION") + kMgrSyn + kMgrEot;
  // A second Connect replaces the version connection with the one the request uses. A failure in
  // any step after the first connect closes the socket and clears the status.
  if (!socket_.SendBytes(request) || !CheckVersion() || !socket_.Connect(settings)) {
    EndRequest();
    return false;
  }
  ui_.Status(kStrClearStatus);
  return true;
}

bool ManagerClient::Handshake() {
  RefreshWait();
  return Shake();
}

ManagerLink::SendResult ManagerClient::SendUnit(std::string_view unit) {
  if (!Shake()) return SendResult::kFailed;
  ui_.Status(kStrLinkLogging);
  // The guard closes the socket on every return below, early failures included.
  struct Closing {
    ManagerSocket& socket;
    ~Closing() { socket.Close(); }
  } closing{socket_};

  // Only the bytes up to and including the first EOT are sent, and anything after it is dropped. A
  // unit without an EOT is reported as an invalid spool entry before anything is sent.
  const size_t eot = unit.find(kMgrEot);
  if (eot == std::string_view::npos) {
    ShowError(ui_, LinkText(kStrSpoolInvalid));
    return SendResult::kFailed;
  }
  for (std::string_view rest = unit.substr(0, eot + 1); !rest.empty();) {
    const std::string_view piece = rest.substr(0, kUnitPieceBytes);
    if (!socket_.SendBytes(piece)) return SendResult::kFailed;
    rest.remove_prefix(piece.size());
  }
  std::string answer;
  char separator = 0;
  if (!socket_.ReadField(kAnswerFieldSize, &answer, &separator)) return SendResult::kFailed;
  // The answer's first byte decides the result: ACK acknowledges, NAK rejects, and anything else,
  // an empty answer included, is a failure.
  if (!answer.empty() && answer[0] == kMgrAck) return SendResult::kAcknowledged;
  if (!answer.empty() && answer[0] == kMgrNak) {
    std::string message = answer;
    // When ESC follows the NAK field, the next field is the message shown, and an empty message is
    // shown if that read fails. Without ESC, the NAK field itself is shown.
    if (separator == kMgrEsc && !socket_.ReadFieldAlloc(&message, &separator)) message.clear();
    ShowError(ui_, LinkText(kStrLinkServerMessage, message));
    return SendResult::kRejected;
  }
  ShowError(ui_, LinkText(kStrLinkUnknownResponse));
  return SendResult::kFailed;
}

std::optional<DatalogList> ManagerClient::QueryHistory(const std::string& imei) {
  RefreshWait();
  // With a spool set, its waiting units are sent before the query. A spool without a path only
  // shows the create-failed box and the query goes on, but a failed send pass abandons the query.
  if (spool_ != nullptr) {
    if (spool_->path().empty()) {
      ShowError(ui_, LinkText(kStrSpoolCreateFailed));
    } else if (!spool_->SendPending()) {
      return std::nullopt;
    }
  }
  if (!Shake()) return std::nullopt;
  ui_.Status(kStrLinkHistory);
  DatalogList visits;
  std::string unknown;
  ReplyEnd end = ReplyEnd::kFailed;
  const std::string request = std::string("HISTORY") + kMgrEsc + imei + kMgrSyn + kMgrEot;
  if (socket_.SendBytes(request)) {
    SocketFields fields(socket_);
    end = ReadHistoryReply(fields, &visits, &unknown);
    ShowReplyError(end, unknown);
  }
  EndRequest();
  // Any end other than kEnd gives no list, even if some visits were already parsed.
  if (end != ReplyEnd::kEnd) return std::nullopt;
  return visits;
}

std::optional<HintList> ManagerClient::QueryHints(const std::string& imei, const RunRecord& run) {
  RefreshWait();
  if (!Shake()) return std::nullopt;
  ui_.Status(kStrLinkHints);
  std::string request = "HINTS";
  AppendField(&request, imei);
  request.push_back(kMgrSyn);
  for (const ResultRecord* r = run.results; r != nullptr; r = r->next) {
    // Each result becomes a TEST record in the spool's format; a kind with no result type writes
    // nothing.
    WriteTestRecord(&request, run, *r);
  }
  // The END record and the EOT close the request.
  request += std::string("END") + kMgrSyn + kMgrEot;
  HintList hints;
  std::string unknown;
  ReplyEnd end = ReplyEnd::kFailed;
  if (socket_.SendBytes(request)) {
    SocketFields fields(socket_);
    end = ReadHintsReply(fields, &hints, &unknown);
    ShowReplyError(end, unknown);
  }
  EndRequest();
  if (end != ReplyEnd::kEnd) return std::nullopt;
  return hints;
}

}  // namespace kestrova
