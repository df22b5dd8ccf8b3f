// Fakes of the manager link and the operator for the spool and dispatch
// tests: scripted answers, recorded calls.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "repair/manager/manager_link.h"
#include "repair/manager/manager_spool.h"

namespace kestrova::testing {

// Records each call and answers from public fields that a test fills in beforehand.
class FakeLink : public ManagerLink {
 public:
  bool reachable = true;
  // Each SendUnit takes the front result. Once the queue is empty, every unit is acknowledged.
  std::deque<SendResult> replies;  // then kAcknowledged
  std::vector<std::string> sent;   // every unit offered, in order
  int handshakes = 0;
  std::optional<DatalogList> history;
  std::vector<std::string> history_queries;

  // Counts every call, whether reachable or not.
  bool Handshake() override {
    ++handshakes;
    return reachable;
  }
  SendResult SendUnit(std::string_view unit) override {
    sent.emplace_back(unit);
    if (replies.empty()) return SendResult::kAcknowledged;
    SendResult r = replies.front();
    replies.pop_front();
    return r;
  }
  // Logs each queried IMEI and moves the stored history into the result.
  std::optional<DatalogList> QueryHistory(const std::string& imei) override {
    history_queries.push_back(imei);
    return std::move(history);
  }
  // Never gives hints.
  std::optional<HintList> QueryHints(const std::string&, const RunRecord&) override {
    return std::nullopt;
  }
};

// Answers questions from per-question queues, with a fixed fallback once a queue runs dry, and
// logs each question in `asked`.
class FakeSpoolUi : public SpoolUi {
 public:
  std::deque<int> backlog_answers;  // then Ignore
  std::deque<int> unit_answers;     // then Ignore
  std::deque<bool> wait_answers;    // then No
  std::vector<std::string> asked;   // "backlog", "unit <imei>", "wait"
  std::vector<int> errors;
  std::vector<int> corrupt_places;  // the number each 27929 named
  int cleared = 0;

  int AskBacklog() override {
    asked.push_back("backlog");
    return Next(backlog_answers, kBacklogIgnore);
  }
  int AskUnit(const std::string& imei) override {
    asked.push_back("unit " + imei);
    return Next(unit_answers, kUnitIgnore);
  }
  void ShowError(int id) override { errors.push_back(id); }
  // Logs the message id in errors, as ShowError would, and also keeps the count.
  void ShowCorruptPlaces(int places) override {
    errors.push_back(kStrSpoolCorruptPlaces);
    corrupt_places.push_back(places);
  }
  bool AskKeepWaiting() override {
    asked.push_back("wait");
    if (wait_answers.empty()) return false;
    bool b = wait_answers.front();
    wait_answers.pop_front();
    return b;
  }
  void ClearStatus() override { ++cleared; }

 private:
  // Pops and returns the front answer, or returns the fallback and leaves an empty queue
  // unchanged.
  static int Next(std::deque<int>& q, int fallback) {
    if (q.empty()) return fallback;
    int v = q.front();
    q.pop_front();
    return v;
  }
};

}  // namespace kestrova::testing
