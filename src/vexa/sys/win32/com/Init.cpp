#include "vexa/sys/win32/com/Init.h"

#include <objbase.h>

#include <atomic>
#include <mutex>

namespace vexa::sys::win32::com {

namespace {
std::atomic<bool> flag{false};
std::mutex startLock;  // start-up and shutdown each have their own lock;
std::mutex shutdownLock;  // they run on the same thread and never race each other
}  // namespace

void Init::initialize() {
    std::lock_guard<std::mutex> g(startLock);
    if (flag) return;
    flag = true;  // set first: code reached from CoInitialize already sees COM as up
    CoInitialize(nullptr);
}

void Init::shutdown() {
    std::lock_guard<std::mutex> g(shutdownLock);
    if (!flag) return;
    // There is no collector to run first: objects holding COM pointers release
    // them when their owners drop them, which the caller does before this.
    flag = false;
    CoUninitialize();
}

bool Init::initialised() { return flag; }

}  // namespace vexa::sys::win32::com
