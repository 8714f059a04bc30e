#include "kit/kithelper/WeakHashMap.h"

#include <vector>

namespace kit::kithelper {

// The entries, shared between the map and the destruction registrations on
// its keys, so a key that dies after the map still finds valid memory to
// report to. Each entry has exactly one registration on its key.
class WeakHashMap::Table : public DestroyListener {
public:
    struct Entry {
        WeakRef<Object> key;
        Ref<Object> value;
    };

    void objectDestroyed(const Object* dying) noexcept override {
        Ref<Object> value;  // released after the lock: it may own other keys
        {
            std::lock_guard<std::mutex> g(lock);
            auto it = entries.find(reinterpret_cast<uintptr_t>(dying));
            if (it == entries.end()) return;
            value = std::move(it->second.value);
            entries.erase(it);
        }
    }

    mutable std::mutex lock;
    std::unordered_map<uintptr_t, Entry> entries;
};

namespace {
uintptr_t addressOf(const Object* o) { return reinterpret_cast<uintptr_t>(o); }
}  // namespace

WeakHashMap::WeakHashMap() : table_(make<Table>()) {}

WeakHashMap::~WeakHashMap() {
    std::unordered_map<uintptr_t, Table::Entry> entries;
    {
        std::lock_guard<std::mutex> g(table_->lock);
        entries.swap(table_->entries);
    }
    // Take our registrations back from the keys still alive, also those no
    // Ref holds (locals, members, statics); a key dying right now reports to
    // the table, which finds nothing.
    for (auto& [address, entry] : entries) entry.key.removeDestroyListener(table_.get());
}

void WeakHashMap::put(const Object* key, Ref<Object> value) {
    if (!key) return;
    Ref<Object> old;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> g(table_->lock);
        auto [it, inserted] = table_->entries.try_emplace(addressOf(key));
        if (inserted) it->second.key = WeakRef<Object>(key);
        old = std::exchange(it->second.value, std::move(value));
        fresh = inserted;
    }
    // Registering takes the key's own lock: never while holding the table's,
    // which a destruction takes after the key's.
    if (fresh) key->addDestroyListener(table_.get());
}

void WeakHashMap::remove(const Object* key) {
    if (!key) return;
    Ref<Object> old;
    {
        std::lock_guard<std::mutex> g(table_->lock);
        auto it = table_->entries.find(addressOf(key));
        if (it == table_->entries.end()) return;
        old = std::move(it->second.value);
        table_->entries.erase(it);
    }
    key->removeDestroyListener(table_.get());
}

Ref<Object> WeakHashMap::get(const Object* key) const {
    std::lock_guard<std::mutex> g(table_->lock);
    auto it = table_->entries.find(addressOf(key));
    return it == table_->entries.end() ? nullptr : it->second.value;
}

size_t WeakHashMap::size() const {
    std::lock_guard<std::mutex> g(table_->lock);
    return table_->entries.size();
}

}  // namespace kit::kithelper
