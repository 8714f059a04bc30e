// A chained hash table from element to value whose hashing and equality an
// IElementComparer may replace. Structured viewers keep their element-to-item
// map in one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kitx/kitxhelper/Collection.h"
#include "kitx/ui/viewers/IElementComparer.h"

namespace kitx::ui::viewers {

class CustomHashtable : public Object {
public:
    static constexpr int DEFAULT_CAPACITY = 13;

    CustomHashtable() : CustomHashtable(DEFAULT_CAPACITY, nullptr) {}
    explicit CustomHashtable(int capacity) : CustomHashtable(capacity, nullptr) {}
    explicit CustomHashtable(Ref<IElementComparer> comparer) : CustomHashtable(DEFAULT_CAPACITY, std::move(comparer)) {}
    // A negative capacity raises IllegalArgumentException; 0 gives one slot.
    CustomHashtable(int capacity, Ref<IElementComparer> comparer);
    // Every entry of `table` re-hashed under `comparer`.
    CustomHashtable(const CustomHashtable& table, Ref<IElementComparer> comparer);
    CustomHashtable& operator=(const CustomHashtable&) = delete;

    std::string toString() const override;

    const Ref<IElementComparer>& getComparer() const { return comparer_; }
    bool containsKey(const Object* key) const { return find(key) != nullptr; }
    Ref<Object> get(const Object* key) const;
    // Null key or value raises NullPointerException. The newest key object
    // replaces an equal old one. Returns the replaced value or null.
    Ref<Object> put(const Ref<Object>& key, const Ref<Object>& value);
    Ref<Object> remove(const Object* key);
    int size() const { return elementCount_; }
    // Enumerators over the keys (values), slots from the lowest used to the
    // highest, each chain from its head; the shared empty enumerator when the
    // table is empty. They read a copy taken when they are made: the table
    // owns its entries, so walking the live chains could meet a freed entry
    // after a remove.
    Ref<kitx::kitxhelper::Enumeration> keys() const;
    Ref<kitx::kitxhelper::Enumeration> elements() const;

    class HashEnumerator : public kitx::kitxhelper::Enumeration {
    public:
        HashEnumerator(const CustomHashtable& table, bool key);
        bool hasMoreElements() override { return index_ < items_.size(); }
        // Past the end: NoSuchElementException.
        Ref<Object> nextElement() override;

    private:
        std::vector<Ref<Object>> items_;
        size_t index_ = 0;
    };
    class EmptyEnumerator : public kitx::kitxhelper::Enumeration {
    public:
        static const Ref<EmptyEnumerator>& instance();
        bool hasMoreElements() override { return false; }
        Ref<Object> nextElement() override;
    };

    int slotCount() const { return static_cast<int>(data_.size()); }
    int threshold() const { return threshold_; }

private:
    struct Entry {
        Ref<Object> key, value;
        std::unique_ptr<Entry> next;
    };
    static constexpr float LOAD_FACTOR = 0.75f;

    size_t slotOf(const Object* key, size_t length) const;
    bool keyEquals(const Object* probe, const Object* key) const;
    Entry* find(const Object* key) const;
    void rehash();
    void computeThreshold();
    void link(std::unique_ptr<Entry> entry, size_t slot);
    template <typename F>
    void walk(F&& f) const;  // slots last to first, chains from the head

    std::vector<std::unique_ptr<Entry>> data_;
    int elementCount_ = 0;
    int threshold_ = 0;
    int firstSlot_ = 0;
    int lastSlot_ = -1;
    Ref<IElementComparer> comparer_;
};

}  // namespace kitx::ui::viewers
