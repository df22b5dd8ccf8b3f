// The record engine's cost per insert and per lookup beside SQLite's, on the
// same records, one commit per record in both. Not a test: run it by hand and
// read the ratios (engine cost / SQLite cost: below 1 the engine is faster).
//
//   recdb_sqlite_bench [--sizes N,N,...] [--orders ascending,shuffled]
//                      [--runs R] [--durable M] [DIRECTORY]
//
// For each size and key order, one database of each kind is filled with N
// records (an 8-byte key and 100 bytes of data each) with flushAfterWrite
// off against PRAGMA synchronous=OFF, timing every insert; every key is then
// looked up (found, and its data read) in the order it was written. Then M
// more records (default 100) are inserted durably: flushAfterWrite on
// against synchronous=FULL. The engine and SQLite take turns, R runs of each
// (default 3, the first of the pair alternating), and the medians are printed.
// Defaults: sizes 1000,10000,50000,120000, both orders.
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/db_reader.h"
#include "engine/krecdb.h"

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds per record of one run.
struct Costs {
  double insert = 0;
  double lookup = 0;
  double durable = 0;
};

struct Plan {
  std::vector<int> sizes{1000, 10000, 50000, 120000};
  std::vector<bool> shuffled{false, true};
  int runs = 3;
  int durable = 100;
  std::string base;
};

// Eight digits (the record count stays below 10^8).
std::string Key(int i) {
  const std::string digits = std::to_string(i % 100000000);
  return std::string(8 - digits.size(), '0') + digits;
}

std::string Data(int i) {
  std::string data(100, 'a');
  for (size_t j = 0; j < data.size(); ++j) data[j] = char('a' + (i + int(j)) % 26);
  return data;
}

// The record numbers in writing order: n + m of them, the last m written
// durably.
std::vector<int> Order(int n, int m, bool shuffled) {
  std::vector<int> order(size_t(n + m));
  std::iota(order.begin(), order.end(), 0);
  if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(20240611));
  return order;
}

double MicrosPer(int n, Clock::time_point start) {
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  return n > 0 ? us / n : 0;
}

// The operations each side implements.
class Store {
 public:
  virtual ~Store() = default;
  virtual bool Open(const std::string& dir) = 0;
  virtual bool SetDurable(bool on) = 0;
  virtual bool Insert(const std::string& key, const std::string& data) = 0;
  virtual bool Lookup(const std::string& key, size_t* bytes) = 0;
};

class Engine : public Store {
 public:
  ~Engine() override { krecdb::DbClose(nullptr); }
  bool Open(const std::string& dir) override {
    krecdb::DbDirectory(dir.c_str());
    krecdb::DbSetFlush(0);
    return krecdb::DbCreate("bench") == 0;
  }
  bool SetDurable(bool on) override {
    krecdb::DbSetFlush(on ? 1 : 0);
    return true;
  }
  bool Insert(const std::string& key, const std::string& data) override {
    return krecdb::DbWriteRecord("bench", key.c_str(), data.data(), int(data.size()), 'U', 'T') >=
           0;
  }
  // One open for all lookups, as a reader that holds its database does.
  bool Lookup(const std::string& key, size_t* bytes) override {
    if (slot_ == nullptr) slot_ = krecdb::DbOpen("bench", 1);
    krecdb::Instance instance;
    if (slot_ == nullptr || krecdb::DbFindKey(slot_, key.c_str()) != 3 ||
        !krecdb::ReadInstance(*slot_, slot_->dataHead, &instance)) {
      return false;
    }
    *bytes += instance.data.size();
    return true;
  }

 private:
  krecdb::DatabaseSlot* slot_ = nullptr;
};

class Sqlite : public Store {
 public:
  ~Sqlite() override {
    sqlite3_finalize(insert_);
    sqlite3_finalize(select_);
    sqlite3_close(db_);
  }
  bool Open(const std::string& dir) override {
    const std::string path = dir + "/bench.sqlite";
    return sqlite3_open(path.c_str(), &db_) == SQLITE_OK && SetDurable(false) &&
           Exec("CREATE TABLE t(k TEXT PRIMARY KEY, v BLOB)") &&
           sqlite3_prepare_v2(db_, "INSERT INTO t VALUES(?, ?)", -1, &insert_, nullptr) ==
               SQLITE_OK &&
           sqlite3_prepare_v2(db_, "SELECT v FROM t WHERE k = ?", -1, &select_, nullptr) ==
               SQLITE_OK;
  }
  bool SetDurable(bool on) override {
    return Exec(on ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
  }
  bool Insert(const std::string& key, const std::string& data) override {
    sqlite3_bind_text(insert_, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert_, 2, data.data(), int(data.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(insert_) == SQLITE_DONE;
    sqlite3_reset(insert_);
    return ok;
  }
  bool Lookup(const std::string& key, size_t* bytes) override {
    sqlite3_bind_text(select_, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(select_) == SQLITE_ROW;
    if (ok) *bytes += size_t(sqlite3_column_bytes(select_, 0));
    sqlite3_reset(select_);
    return ok;
  }

 private:
  bool Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
};

bool Run(Store& store, const std::string& dir, int n, int m, bool shuffled, Costs* costs) {
  std::filesystem::remove_all(dir);
  if (::mkdir(dir.c_str(), 0700) != 0 || !store.Open(dir)) return false;
  const std::vector<int> order = Order(n, m, shuffled);
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    if (!store.Insert(Key(order[i]), Data(order[i]))) return false;
  }
  costs->insert = MicrosPer(n, start);
  size_t bytes = 0;
  start = Clock::now();
  for (int i = 0; i < n; ++i) {
    if (!store.Lookup(Key(order[i]), &bytes)) return false;
  }
  costs->lookup = MicrosPer(n, start);
  if (!store.SetDurable(true)) return false;
  start = Clock::now();
  for (int i = n; i < n + m; ++i) {
    if (!store.Insert(Key(order[i]), Data(order[i]))) return false;
  }
  costs->durable = MicrosPer(m, start);
  return bytes == size_t(n) * 100;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2]
                                      : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<std::string> Split(const char* list) {
  std::vector<std::string> parts;
  for (const char* at = list; *at != '\0';) {
    const char* comma = std::strchr(at, ',');
    parts.emplace_back(at, comma != nullptr ? size_t(comma - at) : std::strlen(at));
    at = comma != nullptr ? comma + 1 : at + std::strlen(at);
  }
  return parts;
}

bool ParsePlan(int argc, char** argv, Plan* plan) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--sizes" && value != nullptr) {
      plan->sizes.clear();
      for (const std::string& s : Split(value)) plan->sizes.push_back(std::atoi(s.c_str()));
      ++i;
    } else if (arg == "--orders" && value != nullptr) {
      plan->shuffled.clear();
      for (const std::string& s : Split(value)) {
        if (s != "ascending" && s != "shuffled") return false;
        plan->shuffled.push_back(s == "shuffled");
      }
      ++i;
    } else if (arg == "--runs" && value != nullptr) {
      plan->runs = std::atoi(value);
      ++i;
    } else if (arg == "--durable" && value != nullptr) {
      plan->durable = std::atoi(value);
      ++i;
    } else if (!arg.empty() && arg[0] != '-') {
      plan->base = arg;
    } else {
      return false;
    }
  }
  for (int n : plan->sizes) {
    if (n <= 0 || n > 50000000) return false;
  }
  return plan->runs > 0 && plan->durable > 0 && !plan->sizes.empty() && !plan->shuffled.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Plan plan;
  if (!ParsePlan(argc, argv, &plan)) {
    std::fprintf(stderr,
                 "usage: recdb_sqlite_bench [--sizes N,N,...] [--orders ascending,shuffled] "
                 "[--runs R] [--durable M] [DIRECTORY]\n");
    return 2;
  }
  const bool made_base = plan.base.empty();
  if (made_base) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") +
                          "/recdb-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 2;
    plan.base = pattern;
  }
  std::printf("8-byte keys, 100 bytes of data, one commit each, %d runs, in %s\n"
              "microseconds per record, medians; ratio = engine / SQLite\n",
              plan.runs, plan.base.c_str());
  for (const bool shuffled : plan.shuffled) {
    double first_insert = 0;
    for (const int n : plan.sizes) {
      std::vector<Costs> engine(size_t(plan.runs)), sqlite(size_t(plan.runs));
      for (int r = 0; r < plan.runs; ++r) {
        Engine e;
        Sqlite s;
        const std::string dir = plan.base + "/run";
        // The side that goes first alternates, so drift favours neither.
        const bool ok = r % 2 == 0 ? Run(e, dir + "-e", n, plan.durable, shuffled, &engine[r]) &&
                                         Run(s, dir + "-s", n, plan.durable, shuffled, &sqlite[r])
                                   : Run(s, dir + "-s", n, plan.durable, shuffled, &sqlite[r]) &&
                                         Run(e, dir + "-e", n, plan.durable, shuffled, &engine[r]);
        if (!ok) {
          std::fprintf(stderr, "run failed in %s\n", plan.base.c_str());
          return 1;
        }
      }
      std::filesystem::remove_all(plan.base + "/run-e");
      std::filesystem::remove_all(plan.base + "/run-s");
      auto med = [](const std::vector<Costs>& v, double Costs::*field) {
        std::vector<double> xs;
        for (const Costs& c : v) xs.push_back(c.*field);
        return Median(xs);
      };
      const double ei = med(engine, &Costs::insert), si = med(sqlite, &Costs::insert);
      const double el = med(engine, &Costs::lookup), sl = med(sqlite, &Costs::lookup);
      const double ed = med(engine, &Costs::durable), sd = med(sqlite, &Costs::durable);
      if (first_insert == 0) first_insert = ei;
      std::printf("%-9s %7d  insert %7.1f / %7.1f = %.2f   lookup %6.1f / %6.1f = %.2f   "
                  "durable insert %8.1f / %8.1f = %.2f   insert vs first size %.2f\n",
                  shuffled ? "shuffled" : "ascending", n, ei, si, ei / si, el, sl, el / sl, ed, sd,
                  ed / sd, ei / first_insert);
      std::fflush(stdout);
    }
  }
  if (made_base) std::filesystem::remove_all(plan.base);
  return 0;
}
