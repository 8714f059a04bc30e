// Wrappers of a waitable handle, a cursor handle and a module handle. Each
// closes its handle on destruction only when it owns it.
#pragma once

#include <windows.h>

#include "forms/base/DObject.h"

namespace forms::base {

class WaitHandle : public kit::Object {
public:
    WaitHandle() = default;
    WaitHandle(HANDLE h, bool owned) : handle_(h), owned_(owned) {}
    ~WaitHandle() override {
        if (owned_) close();
    }
    WaitHandle(const WaitHandle&) = delete;
    WaitHandle& operator=(const WaitHandle&) = delete;

    virtual HANDLE getHandle() const { return handle_; }
    virtual void setHandle(HANDLE h) { handle_ = h; }
    virtual void close();
    virtual DWORD waitOne() { return waitOneFor(static_cast<int>(INFINITE)); }
    // The wait's result code; a failed wait, and a wait without a handle,
    // raises "Wait failure".
    virtual DWORD waitOneFor(int milliseconds);

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool owned_ = false;
};

class Cursor : public kit::Object {
public:
    Cursor(HCURSOR h, bool owned) : handle(h), owned(owned) {}
    ~Cursor() override {
        if (owned) dispose();
    }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    bool opEquals(const kit::Object* other) const override;
    virtual void dispose();
    virtual bool equalsCursor(const Cursor& other) const { return handle == other.handle; }

    HCURSOR handle;
    bool owned;
};

// A static holder of the standard cursors.
class Cursors : public kit::Object {};

class Resources : public kit::Object {
public:
    Resources(HMODULE module, WORD language, bool owned) : module(module), language(language), owned(owned) {}
    ~Resources() override {
        if (owned) dispose();
    }
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    virtual void dispose();

    HMODULE module;
    WORD language;
    bool owned;
};

}  // namespace forms::base
