/*
 * Tests the toolkit's error codes, its two exception classes and its fixed constants. Each code is
 * checked for its number, name, text and the class KIT::error throws for it, with numbers that
 * have no name falling back to "Unknown error". kit_test::raised runs a lambda and returns an
 * Outcome giving the kind, message, code, cause, file and line of what it threw, so one table can
 * check all of them. Further tests cover how errorWithCause treats toolkit and foreign causes, how
 * detail text is appended, where a raised exception records its place, and how printStackTrace
 * prints a chained cause. The last tests fix the numeric values of the constants and the masks
 * made from them, so that a renumbered constant fails here.
 */
#include "kit/KIT.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "kit/KITError.h"
#include "kit/KITException.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/utils.h"
#include "support/KitErrors.h"

using kit::KIT;
using kit::KITError;
using kit::KITException;

namespace {

using kit_test::Outcome;
using kit_test::Raised;

TEST(KitErrors, EveryCodeHasItsNameAndRaisesItsKindAndText) {
    // By number: the numbers are fixed, and the unassigned ones must raise too.
    struct Case {
        int number;
        Raised kind;
        const char* text;
        // Empty by default: the rows for unassigned numbers leave it out, and errorName must then
        // return "".
        const char* name = "";
    };
    // Covers every number from 1 to 48, then 0, 49, 99 and -1 outside that range; the unassigned
    // numbers and those outside the range must all raise Raised::Error with "Unknown error".
    const Case cases[] = {
        {1, Raised::Error, "Unspecified error", "ERROR_UNSPECIFIED"},
        {2, Raised::Error, "No more handles", "ERROR_NO_MORE_HANDLES"},
        {3, Raised::Error, "No more callbacks", "ERROR_NO_MORE_CALLBACKS"},
        {4, Raised::IllegalArgument, "Argument cannot be null", "ERROR_ARGUMENT_NULL"},
        {5, Raised::IllegalArgument, "Argument not valid", "ERROR_ARGUMENT_NOT_VALID"},
        {6, Raised::IllegalArgument, "Index out of bounds", "ERROR_INDEX_OUT_OF_BOUNDS"},
        {7, Raised::IllegalArgument, "Argument cannot be zero", "ERROR_ARGUMENT_ZERO"},
        {8, Raised::Error, "Cannot get item", "ERROR_CANNOT_GET_ITEM"},
        {9, Raised::Error, "Cannot get selection", "ERROR_CANNOT_GET_SELECTION"},
        {10, Raised::Exception, "Cannot invert matrix", "ERROR_CANNOT_INVERT_MATRIX"},
        {11, Raised::Error, "Cannot get item height", "ERROR_CANNOT_GET_ITEM_HEIGHT"},
        {12, Raised::Error, "Cannot get text", "ERROR_CANNOT_GET_TEXT"},
        {13, Raised::Error, "Cannot set text", "ERROR_CANNOT_SET_TEXT"},
        {14, Raised::Error, "Item not added", "ERROR_ITEM_NOT_ADDED"},
        {15, Raised::Error, "Item not removed", "ERROR_ITEM_NOT_REMOVED"},
        {16, Raised::Exception, "Unable to load graphics library", "ERROR_NO_GRAPHICS_LIBRARY"},
        {17, Raised::Error, "Unknown error"},
        {18, Raised::Error, "Unknown error"},
        {19, Raised::Error, "Unknown error"},
        {20, Raised::Error, "Not implemented", "ERROR_NOT_IMPLEMENTED"},
        {21, Raised::IllegalArgument, "Menu must be a drop down", "ERROR_MENU_NOT_DROP_DOWN"},
        {22, Raised::Exception, "Invalid thread access", "ERROR_INVALID_THREAD_ACCESS"},
        {23, Raised::Error, "Unknown error"},
        {24, Raised::Exception, "Widget is disposed", "ERROR_WIDGET_DISPOSED"},
        {25, Raised::Error, "Unknown error"},
        {26, Raised::Error, "Unknown error"},
        {27, Raised::IllegalArgument, "Menu item is not a CASCADE", "ERROR_MENU_ITEM_NOT_CASCADE"},
        {28, Raised::Error, "Cannot set selection", "ERROR_CANNOT_SET_SELECTION"},
        {29, Raised::Error, "Cannot set menu", "ERROR_CANNOT_SET_MENU"},
        {30, Raised::Error, "Cannot set the enabled state", "ERROR_CANNOT_SET_ENABLED"},
        {31, Raised::Error, "Cannot get the enabled state", "ERROR_CANNOT_GET_ENABLED"},
        {32, Raised::IllegalArgument, "Widget has the wrong parent", "ERROR_WRONG_PARENT"},
        {33, Raised::IllegalArgument, "Menu is not a BAR", "ERROR_MENU_NOT_BAR"},
        {34, Raised::Error, "Unknown error"},
        {35, Raised::Error, "Unknown error"},
        {36, Raised::Error, "Cannot get count", "ERROR_CANNOT_GET_COUNT"},
        {37, Raised::IllegalArgument, "Menu is not a POP_UP", "ERROR_MENU_NOT_POP_UP"},
        {38, Raised::Exception, "Unsupported color depth", "ERROR_UNSUPPORTED_COLOR_DEPTH"},
        {39, Raised::Exception, "i/o error", "ERROR_IO"},
        {40, Raised::Exception, "Invalid image", "ERROR_INVALID_IMAGE"},
        {41, Raised::Error, "Unknown error"},
        {42, Raised::Exception, "Unsupported or unrecognized format", "ERROR_UNSUPPORTED_FORMAT"},
        {43, Raised::Exception, "Subclassing not allowed", "ERROR_SUBCLASSING_NOT_ALLOWED"},
        {44, Raised::Exception, "Graphic is disposed", "ERROR_GRAPHIC_DISPOSED"},
        {45, Raised::Exception, "Device is disposed", "ERROR_DEVICE_DISPOSED"},
        {46, Raised::Exception, "Failed to execute runnable", "ERROR_FAILED_TO_EXECUTE"},
        {47, Raised::Error, "Unable to load library", "ERROR_CANNOT_LOAD_LIBRARY"},
        {48, Raised::Error, "Font not valid", "ERROR_FONT_NOT_VALID"},
        {0, Raised::Error, "Unknown error"},
        {49, Raised::Error, "Unknown error"},
        {99, Raised::Error, "Unknown error"},
        {-1, Raised::Error, "Unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // The code is built from the raw number so that numbers with no named constant can be
        // tested as well.
        const kit::ErrorCode code{c.number};
        EXPECT_EQ(KIT::errorNumber(code), c.number);
        EXPECT_EQ(KIT::findErrorText(code), c.text);
        EXPECT_EQ(KIT::errorName(code), c.name);
        Outcome o = kit_test::raised([&] { KIT::error(code); });
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.message, c.text);
        // KIT::error with no cause must raise an exception that has no cause.
        EXPECT_FALSE(o.cause);
        EXPECT_EQ(o.code, code);  // argument errors keep their code too
    }
}

// A failed error-code expectation names the code, so its report can be read
// without the table of numbers.
TEST(KitErrors, TestsPrintACodeByItsName) {
    // A code prints as its name followed by its number in parentheses.
    EXPECT_EQ(testing::PrintToString(KIT::ERROR_INVALID_IMAGE), "ERROR_INVALID_IMAGE (40)");
    // A zero code has no name of its own and prints as "no error".
    EXPECT_EQ(testing::PrintToString(kit::ErrorCode{}), "no error (0)");
    // 17 is one of the unassigned numbers, so only its number is shown.
    EXPECT_EQ(testing::PrintToString(kit::ErrorCode{17}), "unnamed code (17)");
    // As a failed expectation reports it, both sides named.
    EXPECT_NONFATAL_FAILURE(EXPECT_KIT_ERROR(KIT::error(KIT::ERROR_IO), KIT::ERROR_INVALID_IMAGE),
                            "Which is: ERROR_IO (39)");
    // The same failing expectation is checked a second time, now for the expected side: each
    // EXPECT_NONFATAL_FAILURE needs exactly one nonfatal failure whose text contains the given
    // substring.
    EXPECT_NONFATAL_FAILURE(EXPECT_KIT_ERROR(KIT::error(KIT::ERROR_IO), KIT::ERROR_INVALID_IMAGE),
                            "ERROR_INVALID_IMAGE (40)");
}

// A toolkit exception given as the cause is raised itself: its kind and code win over the code
// that was asked for.
TEST(KitErrors, ToolkitCauseIsRaisedUnchangedExceptForRunnableFailures) {
    KITException disposed(KIT::ERROR_WIDGET_DISPOSED);
    Outcome o = kit_test::raised([&] { KIT::errorWithCause(KIT::ERROR_ARGUMENT_NOT_VALID, &disposed); });
    EXPECT_EQ(o.kind, Raised::Exception);
    EXPECT_EQ(o.code, KIT::ERROR_WIDGET_DISPOSED);

    KITError handles(KIT::ERROR_NO_MORE_HANDLES);
    o = kit_test::raised([&] { KIT::errorWithCause(KIT::ERROR_INVALID_IMAGE, &handles); });
    EXPECT_EQ(o.kind, Raised::Error);
    // A KITError cause also comes through as it is, with its own code instead of
    // ERROR_INVALID_IMAGE.
    EXPECT_EQ(o.code, KIT::ERROR_NO_MORE_HANDLES);

    // 46 always wraps, even a toolkit failure.
    try {
        KIT::errorWithCause(KIT::ERROR_FAILED_TO_EXECUTE, &disposed);
        FAIL();
    } catch (const KITException& e) {
        EXPECT_EQ(e.code, KIT::ERROR_FAILED_TO_EXECUTE);
        ASSERT_TRUE(e.getCause());
        // The wrapped cause keeps its own text and, as the next check shows, its own class.
        EXPECT_EQ(e.getCause()->toString(), "Widget is disposed");
        EXPECT_TRUE(dynamic_cast<KITException*>(e.getCause().get()));
        // getMessage adds the cause's text in parentheses, while toString gives only the outer
        // text.
        EXPECT_EQ(e.getMessage(), "Failed to execute runnable (Widget is disposed)");
        EXPECT_EQ(e.toString(), "Failed to execute runnable");
    }
}

TEST(KitErrors, ForeignCauseIsChainedOrDroppedByKind) {
    kit::kithelper::IOException io("disk gone");
    // A cause from outside the toolkit is chained under an exception of the requested code's kind.
    Outcome o = kit_test::raised([&] { KIT::errorWithCause(KIT::ERROR_IO, &io); });
    EXPECT_EQ(o.kind, Raised::Exception);
    ASSERT_TRUE(o.cause);
    EXPECT_EQ(o.cause->toString(), "disk gone");

    // The same foreign cause under an error-kind code is chained to a Raised::Error.
    o = kit_test::raised([&] { KIT::errorWithCause(KIT::ERROR_NO_MORE_HANDLES, &io); });
    EXPECT_EQ(o.kind, Raised::Error);
    ASSERT_TRUE(o.cause);

    // The illegal-argument exception keeps the code but not the cause.
    o = kit_test::raised([&] { KIT::errorWithCause(KIT::ERROR_ARGUMENT_NULL, &io); });
    EXPECT_EQ(o.kind, Raised::IllegalArgument);
    EXPECT_EQ(o.code, KIT::ERROR_ARGUMENT_NULL);
    EXPECT_FALSE(o.cause);
}

TEST(KitErrors, DetailIsAppendedWithoutSeparator) {
    // The detail is added straight after the code's text, so it must bring its own leading space:
    // "Argument not valid" plus " [bad index]".
    Outcome o = kit_test::raised([] { KIT::errorWithDetail(KIT::ERROR_ARGUMENT_NOT_VALID, nullptr, " [bad index]"); });
    EXPECT_EQ(o.kind, Raised::IllegalArgument);
    EXPECT_EQ(o.message, "Argument not valid [bad index]");
    // errorAt takes the file and line as arguments and records those instead of the place of the
    // call.
    o = kit_test::raised([] { KIT::errorAt("File.cpp", 12, KIT::ERROR_WIDGET_DISPOSED); });
    EXPECT_EQ(o.kind, Raised::Exception);
    EXPECT_EQ(o.message, "Widget is disposed");
    EXPECT_EQ(o.file, "File.cpp");  // the place given, not the caller's
    EXPECT_EQ(o.line, 12);
}

// Every raiser records its caller's place, whatever kind it raises, so the
// exit report points at the code that failed rather than at KIT.cpp.
TEST(KitErrors, ReportNamesTheCallersFileAndLine) {
    // Each raise sits on the same line as its __LINE__, so line holds the place the exception must
    // record.
    struct Case {
        const char* name;
        int line;
        std::function<void()> raise;
    };
    const kit::kithelper::IOException io("disk gone");
    const Case cases[] = {
        {"error", __LINE__, [] { KIT::error(KIT::ERROR_WIDGET_DISPOSED); }},
        {"fatal", __LINE__, [] { KIT::error(KIT::ERROR_NO_MORE_HANDLES); }},
        {"argument", __LINE__, [] { KIT::error(KIT::ERROR_ARGUMENT_NULL); }},
        {"cause", __LINE__, [&] { KIT::errorWithCause(KIT::ERROR_IO, &io); }},
        {"detail", __LINE__, [] { KIT::errorWithDetail(KIT::ERROR_NOT_IMPLEMENTED, nullptr, " [x]"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::exception_ptr raised;
        try {
            c.raise();
        } catch (...) {
            raised = std::current_exception();
        }
        ASSERT_TRUE(raised);
        kit::kithelper::StringPrinter out;
        // reportUncaught is expected to return 1 and to write lines into the StringPrinter; the
        // first line must name the place.
        EXPECT_EQ(kit::kithelper::utils::reportUncaught(raised, out), 1);
        ASSERT_FALSE(out.lines.empty());
        const std::string& head = out.lines[0];
        // The place must appear as the file name followed by the line in parentheses and a colon.
        const std::string place = "(" + std::to_string(c.line) + "): ";
        EXPECT_NE(head.find("KITTest.cpp" + place), std::string::npos) << head;
        // The report must not point at the toolkit's own source file.
        EXPECT_EQ(head.find("KIT.cpp"), std::string::npos) << head;
    }
}

// The two hierarchies must not overlap: a KITError must not be caught as KITException, nor a
// KITException as KITError.
TEST(KitErrors, ErrorAndExceptionAreUnrelated) {
    bool caughtAsException = false;
    try {
        try {
            // This code raises a KITError; the outer handler catches it, so the test goes on to
            // check the flag.
            KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        } catch (const KITException&) {
            caughtAsException = true;
        }
    } catch (const kit::kithelper::PlatformException&) {
    }
    EXPECT_FALSE(caughtAsException);
    bool caughtAsError = false;
    try {
        try {
            // This code raises a KITException; the outer handler catches it if the inner one does
            // not.
            KIT::error(KIT::ERROR_WIDGET_DISPOSED);
        } catch (const KITError&) {
            caughtAsError = true;
        }
    } catch (const kit::kithelper::Exception&) {
    }
    EXPECT_FALSE(caughtAsError);
}

TEST(KitErrors, ConstructorsAndCloneKeepCodeAndClass) {
    // With no code, the constructor gives ERROR_UNSPECIFIED and that code's text.
    KITException def;
    EXPECT_EQ(def.code, KIT::ERROR_UNSPECIFIED);
    EXPECT_EQ(def.msg, "Unspecified error");
    KITError byCode(KIT::ERROR_CANNOT_LOAD_LIBRARY);
    EXPECT_EQ(byCode.msg, "Unable to load library");
    // A text given to the constructor replaces the text from the table, and the code is kept.
    KITError custom(KIT::ERROR_NO_MORE_HANDLES, "own text");
    EXPECT_EQ(custom.code, KIT::ERROR_NO_MORE_HANDLES);
    EXPECT_EQ(custom.getMessage(), "own text");

    auto copy = custom.clone();
    try {
        // The clone is thrown again and must be caught as KITError with its code unchanged.
        copy->rethrow();
    } catch (const KITError& e) {
        EXPECT_EQ(e.code, KIT::ERROR_NO_MORE_HANDLES);
    }
}

TEST(KitErrors, EveryConstructorRecordsWhereItWasCalled) {
    // Set to the line of the first declaration below, so each object must record the line on which
    // it was constructed.
    const int line = __LINE__ + 1;
    KITException a;
    KITException b(KIT::ERROR_WIDGET_DISPOSED);
    KITError c;
    KITError d(KIT::ERROR_NO_MORE_HANDLES, "own text");
    EXPECT_EQ(a.line, line);
    EXPECT_EQ(b.line, line + 1);
    EXPECT_EQ(c.line, line + 2);
    EXPECT_EQ(d.line, line + 3);
    // Only the first and the last objects are checked for a file name that contains the test's own
    // file.
    for (const kit::kithelper::Exception* e :
         {static_cast<const kit::kithelper::Exception*>(&a), static_cast<const kit::kithelper::Exception*>(&d)})
        EXPECT_NE(e->file.find("KITTest.cpp"), std::string::npos) << e->file;
}

TEST(KitErrors, PrintStackTraceIncludesTheCause) {
    KITError outer(KIT::ERROR_NO_MORE_HANDLES);
    // Trace lines are set by hand so the printed output is known exactly.
    outer.trace = {"trc a", "trc b"};
    auto inner = kit::make<KITException>(KIT::ERROR_WIDGET_DISPOSED);
    inner->trace = {"trc c"};
    // setCause returns the cause it was given.
    EXPECT_EQ(outer.setCause(inner), inner);

    std::ostringstream out;
    outer.printStackTrace(out);
    // The header comes first, then the outer lines, then the cause's lines under a separator; for
    // this KITError the separator says "error".
    EXPECT_EQ(out.str(),
              "stacktrace follows (if feature compiled in)\ntrc a\ntrc b\n"
              "*** Stack trace of contained error ***\ntrc c\n");

    std::ostringstream plain;
    // With no trace lines and no cause, only the header is printed.
    KITException(KIT::ERROR_CANNOT_INVERT_MATRIX).printStackTrace(plain);
    EXPECT_EQ(plain.str(), "stacktrace follows (if feature compiled in)\n");

    std::ostringstream wrapped;
    KITException e(KIT::ERROR_FAILED_TO_EXECUTE);
    e.setCause(kit::make<KITException>(KIT::ERROR_WIDGET_DISPOSED));
    e.printStackTrace(wrapped);
    // For a KITException holding a cause, the separator says "exception".
    EXPECT_NE(wrapped.str().find("*** Stack trace of contained exception ***"), std::string::npos);
}

TEST(KitTexts, PlatformAndMessages) {
    EXPECT_EQ(KIT::getPlatform(), "win32");
    // The key "KIT_Yes" must give an empty string.
    EXPECT_EQ(KIT::getMessage("KIT_Yes"), "");
}

TEST(KitConstants, CompositeMasks) {
    // Equals CLOSE, TITLE, MIN, MAX and RESIZE from the table below taken together: 0x40 + 0x20 +
    // 0x80 + 0x400 + 0x10 = 0x4F0.
    static_assert(KIT::SHELL_TRIM == 0x4F0);
    // Equals BORDER, TITLE and CLOSE taken together: 0x800 + 0x20 + 0x40 = 0x860.
    static_assert(KIT::DIALOG_TRIM == 0x860);
    // Keeps the low 16 bits, which hold plain characters, plus the 0x1000000 bit that the special
    // keys carry.
    static_assert(KIT::KEY_MASK == 0x100FFFF);
    // The modifier bits lie outside KEY_MASK, so masking a key combined with modifiers leaves only
    // the key.
    for (int modifier : {KIT::ALT, KIT::SHIFT, KIT::CTRL, KIT::COMMAND})
        EXPECT_EQ(modifier & KIT::KEY_MASK, 0) << modifier;
    // CTRL is 0x40000 and F5 is 0x100000E, so masking drops CTRL and leaves F5.
    EXPECT_EQ((KIT::CTRL | KIT::F5) & KIT::KEY_MASK, KIT::F5);
    EXPECT_EQ((KIT::ALT | 'x') & KIT::KEY_MASK, 'x');
    // F1 to F15 run in steps of one, so F15 = 0x100000A + 14 = 0x1000018.
    static_assert(KIT::F15 == 0x1000018 && KIT::F1 == 0x100000A);
    static_assert(KIT::KEYPAD_9 == 0x1000039 && KIT::PRINT_SCREEN == 0x1000057);
    // The last of the 19 system colours, 0x11 + 18.
    static_assert(KIT::COLOR_TITLE_INACTIVE_BACKGROUND_GRADIENT == 0x23);
    static_assert(KIT::TRANSPARENT == 0x40000000);
}

// The numbers themselves: applications and stored settings use them, so a
// renumbered constant must fail here and not only where it is read.
TEST(KitConstants, FixedNumbers) {
    struct Fixed {
        int value;
        int number;
        const char* name;
    };
// Turns the constant's name into a string so a failing row says which constant it is.
#define FIXED(name, number) \
    { KIT::name, number, #name }
    // Some numbers appear in more than one group (BAR and SEPARATOR are both 2, LEFT and ON_TOP
    // both 0x4000), so the table checks each value against its own number and never compares
    // values with each other.
    const Fixed fixed[] = {
        // general
        FIXED(NONE, 0),
        FIXED(DEFAULT, -1),
        FIXED(H_SCROLL, 0x100),
        FIXED(V_SCROLL, 0x200),
        FIXED(BORDER, 0x800),
        FIXED(NO_FOCUS, 0x80000),
        FIXED(LEFT_TO_RIGHT, 0x2000000),
        FIXED(RIGHT_TO_LEFT, 0x4000000),
        FIXED(MIRRORED, 0x8000000),
        // shell
        FIXED(TOOL, 4),
        FIXED(NO_TRIM, 8),
        FIXED(RESIZE, 0x10),
        FIXED(TITLE, 0x20),
        FIXED(CLOSE, 0x40),
        FIXED(MIN, 0x80),
        FIXED(MAX, 0x400),
        FIXED(ON_TOP, 0x4000),
        FIXED(PRIMARY_MODAL, 0x8000),
        FIXED(APPLICATION_MODAL, 0x10000),
        FIXED(SYSTEM_MODAL, 0x20000),
        // menu
        FIXED(BAR, 2),
        FIXED(DROP_DOWN, 4),
        FIXED(POP_UP, 8),
        FIXED(NO_RADIO_GROUP, 0x400000),
        FIXED(SEPARATOR, 2),
        FIXED(PUSH, 8),
        FIXED(RADIO, 0x10),
        FIXED(CHECK, 0x20),
        FIXED(CASCADE, 0x40),
        // composite
        FIXED(NO_BACKGROUND, 0x40000),
        FIXED(NO_REDRAW_RESIZE, 0x100000),
        FIXED(NO_MERGE_PAINTS, 0x200000),
        FIXED(EMBEDDED, 0x1000000),
        FIXED(DOUBLE_BUFFERED, 0x20000000),
        FIXED(INHERIT_NONE, 0),
        FIXED(INHERIT_DEFAULT, 1),
        FIXED(INHERIT_FORCE, 2),
        // alignment, tips, icons
        FIXED(LEFT, 0x4000),
        FIXED(RIGHT, 0x20000),
        FIXED(CENTER, 0x1000000),
        FIXED(UP, 0x80),
        FIXED(DOWN, 0x400),
        FIXED(BALLOON, 0x1000),
        FIXED(ICON_ERROR, 1),
        FIXED(ICON_INFORMATION, 2),
        FIXED(ICON_QUESTION, 4),
        FIXED(ICON_WARNING, 8),
        FIXED(ICON_WORKING, 0x10),
        // masks
        FIXED(ALT, 0x10000),
        FIXED(SHIFT, 0x20000),
        FIXED(CTRL, 0x40000),
        FIXED(COMMAND, 0x400000),
        FIXED(BUTTON1, 0x80000),
        FIXED(BUTTON2, 0x100000),
        FIXED(BUTTON3, 0x200000),
        FIXED(BUTTON4, 0x800000),
        FIXED(BUTTON5, 0x2000000),
        // keys
        FIXED(BS, 8),
        FIXED(TAB, 9),
        FIXED(LF, 10),
        FIXED(CR, 13),
        FIXED(ESC, 27),
        FIXED(DEL, 127),
        FIXED(ARROW_UP, 0x1000001),
        FIXED(ARROW_DOWN, 0x1000002),
        FIXED(ARROW_LEFT, 0x1000003),
        FIXED(ARROW_RIGHT, 0x1000004),
        FIXED(PAGE_UP, 0x1000005),
        FIXED(PAGE_DOWN, 0x1000006),
        FIXED(HOME, 0x1000007),
        FIXED(END, 0x1000008),
        FIXED(INSERT, 0x1000009),
        FIXED(KEYPAD_MULTIPLY, 0x100002A),
        FIXED(KEYPAD_ADD, 0x100002B),
        FIXED(KEYPAD_SUBTRACT, 0x100002D),
        FIXED(KEYPAD_DECIMAL, 0x100002E),
        FIXED(KEYPAD_DIVIDE, 0x100002F),
        FIXED(KEYPAD_0, 0x1000030),
        FIXED(KEYPAD_CR, 0x1000050),
        FIXED(CAPS_LOCK, 0x1000052),
        FIXED(NUM_LOCK, 0x1000053),
        FIXED(SCROLL_LOCK, 0x1000054),
        FIXED(PAUSE, 0x1000055),
        FIXED(BREAK, 0x1000056),
        // traversal and details
        FIXED(TRAVERSE_NONE, 0),
        FIXED(TRAVERSE_ESCAPE, 2),
        FIXED(TRAVERSE_RETURN, 4),
        FIXED(TRAVERSE_TAB_PREVIOUS, 8),
        FIXED(TRAVERSE_TAB_NEXT, 0x10),
        FIXED(TRAVERSE_ARROW_PREVIOUS, 0x20),
        FIXED(TRAVERSE_ARROW_NEXT, 0x40),
        FIXED(TRAVERSE_MNEMONIC, 0x80),
        FIXED(TRAVERSE_PAGE_PREVIOUS, 0x100),
        FIXED(TRAVERSE_PAGE_NEXT, 0x200),
        FIXED(DRAG, 1),
        FIXED(SCROLL_LINE, 1),
        FIXED(SCROLL_PAGE, 2),
        FIXED(COMPOSITION_CHANGED, 1),
        FIXED(COMPOSITION_OFFSET, 2),
        FIXED(COMPOSITION_SELECTION, 3),
        FIXED(DBCS, 2),
        FIXED(ALPHA, 4),
        FIXED(NATIVE, 8),
        FIXED(PHONETIC, 0x10),
        FIXED(ROMAN, 0x20),
        // graphics
        FIXED(LINE_SOLID, 1),
        FIXED(LINE_DASH, 2),
        FIXED(LINE_DOT, 3),
        FIXED(LINE_DASHDOT, 4),
        FIXED(LINE_DASHDOTDOT, 5),
        FIXED(LINE_CUSTOM, 6),
        FIXED(CAP_FLAT, 1),
        FIXED(CAP_ROUND, 2),
        FIXED(CAP_SQUARE, 3),
        FIXED(JOIN_MITER, 1),
        FIXED(JOIN_ROUND, 2),
        FIXED(JOIN_BEVEL, 3),
        FIXED(FILL_EVEN_ODD, 1),
        FIXED(FILL_WINDING, 2),
        FIXED(OFF, 0),
        FIXED(ON, 1),
        FIXED(LOW, 1),
        FIXED(HIGH, 2),
        FIXED(DRAW_TRANSPARENT, 1),
        FIXED(DRAW_DELIMITER, 2),
        FIXED(DRAW_TAB, 4),
        FIXED(DRAW_MNEMONIC, 8),
        FIXED(PATH_MOVE_TO, 1),
        FIXED(PATH_LINE_TO, 2),
        FIXED(PATH_QUAD_TO, 3),
        FIXED(PATH_CUBIC_TO, 4),
        FIXED(PATH_CLOSE, 5),
        FIXED(BITMAP, 0),
        FIXED(ICON, 1),
        FIXED(TRANSPARENCY_NONE, 0),
        FIXED(TRANSPARENCY_ALPHA, 1),
        FIXED(TRANSPARENCY_MASK, 2),
        FIXED(TRANSPARENCY_PIXEL, 4),
        FIXED(IMAGE_DISABLE, 1),
        // text
        FIXED(NORMAL, 0),
        FIXED(BOLD, 1),
        FIXED(ITALIC, 2),
        FIXED(UNDERLINE_SINGLE, 0),
        FIXED(UNDERLINE_DOUBLE, 1),
        FIXED(UNDERLINE_ERROR, 2),
        FIXED(UNDERLINE_SQUIGGLE, 3),
        FIXED(UNDERLINE_IME_DOT, 0x10000),
        FIXED(UNDERLINE_IME_DASH, 0x20000),
        FIXED(UNDERLINE_IME_THICK, 0x30000),
        FIXED(BORDER_SOLID, 1),
        FIXED(BORDER_DASH, 2),
        FIXED(BORDER_DOT, 4),
        FIXED(MOVEMENT_CHAR, 1),
        FIXED(MOVEMENT_CLUSTER, 2),
        FIXED(MOVEMENT_WORD, 4),
        FIXED(MOVEMENT_WORD_END, 8),
        FIXED(MOVEMENT_WORD_START, 0x10),
        FIXED(FULL_SELECTION, 0x10000),
        FIXED(LAST_LINE_SELECTION, 0x100000),
    };
#undef FIXED
    // The name is streamed into the failure message, since the two numbers alone would not say
    // which constant failed.
    for (const Fixed& f : fixed) EXPECT_EQ(f.value, f.number) << f.name;
    // F1 to F15, the keypad digits and the system colours run in steps of one.
    const int functionKeys[] = {KIT::F1, KIT::F2,  KIT::F3,  KIT::F4,  KIT::F5,  KIT::F6,  KIT::F7, KIT::F8,
                                KIT::F9, KIT::F10, KIT::F11, KIT::F12, KIT::F13, KIT::F14, KIT::F15};
    // Fn = 0x1000009 + n, so F1 follows INSERT (0x1000009) directly.
    for (int n = 1; n <= 15; n++) EXPECT_EQ(functionKeys[n - 1], 0x1000009 + n) << "F" << n;
    const int keypad[] = {KIT::KEYPAD_0, KIT::KEYPAD_1, KIT::KEYPAD_2, KIT::KEYPAD_3, KIT::KEYPAD_4,
                          KIT::KEYPAD_5, KIT::KEYPAD_6, KIT::KEYPAD_7, KIT::KEYPAD_8, KIT::KEYPAD_9};
    // KEYPAD_d = 0x1000030 + d, starting from KEYPAD_0 as fixed in the table.
    for (int d = 0; d <= 9; d++) EXPECT_EQ(keypad[d], 0x1000030 + d) << "KEYPAD_" << d;
    const int colours[] = {
        KIT::COLOR_WIDGET_DARK_SHADOW,
        KIT::COLOR_WIDGET_NORMAL_SHADOW,
        KIT::COLOR_WIDGET_LIGHT_SHADOW,
        KIT::COLOR_WIDGET_HIGHLIGHT_SHADOW,
        KIT::COLOR_WIDGET_FOREGROUND,
        KIT::COLOR_WIDGET_BACKGROUND,
        KIT::COLOR_WIDGET_BORDER,
        KIT::COLOR_LIST_FOREGROUND,
        KIT::COLOR_LIST_BACKGROUND,
        KIT::COLOR_LIST_SELECTION,
        KIT::COLOR_LIST_SELECTION_TEXT,
        KIT::COLOR_INFO_FOREGROUND,
        KIT::COLOR_INFO_BACKGROUND,
        KIT::COLOR_TITLE_FOREGROUND,
        KIT::COLOR_TITLE_BACKGROUND,
        KIT::COLOR_TITLE_BACKGROUND_GRADIENT,
        KIT::COLOR_TITLE_INACTIVE_FOREGROUND,
        KIT::COLOR_TITLE_INACTIVE_BACKGROUND,
        KIT::COLOR_TITLE_INACTIVE_BACKGROUND_GRADIENT,
    };
    // The 19 colours in the order listed take 0x11 to 0x23 with no gaps.
    for (int i = 0; i < 19; i++) EXPECT_EQ(colours[i], 0x11 + i) << i;
}

}  // namespace
