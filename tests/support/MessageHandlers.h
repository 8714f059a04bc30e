// The excuses the disposed-and-null tables give a layer's window message
// handlers (operations whose parameters end with a message's two words,
// WPARAM and LPARAM), made from the table itself so a new handler needs no
// line of its own.
//
// Disposed: a handler is reached only through its widget's window, and a
// disposed widget has none; it is not called. Null: a message's LPARAM given
// 0 is what any program can send the widget's window (a notification, an item
// to draw or measure, a window's new place, all without their record): the
// handler answers it as a message it does not handle, without a fault.
#pragma once

#include <string>
#include <vector>

#include "support/DisposedCalls.h"

namespace api_calls {

inline bool isMessageHandler(const std::string& key) {
    const size_t open = key.find('(');
    const size_t close = key.find(')', open);
    return open != std::string::npos && close != std::string::npos && close >= open + 14 &&
           key.compare(close - 14, 14, "WPARAM, LPARAM") == 0;
}

inline bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Excuses for the disposed run: every message handler of `calls`, not called.
inline Exceptions messageHandlersOfDisposed(const std::vector<Call>& calls) {
    Exceptions e;
    for (const Call& c : calls)
        if (!c.null && !c.isStatic && isMessageHandler(c.key))
            e.emplace(c.key, Excuse("a window message's handler: only the widget's window calls it, and a disposed "
                                    "widget has none"));
    return e;
}

// Excuses for the null run: every call given a message's LPARAM of 0 answers
// without a fault.
inline Exceptions messagesWithoutRecords(const std::vector<Call>& calls) {
    Exceptions e;
    for (const Call& c : calls)
        if (c.null && endsWith(c.key, " lParam=null"))
            e.emplace(c.key, Excuse(Expect::works(),
                                    "a message sent without its record is answered as one the "
                                    "widget does not handle"));
    return e;
}

}  // namespace api_calls
