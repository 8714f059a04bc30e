#include "kit/kithelper/Exception.h"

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

}  // namespace kit::kithelper
