/*
 * Serves script texts from a short most-recently-used list keyed by path and checked against the
 * file's current version. Get stats the path and asks FindKept for an entry with that version. On
 * a miss it counts a read, reads the file with no lock held, and passes the text to Keep when the
 * read was settled or to Drop otherwise. Keep and Drop move entries into a local list declared
 * before the lock guard, so their texts are freed after the mutex is released. bytes_ is the
 * summed text size of the entries.
 */
#include "script_cache.h"

#include <utility>

namespace kxodbc {

int ScriptCache::Get(const std::string& path, std::shared_ptr<const ScriptText>* script) {
  kplatform::FileVersion now;
  // When stat fails, the file is still read, and that read's error is what Get returns.
  if (kplatform::StatFileVersion(path, &now) == 0) {
    if (std::shared_ptr<const ScriptText> kept = FindKept(path, now)) {
      *script = std::move(kept);
      return 0;
    }
  }
  std::string text;
  kplatform::FileVersion version;
  bool settled = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    ++reads_;
  }
  if (const int rc = kplatform::ReadTextFileVersion(path, &text, &version, &settled); rc != 0) {
    // A failed read also removes any kept entry for the path.
    Drop(path);
    return rc;
  }
  auto read = std::make_shared<const ScriptText>(std::move(text));
  if (settled) {
    Keep(Entry{path, version, read});
  } else {
    Drop(path);
  }
  *script = std::move(read);
  return 0;
}

long ScriptCache::reads() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return reads_;
}

std::shared_ptr<const ScriptText> ScriptCache::FindKept(const std::string& path,
                                                        const kplatform::FileVersion& version) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->path != path) continue;
    if (!(it->version == version)) return nullptr;  // Get reads it again and replaces it
    // Moving the hit to the front keeps the list ordered by last use.
    entries_.splice(entries_.begin(), entries_, it);
    return it->script;
  }
  return nullptr;
}

void ScriptCache::Keep(Entry entry) {
  std::list<Entry> dropped;  // freed after the mutex is let go
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->path != entry.path) continue;
    bytes_ -= it->script->text().size();
    dropped.splice(dropped.end(), entries_, it);
    break;
  }
  const size_t size = entry.script->text().size();
  // A text over kMaxBytes is not kept, and the path's old entry is already gone.
  if (size > kMaxBytes) return;
  bytes_ += size;
  entries_.push_front(std::move(entry));
  // Entries are evicted from the back, the least recently used first.
  while (entries_.size() > kMaxScripts || bytes_ > kMaxBytes) {
    bytes_ -= entries_.back().script->text().size();
    dropped.splice(dropped.end(), entries_, std::prev(entries_.end()));
  }
}

void ScriptCache::Drop(const std::string& path) {
  std::list<Entry> dropped;
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->path != path) continue;
    bytes_ -= it->script->text().size();
    dropped.splice(dropped.end(), entries_, it);
    return;
  }
}

ScriptCache& ProcessScriptCache() {
  static ScriptCache* const cache = new ScriptCache;  // never destroyed: runs may outlive exit
  return *cache;
}

}  // namespace kxodbc
