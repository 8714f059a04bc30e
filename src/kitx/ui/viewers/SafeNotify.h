// Tells every listener of a list that is of kind L, in order, each inside its
// own safe runnable: one failing listener is reported and the others still run.
#pragma once

#include "kit/kithelper/Object.h"
#include "kitx/core/runtime/ListenerList.h"
#include "kitx/ui/util/SafeRunnable.h"

namespace kitx::ui::viewers {

template <typename L, typename F>
void notifySafely(const kitx::core::runtime::ListenerList& list, F&& call) {
    // The snapshot is held for the whole walk: a listener that adds or removes
    // listeners makes the list drop its array, which would free it mid-walk.
    const auto listeners = list.getListeners();
    for (const auto& l : *listeners)
        if (auto listener = kit::kithelper::cast<L>(l))
            util::SafeRunnable::run("An error has occurred. See error log for more details.", [&] { call(*listener); });
}

}  // namespace kitx::ui::viewers
