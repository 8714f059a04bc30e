// A stand-in for Internet Explorer under Wine, where no HTML engine exists.
//
// It is a COM local server for the InternetExplorer class. Each browser object
// has a real top-level window that can be placed into another program's pane,
// and a document that takes a page through IPersistMoniker::Load (reading the
// moniker's stream and display name), fires the context-menu event through the
// HTMLDocumentEvents connection point, and shows the page's text in its window.
//
// It records what it was asked, one line per request; a client reads the record
// with IWebBrowser2::GetProperty("standin.log"), the shown text with
// "standin.text", the server's process id with "standin.pid", the number of
// objects it serves (browsers, documents, elements) with "standin.objects"
// and how many of them a running client holds with "standin.held".
//
// A few seconds after no running client holds an object it ends. A client
// that ends without releasing what it holds (killed, crashed) counts as
// gone: COM under Wine never tells a server of that, so the server knows
// each object's client process (the class is served from the multithreaded
// apartment, where a request can tell its caller's process; the objects live
// on the main thread, which owns their windows).
//
//   ie-standin.exe /register     registers this program for the class
//   ie-standin.exe /unregister   removes that registration
//
// Nothing here may let an exception reach COM or the window system.
#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <ocidl.h>
#include <urlmon.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ComStubs.h"
#include "Html.h"
#include "PageView.h"

// COM interfaces have no virtual destructor: a COM object is deleted by its own
// Release, never through an interface pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace {

const CLSID ClsidInternetExplorer = {0x0002df01, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID ClsidHtmlDocument = {0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};
const IID DiidDocumentEvents = {0x3050f260, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};
constexpr DISPID ContextMenuId = 1023;
constexpr wchar_t WindowClass[] = L"QuilloryIEStandIn";
constexpr wchar_t ServerWindowClass[] = L"QuilloryIEStandInServer";
// How often the page's pop-up follows the program's window (see PageView.h).
constexpr UINT_PTR TrackTimer = 1;
constexpr UINT TrackMs = 50;
// Posted to the browser's window when it may have been placed into another
// program's window: shown there if the program asked for it to be visible.
constexpr UINT PlacedMessage = WM_APP + 1;

std::atomic<long> liveObjects{0};
bool served = false;  // an object was created: the server ends when the last one goes
constexpr UINT IdleMs = 3000;
UINT_PTR idleTimer = 0;  // one wait at a time, started again by every last release

// ---- the clients ------------------------------------------------------------

// Under Wine no one tells a server that a client process has ended (COM's
// pinging of its clients is not there), so the references a client held when
// it was killed or crashed are never released. The server therefore knows
// the process each object was made for, and counts its objects by client:
// the objects of a client that has ended keep it running no longer. Kept on
// the main thread, which makes and ends every object.
struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct Client {
    DWORD pid;  // 0: not known, counted as running
    UniqueHandle process;  // null: ended (`ended`) or not known
    bool ended = false;  // the process was gone when it was looked for
    long objects = 0;
    bool running() const { return process ? WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT : !ended; }
    // Looks for the client's process, which runs then (it waits for the call
    // that makes an object for it) unless it was ended meanwhile. A process
    // that cannot be opened for another reason (access denied) is not known,
    // and counted as running.
    void open() {
        process.reset(pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr);
        ended = pid && !process && GetLastError() == ERROR_INVALID_PARAMETER;
    }
};
std::vector<Client> clients;

// The objects whose client still runs, or is not known.
long heldObjects() {
    long held = 0;
    for (const Client& c : clients)
        if (c.running()) held += c.objects;
    return held;
}

void CALLBACK idleCheck(HWND, UINT, UINT_PTR id, DWORD);

// Starts the wait after which a server that holds nothing ends.
void awaitIdle() { idleTimer = SetTimer(nullptr, idleTimer, IdleMs, idleCheck); }

// One object the server serves, counted for its client process while it
// lives. The first object of a client opens the client's process. A client
// found ended is another process now that its id is given again (its
// objects were never released): the new one's process is opened, and what
// the ended one left lives as long as the new one.
class Served {
public:
    explicit Served(DWORD client) : client_(client) {
        ++liveObjects;
        for (Client& c : clients)
            if (c.pid == client) {
                if (!c.running()) c.open();
                ++c.objects;
                return;
            }
        Client& c = clients.emplace_back(Client{client, nullptr});
        c.open();
        ++c.objects;
    }
    ~Served() {
        for (auto c = clients.begin(); c != clients.end(); ++c)
            if (c->pid == client_) {
                if (--c->objects == 0) clients.erase(c);
                break;
            }
        --liveObjects;
        if (served && heldObjects() == 0) awaitIdle();
    }
    Served(const Served&) = delete;
    Served& operator=(const Served&) = delete;
    DWORD client() const { return client_; }

private:
    DWORD client_;
};

// ---- the class --------------------------------------------------------------

// The class is served from the multithreaded apartment, where a request runs
// on the thread of the client's call and can tell the client's process; the
// objects live on the main thread, which owns their windows. Its
// registration is the class thread's and the requests', under the lock.
SRWLOCK classLock = SRWLOCK_INIT;
DWORD classCookie = 0;
bool withdrawn = false;  // the class is taken back: requests no longer offer it again
DWORD classThreadId = 0;
constexpr UINT WithdrawMessage = WM_APP + 10;  // to the class thread
HWND serverWindow = nullptr;  // the main thread's: makes objects for requests
constexpr UINT MakeMessage = WM_APP + 11;

class ClassLocked {
public:
    ClassLocked() { AcquireSRWLockExclusive(&classLock); }
    ~ClassLocked() { ReleaseSRWLockExclusive(&classLock); }
    ClassLocked(const ClassLocked&) = delete;
    ClassLocked& operator=(const ClassLocked&) = delete;
};

// The class is offered for one request at a time, and offered again as
// each request is served. Wine's class table keeps a registration after its
// server has ended (killed, say) and answers every request for the class
// with the oldest one: a dead server that had offered its class for every
// request would fail every request of the session. A registration for one
// request fails the one that takes it, and the next starts a new server.
// Called with the lock held, in the multithreaded apartment.
HRESULT offerClass(IUnknown* factory) {
    if (classCookie) CoRevokeClassObject(classCookie);
    classCookie = 0;
    return CoRegisterClassObject(ClsidInternetExplorer, factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &classCookie);
}

void withdrawClass() {
    ClassLocked hold;
    withdrawn = true;
    if (classCookie) CoRevokeClassObject(classCookie);
    classCookie = 0;
}

// With nothing held for a while (no object, or only objects of clients that
// have ended), the server takes its class back (so a new request starts a new
// server), serves what is still in flight, and ends.
void CALLBACK idleCheck(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    idleTimer = 0;
    if (heldObjects() != 0) return;
    PostThreadMessageW(classThreadId, WithdrawMessage, 0, 0);
    SetTimer(nullptr, 0, 500, [](HWND, UINT, UINT_PTR t, DWORD) {
        KillTimer(nullptr, t);
        if (heldObjects() == 0) PostQuitMessage(0);
    });
}

// A client that ended without releasing what it held leaves the server
// nothing to serve: looked for every second.
constexpr UINT ClientCheckMs = 1000;
void CALLBACK clientCheck(HWND, UINT, UINT_PTR, DWORD) {
    if (served && !idleTimer && liveObjects != 0 && heldObjects() == 0) awaitIdle();
}

// ---- text helpers ----------------------------------------------------------

std::string utf8(const wchar_t* w, int n = -1) {
    if (!w) return {};
    int len = WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr);
    if (len <= 0) return {};
    std::string s(static_cast<size_t>(len), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, n, s.data(), len, nullptr, nullptr);
    if (n < 0 && !s.empty()) s.pop_back();
    return s;
}

std::wstring wide(const std::string& s, UINT codePage = CP_UTF8) {
    if (s.empty()) return {};
    int len = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(len), L'\0');
    MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), w.data(), len);
    return w;
}

BSTR bstr(const std::string& s) {
    std::wstring w = wide(s);
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

std::string escapeHtml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The only address the stand-in shows by itself is the empty page.
bool displayable(const std::string& address) {
    return address.empty() ||
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, address.c_str(), -1, "about:blank", -1) == CSTR_EQUAL;
}

// The property in which the program names the address it is about to visit
// by itself, on its way to a page of its own (a program's home address,
// before the program's page): not an address the user asked for. A browser
// keeps a program's properties and does nothing with them; the stand-in
// reads this one.
constexpr char OwnVisitProperty[] = "quillory.visit";

// What the stand-in shows for an address the user asked for (a download, a
// link) that it does not open: a quiet page that names the address and says
// why, and no error. Not opening an address is what the stand-in always
// does, not a failure.
std::string notShownPage(const std::string& address) {
    const std::string shown = escapeHtml(address);
    return "<html><head><title>" + shown +
           "</title></head><body>"
           "<p>The address <b>" +
           shown +
           "</b> was not opened.</p>"
           "<p>Under Wine the program's browser is a stand-in that shows only the pages the program gives it: "
           "it loads nothing from the network, so no page was fetched and no download was performed.</p>"
           "</body></html>";
}

std::string variantText(const VARIANT* v) {
    if (!v) return {};
    if (v->vt == VT_BSTR) return utf8(v->bstrVal, static_cast<int>(SysStringLen(v->bstrVal)));
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) return variantText(v->pvarVal);
    VARIANT tmp;
    VariantInit(&tmp);
    std::string s;
    if (SUCCEEDED(VariantChangeType(&tmp, const_cast<VARIANT*>(v), 0, VT_BSTR)))
        s = utf8(tmp.bstrVal, static_cast<int>(SysStringLen(tmp.bstrVal)));
    VariantClear(&tmp);
    return s;
}

template <typename F>
HRESULT guarded(F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return E_FAIL;
    }
}

// ---- the element a document's body answers with ----------------------------

class Element final : public IHTMLElementStubs {
public:
    Element(DWORD client, std::string text) : served_(client), text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElement) {
            *out = static_cast<IHTMLElement*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        long n = --refs_;
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    HRESULT STDMETHODCALLTYPE get_innerText(BSTR* p) override {
        if (!p) return E_POINTER;
        *p = bstr(text_);
        return S_OK;
    }

private:
    Served served_;  // first: counted until the object is gone
    std::atomic<long> refs_{1};
    std::string text_;
};

class Browser;

// The mouse input a browser's window and its text box hand on to the page.
bool pageInput(UINT msg) {
    return msg == WM_MOUSEACTIVATE || msg == WM_SETCURSOR || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

// The window procedure of the browsers' text boxes (below), and the text box
// class's own.
LRESULT CALLBACK textBoxProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
WNDPROC textBoxClassProc = nullptr;

// ---- the document -----------------------------------------------------------

class Document final : public IHTMLDocument2Stubs,
                       public IHTMLDocument3Stubs,
                       public IPersistMoniker,
                       public IConnectionPointContainer,
                       public IConnectionPoint {
public:
    Document(Browser* owner, DWORD client) : served_(client), owner_(owner) {}

    // IUnknown, shared by every interface of the document.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLDocument || iid == IID_IHTMLDocument2)
            *out = static_cast<IHTMLDocument2*>(this);
        else if (iid == IID_IHTMLDocument3)
            *out = static_cast<IHTMLDocument3*>(this);
        else if (iid == IID_IPersistMoniker)
            *out = static_cast<IPersistMoniker*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *out = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_IConnectionPoint)
            *out = static_cast<IConnectionPoint*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        long n = --refs_;
        if (n == 0) {
            for (auto& s : sinks_)
                if (s.sink) s.sink->Release();
            delete this;
        }
        return static_cast<ULONG>(n);
    }

    // IHTMLDocument2 / IHTMLDocument3: what the system reads.
    HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        return guarded([&] {
            *p = new Element(served_.client(), text_);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_URL(BSTR* p) override {
        if (!p) return E_POINTER;
        *p = bstr(url_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE getElementById(BSTR, IHTMLElement** p) override {
        if (p) *p = nullptr;  // the stand-in keeps no element tree
        return S_OK;
    }

    // IPersistMoniker
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
        if (id) *id = ClsidHtmlDocument;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(BOOL fullyAvailable, IMoniker* moniker, LPBC context, DWORD mode) override;
    HRESULT STDMETHODCALLTYPE Save(IMoniker*, LPBC, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(IMoniker*, LPBC) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurMoniker(IMoniker** m) override {
        if (m) *m = nullptr;
        return E_NOTIMPL;
    }

    // IConnectionPointContainer: one point, HTMLDocumentEvents.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** e) override {
        if (e) *e = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != DiidDocumentEvents) return CONNECT_E_NOCONNECTION;
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }

    // IConnectionPoint
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = DiidDocumentEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** c) override {
        if (!c) return E_POINTER;
        *c = static_cast<IConnectionPointContainer*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        for (auto& s : sinks_) {
            if (s.cookie == cookie && s.sink) {
                s.sink->Release();
                s.sink = nullptr;
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** e) override {
        if (e) *e = nullptr;
        return E_NOTIMPL;
    }

    // Asks the sinks whether the context menu may show; false when any says no.
    bool fireContextMenu();
    void navigatedTo(const std::string& url, std::string text = {}) {
        url_ = url;
        text_ = std::move(text);
    }
    const std::string& text() const { return text_; }

private:
    struct Sink {
        DWORD cookie;
        IDispatch* sink;
    };
    Served served_;  // first: counted until the object is gone
    std::atomic<long> refs_{1};
    Browser* owner_;  // outlives its document: the browser holds it
    std::string url_ = "about:blank";
    std::string text_;
    std::vector<Sink> sinks_;
    DWORD nextCookie_ = 1;
};

// ---- the browser ------------------------------------------------------------

class Browser final : public IWebBrowser2Stubs {
public:
    explicit Browser(DWORD client) : served_(client) {
        served = true;
        window_ =
            CreateWindowExW(0, WindowClass, L"Quillory browser stand-in", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr), this);
        textBox_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0,
                                   0, 640, 480, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
        // It keeps the text the program's tests read, and is no part of the
        // page a user acts on: its mouse input goes to the page.
        if (textBox_) {
            const auto own = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(textBox_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(textBoxProc)));
            if (!textBoxClassProc) textBoxClassProc = own;
        }
        document_ = new Document(this, client);
        if (window_) {
            view_ = std::make_unique<standin::PageView>(window_);
            SetTimer(window_, TrackTimer, TrackMs, nullptr);
        }
        record("Create");
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser || iid == IID_IWebBrowserApp ||
            iid == IID_IWebBrowser2) {
            *out = static_cast<IWebBrowser2*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        long n = --refs_;
        if (n == 0) {
            if (window_) DestroyWindow(window_);
            document_->Release();
            delete this;
        }
        return static_cast<ULONG>(n);
    }

    // Navigation
    HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
        return guarded([&] {
            std::string u = utf8(url, static_cast<int>(SysStringLen(url)));
            record("Navigate " + u);
            navigateTo(u);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* target, VARIANT* post,
                                        VARIANT* headers) override {
        return guarded([&] {
            std::string line = "Navigate2 " + variantText(url) + " flags=" + variantText(flags) +
                               " target=" + variantText(target) + " headers=" + variantText(headers) + " post=";
            if (post && post->vt == (VT_ARRAY | VT_UI1) && post->parray) {
                void* data = nullptr;
                if (SUCCEEDED(SafeArrayAccessData(post->parray, &data))) {
                    const auto* b = static_cast<const unsigned char*>(data);
                    ULONG n = post->parray->rgsabound[0].cElements;
                    static const char* hex = "0123456789abcdef";
                    for (ULONG i = 0; i < n; ++i) {
                        line += hex[b[i] >> 4];
                        line += hex[b[i] & 15];
                    }
                    SafeArrayUnaccessData(post->parray);
                }
            } else if (post && post->vt == (VT_ARRAY | VT_UI1)) {
                line += "(null)";
            }
            record(line);
            navigateTo(variantText(url));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Stop() override {
        record("Stop");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Quit() override {
        record("Quit");
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** p) override {
        if (!p) return E_POINTER;
        *p = static_cast<IHTMLDocument2*>(document_);
        document_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* p) override {
        if (!p) return E_POINTER;
        *p = READYSTATE_COMPLETE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* p) override {
        if (!p) return E_POINTER;
        *p = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* p) override {
        if (!p) return E_POINTER;
        *p = reinterpret_cast<SHANDLE_PTR>(window_);
        return window_ ? S_OK : E_FAIL;
    }

    // Window placement and options.
    HRESULT STDMETHODCALLTYPE put_Left(long v) override { return place("Left", v, &RECT::left); }
    HRESULT STDMETHODCALLTYPE put_Top(long v) override { return place("Top", v, &RECT::top); }
    HRESULT STDMETHODCALLTYPE put_Width(long v) override { return resize("Width", v, true); }
    HRESULT STDMETHODCALLTYPE put_Height(long v) override { return resize("Height", v, false); }
    HRESULT STDMETHODCALLTYPE get_Width(long* v) override { return extent(v, true); }
    HRESULT STDMETHODCALLTYPE get_Height(long* v) override { return extent(v, false); }
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL v) override {
        record(std::string("Visible ") + flag(v));
        visible_ = v != VARIANT_FALSE;
        if (window_) ShowWindow(window_, v ? SW_SHOWNA : SW_HIDE);
        if (view_) view_->track();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* v) override {
        if (!v) return E_POINTER;
        *v = window_ && visible_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL v) override { return option("StatusBar", v); }
    HRESULT STDMETHODCALLTYPE put_ToolBar(int v) override {
        return option("ToolBar", v ? VARIANT_TRUE : VARIANT_FALSE);
    }
    HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL v) override { return option("MenuBar", v); }
    HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL v) override { return option("FullScreen", v); }
    HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL v) override { return option("Silent", v); }
    HRESULT STDMETHODCALLTYPE put_AddressBar(VARIANT_BOOL v) override { return option("AddressBar", v); }
    HRESULT STDMETHODCALLTYPE put_Resizable(VARIANT_BOOL v) override { return option("Resizable", v); }

    // The stand-in's own properties, for tests and diagnostics.
    HRESULT STDMETHODCALLTYPE GetProperty(BSTR name, VARIANT* value) override {
        if (!value) return E_POINTER;
        VariantInit(value);
        std::string n = utf8(name, static_cast<int>(SysStringLen(name)));
        std::string text;
        if (n == "standin.log")
            text = log_;
        else if (n == "standin.text")
            text = document_->text();
        else if (n == "standin.pid")
            text = std::to_string(GetCurrentProcessId());
        else if (n == "standin.objects")
            text = std::to_string(liveObjects.load());
        else if (n == "standin.held")
            text = std::to_string(heldObjects());
        else if (auto kept = properties_.find(n); kept != properties_.end())
            text = kept->second;
        else
            return S_OK;  // unknown property: empty, as the browser answers
        value->vt = VT_BSTR;
        value->bstrVal = bstr(text);
        return S_OK;
    }
    // A client's own property, kept as text, as the browser keeps it; an
    // empty value takes it away.
    HRESULT STDMETHODCALLTYPE PutProperty(BSTR name, VARIANT value) override {
        return guarded([&] {
            std::string n = utf8(name, static_cast<int>(SysStringLen(name)));
            std::string text = variantText(&value);
            record("PutProperty " + n + " " + text);
            if (text.empty())
                properties_.erase(n);
            else
                properties_[n] = std::move(text);
            return S_OK;
        });
    }

    void record(const std::string& line) { log_ += line + "\n"; }
    // The window's title names the document's address, as a browser's
    // names its page.
    void locate(const std::string& address) {
        if (window_) SetWindowTextW(window_, wide(address).c_str());
    }
    // The document's text, and its address: set with no message handled
    // between them, so a client that reads both through window messages
    // twice in a row with the same answers has read one state.
    void show(const std::string& text, const std::string& address) {
        if (textBox_) SetWindowTextW(textBox_, wide(text).c_str());
        locate(address);
    }
    void showPage(const std::string& html, const std::string& base) {
        if (view_) view_->setPage(html, base);
    }
    // Goes to the address: the empty page, or the page that says why the
    // address is not shown (the stand-in loads nothing from the network).
    // A visit the program makes by itself on its way to a page of its own
    // changes nothing on the screen: the page shown stays until the
    // program's comes, as it would while a browser fetched the address.
    void navigateTo(const std::string& address) {
        if (!displayable(address) && ownVisit(address)) {
            record("Kept " + address);
            document_->navigatedTo(address, document_->text());
            locate(address);
            return;
        }
        const std::string html = displayable(address) ? std::string() : notShownPage(address);
        const std::string text = standin::htmlToText(html);
        if (!html.empty()) record("NotShown " + address);
        document_->navigatedTo(address, text);
        show(text, address);
        showPage(html, address);
    }

    // Mouse input that reached the browser's window or its text box (`from`)
    // in the pane: a click there is a click on the page.
    LRESULT toPage(HWND from, UINT msg, WPARAM wp, LPARAM lp) {
        return view_ ? view_->input(from, msg, wp, lp) : DefWindowProcW(from, msg, wp, lp);
    }

    // Window procedure work, called with the browser of the window.
    LRESULT handle(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        if (pageInput(msg)) return toPage(w, msg, wp, lp);
        switch (msg) {
        case WM_SIZE:
            if (textBox_) MoveWindow(textBox_, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
            return 0;
        case WM_CONTEXTMENU:
            record(document_->fireContextMenu() ? "ContextMenu shown" : "ContextMenu cancelled");
            return 0;
        case WM_TIMER:
            if (wp == TrackTimer && view_) view_->track();
            return 0;
        case WM_WINDOWPOSCHANGING: {
            // The window is seen only once it is placed into another program's
            // window: shown while it is a window of its own, it would flash at
            // the desktop's corner before the program places it (and again
            // when the program gives it back on closing).
            auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
            if ((pos->flags & SWP_SHOWWINDOW) && !placed(w))
                pos->flags = (pos->flags & ~SWP_SHOWWINDOW) | SWP_NOACTIVATE;
            // Placed, it is a part of the program's window and never takes the
            // activation from it (the system's own change of parent shows it
            // with an activation).
            if (placed(w)) pos->flags |= SWP_NOACTIVATE;
            // Placing it changes its parent, then its position: look again
            // once that is done.
            PostMessageW(w, PlacedMessage, 0, 0);
            break;
        }
        case PlacedMessage:
            if (visible_ && placed(w) && !(GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE)) ShowWindow(w, SW_SHOWNA);
            if (view_) view_->track();
            return 0;
        case WM_DESTROY:
            view_.reset();  // the page goes with the browser's window
            if (w == window_) window_ = nullptr;
            textBox_ = nullptr;
            return 0;
        }
        return DefWindowProcW(w, msg, wp, lp);
    }

private:
    static const char* flag(VARIANT_BOOL v) { return v ? "true" : "false"; }
    // Whether the program named the address as a visit of its own.
    bool ownVisit(const std::string& address) const {
        auto named = properties_.find(OwnVisitProperty);
        return named != properties_.end() && named->second == address;
    }
    // Placed into a window of another program (the pane it is shown in).
    static bool placed(HWND w) {
        HWND parent = GetAncestor(w, GA_PARENT);
        if (!parent || parent == GetDesktopWindow()) return false;
        DWORD pid = 0;
        GetWindowThreadProcessId(parent, &pid);
        return pid != GetCurrentProcessId();
    }
    HRESULT option(const char* name, VARIANT_BOOL v) {
        record(std::string(name) + " " + flag(v));
        return S_OK;
    }
    HRESULT place(const char* name, long v, LONG RECT::*field) {
        record(std::string(name) + " " + std::to_string(v));
        if (!window_) return S_OK;
        RECT r;
        GetWindowRect(window_, &r);
        r.*field = v;
        SetWindowPos(window_, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return S_OK;
    }
    HRESULT resize(const char* name, long v, bool width) {
        record(std::string(name) + " " + std::to_string(v));
        if (!window_) return S_OK;
        RECT r;
        GetWindowRect(window_, &r);
        long w = width ? v : r.right - r.left, h = width ? r.bottom - r.top : v;
        SetWindowPos(window_, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return S_OK;
    }
    HRESULT extent(long* v, bool width) {
        if (!v) return E_POINTER;
        RECT r{};
        if (window_) GetWindowRect(window_, &r);
        *v = width ? r.right - r.left : r.bottom - r.top;
        return S_OK;
    }

    Served served_;  // first: counted until the object is gone
    std::atomic<long> refs_{1};
    HWND window_ = nullptr;
    HWND textBox_ = nullptr;
    bool visible_ = false;  // as the program asked; seen only once placed
    std::unique_ptr<standin::PageView> view_;  // the page where a user sees it
    Document* document_ = nullptr;
    std::string log_;
    std::map<std::string, std::string> properties_;  // the clients' own (PutProperty)
};

HRESULT Document::Load(BOOL, IMoniker* moniker, LPBC context, DWORD) {
    return guarded([&]() -> HRESULT {
        if (!moniker) return E_INVALIDARG;
        LPOLESTR name = nullptr;
        std::string base;
        if (SUCCEEDED(moniker->GetDisplayName(context, nullptr, &name)) && name) {
            base = utf8(name);
            CoTaskMemFree(name);
        }
        IStream* stream = nullptr;
        HRESULT hr = moniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
        if (FAILED(hr) || !stream) {
            owner_->record("Load failed " + base);
            return FAILED(hr) ? hr : E_FAIL;
        }
        std::string bytes;
        char buf[4096];
        ULONG got = 0;
        while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got > 0) bytes.append(buf, got);
        stream->Release();

        // A page with a UTF-8 byte-order mark is UTF-8; any other is in the
        // ANSI code page, as a browser takes a page without a declared charset.
        std::string html;
        if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
            html = bytes.substr(3);
        else
            html = utf8(wide(bytes, CP_ACP).c_str());
        url_ = base;
        text_ = standin::htmlToText(html);
        owner_->record("Load " + base + " bytes=" + std::to_string(bytes.size()));
        owner_->record("Html " + html);
        owner_->show(text_, base);
        owner_->showPage(html, base);
        return S_OK;
    });
}

HRESULT Document::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    IDispatch* d = nullptr;
    if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) || !d) return CONNECT_E_CANNOTCONNECT;
    *cookie = nextCookie_++;
    sinks_.push_back({*cookie, d});
    owner_->record("Advise");
    return S_OK;
}

bool Document::fireContextMenu() {
    bool show = true;
    std::vector<IDispatch*> targets;
    for (auto& s : sinks_)
        if (s.sink) {
            s.sink->AddRef();
            targets.push_back(s.sink);
        }
    for (IDispatch* d : targets) {
        DISPPARAMS none{};
        VARIANT result;
        VariantInit(&result);
        HRESULT hr =
            d->Invoke(ContextMenuId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
        if (SUCCEEDED(hr) && result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE) show = false;
        VariantClear(&result);
        d->Release();
    }
    return show;
}

// ---- window and class factory ------------------------------------------------

LRESULT CALLBACK windowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* b = reinterpret_cast<Browser*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (!b) return DefWindowProcW(w, msg, wp, lp);
    try {
        return b->handle(w, msg, wp, lp);
    } catch (...) {
        return 0;
    }
}

// A request's object, made on the main thread: a browser for the client,
// marshalled for the request's apartment.
struct MakeRequest {
    DWORD client;
    const IID* iid;
    IStream* stream = nullptr;
    HRESULT result = E_FAIL;
};

void makeBrowser(MakeRequest& request) {
    request.result = guarded([&] {
        auto* b = new Browser(request.client);
        IUnknown* object = nullptr;
        HRESULT hr = b->QueryInterface(*request.iid, reinterpret_cast<void**>(&object));
        b->Release();
        if (FAILED(hr)) return hr;
        hr = CoMarshalInterThreadInterfaceInStream(*request.iid, object, &request.stream);
        object->Release();
        return hr;
    });
}

LRESULT CALLBACK serverWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == MakeMessage) {
        makeBrowser(*reinterpret_cast<MakeRequest*>(lp));
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

LRESULT CALLBACK textBoxProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    HWND window = GetParent(w);
    auto* b = window ? reinterpret_cast<Browser*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
    try {
        if (b && pageInput(msg)) return b->toPage(w, msg, wp, lp);
        // The browser's window asks the page's listeners.
        if (window && msg == WM_CONTEXTMENU)
            return SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), lp);
    } catch (...) {
        return 0;
    }
    return textBoxClassProc ? CallWindowProcW(textBoxClassProc, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives as long as the server
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Runs on the thread of the client's call.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The client's process; 0 (not known: counted as running) when the
        // call cannot tell.
        ULONG client = 0;
        if (I_RpcBindingInqLocalClientPID(nullptr, &client) != RPC_S_OK) client = 0;
        {
            // The registration this request took is used up: the class is
            // offered for the next one, unless the server is withdrawing it.
            ClassLocked hold;
            if (!withdrawn) offerClass(this);
        }
        // A request that reached the server while it withdraws its class is
        // served (the new object keeps it running): refused, the caller's
        // creation would fail.
        MakeRequest request{client, &iid};
        SendMessageW(serverWindow, MakeMessage, 0, reinterpret_cast<LPARAM>(&request));
        if (FAILED(request.result)) return request.result;
        return CoGetInterfaceAndReleaseStream(request.stream, iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory factory;

// The class thread: offers the class from the multithreaded apartment, and
// takes it back when told to or when the server ends.
struct ClassStart {
    HANDLE ready;
    HRESULT result = E_FAIL;
};

DWORD WINAPI serveClass(void* param) {
    auto* start = static_cast<ClassStart*>(param);
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, before anyone posts to it
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HRESULT hr = init;
    if (SUCCEEDED(hr)) {
        ClassLocked hold;
        hr = offerClass(&factory);
    }
    start->result = hr;
    SetEvent(start->ready);  // `start` is no longer this thread's
    if (SUCCEEDED(hr)) {
        while (GetMessageW(&m, nullptr, 0, 0) > 0)
            if (m.message == WithdrawMessage) withdrawClass();
        withdrawClass();
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}

// ---- registration -----------------------------------------------------------

// Wine resolves classes through HKLM\Software\Classes only, so that is where
// the stand-in goes; the command it replaces is kept beside it and put back
// by /unregister.
const wchar_t ServerKey[] = L"Software\\Classes\\CLSID\\{0002DF01-0000-0000-C000-000000000046}\\LocalServer32";
const wchar_t SavedValue[] = L"QuilloryStandInReplaced";

std::wstring readString(HKEY key, const wchar_t* name, bool& found) {
    DWORD type = 0, bytes = 0;
    found = RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ;
    if (!found) return {};
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes);
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

LONG writeString(HKEY key, const wchar_t* name, const std::wstring& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

int registerServer() {
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    if (!n || n >= MAX_PATH * 2) return 1;
    std::wstring command = L"\"" + std::wstring(path, n) + L"\"";
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ServerKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 1;
    bool hasSaved = false, hasCurrent = false;
    readString(key, SavedValue, hasSaved);
    std::wstring current = readString(key, nullptr, hasCurrent);
    // Registering twice keeps the first replaced command.
    if (!hasSaved && hasCurrent && current != command) writeString(key, SavedValue, current);
    LONG rc = writeString(key, nullptr, command);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : 1;
}

int unregisterServer() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServerKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return 0;
    bool hasSaved = false;
    std::wstring saved = readString(key, SavedValue, hasSaved);
    if (hasSaved) {
        writeString(key, nullptr, saved);
        RegDeleteValueW(key, SavedValue);
    } else {
        RegDeleteValueW(key, nullptr);
    }
    RegCloseKey(key);
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    std::wstring args = commandLine ? commandLine : L"";
    if (args.find(L"/unregister") != std::wstring::npos) return unregisterServer();
    if (args.find(L"/register") != std::wstring::npos) return registerServer();

    // COM starts the server with the client's standard handles; holding them
    // would keep the client's output pipes open after the client has ended.
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE h = GetStdHandle(which);
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        SetStdHandle(which, nullptr);
    }

    if (FAILED(CoInitialize(nullptr))) return 1;
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = WindowClass;
    RegisterClassW(&wc);
    WNDCLASSW server{};
    server.lpfnWndProc = serverWindowProc;
    server.hInstance = instance;
    server.lpszClassName = ServerWindowClass;
    RegisterClassW(&server);
    serverWindow = CreateWindowExW(0, ServerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);

    ClassStart start{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE classThread =
        serverWindow && start.ready ? CreateThread(nullptr, 0, serveClass, &start, 0, &classThreadId) : nullptr;
    if (classThread) {
        HANDLE either[] = {start.ready, classThread};
        WaitForMultipleObjects(2, either, FALSE, INFINITE);
    }
    if (start.ready) CloseHandle(start.ready);
    if (!classThread || FAILED(start.result)) {
        if (classThread) {
            WaitForSingleObject(classThread, 5000);
            CloseHandle(classThread);
        }
        CoUninitialize();
        return 1;
    }
    // A server nobody asks for ends by itself.
    SetTimer(nullptr, 0, 30000, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (!served) PostQuitMessage(0);
    });
    SetTimer(nullptr, 0, ClientCheckMs, clientCheck);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // The class thread takes the class back; a call in flight that waits for
    // this thread ends with the process.
    PostThreadMessageW(classThreadId, WM_QUIT, 0, 0);
    WaitForSingleObject(classThread, 5000);
    CloseHandle(classThread);
    CoUninitialize();
    return 0;
}
