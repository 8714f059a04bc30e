/*
 * Implements the chained table. data_ is a vector of singly linked chains owned through
 * unique_ptr, and each new entry goes at the head of its chain. An entry's slot is its hash with
 * the top bit cleared, modulo the slot count. When one more entry would pass the threshold (75% of
 * the slots, truncated), put first doubles the slots and relinks every entry. firstSlot_ and
 * lastSlot_ bound the slots linked since the last rehash; enumerators scan only that range, and
 * remove never narrows it.
 */
#include "kitx/ui/viewers/CustomHashtable.h"

#include "kit/kithelper/exceptions.h"

namespace kitx::ui::viewers {

using kit::kithelper::IllegalArgumentException;
using kit::kithelper::make;
using kit::kithelper::NullPointerException;

bool elementsEqual(const IElementComparer* comparer, const Object* a, const Object* b) {
    // Null equals only null, so the comparer and opEquals never see a null.
    if (!a || !b) return a == b;
    return comparer ? comparer->equals(a, b) : a->opEquals(b);
}

uint32_t elementHash(const IElementComparer* comparer, const Object* element) {
    // A null element hashes to 0 without calling the comparer.
    if (!element) return 0;
    return comparer ? comparer->hashCode(element) : element->toHash();
}

CustomHashtable::CustomHashtable(int capacity, Ref<IElementComparer> comparer) : comparer_(std::move(comparer)) {
    // A capacity of 0 gets one slot, so slotOf never takes a modulo by zero.
    if (capacity < 0) throw IllegalArgumentException("");
    data_.resize(capacity == 0 ? 1 : static_cast<size_t>(capacity));
    // Setting firstSlot_ above every index while lastSlot_ is -1 makes the range empty until the
    // first link.
    firstSlot_ = slotCount();
    // For example, 13 slots give a threshold of 9, since 13 × 0.75 = 9.75 is truncated.
    computeThreshold();
}

CustomHashtable::CustomHashtable(const CustomHashtable& table, Ref<IElementComparer> comparer)
    : CustomHashtable(table.size() * 2, std::move(comparer)) {
    table.walk([this](const Entry& e) { put(e.key, e.value); });
}

void CustomHashtable::computeThreshold() {
    // The value is truncated: one slot gives 0.75, so the threshold is 0 and the first put grows
    // the table to 2 slots with a threshold of 1.
    threshold_ = static_cast<int>(static_cast<float>(data_.size()) * LOAD_FACTOR);
}

size_t CustomHashtable::slotOf(const Object* key, size_t length) const {
    // Clearing the top bit before the modulo means a hash of 0x80000005 with 13 slots becomes 5 %
    // 13 = 5.
    return (elementHash(comparer_.get(), key) & 0x7FFFFFFFu) % length;
}

bool CustomHashtable::keyEquals(const Object* probe, const Object* key) const {
    // There is no null check here. find and remove reject a null probe first, and put never stores
    // a null key.
    return comparer_ ? comparer_->equals(probe, key) : probe->opEquals(key);
}

CustomHashtable::Entry* CustomHashtable::find(const Object* key) const {
    // A null key is never stored, so no chain can hold it.
    if (!key) return nullptr;
    for (Entry* e = data_[slotOf(key, data_.size())].get(); e; e = e->next.get())
        if (keyEquals(key, e->key.get())) return e;
    return nullptr;
}

template <typename F>
void CustomHashtable::walk(F&& f) const {
    // The `i-- > 0` form counts an unsigned index from size-1 down to 0.
    for (size_t i = data_.size(); i-- > 0;)
        for (const Entry* e = data_[i].get(); e; e = e->next.get()) f(*e);
}

Ref<Object> CustomHashtable::get(const Object* key) const {
    Entry* e = find(key);
    // Values are never null, so a null result always means the key is absent.
    return e ? e->value : nullptr;
}

void CustomHashtable::link(std::unique_ptr<Entry> entry, size_t slot) {
    const int s = static_cast<int>(slot);
    // The range only ever widens here; rehash is the only place that resets it.
    if (s < firstSlot_) firstSlot_ = s;
    if (s > lastSlot_) lastSlot_ = s;
    entry->next = std::move(data_[slot]);
    data_[slot] = std::move(entry);
}

void CustomHashtable::rehash() {
    // Every new slot is found before the first entry moves: the hashing is
    // the comparer's code and may throw, which then leaves the table whole.
    const size_t length = data_.empty() ? 1 : data_.size() * 2;
    std::vector<size_t> slots;
    slots.reserve(static_cast<size_t>(elementCount_));
    for (size_t i = data_.size(); i-- > 0;)
        for (const Entry* e = data_[i].get(); e; e = e->next.get()) slots.push_back(slotOf(e->key.get(), length));
    std::vector<std::unique_ptr<Entry>> old = std::move(data_);
    data_.clear();
    data_.resize(length);
    firstSlot_ = slotCount();
    // The reset range is rebuilt by link as the entries are relinked.
    lastSlot_ = -1;
    auto slot = slots.begin();
    for (size_t i = old.size(); i-- > 0;) {
        std::unique_ptr<Entry> e = std::move(old[i]);
        while (e) {
            // next must be detached first, because link overwrites e->next.
            std::unique_ptr<Entry> next = std::move(e->next);
            link(std::move(e), *slot++);
            e = std::move(next);
        }
    }
    computeThreshold();
}

Ref<Object> CustomHashtable::put(const Ref<Object>& key, const Ref<Object>& value) {
    if (!key || !value) throw NullPointerException("CustomHashtable.put: null key or value");
    // An existing key only swaps key and value: the count is unchanged and the table never grows.
    if (Entry* e = find(key.get())) {
        Ref<Object> old = e->value;
        e->key = key;
        e->value = value;
        return old;
    }
    // Counted only once the entry is in: a comparer that throws while the
    // table grows or while the new slot is found leaves the count true.
    if (elementCount_ + 1 > threshold_) rehash();
    // The slot is computed after any rehash, against the current slot count.
    const size_t slot = slotOf(key.get(), data_.size());
    auto entry = std::make_unique<Entry>();
    entry->key = key;
    entry->value = value;
    link(std::move(entry), slot);
    ++elementCount_;
    return nullptr;
}

Ref<Object> CustomHashtable::remove(const Object* key) {
    if (!key) return nullptr;
    // Holding a pointer to the owning unique_ptr lets a chain head and an inner entry be unlinked
    // the same way.
    std::unique_ptr<Entry>* link = &data_[slotOf(key, data_.size())];
    for (; *link; link = &(*link)->next) {
        if (!keyEquals(key, (*link)->key.get())) continue;
        std::unique_ptr<Entry> gone = std::move(*link);
        *link = std::move(gone->next);
        --elementCount_;
        // The entry is freed on return, but the value it held survives in the returned reference.
        return gone->value;
    }
    return nullptr;
}

CustomHashtable::HashEnumerator::HashEnumerator(const CustomHashtable& table, bool key) {
    items_.reserve(static_cast<size_t>(table.elementCount_));
    // When firstSlot_ is greater than lastSlot_, the range is empty and nothing is copied.
    for (int slot = table.firstSlot_; slot <= table.lastSlot_; ++slot)
        for (const Entry* e = table.data_[static_cast<size_t>(slot)].get(); e; e = e->next.get())
            items_.push_back(key ? e->key : e->value);
}

Ref<Object> CustomHashtable::HashEnumerator::nextElement() {
    if (!hasMoreElements()) throw kitx::kitxhelper::NoSuchElementException("");
    return items_[index_++];
}

const Ref<CustomHashtable::EmptyEnumerator>& CustomHashtable::EmptyEnumerator::instance() {
    // This function-local static is built once and shared by every empty table.
    static const Ref<EmptyEnumerator> shared = make<EmptyEnumerator>();
    return shared;
}

Ref<Object> CustomHashtable::EmptyEnumerator::nextElement() { throw kitx::kitxhelper::NoSuchElementException(""); }

Ref<kitx::kitxhelper::Enumeration> CustomHashtable::keys() const {
    // A table emptied by removes also returns the shared instance.
    if (elementCount_ == 0) return EmptyEnumerator::instance();
    return make<HashEnumerator>(*this, true);
}

Ref<kitx::kitxhelper::Enumeration> CustomHashtable::elements() const {
    if (elementCount_ == 0) return EmptyEnumerator::instance();
    return make<HashEnumerator>(*this, false);
}

std::string CustomHashtable::toString() const {
    // Pairs come in walk order as key=value separated by commas, for example "{a=1, b=2}".
    if (elementCount_ == 0) return "{}";
    std::string s = "{";
    bool first = true;
    walk([&](const Entry& e) {
        if (!first) s += ", ";
        first = false;
        s += e.key->toString() + "=" + e.value->toString();
    });
    return s + "}";
}

}  // namespace kitx::ui::viewers
