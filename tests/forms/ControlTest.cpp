#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>
#include <thread>

#include "forms/application/Application.h"
#include "forms/base/FormsException.h"

using namespace forms;
using application::Application;

namespace {

struct ClockedControl : control::Control {
    uint32_t now = 100000;
    uint32_t tickCount() const override { return now; }
};

struct Window {
    kit::Ref<ClockedControl> control = kit::make<ClockedControl>();
    HWND hwnd = nullptr;
    Window() {
        Application::registerBaseClasses();
        Application::setCreatingControl(control.get());
        hwnd = CreateWindowExW(0, L"FORMS_Control", L"test", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        Application::setCreatingControl(nullptr);
    }
    ~Window() {
        if (hwnd) DestroyWindow(hwnd);
    }
};

constexpr wchar_t Guard = L'#';

struct NameCopy {
    WPARAM size;
    LRESULT result;
    const wchar_t* text;
};

// Asks the window for its control's name with a buffer of each size.
void expectNameCopies(HWND hwnd, std::initializer_list<NameCopy> cases) {
    for (const NameCopy& c : cases) {
        std::wstring buffer(c.size + 4, Guard);
        LRESULT r =
            SendMessageW(hwnd, Application::controlNameMessage(), c.size, reinterpret_cast<LPARAM>(buffer.data()));
        EXPECT_EQ(r, c.result) << "size " << c.size;
        EXPECT_EQ(std::wstring(buffer.c_str()), c.text) << "size " << c.size;
        // Nothing past the buffer the sender named.
        for (size_t i = c.size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], Guard) << "size " << c.size << " at " << i;
    }
}

}  // namespace

TEST(ControlName, DefaultsToTheClassName) {
    Window w;
    EXPECT_EQ(w.control->name(), "forms.control.Control");
}

TEST(ControlName, CopiesAtMostTheBufferIncludingTheTerminator) {
    Window w;
    ASSERT_TRUE(w.hwnd);
    w.control->setName("nineteen-characters");  // 19 characters
    expectNameCopies(w.hwnd, {
                                 {4, 4, L"nin"},
                                 {1, 1, L""},
                                 {19, 19, L"nineteen-character"},
                                 {20, 20, L"nineteen-characters"},
                                 {64, 20, L"nineteen-characters"},
                             });
}

TEST(ControlName, NoBufferOrNoNameGivesDefaultProcessing) {
    Window w;
    std::wstring buffer(8, Guard);
    EXPECT_EQ(SendMessageW(w.hwnd, Application::controlNameMessage(), 0, reinterpret_cast<LPARAM>(buffer.data())), 0);
    w.control->setName("");
    EXPECT_EQ(SendMessageW(w.hwnd, Application::controlNameMessage(), 8, reinterpret_cast<LPARAM>(buffer.data())), 0);
    EXPECT_EQ(buffer, std::wstring(8, Guard));
}

TEST(ControlName, SendersOnOtherThreadsAreNotAnswered) {
    Window w;
    std::wstring buffer(32, Guard);
    LRESULT r = -1;
    std::thread other([&] {
        r = SendMessageW(w.hwnd, Application::controlNameMessage(), buffer.size(),
                         reinterpret_cast<LPARAM>(buffer.data()));
    });
    // The send is served while this thread pumps.
    for (int i = 0; i < 200 && r == -1; ++i) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT | QS_SENDMESSAGE);
    }
    other.join();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(buffer, std::wstring(32, Guard));
}

TEST(ControlName, PostedCopiesAreDropped) {
    Window w;
    std::wstring buffer(32, Guard);
    ASSERT_TRUE(PostMessageW(w.hwnd, Application::controlNameMessage(), buffer.size(),
                             reinterpret_cast<LPARAM>(buffer.data())));
    bool keepGoing = true;
    Application::pumpPending(keepGoing);
    EXPECT_EQ(buffer, std::wstring(32, Guard));
}

// The system's tick count at which a test's queries start: an ordinary
// moment, the first second after the system started (or after the count
// wrapped, every 49.7 days), the last second before the wrap, and the upper
// half of the count.
constexpr uint32_t GuardClocks[] = {100000, 0, 500, 1019, 0xFFFFFFFFu - 5, 0x80000005u};

TEST(DialogCodeGuard, SwallowsOneRunawayQueryThenThrowsWindowsHung) {
    for (uint32_t start : GuardClocks) {
        SCOPED_TRACE(start);
        Window w;
        w.control->now = start;
        base::Message m{w.hwnd, WM_GETDLGCODE};
        // Queries within one millisecond after a quiet second: 21 are answered.
        for (int i = 0; i < 21; ++i) {
            m.result = -1;
            EXPECT_NO_THROW(w.control->wndProc(m)) << "query " << i + 1;
            EXPECT_NE(m.result, -1) << "query " << i + 1;
        }
        m.result = -1;
        w.control->wndProc(m);
        EXPECT_EQ(m.result, 0) << "the 22nd is swallowed";
        EXPECT_THROW(w.control->wndProc(m), base::WindowsHungFormsException);
        // The clock starts again: the next query is answered.
        m.result = -1;
        EXPECT_NO_THROW(w.control->wndProc(m));
        EXPECT_NE(m.result, -1);
    }
}

TEST(DialogCodeGuard, QueriesSpreadOverTimeAreAlwaysAnswered) {
    // 50 ms apart (the most the guard allows for ever), and two queries
    // 10 ms apart; from each starting clock, the wrap crossed on the way.
    for (uint32_t step : {50u, 10u}) {
        for (uint32_t start : GuardClocks) {
            SCOPED_TRACE(std::to_string(start) + ", every " + std::to_string(step) + " ms");
            Window w;
            // Every 50 ms from two seconds before the start, so the later
            // starts cross the wrap; the two queries from the start itself.
            w.control->now = (step == 50 ? start - 2000 : start) - step;
            base::Message m{w.hwnd, WM_GETDLGCODE};
            for (int i = 0; i < (step == 50 ? 100 : 2); ++i) {
                w.control->now += step;
                m.result = -1;
                EXPECT_NO_THROW(w.control->wndProc(m)) << "query " << i + 1;
                EXPECT_NE(m.result, -1) << "query " << i + 1;
            }
        }
    }
}

TEST(DialogCodeGuard, WindowsHungLeavesNoWindowProcedureAndIsIgnored) {
    Window w;
    int raised = 0;
    struct Count {
        static void fn(void* n, kit::Object*, event::ThreadExceptionEventArgs&) { ++*static_cast<int*>(n); }
    };
    Application::threadException().add(&raised, &Count::fn);
    for (int i = 0; i < 23; ++i) SendMessageW(w.hwnd, WM_GETDLGCODE, 0, 0);  // parked at the native boundary
    // The parked exception continues on this side of the pump and is ignored there.
    PostMessageW(w.hwnd, WM_NULL, 0, 0);
    bool keepGoing = true;
    EXPECT_TRUE(Application::pumpPending(keepGoing));
    Application::threadException().remove(&raised, &Count::fn);
    EXPECT_EQ(raised, 0);
}

TEST(DelayInvoke, RunsOnTheWindowThreadWithTheWordsAndNeedsAWindow) {
    kit::Ref<ClockedControl> bare = kit::make<ClockedControl>();
    try {
        (void)bare->delayInvoke([](control::Control*, const uintptr_t*, size_t) {}, {});
        ADD_FAILURE() << "no window, yet posted";
    } catch (const base::FormsException& e) {
        EXPECT_STREQ(e.what(), "Must invoke with created handle");
    }

    Window w;
    static std::vector<uintptr_t> seen;
    static control::Control* target = nullptr;
    static DWORD thread = 0;
    seen.clear();
    // Posted from another thread, run by this one: every word arrives whole,
    // also above 32 bits.
    const uintptr_t big = static_cast<uintptr_t>(0x1234567890ABCDEFull);
    std::thread other([&] {
        EXPECT_TRUE(w.control->invokeRequired());
        EXPECT_TRUE(w.control->delayInvoke(
            [](control::Control* c, const uintptr_t* words, size_t n) {
                target = c;
                thread = GetCurrentThreadId();
                seen.assign(words, words + n);
            },
            {1, big, 3}));
    });
    other.join();
    EXPECT_FALSE(w.control->invokeRequired());
    bool keepGoing = true;
    Application::pumpPending(keepGoing);
    EXPECT_EQ(target, w.control.get());
    EXPECT_EQ(thread, GetCurrentThreadId());
    EXPECT_EQ(seen, (std::vector<uintptr_t>{1, big, 3}));
}

TEST(DelayInvoke, ACallWhoseWindowWentFirstIsDroppedWithItsHoldOnTheControl) {
    static int calls = 0;
    calls = 0;
    kit::Ref<ClockedControl> kept;
    {
        Window w;
        kept = w.control;
        const size_t before = kept->refCount();
        ASSERT_TRUE(kept->delayInvoke([](control::Control*, const uintptr_t*, size_t) { ++calls; }, {7}));
        DestroyWindow(w.hwnd);
        w.hwnd = nullptr;
        bool keepGoing = true;
        Application::pumpPending(keepGoing);
        EXPECT_EQ(calls, 0);
        // Neither the window's table nor the dropped call holds the control any more.
        EXPECT_EQ(kept->refCount(), before - 1);
    }
    EXPECT_EQ(kept->refCount(), 1u);
}

TEST(KeyPress, ACharacterOutsideTheBasicPlaneHasNoKey) {
    event::KeyPressEventArgs plain(U'a', event::Keys::Shift);
    EXPECT_EQ(plain.keyData, static_cast<uint32_t>(LOBYTE(VkKeyScanW(L'a'))) | event::Keys::Shift);
    // U+10041 is not U+0041: no key of the layout makes it, as for any
    // character VkKeyScanW finds no key for (its answer -1, low byte 0xFF).
    event::KeyPressEventArgs outside(U'\U00010041', event::Keys::Control);
    EXPECT_EQ(outside.keyChar, U'\U00010041');
    EXPECT_EQ(outside.keyData, 0xFFu | event::Keys::Control);
}

TEST(ControlName, ACutNeverKeepsHalfASurrogatePair) {
    Window w;
    w.control->setName("ab\xF0\x9F\x98\x80");  // a, b and a pair: four units
    expectNameCopies(w.hwnd, {
                                 {4, 3, L"ab"},  // room for three units: the pair does not fit
                                 {5, 5, L"ab\xD83D\xDE00"},
                             });
}

TEST(DelayInvoke, ACallThatThrowsReachesTheThreadExceptionEventAndIsFreed) {
    Window w;
    static int errors = 0;
    errors = 0;
    struct Count {
        static void fn(void*, kit::Object*, event::ThreadExceptionEventArgs& e) {
            if (dynamic_cast<const base::FormsException*>(e.exception.get())) ++errors;
        }
    };
    Application::threadException().add(nullptr, &Count::fn);
    const size_t before = w.control->refCount();
    ASSERT_TRUE(w.control->delayInvoke(
        [](control::Control*, const uintptr_t*, size_t) { throw base::FormsException("posted call failed"); }, {}));
    EXPECT_EQ(w.control->refCount(), before + 1);  // the waiting call holds the control
    bool keepGoing = true;
    EXPECT_TRUE(Application::pumpPending(keepGoing));
    Application::threadException().remove(nullptr, &Count::fn);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(w.control->refCount(), before);
}
