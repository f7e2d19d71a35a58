#include "serveradmin/model/interned_string.h"

#include <array>
#include <functional>
#include <mutex>
#include <ostream>
#include <unordered_set>

namespace vantorel::catalog {

namespace {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// Every text interned so far. The nodes of the set never move, so the kept strings stay
// where they are for the life of the process.
struct Pool {
  std::mutex mutex;
  std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never destroyed: the texts outlive every model
  return *pool;
}

}  // namespace

const std::string& InternedString::Intern(std::string_view text) {
  // Each thread remembers the texts it asked for last, by hash, so a builder copying a
  // column of the same few words takes the pool's lock only for a word it has not seen.
  constexpr size_t kRemembered = 256;
  thread_local std::array<const std::string*, kRemembered> remembered{};
  const size_t hash = TextHash()(text);
  const std::string*& slot = remembered[hash % kRemembered];
  if (slot && *slot == text) return *slot;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  auto it = pool.texts.find(text);
  if (it == pool.texts.end()) it = pool.texts.emplace(text).first;
  slot = &*it;
  return *it;
}

InternedString::InternedString() {
  static const std::string* const empty = &Intern("");
  text_ = empty;
}

std::ostream& operator<<(std::ostream& out, const InternedString& s) { return out << s.str(); }

}  // namespace vantorel::catalog
