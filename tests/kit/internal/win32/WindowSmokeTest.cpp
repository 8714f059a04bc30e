// Opens real windows through the binding under the common controls 6
// manifest, and checks that an exception thrown inside a window procedure
// never unwinds through user32: it is parked by NativeGuard and thrown again
// once SendMessageW / DispatchMessageW has returned.
#include "kit/internal/win32/OS.h"

#include <gtest/gtest.h>

#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/kithelper/NativeGuard.h"

using kit::internal::win32::OS;
using kit::kithelper::NativeGuard;

namespace {

// Both codes sit in the WM_APP range, kept for applications, so no system message uses them.
// testProc answers them itself and passes every other message to DefWindowProcW.
constexpr UINT kThrow = WM_APP + 1;
constexpr UINT kAnswer = WM_APP + 2;

// destroyed counts WM_DESTROY deliveries to windows of this class. afterThrowReached stays 0 only
// while the statement after KIT::error is skipped by the throw.
int destroyed = 0;
int afterThrowReached = 0;

// Every message goes through NativeGuard::run with -1 as the fallback, so a case that throws hands
// -1 back to the system.
LRESULT CALLBACK testProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return NativeGuard::run<LRESULT>(-1, [&]() -> LRESULT {
        switch (msg) {
        case kThrow:
            kit::KIT::error(kit::KIT::ERROR_WIDGET_DISPOSED);
            ++afterThrowReached;
            return 0;
        case kAnswer: return 42;
        case WM_DESTROY: ++destroyed; return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    });
}

class WindowTest : public testing::Test {
protected:
    // Runs once for the suite: RegisterClassExW fails for a class name already registered in the
    // module, so doing it in SetUp would fail from the second test on.
    static void SetUpTestSuite() {
        OS::initialize();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = testProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // A system colour used as the class brush is given as its index plus one.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        // The pointer comes from the function-local static in className(), so it stays valid for
        // the program. CreateWindowExW later finds the class by the same string.
        wc.lpszClassName = className().c_str();
        ASSERT_NE(RegisterClassExW(&wc), 0);
    }

    static const std::wstring& className() {
        static const std::wstring name = OS::toWidez("QuilloryTestWindow");
        return name;
    }

    void SetUp() override {
        // The title holds UTF-8 é and €, converted by toWidez. The first test reads it back
        // through the window to check the round trip.
        hwnd = CreateWindowExW(0, className().c_str(), OS::toWidez("Smoke caf\xC3\xA9 \xE2\x82\xAC").c_str(),
                               WS_OVERLAPPEDWINDOW, 10, 10, 320, 200, nullptr, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
        ASSERT_NE(hwnd, nullptr);
    }

    // Destroying the window and draining the queue delivers anything still posted, such as a
    // kThrow, so an exception parked by it is caught by the check below rather than leaking into
    // the next test.
    void TearDown() override {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        // Nothing may stay parked for the next test.
        EXPECT_FALSE(NativeGuard::hasPending());
    }

    HWND hwnd = nullptr;
};

TEST_F(WindowTest, TopLevelWindowOpensWithCommonControls6AndCloses) {
    EXPECT_EQ(OS::COMCTL32_MAJOR, 6);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetParent(hwnd), nullptr);

    std::wstring buffer = OS::newWideBuffer(64);
    // n, the count getWindowText gives back, bounds the conversion, so the unused tail of the
    // 64-unit buffer is not read.
    const int n = OS::getWindowText(hwnd, buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_EQ(OS::fromWide(buffer.data(), n), "Smoke caf\xC3\xA9 \xE2\x82\xAC");

    // A common control of version 6 inside it.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TREEVIEW_CLASSES};
    // The tree-view class must be registered through InitCommonControlsEx before CreateWindowExW
    // can create a WC_TREEVIEWW window.
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    HWND tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, hwnd, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(tree, nullptr);
    std::wstring itemText = OS::toWidez("item \xC3\xA9");
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = itemText.data();
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    ASSERT_NE(item, nullptr);
    RECT full{}, text{};
    // The false call is expected to give the item's full row and the true call only its text part,
    // so the text must be no wider than the row.
    EXPECT_TRUE(OS::getTreeItemRect(tree, item, &full, false));
    EXPECT_TRUE(OS::getTreeItemRect(tree, item, &text, true));
    EXPECT_GT(full.bottom, full.top);
    EXPECT_GT(text.right, text.left);
    EXPECT_LE(text.right - text.left, full.right - full.left);

    const int before = destroyed;
    // Destroying the parent also destroys the child tree. The tree has its own procedure, so
    // destroyed rises by exactly one.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);  // the default procedure destroys it
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindow(tree));
    EXPECT_EQ(destroyed, before + 1);
}

TEST_F(WindowTest, ExceptionInProcedureIsRethrownAfterSendMessage) {
    afterThrowReached = 0;
    // SendMessageW runs testProc on this thread before returning, so the exception is already
    // parked when the result arrives.
    const LRESULT result = SendMessageW(hwnd, kThrow, 0, 0);
    EXPECT_EQ(result, -1);  // the procedure's fallback went back to the system
    EXPECT_TRUE(NativeGuard::hasPending());
    try {
        NativeGuard::rethrowPending();
        ADD_FAILURE() << "nothing was rethrown";
    } catch (const kit::KITException& e) {
        EXPECT_EQ(e.code, kit::KIT::ERROR_WIDGET_DISPOSED);
        EXPECT_EQ(e.msg, "Widget is disposed");
    }
    EXPECT_EQ(afterThrowReached, 0);
    EXPECT_FALSE(NativeGuard::hasPending());
    EXPECT_EQ(SendMessageW(hwnd, kAnswer, 0, 0), 42);  // the window still works
}

TEST_F(WindowTest, ExceptionInProcedureIsRethrownAfterDispatchMessage) {
    // Posted, not sent, so testProc sees it only when the pump below hands it to DispatchMessageW.
    ASSERT_TRUE(PostMessageW(hwnd, kThrow, 0, 0));
    bool dispatched = false;
    bool caught = false;
    // The deadline ends the loop after about 5 seconds if the message never arrives, and Sleep(1)
    // keeps an empty queue from spinning. Other messages may come first, so rethrowPending runs
    // after every dispatch.
    const DWORD deadline = GetTickCount() + 5000;
    while (!dispatched && GetTickCount() < deadline) {
        MSG m;
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(1);
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
        if (m.message == kThrow) dispatched = true;
        try {
            NativeGuard::rethrowPending();
        } catch (const kit::KITException& e) {
            caught = e.code == kit::KIT::ERROR_WIDGET_DISPOSED;
        }
    }
    EXPECT_TRUE(dispatched);
    EXPECT_TRUE(caught);
}

// Two failures are parked with no rethrow between them. The second, thrown straight into
// NativeGuard::run, is dropped, and the window procedure's ERROR_WIDGET_DISPOSED comes out.
TEST_F(WindowTest, FirstOfSeveralFailuresWins) {
    SendMessageW(hwnd, kThrow, 0, 0);
    NativeGuard::run([] { throw kit::KITException(kit::KIT::ERROR_IO); });
    try {
        NativeGuard::rethrowPending();
        ADD_FAILURE() << "nothing was rethrown";
    } catch (const kit::KITException& e) {
        EXPECT_EQ(e.code, kit::KIT::ERROR_WIDGET_DISPOSED);
    }
}

}  // namespace
