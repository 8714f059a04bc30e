// A map from objects to objects that does not keep its keys alive: an entry
// goes away by itself when its key object is destroyed. Keys are compared by
// identity, never by value. Values are held normally while their entry lives.
//
// The map may be used from one thread while keys die on others: removals on
// destruction run on the destroying thread under the map's own lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "kit/kithelper/Object.h"

namespace kit::kithelper {

class WeakHashMap : public Object {
public:
    WeakHashMap();
    ~WeakHashMap() override;
    WeakHashMap(const WeakHashMap&) = delete;
    WeakHashMap& operator=(const WeakHashMap&) = delete;

    // Stores the value for the key, replacing an earlier one. A null key is
    // ignored.
    virtual void put(const Object* key, Ref<Object> value);
    virtual void remove(const Object* key);
    // The key's value, or null.
    virtual Ref<Object> get(const Object* key) const;

    // Entries whose keys are alive.
    size_t size() const;

private:
    class Table;
    Ref<Table> table_;
};

}  // namespace kit::kithelper
