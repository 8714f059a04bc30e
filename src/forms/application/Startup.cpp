// Library start-up, window classes, the common window procedure and the
// library's private cross-thread call message.
#include <ole2.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "kit/kithelper/Scopes.h"
#include "forms/application/Application.h"
#include "forms/base/FormsException.h"
#include "kit/kithelper/NativeGuard.h"

namespace forms::application {

using kit::kithelper::captureException;
using kit::kithelper::NativeGuard;

namespace {

std::once_flag initOnce;
UINT invokeMsg = 0;
UINT controlNameMsg = 0;
FARPROC trackMouseEntry = nullptr;
FARPROC layeredEntry = nullptr;

thread_local control::Control* creatingControl = nullptr;

HINSTANCE moduleHandle = nullptr;  // also the marker that the base classes exist

struct SystemClass {
    WNDPROC proc = nullptr;  // also the marker that the superclass exists
    UINT style = 0;
};
std::unordered_map<std::string, SystemClass>& systemClasses() {
    static std::unordered_map<std::string, SystemClass> map;
    return map;
}

// Window handle -> the control it belongs to, from WM_NCCREATE to WM_NCDESTROY.
// Never destroyed: the controls whose windows outlive the program's statics
// are not ended in the middle of their destruction, and a window that ends
// then still finds the table.
std::mutex& handleLockOf() {
    static auto* const lock = new std::mutex;
    return *lock;
}
std::unordered_map<HWND, kit::Ref<control::Control>>& handleTable() {
    static auto* const map = new std::unordered_map<HWND, kit::Ref<control::Control>>;
    return *map;
}

// The codes the library's invoke message can carry. Only the posted call is
// used; the other three passed addresses of records or functions and are
// dropped on arrival.
enum : WPARAM { InvokeWithArgs = 78, InvokeFunction = 79, InvokePlain = 81 };
constexpr WPARAM InvokePosted = control::Control::InvokePosted;

}  // namespace

void Application::initialize() {
    std::call_once(initOnce, [] {
        invokeMsg = control::Control::invokeMessage();
        controlNameMsg = control::Control::controlNameMessage();
        OleInitialize(nullptr);
        if (HMODULE user = GetModuleHandleA("user32.dll")) {
            trackMouseEntry = GetProcAddress(user, "TrackMouseEvent");
            layeredEntry = GetProcAddress(user, "SetLayeredWindowAttributes");
        }
        if (!trackMouseEntry) {
            if (HMODULE cc = GetModuleHandleA("comctl32.dll")) trackMouseEntry = GetProcAddress(cc, "_TrackMouseEvent");
        }
    });
}

void Application::shutdown() { destroyMenus(); }

UINT Application::invokeMessage() {
    initialize();
    return invokeMsg;
}
UINT Application::controlNameMessage() {
    initialize();
    return controlNameMsg;
}
FARPROC Application::mouseTrackingEntry() {
    initialize();
    return trackMouseEntry;
}
FARPROC Application::layeredAttributesEntry() {
    initialize();
    return layeredEntry;
}

void Application::failInitialize(const std::string& name, std::source_location where) {
    throw base::FormsException("Unable to initialize " + name, nullptr, where);
}

HINSTANCE Application::registerBaseClasses() {
    initialize();
    if (moduleHandle) return moduleHandle;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    internal::utf::ClassRecord r;
    r.wc.style = CS_DBLCLKS;
    r.wc.lpfnWndProc = &Application::commonWindowProc;
    r.wc.hInstance = instance;
    r.className = "FORMS_Control";
    if (!internal::utf::registerClass(r)) failInitialize("FORMS_Control");
    // Forms use the dialog procedure as their default, which needs this room.
    r.wc.cbWndExtra = DLGWINDOWEXTRA;
    r.className = "FORMS_Form";
    if (!internal::utf::registerClass(r)) failInitialize("FORMS_Form");
    moduleHandle = instance;
    return moduleHandle;
}

WNDPROC Application::superclass(const std::string& newName, const std::string& baseName,
                                internal::utf::ClassRecord& record) {
    record = {};
    if (!internal::utf::getClassInfo(nullptr, baseName, record))
        throw base::FormsException("Unable to obtain information for window class '" + baseName + "'");
    WNDPROC system = record.wc.lpfnWndProc;
    record.wc.lpfnWndProc = &Application::commonWindowProc;
    record.wc.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
    record.wc.hCursor = nullptr;
    record.className = newName;
    record.wc.hInstance = registerBaseClasses();
    return internal::utf::registerClass(record) ? system : nullptr;
}

static void superclassOnce(const std::string& newName, const std::string& baseName) {
    auto& entry = systemClasses()[baseName];
    if (entry.proc) return;
    internal::utf::ClassRecord r;
    WNDPROC proc = Application::superclass(newName, baseName, r);
    if (!proc) Application::failInitialize(newName);
    entry.proc = proc;
    entry.style = r.wc.style;
}

namespace {
struct ParkingSlot {
    std::mutex lock;
    std::atomic<HWND> window{nullptr};
};
ParkingSlot& parking() {
    static ParkingSlot slot;
    return slot;
}
}  // namespace

HWND Application::existingParkingWindow() { return parking().window.load(); }

HWND Application::parkingWindow() {
    auto& [lock, window] = parking();
    if (HWND w = window.load()) return w;
    std::lock_guard<std::mutex> g(lock);
    if (HWND w = window.load()) return w;
    HINSTANCE instance = registerBaseClasses();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"FORMS_Parking";
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw base::FormsException("Unable to create park window");
    HWND w = CreateWindowExW(WS_EX_TOOLWINDOW, L"FORMS_Parking", L"", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr,
                             instance, nullptr);
    if (!w) throw base::FormsException("Unable to create park window");
    window.store(w);
    return w;
}

void Application::superclassEdit() { superclassOnce("FORMS_TextBox", "EDIT"); }
void Application::superclassButton() { superclassOnce("FORMS_Button", "BUTTON"); }
void Application::superclassMdiClient() { superclassOnce("FORMS_MdiClient", "MDICLIENT"); }

WNDPROC Application::systemProcedure(const std::string& baseName) {
    auto& map = systemClasses();
    auto it = map.find(baseName);
    return it == map.end() ? nullptr : it->second.proc;
}

UINT Application::systemClassStyle(const std::string& baseName) {
    auto& map = systemClasses();
    auto it = map.find(baseName);
    return it == map.end() ? 0 : it->second.style;
}

void Application::setCreatingControl(control::Control* c) { creatingControl = c; }

control::Control* Application::lookupControl(HWND window) {
    std::lock_guard<std::mutex> g(handleLockOf());
    auto& map = handleTable();
    auto it = map.find(window);
    return it == map.end() ? nullptr : it->second.get();
}

bool Application::postCall(control::Control* target, PostedCall fn, std::initializer_list<uintptr_t> words) {
    if (!target || !fn || !target->handle()) return false;
    return target->delayInvoke(fn, words);
}

LRESULT CALLBACK Application::commonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // An exception of a handler is parked here and rethrown by the pump once
    // the dispatch has returned (Application::dispatchOne).
    return NativeGuard::run<LRESULT>(0, [&]() -> LRESULT {
        if (message == invokeMsg && invokeMsg) {
            switch (wParam) {
            case InvokePosted: {
                std::unique_ptr<control::PostedBlock> block = control::Control::takePosted(lParam);
                if (!block) return 0;  // not ours: dropped
                try {
                    block->fn(lookupControl(window), block->words.data(), block->words.size());
                } catch (...) {
                    handleThreadException(captureException(std::current_exception()));
                }
                break;  // the control sees the message too
            }
            case InvokeWithArgs:
            case InvokeFunction:
            case InvokePlain: return 0;
            default: break;
            }
        }

        base::Message m;
        m.hWnd = window;
        m.msg = message;
        m.wParam = wParam;
        m.lParam = lParam;
        // Sent without the record it names: neither the bookkeeping, nor a
        // control, nor the system's default processing reads it.
        if (control::Control::lacksRecord(m)) return 0;

        kit::Ref<control::Control> c;
        if (message == WM_NCCREATE) {
            control::Control* creating = creatingControl;
            if (!creating) return 0;
            creatingControl = nullptr;
            c = kit::Ref<control::Control>(creating);
            {
                std::lock_guard<std::mutex> g(handleLockOf());
                handleTable()[window] = c;
            }
            c->attachHandle(window);
        } else {
            std::lock_guard<std::mutex> g(handleLockOf());
            auto& map = handleTable();
            auto it = map.find(window);
            if (it == map.end()) return 1;
            c = it->second;  // kept alive while it handles the message
        }

        // The window is gone after WM_NCDESTROY, whatever the handler did.
        kit::kithelper::OnExit forget([window, message, c = c.get()] {
            if (message != WM_NCDESTROY) return;
            {
                std::lock_guard<std::mutex> g(handleLockOf());
                handleTable().erase(window);
            }
            c->detachHandle();
            control::Control::dropPosted(window);
        });

        c->trackWindowState(m);
        if (!c->preProcessMessage(m)) c->wndProc(m);
        return m.result;
    });
}

size_t Application::boundControlCount() {
    std::lock_guard<std::mutex> g(handleLockOf());
    return handleTable().size();
}

}  // namespace forms::application
