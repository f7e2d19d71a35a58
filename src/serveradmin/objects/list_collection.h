// A collection over a list of element keys, fixed when an enumeration starts.
//
// The front objects' collections all work the same way: `Enumerate` (after its fault
// check) takes the current keys, `Next` makes the element of the next key. Counting and
// enumerating read the keys afresh each time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serveradmin/sql_server.h"

namespace vantorel::serveradmin {

template <class T, class Key>
class ListEnumerator : public Enumerator<T> {
 public:
  using Make = std::function<std::shared_ptr<T>(const Key&)>;
  ListEnumerator(std::vector<Key> keys, Make make, std::function<void()> before_next)
      : keys_(std::move(keys)), make_(std::move(make)), before_next_(std::move(before_next)) {}

  std::shared_ptr<T> Next() override {
    if (next_ >= keys_.size()) return nullptr;
    if (before_next_) before_next_();
    return make_(keys_[next_++]);
  }

 private:
  std::vector<Key> keys_;
  Make make_;
  std::function<void()> before_next_;
  size_t next_ = 0;
};

template <class T, class Key>
class ListCollection : public Collection<T> {
 public:
  // The current keys, and how to make the element of a key from what they were read from.
  struct Listing {
    std::vector<Key> keys;
    std::function<std::shared_ptr<T>(const Key&)> make;
  };
  struct Hooks {
    std::function<Listing()> list;                  // may throw
    std::function<void(const std::string&)> fault;  // fault check by operation name
    std::string name;                               // "Databases", "pubs.Tables", ...
  };
  explicit ListCollection(Hooks hooks) : hooks_(std::move(hooks)) {}

  int32_t Count() override {
    hooks_.fault(hooks_.name + ".Count");
    return static_cast<int32_t>(hooks_.list().keys.size());
  }
  std::unique_ptr<Enumerator<T>> Enumerate() override {
    hooks_.fault(hooks_.name + ".Enumerate");
    auto fault = hooks_.fault;
    const std::string next = hooks_.name + ".Next";
    Listing listing = hooks_.list();
    return std::make_unique<ListEnumerator<T, Key>>(std::move(listing.keys), std::move(listing.make),
                                                    [fault, next] { fault(next); });
  }

 private:
  Hooks hooks_;
};

}  // namespace vantorel::serveradmin
