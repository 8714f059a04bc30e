// A copy-on-write list of listeners.
//
// Every change installs a new array; an installed array is never written
// again. Code that fires an event takes the current array and walks it while
// listeners add or remove themselves: listeners added during the walk are not
// called in it, removed ones still are.
//
// No application code runs under the list's lock: the listeners' equality
// is asked outside it (a change made meanwhile is seen, and the step is
// taken again on the list as it is then), and an array that a change
// replaces is let go after it, with any listener it held last.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kitx::core::runtime {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class ListenerList : public Object {
public:
    static constexpr int EQUALITY = 0;  // compare with the listeners' opEquals
    static constexpr int IDENTITY = 1;  // compare by address

    using Array = std::vector<Ref<Object>>;

    ListenerList();
    // Any mode other than EQUALITY or IDENTITY raises IllegalArgumentException.
    explicit ListenerList(int mode);

    // No duplicates; a null listener raises IllegalArgumentException.
    virtual void add(const Ref<Object>& listener);
    // The current array itself (a shared snapshot; never changed afterwards).
    virtual std::shared_ptr<const Array> getListeners() const;
    virtual bool isEmpty() const;
    // Removes the first match; nothing when absent. Null raises.
    virtual void remove(const Ref<Object>& listener);
    virtual int size() const;
    virtual void clear();

private:
    using Snapshot = std::shared_ptr<const Array>;

    bool same(const Ref<Object>& a, const Ref<Object>& b) const;
    // Installs `next` when `expected` is still the current array; false when
    // another change came first. The array replaced goes to `replaced`, for
    // the caller to let go once no lock is held.
    bool installIfCurrent(const Snapshot& expected, Snapshot next, Snapshot& replaced);
    // The index in `current` of the first entry that matches `listener`, or
    // -1. Entries already asked (by identity in `asked`, with the one that
    // matched as `match`) are not asked again.
    std::ptrdiff_t findMatch(const Ref<Object>& listener, const Array& current, Array& asked, Ref<Object>& match) const;

    static const std::shared_ptr<const Array>& emptyArray();

    bool identity_ = false;
    // Guards the pointer: readers take a copy, writers swap it.
    mutable std::mutex lock_;
    Snapshot listeners_;
};

}  // namespace kitx::core::runtime
