// The data-transfer and OLE error raisers: which exception, which code and
// which message, with and without a result code.
#include <gtest/gtest.h>

#include "kit/dnd/DND.h"
#include "kit/ole/win32/OLE.h"
#include "support/KitErrors.h"

using kit::dnd::DND;
using kit::ole::win32::OLE;
using kit_test::Outcome;
using kit_test::Raised;

namespace {

// The result code as a signed 32-bit value. The expected messages show it in decimal as
// -2147467259, so the text that gets appended uses the signed value and not the unsigned hex.
constexpr int32_t kEFail = static_cast<int32_t>(0x80004005);

// Codes 2000 to 2003 raise the kind and text in each case, and a non-zero result adds " result =
// N". The toolkit codes 4, 5, 22, 24 and 43 raise the toolkit's own kind and text. Code 5 paired
// with kEFail shows that no result is appended to those.
TEST(DndErrors, OwnCodesRaiseTheirKindAndTextAndOthersGoToTheToolkit) {
    struct Case {
        int number;
        int32_t result;
        Raised kind;
        const char* text;
    };
    // A zero result leaves the message bare: compare 2003 with 0 and 2003 with kEFail. Code 2003
    // raises an Exception, while 2000 to 2002 raise Errors.
    const Case cases[] = {
        {2000, 0, Raised::Error, "Cannot initialize Drag"},
        {2001, 0, Raised::Error, "Cannot initialize Drop"},
        {2002, 0, Raised::Error, "Cannot set data in clipboard"},
        {2003, 0, Raised::Exception, "Data does not have correct format for type"},
        {2003, kEFail, Raised::Exception, "Data does not have correct format for type result = -2147467259"},
        {2002, 5, Raised::Error, "Cannot set data in clipboard result = 5"},
        {4, 0, Raised::IllegalArgument, "Argument cannot be null"},
        {5, kEFail, Raised::IllegalArgument, "Argument not valid"},
        {22, 0, Raised::Exception, "Invalid thread access"},
        {24, 0, Raised::Exception, "Widget is disposed"},
        {43, 0, Raised::Exception, "Subclassing not allowed"},
    };
    for (const Case& c : cases) {
        const kit::ErrorCode code{c.number};
        Outcome o = kit_test::raised([&] { DND::errorWithResult(code, c.result); });
        // Streaming the code names the failing case when the kinds differ.
        EXPECT_EQ(o.kind, c.kind) << code;
        EXPECT_EQ(o.code, code);
        EXPECT_EQ(o.message, c.text);
    }
    // The one-argument form takes no result, so its message never carries the suffix.
    Outcome plain = kit_test::raised([] { DND::error(DND::ErrorCannotSetClipboard); });
    EXPECT_EQ(plain.kind, Raised::Error);
    EXPECT_EQ(plain.message, "Cannot set data in clipboard");
}

// Only the first case gets " result = N" after the message's own period. Code 1011 with kEFail
// raises IllegalArgument with no suffix. Codes 1007 and 1014 share a text but differ in kind.
TEST(OleErrors, CodesRaiseTheirKindAndTextWithTheResultAppended) {
    struct Case {
        int number;
        int32_t result;
        Raised kind;
        const char* text;
    };
    const Case cases[] = {
        {1001, kEFail, Raised::Exception, "Failed to create Ole Client. result = -2147467259"},
        {1001, 0, Raised::Exception, "Failed to create Ole Client."},
        {1011, kEFail, Raised::IllegalArgument, "Invalid address received for Ole Interface."},
        {1007, 0, Raised::Error, "Action can not be performed."},
        {1014, 0, Raised::Exception, "Action can not be performed."},
        {1008, 0, Raised::Error, "Unknown error"},
        {4, 0, Raised::IllegalArgument, "Argument cannot be null"},
    };
    for (const Case& c : cases) {
        const kit::ErrorCode code{c.number};
        Outcome o = kit_test::raised([&] { OLE::error(code, c.result); });
        EXPECT_EQ(o.kind, c.kind) << code;
        EXPECT_EQ(o.message, c.text) << code;
        // The carried code is checked only for the Error and Exception kinds. The IllegalArgument
        // cases make no claim about it.
        if (c.kind != Raised::IllegalArgument) {
            EXPECT_EQ(o.code, code);
        }
    }
}

// Copy | Default | TargetMove maps to 1, so only the copy bit survives. In the other direction the
// high bit 0x80000000 is dropped, and the low bits 7 map back to copy, move and link.
TEST(DndErrors, DropEffectsKeepOnlyCopyMoveAndLink) {
    EXPECT_EQ(DND::toDropEffect(DND::OperationCopy | DND::OperationDefault | DND::OperationTargetMove), 1u);
    EXPECT_EQ(DND::fromDropEffect(0x80000000u | 7u), DND::OperationCopy | DND::OperationMove | DND::OperationLink);
}

}  // namespace
