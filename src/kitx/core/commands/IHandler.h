// What does a command's work. A handler tells the command when its enabled
// or handled state changes.
#pragma once

#include "kit/kithelper/Object.h"

namespace kitx::core::commands {

using kit::kithelper::Object;
using kit::kithelper::Ref;
using kit::kithelper::WeakRef;

class ExecutionEvent;
class IHandler;

struct HandlerEvent {
    IHandler* handler;  // non-owning: the handler outlives the event's delivery
    bool enabledChanged;
    bool handledChanged;
};

class IHandlerListener : public Object {
public:
    virtual void handlerChanged(const HandlerEvent& event) = 0;
};

class IHandler : public Object {
public:
    virtual void addHandlerListener(const Ref<IHandlerListener>& listener) = 0;
    virtual void removeHandlerListener(const Ref<IHandlerListener>& listener) = 0;
    // The result of the work, or ExecutionException.
    virtual Ref<Object> execute(const ExecutionEvent& event) = 0;
    // May raise; a raising handler counts as disabled.
    virtual bool isEnabled() const = 0;
    virtual bool isHandled() const = 0;
};

// A handler whose enablement depends on the evaluation context.
class IHandler2 : public IHandler {
public:
    virtual void setEnabled(const Ref<Object>& evaluationContext) = 0;
};

}  // namespace kitx::core::commands
