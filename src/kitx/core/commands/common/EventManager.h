// Base of the framework classes that own a listener list. The list is made on
// the first registration (identity mode) and dropped with the last listener.
#pragma once

#include <memory>
#include <mutex>

#include "kitx/core/runtime/ListenerList.h"

namespace kitx::core::commands::common {

using kit::kithelper::Object;
using kit::kithelper::Ref;
using kitx::core::runtime::ListenerList;

class EventManager : public Object {
public:
    void addListener(const Ref<Object>& listener);
    void removeListener(const Ref<Object>& listener);
    // Empties the list but keeps the list object, so hasListeners stays true.
    void clearListeners();
    std::shared_ptr<const ListenerList::Array> getListeners() const;
    // Whether a list object exists (not whether it holds anything).
    bool hasListeners() const;

private:
    mutable std::mutex monitor_;
    Ref<ListenerList> list_;
};

}  // namespace kitx::core::commands::common
