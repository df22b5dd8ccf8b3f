#include "status_lines.h"

#include <cstdio>

#include "core/bridge/string_table.h"

namespace kestrova {

namespace {

struct IdPair {
  int key;
  int string_id;
};

constexpr IdPair kEventNames[] = {
    {1, 27707},  {2, 27708},  {3, 27709},  {4, 27710},  {5, 27711},  {6, 27712},
    {7, 27713},  {8, 27714},  {9, 27715},  {10, 27716}, {11, 27717}, {12, 27718},
    {13, 27719}, {14, 27720}, {15, 27721}, {16, 27722}, {17, 27723}, {18, 27724},
    {19, 27725}, {20, 27726}, {21, 27727}, {22, 27734}, {23, 27735}, {24, 27736},
    {25, 27737}, {26, 27738}, {27, 27739}, {32, 61236}, {33, 61292}, {34, 61237},
    {35, 61238},
};

constexpr IdPair kStateNames[] = {
    {5, 27702}, {6, 27703}, {7, 27704}, {8, 27705}, {9, 27706}, {10, 61239},
};

// Line 2 after a completed procedure (state 3, event 0), by the event that
// led to it.
constexpr IdPair kCompletedPrefix[] = {
    {1, 27306}, {2, 27309}, {22, 27321}, {23, 27322}, {24, 27323},
    {26, 27324}, {27, 27325}, {32, 61228}, {33, 61291},
};

// Line 2 for a rejection or notice, by the current event.
constexpr IdPair kEventPrefix[] = {
    {17, 27317}, {18, 27318}, {19, 27319}, {20, 27320}, {21, 27316},
};

constexpr IdPair kActionNames[] = {
    {0, 27728}, {1, 27729}, {2, 27730}, {13, 27730}, {3, 27731}, {11, 61234}, {-1, 27740},
};

// Linear search; the first matching key wins, and 0 means no entry, which callers treat as no
// text.
template <size_t N>
int Lookup(const IdPair (&table)[N], int key) {
  for (const IdPair& pair : table) {
    if (pair.key == key) return pair.string_id;
  }
  return 0;
}

bool InCall(int state) { return state >= 4 && state <= 6; }

}  // namespace

int StatusLineModel::EventNameId(int event) { return Lookup(kEventNames, event); }
int StatusLineModel::ManualActionNameId(int action) { return Lookup(kActionNames, action); }

std::string StatusLineModel::StateName(int state) const {
  // State 4 takes its text from tch_mode_ (3 and 4 each have their own), and states missing from
  // the table share one fallback text.
  if (state == 4) return LoadStr(tch_mode_ == 3 ? 27732 : tch_mode_ == 4 ? 27733 : 27701);
  const int id = Lookup(kStateNames, state);
  return LoadStr(id != 0 ? id : 27700);
}

void StatusLineModel::SetStatusText(int string_id) { line1_ = LoadStr(string_id); }

void StatusLineModel::SetRunCounts(int show, int tested, int passed, int failed) {
  if (show == 0) {
    line2_.clear();
    return;
  }
  char counts[3][16];
  // Each count is left-aligned in at least three columns between spaces, e.g. tested 7 gives " 7
  // "; the failed count has no trailing space.
  std::snprintf(counts[0], sizeof counts[0], " %-3d ", tested);
  std::snprintf(counts[1], sizeof counts[1], " %-3d ", passed);
  std::snprintf(counts[2], sizeof counts[2], " %-3d", failed);
  line2_ = LoadStr(27300) + counts[0] + LoadStr(27301) + counts[1] + LoadStr(27302) + counts[2];
}

// True when the prefix was set (or emptied) by this report.
bool StatusLineModel::UpdatePrefix(const ProtocolStateReport& r) {
  // A non-zero detail builds its text, naming the previous report's event, only on the first of
  // consecutive such reports; later ones return false and leave it.
  if (r.detail != 0) {
    if (prev_detail_ != 0) return false;  // the time-out text is built once
    prefix_ = LoadStr(27308);
    if (const int name = EventNameId(prev_event_)) prefix_ += " (" + LoadStr(name) + ")";
    return true;
  }
  if (r.state == 3 && r.event == 0) {
    const int id = Lookup(kCompletedPrefix, prev_event_);
    if (id == 0) return false;
    prefix_ = LoadStr(id);
    return true;
  }
  if (InCall(r.state) && (prev_event_ == 4 || prev_event_ == 7)) {
    prefix_ = LoadStr(27311) + ": " + r.digits;
    return true;
  }
  switch (r.event) {
    // Event 14 uses one text after previous state 7, otherwise one chosen by the previous event;
    // any other previous event keeps the old prefix.
    case 14: {
      int id = 27313;
      if (prev_state_ != 7) {
        id = prev_event_ == 3 ? 27312 : prev_event_ == 4 ? 27314 : prev_event_ == 7 ? 27315 : 0;
      }
      if (id == 0) return false;
      prefix_ = LoadStr(id);
      return true;
    }
    case 1: case 2: case 4: case 6: case 7: case 23: case 32: case 33:
      prefix_.clear();
      return true;
    default:
      if (const int id = Lookup(kEventPrefix, r.event)) {
        prefix_ = LoadStr(id);
        return true;
      }
      return false;
  }
}

void StatusLineModel::ShowProtocolState(const ProtocolStateReport& r) {
  std::string line = StateName(r.state);
  if (const int name = EventNameId(r.event)) {
    line += " - " + LoadStr(name);
    // A named event drops any manual action text, so an action shows only until the next named
    // event.
    action_text_.clear();
  } else if (!action_text_.empty()) {
    line += " - " + action_text_;
  }
  line1_ = line;

  const bool prefix_set = UpdatePrefix(r);
  std::string suffix = InCall(r.state) && r.no_bursts != 0 ? " [" + LoadStr(27168) + "]" : "";
  if (prefix_set || suffix != suffix_) {
    suffix_ = std::move(suffix);
    line2_ = prefix_ + suffix_;
  }
  // Stored only after UpdatePrefix, which must see the previous report's values rather than this
  // one's.
  prev_state_ = r.state;
  prev_event_ = r.event;
  prev_detail_ = r.detail;
}

void StatusLineModel::ShowManualAction(int action) {
  const int name = ManualActionNameId(action);
  action_text_ = name != 0 ? LoadStr(name) : std::string();
  if (name != 0) line1_ = StateName(prev_state_) + " - " + action_text_;
  prefix_.clear();
  suffix_.clear();
  line2_.clear();
}

}  // namespace kestrova
