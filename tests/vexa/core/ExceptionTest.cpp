/*
 * Checks the vexa::core exception types as callers see them: the message kept by a null-argument
 * exception, the kit base class each family can be caught as, and that a cloned exception rethrows
 * as its own class. The clone test also confirms that the rethrown copy keeps its message and
 * error code.
 */
#include <gtest/gtest.h>

#include "vexa/core/Exception.h"

using namespace vexa::core;

TEST(VexaExceptions, ArgumentNullCarriesTheParameterNameAlone) {
    ArgumentNullException e("target");
    EXPECT_EQ(e.msg, "target");
    EXPECT_STREQ(e.what(), "target");
    EXPECT_EQ(e.toString(), "target");
}

TEST(VexaExceptions, FamiliesCatchAsTheirBases) {
    try {
        throw FormatException("Unrecognised Guid format.");
    } catch (const kit::kithelper::TextException& e) {
        EXPECT_EQ(e.msg, "Unrecognised Guid format.");
    }
    try {
        throw ArgumentNullException("obj");
    } catch (const kit::kithelper::IllegalArgumentException& e) {
        EXPECT_EQ(e.msg, "obj");
    }
    try {
        throw InvalidCastException("Invalid cast from 'IUnknown' to 'IConnectionPointContainer'.");
    } catch (const COMException& e) {
        // An InvalidCastException caught through its COMException base reports error code 0,
        // because no code was set on it.
        EXPECT_EQ(e.getErrorCode(), 0);
    }
    EXPECT_EQ(InvalidOperationException().msg, "");
}

TEST(VexaExceptions, CloneAndRethrowKeepTheClassAndCode) {
    IEException e("Create IE instance failed");
    e.errorCode = -2147467259;  // E_FAIL
    auto copy = e.clone();
    try {
        copy->rethrow();
    } catch (const IEException& again) {
        EXPECT_EQ(again.msg, "Create IE instance failed");
        EXPECT_EQ(again.getErrorCode(), -2147467259);
    }
}
