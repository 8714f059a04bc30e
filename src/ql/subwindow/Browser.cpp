#include "ql/subwindow/Browser.h"

#include <utility>

#include <mshtml.h>

#include "kit/kithelper/Scopes.h"
#include "ql/texts/HiddenTexts.h"
#include "ql/utils.h"
#include "kit/widgets/Composite.h"
#include "vexa/sys/win32/com/Client.h"
#include "vexa/sys/win32/com/Core.h"
#include "vexa/sys/win32/ie/IE.h"
#include "vexa/sys/win32/ie/WebBrowser.h"
#include "vexa/sys/win32/tlb/Shdocvw.h"
#include "zvo/IE.h"

namespace ql::subwindow::Browser {

using vexa::sys::win32::com::ComRef;
using vexa::sys::win32::com::Core;
using vexa::sys::win32::ie::IE;

namespace {

// The browser window's size inside the pane until the pane's own is known.
constexpr LONG kWidth = 550;
constexpr LONG kHeight = 500;
// Placed this far above the pane's top so that the window's own top edge
// stays out of sight.
constexpr LONG kTop = -30;
// How long the first document and each loaded page are waited for.
constexpr int32_t kDocumentWaitMs = 5000;

// A browser is made once: one that could not be made, whose process ended
// or that was closed is not made again, so the pane stays as it is.
enum class Phase { NotCreated, Running, Gone };

struct State {
    ComRef<IWebBrowser2> webBrowser;
    HWND browserWindow = nullptr;
    HWND originalParent = nullptr;
    HWND paneWindow = nullptr;
    Phase phase = Phase::NotCreated;
    // Why pages cannot be shown, once the browser could not be made or has ended.
    std::string unavailable;
    // The page's context-menu hook, left when the browser is released: its
    // connection would otherwise keep the browser's document alive.
    ComRef<vexa::sys::win32::com::EventProvider> contextMenuSink;
};
State& state() {
    static State s;
    return s;
}

void forget(State& s) {
    if (auto sink = std::exchange(s.contextMenuSink, nullptr)) sink->disconnect();
    s.webBrowser.reset();
    s.browserWindow = nullptr;
    s.phase = Phase::Gone;
}

constexpr const char* kEnded = "the browser has ended; pages cannot be shown";

// The browser's property that names the address of the program's own visit
// (see visit).
constexpr const char* kVisitProperty = "quillory.visit";

// The browser when it is usable, held for an operation; one found ended is
// logged once and dropped. Each call into the browser's process answers
// messages while it waits, and one of them can release the state's
// reference (the window closed, the browser found ended): an operation
// makes its calls through the reference this gives, never through the
// state's.
ComRef<IWebBrowser2> usable(const char* operation) {
    auto& s = state();
    if (s.phase != Phase::Running) return nullptr;
    ComRef<IWebBrowser2> held = s.webBrowser;
    const bool alive = IE::isAlive(held.get());
    if (s.phase != Phase::Running) return nullptr;  // closed while it was asked
    if (!alive) {
        utils::error(std::string("the browser has ended; ") + operation + " not done");
        forget(s);
        s.unavailable = kEnded;
        return nullptr;
    }
    return held;
}

// The window in front, and the control of ours that has the keyboard when
// that window is the pane's.
struct Front {
    HWND window = nullptr;
    HWND focus = nullptr;
};
Front front(HWND pane) {
    HWND window = GetForegroundWindow();
    return {window, window && pane && window == GetAncestor(pane, GA_ROOT) ? GetFocus() : nullptr};
}

// Showing the browser and placing its window into the pane brings that
// window (of the browser's process) in front with the keyboard, whichever
// window was in front before: the user's keys would reach the browser
// instead of the tree, or the program would take the front from another
// program the user went to meanwhile. The front goes back to where it was,
// unless something other than the browser took it since.
void giveFrontBack(const Front& before) {
    HWND browser = state().browserWindow;
    HWND now = GetForegroundWindow();
    if (!before.window || !browser || !now || (now != browser && !IsChild(browser, now))) return;
    if (before.focus) {
        if (IsWindow(before.focus)) SetFocus(before.focus);
    } else if (IsWindow(before.window)) {
        SetForegroundWindow(before.window);
    }
}

}  // namespace

ComRef<IWebBrowser2> make() {
    ComRef<IWebBrowser2> made;
    for (int attempt = 0; attempt < 2 && !made; ++attempt)
        made =
            ComRef<IWebBrowser2>::adopt(vexa::sys::win32::tlb::InternetExplorer::createInstance(CLSCTX_LOCAL_SERVER));
    return made;
}

IWebBrowser2* create(HWND pane) {
    if (state().phase != Phase::NotCreated) return state().webBrowser.get();
    return adopt(make(), pane);
}

IWebBrowser2* adopt(ComRef<IWebBrowser2> made, HWND pane) {
    auto& s = state();
    if (s.phase != Phase::NotCreated) {
        // One browser per process: a second one made meanwhile is ended.
        if (made && made.get() != s.webBrowser.get()) made->Quit();
        return s.webBrowser.get();
    }
    s.webBrowser = std::move(made);
    if (!s.webBrowser) {
        forget(s);
        s.unavailable = "the browser could not be created; pages cannot be shown";
        utils::error(s.unavailable);
        return nullptr;
    }
    s.phase = Phase::Running;
    const ComRef<IWebBrowser2> b = s.webBrowser;  // held: see usable
    s.browserWindow = IE::getWindowHandle(b.get());
    s.originalParent = s.browserWindow ? GetParent(s.browserWindow) : nullptr;
    b->put_Resizable(VARIANT_FALSE);
    b->put_AddressBar(VARIANT_FALSE);
    b->put_ToolBar(VARIANT_FALSE);
    b->put_MenuBar(VARIANT_FALSE);
    b->put_StatusBar(VARIANT_FALSE);
    b->put_Silent(VARIANT_FALSE);
    resize();
    b->put_Left(0);
    b->put_Top(kTop);
    const Front before = front(pane);
    b->put_Visible(VARIANT_TRUE);
    if (pane && s.browserWindow) {
        s.paneWindow = pane;
        SetParent(s.browserWindow, s.paneWindow);
        // A window of another process changes parent without repainting.
        RedrawWindow(s.browserWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    giveFrontBack(before);
    // Null when the browser was closed meanwhile.
    return state().webBrowser.get();
}

void resize() {
    if (const ComRef<IWebBrowser2> b = state().webBrowser) {
        b->put_Width(kWidth);
        b->put_Height(kHeight);
    }
}

void fit(int width, int height) {
    const ComRef<IWebBrowser2> b = state().webBrowser;
    if (!b || width <= 0 || height <= 0) return;
    b->put_Width(width);
    b->put_Height(height - kTop);
}

void navigate(const std::string& address) {
    if (const auto b = usable("navigation")) vexa::sys::win32::ie::WebBrowser::navigate(b.get(), address);
}

void visit(const std::string& address) {
    const auto b = usable("navigation");
    if (!b) return;
    const vexa::sys::win32::com::OwnedBstr name(kVisitProperty);
    auto value = vexa::sys::win32::com::Variant::fromText(VT_BSTR, address);
    const kit::kithelper::OnExit cleared([&value] { Core::clearVariant(&value); });
    b->PutProperty(name.get(), value);
    // Named for this navigation only, however it ends: an address the user
    // asks for later is never taken for a visit, even the same one.
    const kit::kithelper::OnExit unnamed([&b, &name] { b->PutProperty(name.get(), vexa::sys::win32::com::Variant()); });
    vexa::sys::win32::ie::WebBrowser::navigate(b.get(), address);
}

void loadHtml(const std::string& page, const std::function<bool()>& abandoned) {
    // The load waits for the document while the window answers the user,
    // whose closing the window releases the browser: the load holds it, and
    // gives up once the browser is closed.
    const auto held = usable("page load");
    if (!held) return;
    const auto givenUp = [&abandoned] { return state().phase != Phase::Running || (abandoned && abandoned()); };
    held->Stop();
    if (!zvo::IE::loadHtml(held.get(), page, texts::browserBaseAddress(), givenUp) && !givenUp())
        utils::info("the browser did not take the page");
}

Load loadHtmlNow(const std::string& page) {
    const auto b = usable("page load");
    if (!b) return Load::Unusable;
    const auto document = ComRef<IDispatch>::adopt(IE::getDocument(b.get()));
    if (!document) return Load::NoDocumentYet;
    b->Stop();
    if (!zvo::IE::loadHtmlInto(document.get(), page, texts::browserBaseAddress()))
        utils::info("the browser did not take the page");
    return Load::Done;
}

bool hookDocumentNow() {
    const auto b = usable("document hook");
    const auto document = ComRef<IDispatch>::adopt(b ? IE::getDocument(b.get()) : nullptr);
    return document && hookDocument(document.get(), false);
}

void waitAndHookDocument() {
    const auto b = usable("document wait");
    if (!b) return;
    auto document =
        IE::waitForDocument(kDocumentWaitMs, false, b.get(), [] { return state().phase != Phase::Running; });
    // The wait answers the window: a browser closed meanwhile is not hooked,
    // or the hook's connection would keep its document alive.
    if (!usable("document wait")) return;
    hookDocument(document.get(), false);
}

bool hookDocument(IDispatch* document, bool result) {
    const auto html = Core::castToDocument2(document);  // null for no document
    return hookContextMenu(html.get(), result);
}

bool hookContextMenu(IHTMLDocument2* document, bool result) {
    if (!document) return false;
    ComRef<vexa::sys::win32::com::EventProvider> sink;
    try {
        sink =
            ComRef<vexa::sys::win32::com::EventProvider>::adopt(vexa::sys::win32::com::EventProvider::create(document));
    } catch (const std::exception& e) {
        utils::info(std::string("the page's context menu is not hooked: ") + e.what());
        return false;
    }
    if (!sink) return false;
    try {
        sink->bindHandler("oncontextmenu", [result] { return VARIANT_BOOL(result ? VARIANT_TRUE : VARIANT_FALSE); });
    } catch (...) {
        sink->disconnect();
        throw;
    }
    // Kept until the browser is released, which leaves the connection.
    if (auto old = std::exchange(state().contextMenuSink, std::move(sink))) old->disconnect();
    return true;
}

void close() {
    auto& s = state();
    // Held: a close that comes while this one's calls wait forgets the state's.
    const ComRef<IWebBrowser2> b = s.webBrowser;
    if (b && IE::isAlive(b.get())) {
        SetParent(s.browserWindow, s.originalParent);
        b->put_Visible(VARIANT_FALSE);
        b->Quit();
    }
    forget(s);
}

bool isAlive() { return state().phase == Phase::Running && IE::isAlive(state().webBrowser.get()); }

bool checkEnded() {
    auto& s = state();
    // The window of another process is gone with it; asking it costs no call
    // into that process.
    if (s.phase != Phase::Running || !s.browserWindow || IsWindow(s.browserWindow)) return false;
    forget(s);
    s.unavailable = kEnded;
    utils::error(s.unavailable);
    return true;
}

const std::string& unavailable() { return state().unavailable; }

HWND window() { return state().phase == Phase::Running ? state().browserWindow : nullptr; }

}  // namespace ql::subwindow::Browser
