// A small program on the engine for the tests that need several processes:
//   engine_helper <dir> write <db> <key> <data> <type> [n]
//                                                        prints the index; killed
//                                                        before write n when given
//   engine_helper <dir> lock <db> <key> <retries>        prints result, waits
//   engine_helper <dir> hold <db> <key>                  "held", until stdin ends
//   engine_helper <dir> race <db> <rounds>               exit 3 on two holders
//   engine_helper <dir> prepare <scenario>
//   engine_helper <dir> crash <scenario> <n>             killed before write n
//   engine_helper <dir> stop <scenario> <n>              stops itself before write n
//   engine_helper <dir> kept <scenario>                  the keys the change leaves in place
//   engine_helper <dir> check <scenario>                 "before", "after" or a fault
//   engine_helper <dir> list <rounds>                    reads without locks
//   engine_helper <dir> soak <seed> <n>                  writes until killed before write n,
//                                                        printing each write that returned
//   engine_helper <dir> verify <file>                    every write in the file is there
//   engine_helper <dir> churn <seed> <rounds>            new keys, removals and reorders in
//                                                        the bucket the prepared keys share
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/db_check.h"
#include "engine/db_io.h"
#include "engine/db_reader.h"
#include "engine/krecdb.h"

using namespace krecdb;

namespace {

int g_waits = 0;
void CountWait(int) { ++g_waits; }

// Keys of one bucket, the same in every run.
std::vector<std::string> SameBucketKeys(size_t count = 7) {
  std::map<int, std::vector<std::string>> by_bucket;
  for (int i = 0;; ++i) {
    std::string key = "k" + std::to_string(i);
    auto& keys = by_bucket[DbKeyHash(key)];
    keys.push_back(key);
    if (keys.size() == count) return keys;
  }
}

// Keys in a bucket whose reorder saves more than a page of old bytes.
constexpr size_t kLongBucket = 160;

// A bucket whose reorder saves about 52 KB of old bytes: the keys that
// share the bucket of "h0".
std::vector<std::string> HugeBucketKeys() {
  constexpr size_t kHugeBucket = 1855;
  const int bucket = DbKeyHash("h0");
  std::vector<std::string> keys;
  for (int i = 0; keys.size() < kHugeBucket; ++i) {
    std::string key = "h" + std::to_string(i);
    if (DbKeyHash(key) == bucket) keys.push_back(std::move(key));
  }
  return keys;
}

// Reorders the bucket of `key` in database "c" as one change.
int Reorder(const std::string& key) {
  if (DbGlobalLock(1) != 1) return 1;
  DatabaseSlot* slot = DbOpen("c", 2);
  const int r = slot != nullptr ? DbRebalanceBucket(slot, DbKeyHash(key), -1) : -1;
  DbGlobalLock(0);
  return r != 0;
}

// Nine keys of one bucket in tree order: the first eight written in that
// order make a chain as deep as the bound, which the ninth passes.
std::vector<std::string> RisingKeys() {
  std::vector<std::string> keys = SameBucketKeys(9);
  std::sort(keys.begin(), keys.end(),
            [](const std::string& a, const std::string& b) { return DbCompareKeys(a, b) < 0; });
  return keys;
}

uint32_t Count(DatabaseSlot* slot, const std::string& key) {
  return DbFindKey(slot, key.c_str()) == 3 ? slot->instanceCount : 0;
}

int Write(const char* db, const std::string& key, const std::string& data) {
  return DbWriteRecord(db, key.c_str(), data.data(), int(data.size()), 'U', 'U');
}

// A rollback file as a writer killed while making it leaves it: made
// (read and write for its maker only), its header not yet written, or
// written only in part.
int LeaveAHalfMadeRollbackFile(const std::string& start) {
  const std::string path = std::string(DbDirectory(nullptr)) + "/rollback";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return 1;
  const bool written = ::write(fd, start.data(), start.size()) == ssize_t(start.size());
  ::close(fd);
  return written ? 0 : 1;
}

bool MakesTheDatabase(const std::string& scenario) {
  return scenario == "create" || scenario == "create-empty" || scenario == "create-cut";
}

int Prepare(const std::string& scenario) {
  if (scenario == "create-empty") return LeaveAHalfMadeRollbackFile("");
  if (scenario == "create-cut") return LeaveAHalfMadeRollbackFile(std::string("KRBK\0\0\0", 7));
  if (scenario == "new" && Write("c", "seed", "1") != 0) return 1;
  if ((scenario == "used" || scenario == "append" || scenario == "link") &&
      Write("c", SameBucketKeys()[0], "1") != 0) {
    return 1;
  }
  if (scenario == "remove" || scenario == "rebalance") {
    for (const std::string& key : SameBucketKeys()) {
      if (Write("c", key, "1") != 0) return 1;
    }
  }
  if (scenario == "reorder") {
    for (const std::string& key : SameBucketKeys(kLongBucket)) {
      if (Write("c", key, "1") != 0) return 1;
    }
  }
  if (scenario == "rereorder") {
    // The first reorder is committed: its long record stays in the file.
    for (const std::string& key : HugeBucketKeys()) {
      if (Write("c", key, "1") != 0) return 1;
    }
    if (Reorder("h0") != 0) return 1;
  }
  if (scenario == "rebuild" || scenario == "churn") {
    const auto keys = RisingKeys();
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
      if (Write("c", keys[i], "1") != 0) return 1;
    }
  }
  return 0;
}

// Keys of the prepared keys' bucket, other than them, for one writer.
std::vector<std::string> ChurnKeys(int seed, size_t count) {
  const int bucket = DbKeyHash(RisingKeys()[0]);
  std::vector<std::string> keys;
  for (int i = 0; keys.size() < count; ++i) {
    std::string key = "c" + std::to_string(seed) + "_" + std::to_string(i);
    if (DbKeyHash(key) == bucket) keys.push_back(std::move(key));
  }
  return keys;
}

// Changes to the bucket of the prepared keys: new keys (whose paths get
// rebuilt), removals of this writer's own keys, and whole reorders.
int Churn(int seed, int rounds) {
  const std::vector<std::string> keys = ChurnKeys(seed, size_t(rounds));
  const int bucket = DbKeyHash(keys[0]);
  for (int i = 0; i < rounds; ++i) {
    if (Write("c", keys[size_t(i)], "n") < 0) return 1;
    if (i % 3 == 2 && DbSetStatusLocked("c", keys[size_t(i - 1)].c_str(), -1) != 0) return 1;
    if (i % 7 == 6) {
      if (DbGlobalLock(1) != 1) return 1;
      DatabaseSlot* slot = DbOpen("c", 2);
      const int r = slot != nullptr ? DbRebalanceBucket(slot, bucket, -1) : -1;
      DbGlobalLock(0);
      if (r != 0) return 1;
    }
  }
  return 0;
}

int Operate(const std::string& scenario) {
  const auto keys = SameBucketKeys();
  if (scenario == "new") return Write("c", "new", "2") < 0;
  if (MakesTheDatabase(scenario)) return Write("c", "made", "2") < 0;
  if (scenario == "used") return Write("c", keys[1], "2") < 0;
  if (scenario == "append") return Write("c", keys[0], "2") < 0;
  if (scenario == "link") return DbLinkKeyLocked("c", keys[0].c_str(), "alias") != 0;
  if (scenario == "rebuild") return Write("c", RisingKeys().back(), "2") < 0;
  if (scenario == "remove") return DbSetStatusLocked("c", keys[3].c_str(), -1) != 0;
  if (scenario == "rebalance") return Reorder(keys[0]);
  if (scenario == "reorder") return Reorder(SameBucketKeys(kLongBucket)[0]);
  if (scenario == "rereorder") return Reorder("h0");
  return 2;
}

// The keys written by Prepare that the scenario's change must not touch:
// every lookup of them finds them, before, during and after the change.
std::vector<std::string> KeptKeys(const std::string& scenario) {
  if (scenario == "new") return {"seed"};
  if (MakesTheDatabase(scenario)) return {};
  if (scenario == "reorder") return SameBucketKeys(kLongBucket);
  if (scenario == "rereorder") return HugeBucketKeys();
  if (scenario == "used" || scenario == "append" || scenario == "link") {
    return {SameBucketKeys()[0]};
  }
  if (scenario == "rebuild" || scenario == "churn") {
    std::vector<std::string> keys = RisingKeys();
    keys.pop_back();
    return keys;
  }
  std::vector<std::string> keys = SameBucketKeys();
  if (scenario == "remove") keys.erase(keys.begin() + 3);
  return keys;
}

// Whether the scenario's change is wholly absent or wholly there, with
// everything prepared intact.
std::string Judge(const std::string& scenario) {
  if (MakesTheDatabase(scenario)) {
    // Made or not, the database takes the next write.
    const bool any = ::access((std::string(DbDirectory(nullptr)) + "/c.fti").c_str(), F_OK) == 0 ||
                     ::access((std::string(DbDirectory(nullptr)) + "/c.fdb").c_str(), F_OK) == 0;
    DatabaseSlot* slot = DbOpen("c", 1);
    if (slot == nullptr) return any ? "no database" : "before";
    const uint32_t made = Count(slot, "made");
    DbClose(nullptr);
    if (Write("c", "later", "3") != 0) return "cannot write";
    return made == 1 ? "after" : made == 0 ? "before" : "bad count";
  }
  DatabaseSlot* slot = DbOpen("c", 1);
  if (slot == nullptr) return "no database";
  std::string problem;
  if (!CheckDatabase(*slot, &problem)) return problem;
  const auto keys = SameBucketKeys();
  if (scenario == "new") {
    if (Count(slot, "seed") != 1) return "seed lost";
    return Count(slot, "new") == 1 ? "after" : Count(slot, "new") == 0 ? "before" : "bad count";
  }
  if (scenario == "rebuild") {
    const auto rising = RisingKeys();
    for (size_t i = 0; i + 1 < rising.size(); ++i) {
      if (Count(slot, rising[i]) != 1) return "key " + rising[i] + " lost";
    }
    std::vector<PathStep> path;
    const KeySearch search = SearchKey(*slot, rising.back(), &path);
    if (!search.found) return "before";
    return path.size() < rising.size() ? "after" : "after, not rebuilt";
  }
  if (scenario == "rereorder") {
    // A second reorder leaves the tree the first one built.
    for (const std::string& key : HugeBucketKeys()) {
      if (Count(slot, key) != 1) return "key " + key + " lost";
    }
    return "reordered";
  }
  if (scenario == "reorder") {
    std::vector<std::string> sorted = SameBucketKeys(kLongBucket);
    for (const std::string& key : sorted) {
      if (Count(slot, key) != 1) return "key " + key + " lost";
    }
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
      return DbCompareKeys(a, b) < 0;
    });
    // A reorder puts the middle key at the root.
    return SearchKey(*slot, sorted[sorted.size() / 2]).parentLink == 0 ? "after" : "before";
  }
  if (Count(slot, keys[0]) == 0) return "prepared key lost";
  if (scenario == "used") return Count(slot, keys[1]) == 1 ? "after" : "before";
  if (scenario == "append") {
    const uint32_t n = Count(slot, keys[0]);
    return n == 2 ? "after" : n == 1 ? "before" : "bad count";
  }
  if (scenario == "link") return Count(slot, "alias") == 1 ? "after" : "before";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i != 3 || scenario != "remove") {
      if (Count(slot, keys[i]) != 1) return "key " + keys[i] + " lost";
    }
  }
  if (scenario == "remove") return Count(slot, keys[3]) == 0 ? "after" : "before";
  uint32_t root = 0;
  if (!ReadWordAt(slot->indexFd, kRootsOffset + 4 * uint32_t(DbKeyHash(keys[0])), slot->order,
                  &root)) {
    return "roots";
  }
  KeySearch search = SearchKey(*slot, keys[0]);
  return search.parentLink == 0 ? "before" : "after";  // the first key was the root
}

int Race(const char* db, int rounds, const std::string& dir) {
  const std::string marker = dir + "/holder";
  for (int i = 0; i < rounds; ++i) {
    DatabaseSlot* slot = DbOpen(db, 0);
    if (slot == nullptr) return 1;
    if ((i + getpid()) % 2 == 0) {
      if (DbLock(slot, 1, 0, nullptr) == 0) {
        const int fd = ::open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
        if (fd < 0) return errno == EEXIST ? 3 : 1;
        ::close(fd);
        ::unlink(marker.c_str());
        if (DbLock(slot, 2, 0, nullptr) != 0) return 1;
      }
    } else {
      DbLock(slot, 0, 0, nullptr);
    }
    DbClose(slot);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string dir = argv[1], cmd = argv[2];
  DbDirectory(argv[1]);
  SetWaitSecondsHook(CountWait);
  // A killed process leaves its writes in the page cache: forcing them to
  // disk would only slow the crash tests down.
  DbSetFlush(0);
  auto arg = [&](int i) { return i < argc ? argv[i] : ""; };
  if (cmd == "write") {
    if (argc > 7) KillBeforeNthWriteForTesting(std::atoi(arg(7)));
    std::printf("%d\n", DbWriteRecord(arg(3), arg(4), arg(5), int(std::strlen(arg(5))), 'U',
                                      std::atoi(arg(6))));
    return 0;
  }
  if (cmd == "lock" || cmd == "hold") {
    DatabaseSlot* slot = DbOpen(arg(3), 0);
    if (slot == nullptr) return 1;
    const int r = DbLock(slot, 1, cmd == "hold" ? 0 : std::atoi(arg(5)), arg(4));
    std::printf(cmd == "hold" ? "held %d\n" : "%d %d %d\n", r, g_waits, DbLastError());
    std::fflush(stdout);
    if (cmd == "hold") {
      char c;
      while (::read(0, &c, 1) > 0) {
      }
    }
    return 0;
  }
  if (cmd == "race") return Race(arg(3), std::atoi(arg(4)), dir);
  if (cmd == "prepare") return Prepare(arg(3));
  if (cmd == "crash") {
    KillBeforeNthWriteForTesting(std::atoi(arg(4)));
    const int r = Operate(arg(3));
    std::printf("done %d\n", r);
    return r;
  }
  if (cmd == "stop") {
    StopBeforeNthWriteForTesting(std::atoi(arg(4)));
    const int r = Operate(arg(3));
    std::printf("done %d\n", r);
    return r;
  }
  if (cmd == "churn") return Churn(std::atoi(arg(3)), std::atoi(arg(4)));
  if (cmd == "kept") {
    for (const std::string& key : KeptKeys(arg(3))) std::printf("%s\n", key.c_str());
    return 0;
  }
  if (cmd == "check") {
    std::printf("%s\n", Judge(arg(3)).c_str());
    return 0;
  }
  if (cmd == "soak") {
    const int seed = std::atoi(arg(3));
    KillBeforeNthWriteForTesting(std::atoi(arg(4)));
    for (int i = 0; i < 40; ++i) {
      const std::string key = "s" + std::to_string(seed) + "_" + std::to_string(i);
      const std::string& target = i % 3 == 0 ? std::string("shared") : key;
      if (i % 5 == 4) {
        if (DbLinkKeyLocked("c", "shared", key.c_str()) == 0) std::printf("%s\n", key.c_str());
      } else if (Write("c", target, "(v)") >= 0) {
        std::printf("%s\n", target.c_str());
      }
      std::fflush(stdout);
    }
    return 0;
  }
  if (cmd == "verify") {
    FILE* f = std::fopen(arg(3), "r");
    if (f == nullptr) return 1;
    std::map<std::string, uint32_t> returned;
    char line[128];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      line[std::strcspn(line, "\n")] = '\0';
      ++returned[line];
    }
    std::fclose(f);
    DatabaseSlot* slot = DbOpen("c", 1);
    std::string problem;
    if (slot == nullptr || !CheckDatabase(*slot, &problem)) {
      std::printf("invalid: %s\n", problem.c_str());
      return 0;
    }
    for (const auto& [key, n] : returned) {
      if (Count(slot, key) < n) {
        std::printf("lost %s\n", key.c_str());
        return 0;
      }
    }
    std::printf("ok %zu\n", returned.size());
    return 0;
  }
  if (cmd == "list") {
    for (int i = 0, n = std::atoi(arg(3)); i < n; ++i) {
      DatabaseSlot* slot = DbOpen("c", 1);
      if (slot == nullptr) continue;
      for (int b = 0; b < kBuckets; ++b) {
        std::vector<ChainEntry> chain;
        ReadBucketChain(*slot, b, &chain);
      }
    }
    return 0;
  }
  return 2;
}
