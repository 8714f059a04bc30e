// The message of the exception of kind E that a call raised; a test failure
// when it raised nothing. Other exceptions pass through.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kit_test {

template <typename E, typename F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.msg;
    }
    ADD_FAILURE() << "no exception";
    return "<none>";
}

}  // namespace kit_test
