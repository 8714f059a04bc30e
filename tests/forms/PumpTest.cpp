#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "forms/application/Application.h"
#include "forms/base/FormsException.h"
#include "forms/form/Form.h"
#include "forms/menu/ContextMenu.h"
#include "forms/timer/Timer.h"
#include "support/WineProcess.h"

using namespace forms;
using application::Application;
using Clock = std::chrono::steady_clock;

namespace {

constexpr UINT Ping = WM_APP + 1;
constexpr UINT Throw = WM_APP + 2;

struct TestControl : control::Control {
    int pings = 0;
    int invokes = 0;
    void wndProc(base::Message& m) override {
        if (m.msg == Ping) ++pings;
        if (m.msg == Application::invokeMessage()) ++invokes;
        if (m.msg == Throw) throw base::FormsException("handler failed");
        Control::wndProc(m);
    }
};

struct Window {
    kit::Ref<TestControl> control = kit::make<TestControl>();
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

long long msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The error form of this process: the display is shared with other test
// programs, and pressing another process's form would leave ours open.
HWND ownErrorForm() {
    for (HWND form = FindWindowExW(nullptr, nullptr, L"FORMS_Form", L"Error"); form;
         form = FindWindowExW(nullptr, form, L"FORMS_Form", L"Error")) {
        DWORD process = 0;
        GetWindowThreadProcessId(form, &process);
        if (process == GetCurrentProcessId()) return form;
    }
    return nullptr;
}

// Runs `body` on a thread of its own: the quit state is per thread and stays.
template <typename F>
void onOwnThread(F body) {
    std::thread t(body);
    t.join();
}

}  // namespace

TEST(Pump, ShortPumpsDispatchWhatIsQueuedAndReturnAtOnce) {
    Window w;
    ASSERT_TRUE(w.hwnd);
    auto start = Clock::now();
    for (uint32_t ms = 0; ms <= 3; ++ms) EXPECT_TRUE(Application::pumpEventsFor(ms));
    PostMessageW(w.hwnd, Ping, 0, 0);
    PostMessageW(w.hwnd, Ping, 0, 0);
    EXPECT_TRUE(Application::pumpEventsFor(3));
    EXPECT_EQ(w.control->pings, 2);
    EXPECT_LT(msSince(start), 500);
}

TEST(Pump, TimedPumpDispatchesForAboutTheTimeGiven) {
    Window w;
    PostMessageW(w.hwnd, Ping, 0, 0);
    auto start = Clock::now();
    EXPECT_TRUE(Application::pumpEventsFor(1000));
    long long took = msSince(start);
    EXPECT_EQ(w.control->pings, 1);
    EXPECT_GE(took, 950);
    EXPECT_LT(took, 3000);
}

TEST(Pump, QuitEndsTheWaitAndEveryLaterPump) {
    onOwnThread([] {
        Window w;
        // The quit message arrives while the pump waits.
        SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            PostQuitMessage(0);
        });
        auto start = Clock::now();
        EXPECT_FALSE(Application::pumpEventsFor(5000));
        EXPECT_LT(msSince(start), 2500);
        EXPECT_TRUE(Application::runFlags() & Application::Quit);

        PostMessageW(w.hwnd, Ping, 0, 0);
        start = Clock::now();
        EXPECT_FALSE(Application::pumpEventsFor(1000));
        EXPECT_FALSE(Application::pumpEventsFor(0));
        EXPECT_LT(msSince(start), 500);
        EXPECT_EQ(w.control->pings, 0);  // nothing is dispatched after quit
    });
}

TEST(Pump, HandlerExceptionReachesTheThreadExceptionEvent) {
    Window w;
    struct Catcher {
        std::string message;
        int calls = 0;
        static void on(void* ctx, kit::Object*, event::ThreadExceptionEventArgs& args) {
            auto* self = static_cast<Catcher*>(ctx);
            ++self->calls;
            self->message = args.exception ? args.exception->toString() : "";
        }
    } catcher;
    Application::threadException().add(&catcher, &Catcher::on);
    PostMessageW(w.hwnd, Throw, 0, 0);
    PostMessageW(w.hwnd, Ping, 0, 0);
    EXPECT_TRUE(Application::pumpEventsFor(300));
    Application::threadException().remove(&catcher, &Catcher::on);
    EXPECT_EQ(catcher.calls, 1);
    EXPECT_EQ(catcher.message, "handler failed");
    EXPECT_EQ(w.control->pings, 1);  // the wait went on after the failure
}

namespace {
std::atomic<int> forgedCalls{0};
void forgedTarget() { ++forgedCalls; }

struct PostedProbe {
    static inline int calls = 0;
    static inline uintptr_t sum = 0;
    static void run(control::Control*, const uintptr_t* words, size_t n) {
        ++calls;
        for (size_t i = 0; i < n; ++i) sum += words[i];
    }
};
}  // namespace

TEST(Pump, InvokeMessageRunsOnlyCallsPostedInProcess) {
    Window w;
    UINT invoke = Application::invokeMessage();
    ASSERT_NE(invoke, 0u);
    // Forged: an address to call (79), a block that was never posted (80), and
    // records the library no longer uses (78, 81).
    PostMessageW(w.hwnd, invoke, 79, reinterpret_cast<LPARAM>(&forgedTarget));
    PostMessageW(w.hwnd, invoke, 80, reinterpret_cast<LPARAM>(&forgedTarget));
    PostMessageW(w.hwnd, invoke, 78, 12345);
    PostMessageW(w.hwnd, invoke, 81, 12345);
    EXPECT_TRUE(Application::pumpEventsFor(3));
    EXPECT_EQ(forgedCalls.load(), 0);
    EXPECT_EQ(w.control->invokes, 0);

    ASSERT_TRUE(Application::postCall(w.control.get(), &PostedProbe::run, {1, 2, 39}));
    EXPECT_TRUE(Application::pumpEventsFor(3));
    EXPECT_EQ(PostedProbe::calls, 1);
    EXPECT_EQ(PostedProbe::sum, 42u);
    EXPECT_EQ(w.control->invokes, 1);  // the control sees the message after the call

    // Other codes of the message take the normal path to the control.
    SendMessageW(w.hwnd, invoke, 7, 0);
    EXPECT_EQ(w.control->invokes, 2);
}

TEST(Pump, WindowWithoutCreatingControlIsRefused) {
    Application::registerBaseClasses();
    HWND h = CreateWindowExW(0, L"FORMS_Control", L"orphan", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    EXPECT_EQ(h, nullptr);
    Window w;
    EXPECT_EQ(Application::lookupControl(w.hwnd), w.control.get());
    HWND gone = w.hwnd;
    DestroyWindow(w.hwnd);
    w.hwnd = nullptr;
    EXPECT_EQ(Application::lookupControl(gone), nullptr);
    EXPECT_EQ(w.control->handle(), nullptr);
    // A window the table does not know gets 1, and no control sees the message.
    EXPECT_EQ(Application::commonWindowProc(gone, Ping, 0, 0), 1);
    EXPECT_EQ(w.control->pings, 0);
}

TEST(Pump, MessageFilterConsumesBeforeDispatch) {
    Window w;
    struct EatPings : base::IMessageFilter {
        int seen = 0;
        bool preFilterMessage(base::Message& m) override {
            if (m.msg != Ping) return false;
            ++seen;
            return true;
        }
    } filter;
    Application::addMessageFilter(&filter);
    PostMessageW(w.hwnd, Ping, 0, 0);
    EXPECT_TRUE(Application::pumpEventsFor(3));
    Application::removeMessageFilter(&filter);
    EXPECT_EQ(filter.seen, 1);
    EXPECT_EQ(w.control->pings, 0);
}

// A filter that removes another, deletes it or destroys the window of the
// form that owns one: the filters taken out are not offered the message
// (after a delete there is nothing left to call), the rest are.
TEST(Pump, FiltersTakenOutByAnEarlierFilterAreNotOffered) {
    Window w;
    struct Counting : base::IMessageFilter {
        int pings = 0;
        bool preFilterMessage(base::Message& m) override {
            if (m.msg == Ping) ++pings;
            return false;
        }
    };
    struct Acting : base::IMessageFilter {
        std::function<void()> act;
        bool preFilterMessage(base::Message& m) override {
            if (m.msg == Ping && act) std::exchange(act, nullptr)();
            return false;
        }
    };
    Acting first;
    Counting removed, last;
    auto* deleted = new Counting;
    auto form = kit::make<form::Form>();
    Application::addMessageFilter(&first);
    Application::addMessageFilter(&removed);
    Application::addMessageFilter(deleted);
    form->createHandle();  // its filter joins the list while its window exists
    ASSERT_TRUE(form->handle());
    Application::addMessageFilter(&last);
    first.act = [&] {
        Application::removeMessageFilter(&removed);
        Application::removeMessageFilter(deleted);
        delete deleted;
        DestroyWindow(form->handle());  // the window took its form's filter along
        form = nullptr;  // and nothing else holds the form
    };
    PostMessageW(w.hwnd, Ping, 0, 0);
    EXPECT_TRUE(Application::pumpEventsFor(3));
    EXPECT_EQ(removed.pings, 0) << "a filter removed before its turn was offered the message";
    EXPECT_EQ(last.pings, 1);
    EXPECT_EQ(w.control->pings, 1) << "no filter consumed it";
    Application::removeMessageFilter(&first);
    Application::removeMessageFilter(&last);
}

// A collection hook that throws is reported like any handler's failure, and
// the collection goes on at its interval: the deadline is set before the hook.
TEST(Pump, ACollectionHookThatThrowsIsCalledAgainAtItsInterval) {
    Window w;
    int calls = 0;
    Application::setCollectionHook([&calls] {
        ++calls;
        throw base::FormsException("collection failed");
    });
    struct Catcher {
        int calls = 0;
        static void on(void* ctx, kit::Object*, event::ThreadExceptionEventArgs&) {
            ++static_cast<Catcher*>(ctx)->calls;
        }
    } catcher;
    Application::threadException().add(&catcher, &Catcher::on);
    Application::setCollectionTimerState(1);
    // Messages every 100 ms end the waits, so the deadline is looked at.
    const UINT_PTR ticker = SetTimer(w.hwnd, 1, 100, nullptr);
    EXPECT_TRUE(Application::pumpEventsFor(6000));  // the second call is due after about 4.4 s
    KillTimer(w.hwnd, ticker);
    Application::threadException().remove(&catcher, &Catcher::on);
    Application::setCollectionHook(nullptr);
    EXPECT_GE(calls, 2) << "once after 200 ms, then again 4 s later";
    EXPECT_EQ(catcher.calls, calls) << "each failure reported";
}

TEST(Pump, NoFilterIsNone) {
    Window w;
    Application::addMessageFilter(nullptr);
    PostMessageW(w.hwnd, Ping, 0, 0);
    EXPECT_TRUE(Application::pumpEventsFor(3));
    Application::removeMessageFilter(nullptr);
    EXPECT_EQ(w.control->pings, 1) << "dispatched as without filters";
}

TEST(Timer, StatesIntervalsAndSelfStop) {
    kit::Ref<timer::Timer> t = kit::make<timer::Timer>();
    EXPECT_FALSE(t->isEnabled());
    EXPECT_EQ(t->getInterval(), 100u);
    EXPECT_THROW(t->setInterval(0), base::FormsException);

    t->setInterval(20);
    t->start();
    UINT_PTR id = t->timerId();
    EXPECT_NE(id, 0u);
    t->start();
    EXPECT_EQ(t->timerId(), id);

    struct Counter {
        int ticks = 0;
        static void on(void* ctx, timer::Timer* sender, event::EventArgs&) {
            ++static_cast<Counter*>(ctx)->ticks;
            const UINT_PTR old = sender->timerId();
            sender->stop();
            // A tick for the old id that was already on its way finds nothing.
            timer::Timer::timerProc(nullptr, WM_TIMER, old, 0);
        }
    } counter;
    t->tick.add(&counter, &Counter::on);
    Application::pumpEventsFor(300);
    EXPECT_EQ(counter.ticks, 1);
    EXPECT_FALSE(t->isEnabled());
    t->stop();  // stopping a stopped timer does nothing
    EXPECT_FALSE(t->isEnabled());

    // A new interval takes effect at once: a running 10-second timer set to
    // 20 ms ticks within the next 300 ms.
    t->setInterval(10000);
    t->start();
    t->setInterval(20);
    EXPECT_TRUE(t->isEnabled());
    // The same interval again leaves the running timer as it is.
    const UINT_PTR running = t->timerId();
    t->setInterval(20);
    EXPECT_EQ(t->timerId(), running);
    Application::pumpEventsFor(300);
    EXPECT_EQ(counter.ticks, 2);
}

TEST(Menus, CommandIdsWrapWithoutCollisions) {
    std::vector<kit::Ref<menu::MenuItem>> items;
    auto add = [&] {
        auto item = kit::make<menu::MenuItem>();  // a menu item takes its id when it is made
        items.push_back(item);
        return item->id;
    };
    EXPECT_EQ(add(), 201);
    EXPECT_EQ(add(), 202);
    EXPECT_EQ(add(), 203);
    // Remove 201 and the middle item; 203 moves into the gap, lookups still work.
    Application::removeMenu(items[0].get());
    EXPECT_EQ(Application::menuItemById(202), items[1].get());
    EXPECT_EQ(Application::menuItemById(203), items[2].get());
    EXPECT_EQ(Application::menuItemById(201), nullptr);

    // Climb to the wrap: the ids after it skip 202 and 203, still alive.
    uint16_t last = 0;
    std::vector<kit::Ref<menu::MenuItem>> filler;
    for (int i = 204; i <= 9999; ++i) {
        auto item = kit::make<menu::MenuItem>();
        last = item->id;
        filler.push_back(item);
        if (i % 2) Application::removeMenu(item.get());  // keep the table below its limit
    }
    EXPECT_EQ(last, 9999);
    EXPECT_EQ(add(), 200);
    EXPECT_EQ(add(), 201);
    uint16_t next = add();
    EXPECT_EQ(next, 205);  // 202, 203 and 204 are held by live items
    // The table refuses its 9,800th entry, items and menus alike.
    while (Application::menuCount() < 9800) filler.push_back(kit::make<menu::MenuItem>());
    auto refused = [](auto make) {
        try {
            make();
        } catch (const base::FormsException& e) {
            return std::string(e.what()).find("Out of menus") != std::string::npos;
        }
        return false;
    };
    EXPECT_TRUE(refused([] { kit::make<menu::MenuItem>(); }));
    EXPECT_TRUE(refused([] { kit::make<menu::ContextMenu>(); }));
    EXPECT_EQ(Application::menuCount(), 9800u);
    Application::destroyMenus();
    EXPECT_EQ(Application::menuCount(), 0u);
}

TEST(Menus, NoMenuHasTheNullHandle) {
    // An item without a submenu has no handle of its own; asking for the
    // menu of no handle must not find it.
    auto item = kit::make<menu::MenuItem>();
    auto context = kit::make<menu::ContextMenu>();
    int popups = 0;
    struct Count {
        static void fn(void* n, menu::MenuItem*, event::EventArgs&) { ++*static_cast<int*>(n); }
    };
    item->popupEvent.add(&popups, &Count::fn);
    EXPECT_EQ(Application::menuByHandle(nullptr), nullptr);
    EXPECT_EQ(Application::menuByHandle(context->handle), context.get());
    base::Message m{nullptr, WM_INITMENUPOPUP, 0, 0};
    EXPECT_FALSE(menu::reflectMenuMessage(m));
    EXPECT_EQ(popups, 0);
}

TEST(Menus, KeepAliveCountsReferences) {
    kit::Ref<kit::Object> o = kit::make<kit::Object>();
    EXPECT_EQ(Application::release(o.get()), 0);  // unknown: nothing stored
    EXPECT_EQ(Application::addRef(o.get()), 1);
    EXPECT_EQ(Application::addRef(o.get()), 2);
    EXPECT_EQ(o->refCount(), 2u);  // the table holds the object alive
    EXPECT_EQ(Application::release(o.get()), 1);
    EXPECT_EQ(Application::release(o.get()), 0);
    EXPECT_EQ(Application::release(o.get()), 0);
    EXPECT_EQ(o->refCount(), 1u);
}

TEST(ErrorForm, ContinueResumesTheWait) {
    Window w;
    std::atomic<bool> stop{false};
    // Presses "&Continue" from another thread once the form is up.
    std::thread clicker([&] {
        while (!stop) {
            HWND form = ownErrorForm();
            if (form) {
                HWND button = FindWindowExW(form, nullptr, L"FORMS_Button", L"&Continue");
                if (button) {
                    SendMessageW(form, WM_CLOSE, 0, 0);  // ignored: only the buttons close it
                    PostMessageW(form, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                    return;
                }
            }
            Sleep(20);
        }
    });
    PostMessageW(w.hwnd, Throw, 0, 0);
    PostMessageW(w.hwnd, Ping, 0, 0);
    EXPECT_TRUE(Application::pumpEventsFor(500));
    stop = true;
    clicker.join();
    EXPECT_EQ(w.control->pings, 1);
    EXPECT_EQ(ownErrorForm(), nullptr);
}

TEST(Wrappers, FontsRegistryAndSelection) {
    internal::utf::FontRecord font;
    font.lf.lfHeight = -12;
    font.faceName = std::string(40, 'F');
    HFONT f = internal::utf::createFont(font);
    ASSERT_TRUE(f);
    EXPECT_EQ(std::wstring(font.lf.lfFaceName), std::wstring(31, L'F'));  // cut to 31 units
    internal::utf::FontRecord back;
    EXPECT_EQ(internal::utf::getFont(f, back), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(back.faceName, std::string(31, 'F'));
    DeleteObject(f);

    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\QuilloryTests\\FormsWrappers", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD number = 3;
    RegSetValueExW(key, L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegSetValueExW(key, L"text", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"caf\u00e9"), 5 * sizeof(wchar_t));
    DWORD type = 0;
    EXPECT_EQ(internal::utf::regQueryString(key, "number", &type), "");
    EXPECT_EQ(internal::utf::regQueryString(key, "text", nullptr), "caf\xC3\xA9");
    RegCloseKey(key);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuilloryTests\\FormsWrappers");

    HWND edit =
        CreateWindowExW(0, L"EDIT", L"", 0, 0, 0, 100, 20, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(edit);
    internal::utf::setWindowText(edit, "h\xC3\xA9llo world");
    EXPECT_EQ(internal::utf::getWindowText(edit), "h\xC3\xA9llo world");
    SendMessageW(edit, EM_SETSEL, 3, 3);
    EXPECT_EQ(internal::utf::getSelectedText(edit), "");
    SendMessageW(edit, EM_SETSEL, 1, 5);
    EXPECT_EQ(internal::utf::getSelectedText(edit), "\xC3\xA9llo");
    DestroyWindow(edit);
}

TEST(Wrappers, AFaceNameIsNeverCutInsideASurrogatePair) {
    // 30 letters and a letter outside the basic plane (two units): keeping 31
    // units would keep half of the pair.
    const std::string emoji = "\xF0\x9F\x98\x80";
    struct Case {
        std::string face;
        std::wstring kept;
    };
    const Case cases[] = {
        {std::string(30, 'F') + emoji, std::wstring(30, L'F')},
        {std::string(29, 'F') + emoji + "G", std::wstring(29, L'F') + L"\xD83D\xDE00"},
        {std::string(29, 'F') + emoji, std::wstring(29, L'F') + L"\xD83D\xDE00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        internal::utf::FontRecord font;
        font.lf.lfHeight = -12;
        font.faceName = c.face;
        HFONT f = internal::utf::createFont(font);
        ASSERT_TRUE(f);
        EXPECT_EQ(std::wstring(font.lf.lfFaceName), c.kept);
        internal::utf::FontRecord back;
        EXPECT_EQ(internal::utf::getFont(f, back), static_cast<int>(sizeof(LOGFONTW)));
        EXPECT_EQ(internal::utf::toUtf16(back.faceName), std::u16string(c.kept.begin(), c.kept.end()));
        DeleteObject(f);
    }
}

TEST(Wrappers, AFormatNameCutByItsBufferKeepsSurrogatePairsWhole) {
    // The name is read into 64 units (63 and the zero): 62 letters and a pair
    // do not fit, and the pair is left out whole.
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string cut = std::string(62, 'x') + emoji;
    const UINT id = internal::utf::registerClipboardFormat(cut);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(internal::utf::getClipboardFormatName(id), std::string(62, 'x'));
    const std::string whole = std::string(61, 'y') + emoji;  // exactly 63 units
    const UINT id2 = internal::utf::registerClipboardFormat(whole);
    ASSERT_NE(id2, 0u);
    EXPECT_EQ(internal::utf::getClipboardFormatName(id2), whole);
}

TEST(Wrappers, PeekUsesTheFormOfTheWindow) {
    onOwnThread([] {
        // A thread message has no window: it is taken with the narrow form,
        // and still arrives whole.
        PostThreadMessageW(GetCurrentThreadId(), WM_APP + 7, 1, 2);
        MSG m{};
        ASSERT_TRUE(internal::utf::peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_APP + 7));
        ASSERT_TRUE(internal::utf::peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.wParam, 1u);
        EXPECT_FALSE(internal::utf::peekMessage(&m, nullptr, 0, 0, PM_REMOVE));

        // A character beyond the ANSI code page shows which form took it: the
        // narrow one for a thread message, the wide one for a Unicode window.
        PostThreadMessageW(GetCurrentThreadId(), WM_CHAR, 0x416, 0);
        ASSERT_TRUE(internal::utf::peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_NE(m.wParam, 0x416u);
        HWND w = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(w);
        PostMessageW(w, WM_CHAR, 0x416, 0);
        ASSERT_TRUE(internal::utf::peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.hwnd, w);
        EXPECT_EQ(m.wParam, 0x416u);
        DestroyWindow(w);
    });
}

TEST(Run, LoopEndsWhenTheContextExits) {
    onOwnThread([] {
        Window w;
        kit::Ref<application::ApplicationContext> context = kit::make<application::ApplicationContext>();
        static application::ApplicationContext* current = nullptr;
        current = context.get();
        // The main form is shown when the loop starts, its window made then.
        kit::Ref<form::Form> main = kit::make<form::Form>();
        context->mainForm = main.get();
        ASSERT_EQ(main->handle(), nullptr);
        // A posted call ends the loop through the context's exit event.
        ASSERT_TRUE(Application::postCall(
            w.control.get(), [](control::Control*, const uintptr_t*, size_t) { current->exitThreadCore(); }, {}));
        Application::run(*context, nullptr);
        EXPECT_TRUE(main->visible());
        EXPECT_NE(main->handle(), nullptr);
        main->dispose();
        EXPECT_EQ(Application::runFlags() & (Application::Running | Application::Stop), 0u);
        EXPECT_EQ(context->threadExitEvent.size(), 0u);  // the loop's own handler is gone again
    });
}

TEST(Classes, SuperclassesAreMadeOnce) {
    // The error form's text box may have made it already.
    Application::superclassEdit();
    WNDPROC proc = Application::systemProcedure("EDIT");
    ASSERT_NE(proc, nullptr);
    Application::superclassEdit();  // a second call registers nothing
    EXPECT_EQ(Application::systemProcedure("EDIT"), proc);
    EXPECT_EQ(Application::systemClassStyle("EDIT") & CS_GLOBALCLASS, 0u);
    WNDCLASSW wc{};
    EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), L"FORMS_TextBox", &wc));
    EXPECT_EQ(wc.lpfnWndProc, &Application::commonWindowProc);

    internal::utf::ClassRecord r;
    EXPECT_THROW(Application::superclass("FORMS_Nothing", "NoSuchSystemClass", r), base::FormsException);
}

namespace {
// Presses a button of the error form from another thread once it is up.
std::thread pressOnErrorForm(const wchar_t* label, int id) {
    return std::thread([label, id] {
        for (int i = 0; i < 500; ++i) {
            HWND form = ownErrorForm();
            HWND button = form ? FindWindowExW(form, nullptr, L"FORMS_Button", label) : nullptr;
            if (button) {
                PostMessageW(form, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                return;
            }
            Sleep(20);
        }
    });
}
}  // namespace

// Run only as the child of ErrorForm.QuitEndsTheProcess.
TEST(ErrorFormChild, DISABLED_Quit) {
    Window w;
    std::thread presser = pressOnErrorForm(L"&Quit", 2);
    presser.detach();
    PostMessageW(w.hwnd, Throw, 0, 0);
    Application::pumpEventsFor(5000);
    std::printf("still running\n");  // not reached: Quit ends the process
}

TEST(ErrorForm, QuitEndsTheProcessWithTheErrorLine) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring outPath = std::wstring(dir) + L"ql-errform-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --gtest_filter=ErrorFormChild.DISABLED_Quit --gtest_also_run_disabled_tests";
    // It inherits its output and no other handle of the test's.
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(qltest::startWithOnly(command, nullptr, out, out, pi));
    CloseHandle(out);
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    std::string text;
    HANDLE in = CreateFileW(outPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
    CloseHandle(in);
    DeleteFileW(outPath.c_str());

    EXPECT_EQ(code, 1u);
    EXPECT_NE(text.find("Error: handler failed"), std::string::npos) << text;  // the line ends as stdout ends lines
    EXPECT_EQ(text.find("still running"), std::string::npos);
}

TEST(Pump, AnAnsiWindowGetsItsCharactersAsTheSystemDeliversThem) {
    // A window of the narrow character set has its messages taken with the
    // narrow peek; dispatching them as wide ones would convert their
    // characters a second time.
    static WPARAM got = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_CHAR) got = wp;
        return DefWindowProcA(h, m, wp, lp);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = "QuilloryNarrowProbe";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND w = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(w);
    ASSERT_FALSE(IsWindowUnicode(w));
    // e-acute, the euro sign (0x80 in the Western code page), a Cyrillic letter.
    for (WPARAM c : {WPARAM{0xE9}, WPARAM{0x20AC}, WPARAM{0x416}}) {
        got = 0;
        SendMessageW(w, WM_CHAR, c, 0);
        const WPARAM direct = got;
        got = 0;
        ASSERT_TRUE(PostMessageW(w, WM_CHAR, c, 0));
        bool keepGoing = true;
        EXPECT_TRUE(Application::pumpPending(keepGoing));
        EXPECT_EQ(got, direct) << "U+" << std::hex << c;
    }
    DestroyWindow(w);
    UnregisterClassA(wc.lpszClassName, wc.hInstance);
}
