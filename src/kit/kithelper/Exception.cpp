/*
 * Stores exceptions in flight: converts them to Ref<Exception> and keeps one pending slot per
 * thread.
 */
#include "kit/kithelper/Exception.h"
#include "kit/kithelper/NativeGuard.h"

namespace kit::kithelper {

Ref<Exception> captureException(std::exception_ptr e) {
    if (!e) return nullptr;
    try {
        // Rethrowing lets the catch clauses see the dynamic type, and clone keeps an Exception's
        // subclass.
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        return x.clone();
    } catch (const std::exception& x) {
        return make<Exception>(x.what());
    } catch (...) {
        return make<Exception>("unknown exception");
    }
}

std::exception_ptr& NativeGuard::pending() noexcept {
    static thread_local std::exception_ptr slot;
    return slot;
}

}  // namespace kit::kithelper
