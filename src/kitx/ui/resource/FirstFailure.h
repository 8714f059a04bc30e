// Runs a series of release steps so that one failing step does not skip the
// others: every step runs, then the first failure is raised again.
#pragma once

#include <exception>
#include <utility>

namespace kitx::ui::resource {

class FirstFailure {
public:
    template <typename F>
    void run(F&& step) {
        try {
            std::forward<F>(step)();
        } catch (...) {
            if (!first_) first_ = std::current_exception();
        }
    }
    // Raises the first failure, if any.
    void rethrow() const {
        if (first_) std::rethrow_exception(first_);
    }

private:
    std::exception_ptr first_;
};

}  // namespace kitx::ui::resource
