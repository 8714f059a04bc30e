// The forms library's message loop.
//
// Application pumps and dispatches the calling thread's messages, offers them
// to the message filters first, and routes every exception that escapes a
// message handler, a timer tick or a posted call to handleThreadException:
// the thread-exception event when someone listens to it, else the error form.
//
// pumpEventsFor is what the interop library's timed wait calls: it keeps every
// window of the thread alive for a number of milliseconds, and returns false
// as soon as the thread's quit message has been seen. Given a `done` test, it
// also ends as soon as that answers true, asked before each wait and after
// each dispatched message (so a handler that makes the wait pointless ends
// it at once).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <source_location>

#include "forms/base/Handles.h"
#include "forms/base/Interfaces.h"
#include "forms/base/Message.h"
#include "forms/control/Control.h"
#include "forms/event/EventArgs.h"
#include "forms/event/HandlerList.h"
#include "forms/internal/com/KeepAlive.h"
#include "forms/internal/win.h"
#include "forms/menu/Menu.h"
#include "forms/menu/MenuTable.h"

namespace forms::application {

class ApplicationContext;

class Application {
public:
    Application() = delete;

    // Per-thread run flags.
    enum : uint32_t { Running = 0x1, Stop = 0x2, Quit = 0x4 };
    static uint32_t runFlags();

    // ----- start-up and window classes -----

    // Registers the library's window messages and initialises OLE; runs once,
    // whichever thread calls it first. Every entry point below calls it.
    static void initialize();
    // Destroys the menus still registered.
    static void shutdown();

    static UINT invokeMessage();  // the registered "WM_FORMS"
    static UINT controlNameMessage();  // the registered "WM_GETCONTROLNAME"
    static FARPROC mouseTrackingEntry();
    static FARPROC layeredAttributesEntry();

    // Registers "FORMS_Control" and "FORMS_Form" once; the program module.
    static HINSTANCE registerBaseClasses();
    // Registers `newName` as a copy of the system class `baseName` running the
    // common window procedure; the system class's own procedure, or null.
    static WNDPROC superclass(const std::string& newName, const std::string& baseName,
                              internal::utf::ClassRecord& record);
    static void superclassEdit();
    static void superclassButton();
    static void superclassMdiClient();
    // The hidden window that owner-less forms outside the taskbar hang from.
    static HWND parkingWindow();
    // The parking window when it has been made; never makes it.
    static HWND existingParkingWindow();
    static WNDPROC systemProcedure(const std::string& baseName);  // null until superclassed
    static UINT systemClassStyle(const std::string& baseName);
    [[noreturn]] static void failInitialize(const std::string& name,
                                            std::source_location where = std::source_location::current());

    // The window procedure of every class of the library.
    static LRESULT CALLBACK commonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The control a window belongs to, or null.
    static control::Control* lookupControl(HWND window);
    // The control whose window the calling thread is about to create; the
    // window binds itself to it at WM_NCCREATE.
    static void setCreatingControl(control::Control* c);

    // Runs fn(control, words) on the thread of the control's window, from its
    // queue. Only calls posted here run: the invoke message carries a token of
    // an in-process table, never an address to call.
    using PostedCall = control::Control::PostedCall;
    static bool postCall(control::Control* target, PostedCall fn, std::initializer_list<uintptr_t> words);

    // ----- the message loop -----

    static bool pumpPending(bool& keepGoing, const std::function<bool()>& done = nullptr);
    static bool pumpEventsFor(uint32_t milliseconds, const std::function<bool()>& done = nullptr);
    static void waitForMessage();
    static void raiseIdleAndWait();
    static void dispatchOne(MSG* msg);
    static void run(ApplicationContext& context, void (*waitOperation)());

    // Every catch site that must not let an exception reach the system calls this.
    static void handleThreadException(kit::Ref<kit::Object> error);
    // The error form: true for Continue, false for Quit.
    static bool showErrorForm(const kit::Object& error);

    static void addMessageFilter(base::IMessageFilter* filter);
    static void removeMessageFilter(base::IMessageFilter* filter);

    // Stands in for the periodic full collection of a collected heap: called
    // about 200 ms after the first wait and then at most every 4 s.
    static void setCollectionHook(std::function<void()> hook);
    // 0 disables the collection timer, 1 arms it at the next wait.
    static void setCollectionTimerState(uint32_t state);

    using ThreadEvent = event::HandlerList<kit::Object, event::EventArgs>;
    using ExceptionEvent = event::HandlerList<kit::Object, event::ThreadExceptionEventArgs>;
    static ThreadEvent& idle();
    static ThreadEvent& threadExit();
    static ExceptionEvent& threadException();

    // ----- menus and COM keep-alive -----

    // The menu table lives with the menus (MenuTable.h), which join it themselves.
    static uint16_t addMenuItem(menu::MenuItem* item) { return menu::MenuTable::addItem(item); }
    static void addMenu(menu::Menu* menu) { menu::MenuTable::add(menu); }
    static void removeMenu(menu::Menu* menu) { menu::MenuTable::remove(menu); }
    static menu::MenuItem* menuItemById(uint32_t id) { return menu::MenuTable::itemById(id); }
    static menu::Menu* menuByHandle(HMENU handle) { return menu::MenuTable::byHandle(handle); }
    static void destroyMenus() { menu::MenuTable::destroyAll(); }
    static size_t menuCount() { return menu::MenuTable::count(); }

    // What the process-wide tables hold, for inspection: controls with a
    // window, message filters, posted calls not yet run, running timers and
    // menus.
    struct Holdings {
        size_t controls = 0;
        size_t filters = 0;
        size_t postedCalls = 0;
        size_t timers = 0;
        size_t menus = 0;
    };
    static Holdings holdings();

    // The keep-alive table lives with the COM objects (KeepAlive.h).
    static int keepAlive(int delta, kit::Object* object) { return internal::com::KeepAlive::change(delta, object); }
    static int addRef(kit::Object* object) { return keepAlive(1, object); }
    static int release(kit::Object* object) { return keepAlive(-1, object); }

    // ----- services nothing in the system calls -----

    static std::string shellFolderPath(const std::string& name);
    static base::Resources& resources();

private:
    static size_t boundControlCount();  // the handle table's size (Startup.cpp)
};

class ApplicationContext : public kit::Object {
public:
    event::HandlerList<kit::Object, event::EventArgs> threadExitEvent;
    virtual void exitThreadCore() { threadExitEvent.raise(this, event::EventArgs::empty()); }
    virtual void onMainFormClosed(kit::Object*, event::EventArgs&) { exitThreadCore(); }
    // Shown when the loop starts; may be null.
    control::Control* mainForm = nullptr;
};

}  // namespace forms::application
