#pragma once
// A small least-recently-used map with a fixed number of entries. Evicted
// values are handed to a callback so that owners of GPU/SDL objects can free them.

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace engine::gfx {

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class LruCache {
  public:
    using Evict = std::function<void(Value&)>;

    // capacity: entries kept (at least 1); onEvict runs for each dropped value.
    explicit LruCache(std::size_t capacity, Evict onEvict = {})
        : capacity_(capacity < 1 ? 1 : capacity), onEvict_(std::move(onEvict)) {}
    ~LruCache() { clear(); }
    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;

    // The value for key, marked most recent; nullptr if absent.
    Value* find(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }

    // Stores value under key (replacing any old one) and evicts the least
    // recently used entries beyond capacity. Returns the stored value.
    Value& insert(const Key& key, Value value) {
        if (auto it = index_.find(key); it != index_.end()) {
            drop(it->second);
            index_.erase(it);
        }
        order_.emplace_front(key, std::move(value));
        index_.emplace(key, order_.begin());
        while (order_.size() > capacity_) {
            auto last = std::prev(order_.end());
            index_.erase(last->first);
            drop(last);
        }
        return order_.front().second;
    }

    void clear() {
        while (!order_.empty()) drop(order_.begin());
        index_.clear();
    }

    std::size_t size() const { return order_.size(); }  // entries held
    std::size_t capacity() const { return capacity_; }  // most entries held

  private:
    using Entry = std::pair<Key, Value>;
    using Iter = typename std::list<Entry>::iterator;

    void drop(Iter it) {
        if (onEvict_) onEvict_(it->second);
        order_.erase(it);
    }

    std::size_t capacity_;
    Evict onEvict_;
    std::list<Entry> order_;  // most recent first
    std::unordered_map<Key, Iter, Hash> index_;
};

}  // namespace engine::gfx
