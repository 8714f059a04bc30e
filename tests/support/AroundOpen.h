// Another program acting on a file at the worst moments around SQLite's
// open of it: once right before the system's open (what the name is as the
// open finds it) and once right after it (what the name is by the time
// anything looks at what was opened). The system layer's own open call
// (which every connection of the process shares, through its table of
// system calls) is replaced before main, so that any layer that later puts
// its own checks in front of that call (the read-only layer does) opens
// through this one: the actions run below those checks. Inert until armed.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <utility>

#ifdef _WIN32
// Not <windows.h>: its macros (ERROR among them) would clash with the names
// of the headers the tests include after this one.
#include <windef.h>
#include <winbase.h>
#endif

namespace qltest {

class AroundOpen {
public:
    // `at` is the name opened; each action answers whether it did what it
    // does; an empty one is no action.
    AroundOpen(const std::filesystem::path& at, std::function<bool()> before, std::function<bool()> after = {})
        : at_(std::filesystem::absolute(at)), before_(std::move(before)), after_(std::move(after)) {
        current() = this;
    }
    ~AroundOpen() { current() = nullptr; }
    AroundOpen(const AroundOpen&) = delete;
    AroundOpen& operator=(const AroundOpen&) = delete;

    // True when the system layer opens through this.
    static bool installed() { return kInstalled; }
    void arm() { armed_ = true; }
    // Whether each action did what it does (the one after the open, once
    // the name was opened).
    bool acted() const { return before_done_ && (!after_ || (opened_ && after_done_)); }

private:
    static AroundOpen* matching(const std::filesystem::path& path) {
        AroundOpen* self = current();
        return self && self->armed_ && path == self->at_ ? self : nullptr;
    }
    void beforeOpen() {
        // Once: a system layer may ask a name twice (made new, else opened).
        if (!before_tried_) before_done_ = !before_ || before_();
        before_tried_ = true;
    }
    void afterOpen() {
        armed_ = false;
        opened_ = true;
        after_done_ = !after_ || after_();
    }
#ifdef _WIN32
    static constexpr const char* kCall = "CreateFileW";
    using Call = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    static HANDLE WINAPI opening(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE from) {
        AroundOpen* self = path ? matching(std::filesystem::path(path)) : nullptr;
        if (self) self->beforeOpen();
        const HANDLE h = reinterpret_cast<Call>(previous())(path, access, share, security, disposition, flags, from);
        if (self && h != INVALID_HANDLE_VALUE) self->afterOpen();
        return h;
    }
#else
    static constexpr const char* kCall = "open";
    using Call = int (*)(const char*, int, int);
    static int opening(const char* path, int flags, int mode) {
        AroundOpen* self = path ? matching(std::filesystem::path(path)) : nullptr;
        if (self) self->beforeOpen();
        const int fd = reinterpret_cast<Call>(previous())(path, flags, mode);
        if (self && fd >= 0) self->afterOpen();
        return fd;
    }
#endif
    static AroundOpen*& current() {
        static AroundOpen* acting = nullptr;
        return acting;
    }
    static sqlite3_syscall_ptr& previous() {
        static sqlite3_syscall_ptr call = nullptr;
        return call;
    }
    static bool install() {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall) return false;
        previous() = vfs->xGetSystemCall(vfs, kCall);
        return previous() &&
               vfs->xSetSystemCall(vfs, kCall, reinterpret_cast<sqlite3_syscall_ptr>(opening)) == SQLITE_OK;
    }
    // Before main, once per program (an inline variable is one for all its
    // files), and for the program's life: a layer keeps what it found.
    static inline const bool kInstalled = install();

    std::filesystem::path at_;
    std::function<bool()> before_, after_;
    bool armed_ = false, opened_ = false, before_tried_ = false, before_done_ = false, after_done_ = false;
};

}  // namespace qltest
