// A copy-on-write list of listeners.
//
// Every change installs a new array; an installed array is never written
// again. Code that fires an event takes the current array and walks it while
// listeners add or remove themselves: listeners added during the walk are not
// called in it, removed ones still are.
#pragma once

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
    bool same(const Ref<Object>& a, const Ref<Object>& b) const;
    void install(std::shared_ptr<const Array> a);

    static const std::shared_ptr<const Array>& emptyArray();

    bool identity_ = false;
    mutable std::mutex lock_;  // serialises the writers
    mutable std::mutex snapshotLock_;  // guards the pointer swap for readers
    std::shared_ptr<const Array> listeners_;
};

}  // namespace kitx::core::runtime
