// Live optimise: a compact copy of a database built while other processes
// go on writing to it, then swapped in (replacement.cpp).
//
// Each pass walks every bucket chain of the source against the change list
// of what the copy already holds (per entry: offset, head, tail, status,
// time, flags) and carries over only what changed. Passes read without the
// global lock and take it around each change to the copy; the final pass
// (after a pass without changes, or the 11th) holds it throughout, so no
// write falls between the last comparison and the swap.
#include <unistd.h>

#include <unordered_set>

#include "engine/db_io.h"
#include "engine/db_reader.h"
#include "kdbm.h"
#include "kdbm_records.h"
#include "kplatform/paths.h"

namespace kdbm {
namespace {

using krecdb::DatabaseSlot;

constexpr int kMaxPasses = 11;

struct Node {
  uint32_t offset = 0;
  std::string key;
  uint32_t head = 0, tail = 0, time = 0, flags = 0;
  unsigned char status = 0;
};

class Optimiser {
 public:
  Optimiser(std::string name, std::string copy) : name_(std::move(name)), copy_(std::move(copy)) {}

  // 0, -1 or -2.
  int Run() {
    krecdb::DbGlobalLock(0);
    int changes = 1;
    for (int left = kMaxPasses, pass = 1;; ++pass) {
      if (pass > 1) NextProgressPass(false);
      --left;
      final_ = changes == 0 || left == 0;
      // The final pass takes the lock before it reads the heads words.
      if (final_ && krecdb::DbGlobalLock(1) != 1) {
        ErrorText("\nCan't lock database\n");
        return -1;
      }
      if (krecdb::DbOpen(name_.c_str(), 1) == nullptr) {
        ErrorText(Format("\nCan't reopen database %s\n", name_.c_str()));
        return -1;
      }
      changes_ = 0;
      for (int b = 0; b < krecdb::kBuckets; ++b) {
        const int r = Bucket(b);
        if (r != 0) return r;
      }
      changes = changes_;
      prefix_ += '+';
      if (final_) break;
    }
    if (SwapInDatabase(copy_, name_, true) != 0) return -1;
    krecdb::DbClose(nullptr);
    ListingText("\n");
    return 0;
  }

 private:
  DatabaseSlot* Source() { return krecdb::DbOpen(name_.c_str(), 1); }

  // Takes the lock around one change outside the final pass.
  class Change {
   public:
    explicit Change(bool final) : mine_(!final && krecdb::DbGlobalLock(1) == 1) {}
    ~Change() {
      if (mine_) krecdb::DbGlobalLock(0);
    }

   private:
    bool mine_;
  };

  int Bucket(int b) {
    DatabaseSlot* source = Source();
    if (source == nullptr) return Fail();
    std::vector<krecdb::ChainEntry> chain;
    krecdb::ReadBucketChain(*source, b, &chain);
    std::vector<Node>& list = lists_[b];
    size_t cursor = 0;
    for (const krecdb::ChainEntry& ce : chain) {
      if (ProgressTick()) return Cancel();
      const krecdb::KeyEntry& e = ce.entry;
      while (cursor < list.size() && list[cursor].offset != ce.offset) {
        // That node's entry has left the chain.
        if (!RemoveFromCopy(list[cursor])) return Fail();
        list.erase(list.begin() + long(cursor));
      }
      if (cursor == list.size()) {
        Node node{ce.offset, e.key, e.head, e.tail, e.time, e.flags, e.status};
        list.push_back(node);
        ++cursor;
        if (e.status == 'D') {
          ListingText(Format("\nDELETED: %s", e.key.c_str()));
        } else if (!CopyAll(e)) {
          return Fail();
        }
        continue;
      }
      Node& node = list[cursor++];
      if (!Compare(node, e)) return Fail();
    }
    // Nodes behind the cursor: their entries left the end of the chain.
    while (cursor < list.size()) {
      if (!RemoveFromCopy(list[cursor])) return Fail();
      list.erase(list.begin() + long(cursor));
    }
    return 0;
  }

  bool Compare(Node& node, const krecdb::KeyEntry& e) {
    const bool was_d = node.status == 'D', is_d = e.status == 'D';
    // The time and flags the copy's key has after the action below: every
    // write gives it the entry's time, a fresh copy the entry's flags too.
    uint32_t copy_time = node.time, copy_flags = node.flags;
    bool ok = true;
    if (node.head == e.head && node.tail == e.tail) {
      if (node.status == e.status) {
        ok = true;
      } else if (is_d) {
        ok = RemoveKey(node);
      } else if (was_d) {
        ok = CopyAll(e);
        copy_flags = e.flags;
      } else {
        ok = SetStatus(e);
      }
      copy_time = node.status == e.status ? node.time : e.time;
    } else if (node.head == e.head) {
      if (is_d) {
        ok = was_d || RemoveKey(node);
      } else if (was_d) {
        ok = CopyAll(e);
        copy_flags = e.flags;
      } else {
        ok = CopyAfter(node.tail, e);
      }
      copy_time = e.time;
    } else {
      ok = (was_d || RemoveKey(node)) && (is_d || CopyAll(e));
      copy_time = e.time;
      copy_flags = e.flags;
    }
    // Time and flags change alone too (DbModifyFlags, DbSetTime).
    if (ok && !is_d && (copy_time != e.time || copy_flags != e.flags)) ok = SetTimeAndFlags(e);
    node.head = e.head;
    node.tail = e.tail;
    node.status = e.status;
    node.time = e.time;
    node.flags = e.flags;
    return ok;
  }

  bool CopyAll(const krecdb::KeyEntry& e) { return Copy(e, e.head); }

  bool CopyAfter(uint32_t old_tail, const krecdb::KeyEntry& e) {
    DatabaseSlot* source = Source();
    krecdb::Instance last;
    if (source == nullptr || !krecdb::ReadInstance(*source, old_tail, &last)) return false;
    return last.header.next == 0 || Copy(e, last.header.next);
  }

  // CopyInstances from `first` along the chain; below status 32 only the
  // chain's last instance.
  bool Copy(const krecdb::KeyEntry& e, uint32_t first) {
    Change lock(final_);
    DatabaseSlot* source = Source();
    if (source == nullptr) return false;
    std::vector<krecdb::Instance> instances;
    std::unordered_set<uint32_t> seen;
    // Up to the tail the entry had when read: an instance appended since is
    // the next pass's, which finds the new tail.
    for (uint32_t at = first; at != 0 && seen.insert(at).second;) {
      krecdb::Instance instance;
      if (!krecdb::ReadInstance(*source, at, &instance)) break;
      at = instance.offset == e.tail ? 0 : instance.header.next;
      instances.push_back(std::move(instance));
    }
    if (e.status < 32 && instances.size() > 1) instances.erase(instances.begin(), instances.end() - 1);
    DatabaseSlot* copy = krecdb::DbOpen(copy_.c_str(), 1);
    if (copy == nullptr) return false;
    for (const krecdb::Instance& instance : instances) {
      if (krecdb::DbWriteInstanceEx(copy, e.key.c_str(), instance.data.data(),
                                    int(instance.data.size()), instance.header.type, e.status,
                                    e.time, e.flags) < 0) {
        return false;
      }
    }
    ++changes_;
    ListingText(Format("\n%s%s", prefix_.c_str(), e.key.c_str()));
    return true;
  }

  bool SetStatus(const krecdb::KeyEntry& e) {
    Change lock(final_);
    DatabaseSlot* copy = krecdb::DbOpen(copy_.c_str(), 1);
    ++changes_;
    return copy != nullptr && krecdb::DbSetStatus(copy, e.key.c_str(), e.status, e.time) == 0;
  }

  bool SetTimeAndFlags(const krecdb::KeyEntry& e) {
    Change lock(final_);
    DatabaseSlot* copy = krecdb::DbOpen(copy_.c_str(), 1);
    ++changes_;
    return copy != nullptr && krecdb::DbSetTimeAndFlags(copy, e.key.c_str(), e.time, e.flags) == 0;
  }

  // DeleteKeyInCopy: a key that is not in the copy is no failure.
  bool RemoveKey(const Node& node) {
    Change lock(final_);
    DatabaseSlot* copy = krecdb::DbOpen(copy_.c_str(), 1);
    if (copy == nullptr) return false;
    if (krecdb::DbFindKey(copy, node.key.c_str()) == 3 &&
        krecdb::DbSetStatus(copy, node.key.c_str(), -1, 0) != 0) {
      return false;
    }
    ++changes_;
    ListingText(Format("\n%sDELETED: %s", prefix_.c_str(), node.key.c_str()));
    return true;
  }

  bool RemoveFromCopy(const Node& node) { return node.status == 'D' || RemoveKey(node); }

  int Cancel() {
    krecdb::DbClose(nullptr);
    krecdb::DbGlobalLock(1);
    RemoveDatabaseFiles(copy_);
    return -2;
  }

  int Fail() {
    krecdb::DbClose(nullptr);
    return -1;
  }

  std::string name_, copy_;
  std::string prefix_;
  bool final_ = false;
  int changes_ = 0;
  std::vector<Node> lists_[krecdb::kBuckets];
};

}  // namespace

int OptimiseCopy(const std::string& name) {
  if (krecdb::DbOpen(name.c_str(), 1) == nullptr) {
    ErrorText(Format("\nDatabase %s doesn't exist\n", name.c_str()));
    return -1;
  }
  const std::string copy_path = TempDatabaseName(DatabaseDirectory() + "/op");
  const std::string copy = LastPart(copy_path);
  // Recorded before it is made, so a kdbm killed while it makes the copy
  // leaves nothing the next run does not know to remove.
  const bool recorded = !copy_path.empty() && RecordCopyToBeMade(copy);
  if (!recorded || krecdb::DbCreate(copy.c_str()) != 0) {
    if (recorded) ForgetCopyIfGone(copy);
    ErrorText(Format("\nCannot create temporary database {%s}\n", copy_path.c_str()));
    return -1;
  }
  // Held until the copy is swapped in or thrown away: while it is, no
  // other kdbm takes the copy for one a dead process left. The record of
  // the copy's files is what lets a later kdbm delete it, and only it.
  const int guard = GuardCopy(copy);
  if (guard < 0 || !RecordCopy(copy) || krecdb::DbOpen(copy.c_str(), 1) == nullptr) {
    if (guard >= 0) ::close(guard);
    DeleteTemporaryDatabase(copy);
    ForgetCopyIfGone(copy);
    ErrorText(Format("\nCannot write on temporary database {%s}\n", copy_path.c_str()));
    return -1;
  }
  const int result = Optimiser(name, copy).Run();
  if (krecdb::DbGlobalLock(1) == 1) ForgetCopyIfGone(copy);
  ::close(guard);
  return result;
}

}  // namespace kdbm
