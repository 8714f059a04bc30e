// The small interfaces that forms, buttons and message filters implement.
#pragma once

#include "forms/base/Message.h"

namespace forms::base {

class IWindow {
public:
    virtual ~IWindow() = default;
    virtual HWND handle() const = 0;
};

class IMessageFilter {
public:
    virtual ~IMessageFilter() = default;
    // True when the message is consumed and must not be dispatched.
    virtual bool preFilterMessage(Message& m) = 0;
};

class IDialogResult {
public:
    virtual ~IDialogResult() = default;
    virtual int dialogResult() const = 0;
    virtual void setDialogResult(int r) = 0;
};

class IButtonControl : public IDialogResult {
public:
    virtual void notifyDefault(bool value) = 0;
    virtual void performClick() = 0;
};

// Declared for completeness; nothing implements it.
class IAsyncResult {
public:
    virtual ~IAsyncResult() = default;
};

}  // namespace forms::base
