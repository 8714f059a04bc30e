#include "kit/kithelper/Exception.h"
#include "kit/kithelper/NativeGuard.h"

#include <new>
#include <utility>

namespace kit::kithelper {

Ref<Exception> captureException(std::exception_ptr e) {
    if (!e) return nullptr;
    try {
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        return x.clone();
    } catch (const std::exception& x) {
        return make<Exception>(x.what());
    } catch (...) {
        return make<Exception>("unknown exception");
    }
}

// The slot is a plain pointer, made on first use: under Wine, a thread whose
// thread_local objects have destructors can fault while it exits once two
// such objects exist, so per-thread state in this runtime is trivially
// destructible. The slot is empty again whenever rethrowPending has run,
// which every caller of a native entry point does.
namespace {
thread_local std::exception_ptr* tlsPending = nullptr;
}

void NativeGuard::park(std::exception_ptr e) noexcept {
    if (tlsPending) return;  // the first failure started the trouble
    tlsPending = new (std::nothrow) std::exception_ptr(std::move(e));
}

bool NativeGuard::hasPending() noexcept { return tlsPending != nullptr; }

void NativeGuard::rethrowPending() {
    if (!tlsPending) return;
    std::exception_ptr e = std::move(*tlsPending);
    delete std::exchange(tlsPending, nullptr);
    std::rethrow_exception(e);
}

}  // namespace kit::kithelper
