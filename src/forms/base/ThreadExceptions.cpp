#include "forms/base/ThreadExceptions.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace forms::base {

namespace {
// Set while static objects are made, before any thread or handler runs.
ThreadExceptions::Handler installed = nullptr;
}  // namespace

void ThreadExceptions::setHandler(Handler handler) { installed = handler; }

void ThreadExceptions::handle(kit::Ref<kit::Object> error) {
    if (installed) {
        installed(std::move(error));
        return;
    }
    const std::string text = error ? error->toString() : std::string();
    std::printf("Error: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
    std::abort();
}

}  // namespace forms::base
