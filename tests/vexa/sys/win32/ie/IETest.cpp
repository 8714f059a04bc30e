// Drives the browser automation against the stand-in browser (a COM local
// server of ours, registered for the InternetExplorer class for this test).
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ComStubs.h"
#include "kit/internal/win32/Com.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/exceptions.h"
#include "support/BrowserStandin.h"
#include "support/ImportSwap.h"
#include "support/OddIid.h"
#include "support/TimeScale.h"
#include "support/WineProcess.h"
#include "vexa/core/Exception.h"
#include "vexa/sys/win32/Process.h"
#include "vexa/sys/win32/com/Client.h"
#include "vexa/sys/win32/com/Init.h"
#include "vexa/sys/win32/ie/IE.h"
#include "vexa/sys/win32/ie/WebBrowser.h"
#include "vexa/io/Stream.h"
#include "zvo/IE.h"

// COM interfaces have no virtual destructor: a COM object is deleted by its own
// Release, never through an interface pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

using namespace vexa::sys::win32;
using com::ComRef;
using com::Core;
using ie::IE;
using WB = ie::WebBrowser;  // the platform headers declare a global WebBrowser class
using Clock = std::chrono::steady_clock;

namespace {

int runStandin(const wchar_t* argument) {
    return qltest::runAndWait(L"\"" + qltest::fromUnix(QL_STANDIN_PATH) + L"\" " + argument);
}

// Every stand-in server the tests talked to.
std::set<DWORD>& standinPids() {
    static std::set<DWORD> pids;
    return pids;
}

// Whether the running test talked to a stand-in server.
bool usedStandin = false;

struct StandinEnvironment : ::testing::Environment {
    void SetUp() override {
        com::Init::initialize();
        ASSERT_EQ(runStandin(L"/register"), 0);
    }
    void TearDown() override {
        runStandin(L"/unregister");
        // A server ends a few seconds after its last browser is released; one
        // still running was kept by a reference, and is ended all the same.
        for (DWORD pid : standinPids())
            EXPECT_TRUE(qltest::awaitStandinEnd(pid))
                << "stand-in server " << pid << " still running 10 s after the last test";
    }
};
const auto* const env = ::testing::AddGlobalTestEnvironment(new StandinEnvironment);

std::string property(IWebBrowser2* b, const char* name) {
    BSTR n = Core::toBstr(name);
    com::Variant v;
    b->GetProperty(n, &v);
    Core::freeBstr(n);
    std::string s = v.toString();
    Core::clearVariant(&v);
    return s;
}

std::string logOf(IWebBrowser2* b) { return property(b, "standin.log"); }

// Notes the browser's server process, for the checks after the test and at the end.
IWebBrowser2* tracked(IWebBrowser2* b) {
    usedStandin = true;
    if (b) {
        std::string pid = property(b, "standin.pid");
        if (!pid.empty()) standinPids().insert(static_cast<DWORD>(std::stoul(pid)));
    }
    return b;
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A window's title (another process's: the system keeps it).
std::string textOfWindow(HWND w) {
    wchar_t text[512] = {};
    GetWindowTextW(w, text, 512);
    return kit::internal::win32::OS::fromWide(text);
}

long long msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// A browser of our own that never has a document and has no window.
struct NoDocumentBrowser final : IWebBrowser2Stubs {
    long refs = 1;
    int documentCalls = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** d) override {
        ++documentCalls;
        *d = nullptr;
        return E_NOTIMPL;
    }
};

// A document and a browser of our own that count their references, so a
// lookup shows whether it gave back the reference it was handed.
struct CountedDocument final : IHTMLDocument3Stubs {
    long refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        using kit::internal::win32::isIid;
        if (isIid(&iid, IID_IUnknown) || isIid(&iid, IID_IDispatch) || isIid(&iid, IID_IHTMLDocument3)) {
            *out = static_cast<IHTMLDocument3*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE getElementById(BSTR, IHTMLElement** element) override {
        *element = nullptr;
        return S_OK;
    }
};

struct CountedBrowser final : IWebBrowser2Stubs {
    long refs = 1;
    CountedDocument* document = nullptr;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** d) override {
        document->AddRef();
        *d = document;
        return S_OK;
    }
};

// A test that talked to the stand-in must leave it no more to serve than it
// found: every browser, document and element it was given was released. What
// an earlier test left (and failed for) is not counted again.
struct Browser : ::testing::Test {
    static inline int leftBefore = 0;
    void SetUp() override { usedStandin = false; }
    void TearDown() override {
        if (!usedStandin) return;
        const int left = qltest::standinObjectsLeft();
        EXPECT_EQ(left, leftBefore) << "a browser reference was left";
        leftBefore = std::max(left, 0);
    }
};

}  // namespace

// With its release flag a lookup gives back the reference it was handed
// however it ends, also when the id cannot be made a system string.
TEST(ElementLookup, TheReleaseFlagGivesTheReferenceBackAlsoWhenTheIdIsRefused) {
    for (const std::string_view id : {std::string_view("main"), std::string_view("bad \xFF")}) {
        SCOPED_TRACE(std::string(id));
        const bool refused = id.back() == '\xFF';
        const auto lookup = [refused](const auto& call) {
            if (refused)
                EXPECT_THROW(call(), kit::kithelper::UnicodeException);
            else
                EXPECT_EQ(call(), nullptr);
        };
        CountedDocument document;
        lookup([&] { return IE::getElementById(id, &document, true); });
        EXPECT_EQ(document.refs, 0);

        document.refs = 1;
        lookup([&] { return IE::getElementByIdInDocument(id, &document, true); });
        EXPECT_EQ(document.refs, 0);

        document.refs = 1;
        CountedBrowser browser;
        browser.document = &document;
        lookup([&] { return IE::getElementByIdInBrowser(id, &browser, true); });
        EXPECT_EQ(browser.refs, 0);
        EXPECT_EQ(document.refs, 1);  // the browser's document went back too
    }
}

TEST_F(Browser, CreatingTwiceStartsOneStandin) {
    IWebBrowser2* first = IE::create(nullptr, {{"Width", 550}, {"Height", 500}});
    ASSERT_NE(first, nullptr);
    std::string pid = property(first, "standin.pid");
    ASSERT_FALSE(pid.empty()) << "the InternetExplorer class did not start the stand-in";
    tracked(first);
    auto second = ComRef<IWebBrowser2>::adopt(tlb::InternetExplorer::createInstance(CLSCTX_LOCAL_SERVER));
    ASSERT_TRUE(second);
    EXPECT_EQ(property(second.get(), "standin.pid"), pid);

    HWND h1 = IE::getWindowHandle(first), h2 = IE::getWindowHandle(second.get());
    EXPECT_TRUE(IE::isAlive(first));
    EXPECT_NE(h1, h2);
    DWORD p1 = 0, p2 = 0;
    GetWindowThreadProcessId(h1, &p1);
    GetWindowThreadProcessId(h2, &p2);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(std::to_string(p1), pid);

    std::string log = logOf(first);
    // Defaults first, in order, then the options.
    EXPECT_TRUE(contains(log,
                         "Resizable true\nAddressBar true\nToolBar true\nMenuBar false\nStatusBar true\nVisible true\n"
                         "Width 550\nHeight 500\n"))
        << log;
    RECT r;
    GetWindowRect(h1, &r);
    EXPECT_EQ(r.right - r.left, 550);
    EXPECT_EQ(r.bottom - r.top, 500);

    // An unknown name ends the options; a wrong type does too.
    IE::create(second.get(), {{"Width", 400}, {"Bogus", 1}, {"Height", 300}});
    IE::create(second.get(), {{"Top", std::string("12")}, {"Left", 7}});
    log = logOf(second.get());
    EXPECT_TRUE(contains(log, "Width 400\n"));
    EXPECT_FALSE(contains(log, "Height 300"));
    EXPECT_FALSE(contains(log, "Top "));
    EXPECT_FALSE(contains(log, "Left 7"));

    first->Quit();
    EXPECT_FALSE(IE::isAlive(first));
    Core::releaseObject(first);
}

TEST_F(Browser, NavigationArguments) {
    auto b = ComRef<IWebBrowser2>::adopt(tracked(IE::create(nullptr, {{"Visible", false}})));
    ASSERT_TRUE(b);
    EXPECT_TRUE(WB::navigate(b.get(), "http://example.com/a?b=c"));
    EXPECT_TRUE(
        WB::navigate2(b.get(), "http://example.com/post", 4, "", {'a', 'b', 'c'}, "Content-Type: text/plain\r\n"));
    EXPECT_TRUE(WB::navigate2(b.get(), "http://example.com/empty", 0, "", {}, ""));
    std::string log = logOf(b.get());
    EXPECT_TRUE(contains(log, "Navigate http://example.com/a?b=c\n")) << log;
    EXPECT_TRUE(contains(
        log, "Navigate2 http://example.com/post flags=4 target= headers=Content-Type: text/plain\r\n post=616263\n"))
        << log;
    EXPECT_TRUE(contains(log, "Navigate2 http://example.com/empty flags=0 target= headers= post=(null)\n")) << log;
    b->Quit();
}

TEST_F(Browser, WaitingForADocument) {
    NoDocumentBrowser fake;
    auto start = Clock::now();
    EXPECT_FALSE(IE::waitForDocument(49, false, &fake));
    EXPECT_EQ(fake.documentCalls, 0);
    EXPECT_FALSE(IE::waitForDocument(1000, false, &fake));
    EXPECT_EQ(fake.documentCalls, 20);
    EXPECT_GE(msSince(start), 950);
    EXPECT_EQ(IE::getWindowHandle(&fake), nullptr);  // get_HWND fails
    EXPECT_FALSE(IE::isAlive(&fake));
    EXPECT_FALSE(IE::waitForDocument(5000, true, nullptr));
    EXPECT_FALSE(zvo::IE::loadHtml(&fake, "<p>x</p>", "http://base/"));  // no document: false after the wait
}

// A load that is no longer wanted ends its document wait as soon as it is
// told, and its page never reaches the document.
TEST_F(Browser, AnAbandonedLoadEndsAtOnceAndLoadsNothing) {
    static bool abandoned = false;
    abandoned = false;
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        abandoned = true;
    });
    NoDocumentBrowser fake;
    auto start = Clock::now();
    EXPECT_FALSE(IE::waitForDocument(5000, false, &fake, [] { return abandoned; }));
    EXPECT_TRUE(abandoned);
    EXPECT_LT(msSince(start), 2000) << "the wait ran on";

    auto b = ComRef<IWebBrowser2>::adopt(tracked(IE::create(nullptr, {{"Visible", true}})));
    ASSERT_TRUE(b);
    EXPECT_FALSE(zvo::IE::loadHtml(b.get(), "<p>old</p>", "http://catalog.example/", [] { return true; }));
    EXPECT_FALSE(contains(logOf(b.get()), "Html ")) << logOf(b.get());
    EXPECT_TRUE(zvo::IE::loadHtml(b.get(), "<p>new</p>", "http://catalog.example/", [] { return false; }));
    EXPECT_TRUE(contains(logOf(b.get()), "Html <p>new</p>\n")) << logOf(b.get());
    b->Quit();
}

TEST_F(Browser, LoadHtmlDeliversPageAndBaseAddress) {
    auto b = ComRef<IWebBrowser2>::adopt(tracked(IE::create(nullptr, {{"Visible", true}})));
    ASSERT_TRUE(b);
    b->Stop();
    std::string page =
        "<html><head><title>T</title><style>p{}</style></head><body><h1>Gr\xC3\xBC\xC3\x9F"
        "e &amp; "
        "\xE6\x97\xA5\xE6\x9C\xAC</h1><p>Second&nbsp;line</p><script>var x = '<b>';</script></body></html>";
    ASSERT_TRUE(zvo::IE::loadHtml(b.get(), page, "http://catalog.example/base/"));
    std::string log = logOf(b.get());
    EXPECT_TRUE(contains(log, "Stop\n"));
    EXPECT_TRUE(contains(log, "Load http://catalog.example/base/ bytes=" + std::to_string(page.size() + 3))) << log;
    EXPECT_TRUE(contains(log, "Html " + page + "\n"));  // every byte arrived, characters outside ANSI included
    std::string expected =
        "T\r\nGr\xC3\xBC\xC3\x9F"
        "e & \xE6\x97\xA5\xE6\x9C\xAC\r\nSecond line";
    EXPECT_EQ(property(b.get(), "standin.text"), expected);

    // The browser's window shows it.
    HWND window = IE::getWindowHandle(b.get());
    HWND textBox = FindWindowExW(window, nullptr, L"Edit", nullptr);
    ASSERT_TRUE(textBox);
    wchar_t shown[256] = {};
    // WM_GETTEXT: GetWindowText does not ask a window of another process.
    SendMessageW(textBox, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(shown));
    EXPECT_EQ(std::wstring(shown), L"T\r\nGr\u00fc\u00dfe & \u65e5\u672c\r\nSecond line");

    // The document's body reads back through the typed interfaces.
    IHTMLElement* body = IE::getBodyOfBrowser(b.get());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(IE::getInnerText(body), expected);
    Core::releaseObject(body);
    EXPECT_EQ(IE::getElementByIdInBrowser("none", b.get(), false), nullptr);

    ASSERT_TRUE(zvo::IE::loadHtml(b.get(), "", "http://catalog.example/"));  // an empty page gives a blank document
    EXPECT_EQ(property(b.get(), "standin.text"), "");
    b->Quit();
}

TEST_F(Browser, ContextMenuEventIsCancelled) {
    auto b = ComRef<IWebBrowser2>::adopt(tracked(IE::create(nullptr, {{"Visible", true}})));
    ASSERT_TRUE(b);
    // Waiting with the release flag keeps nothing: no pointer without its reference.
    EXPECT_FALSE(IE::waitForDocument(5000, true, b.get()));
    auto doc = IE::waitForDocument(5000, false, b.get());
    ASSERT_TRUE(doc);
    auto sink = ComRef<com::EventProvider>::adopt(com::EventProvider::create(doc.get()));
    int calls = 0;
    sink->bindHandler("oncontextmenu", [&] {
        ++calls;
        return VARIANT_BOOL(VARIANT_FALSE);
    });

    PostMessageW(IE::getWindowHandle(b.get()), WM_CONTEXTMENU, 0, MAKELPARAM(10, 10));
    for (int i = 0; i < 100 && calls == 0; ++i) Process::waitPumpingMessages(50);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(contains(logOf(b.get()), "Advise\n"));
    EXPECT_TRUE(contains(logOf(b.get()), "ContextMenu cancelled\n"));
    // Left, or the connection keeps the sink, and through it the document
    // and its server, alive after the browser quits.
    sink->disconnect();
    b->Quit();
}

TEST_F(Browser, OwnedBrowserClass) {
    IE ie;
    ASSERT_NE(tracked(ie.browser), nullptr);
    EXPECT_EQ(ie.navigateAndWait(), "");  // no address: nothing is navigated
    EXPECT_FALSE(contains(logOf(ie.browser), "Navigate"));
    EXPECT_TRUE(ie.setWidth(300));
    EXPECT_TRUE(ie.setVisible(false));
    ie.url = "about:blank";
    EXPECT_EQ(ie.navigateAndWait(), "");  // the empty page
    // The stand-in loads nothing from the network: for any other address its
    // document is the page that says so, naming the address, quietly (the
    // program visits every program's home address).
    ie.url = "http://example.com/<b>";
    const std::string shown = ie.navigateAndWait();
    EXPECT_FALSE(contains(shown, "cannot be displayed")) << shown;
    EXPECT_TRUE(contains(shown, "The address http://example.com/<b> was not opened.")) << shown;
    EXPECT_TRUE(contains(shown, "no page was fetched and no download was performed")) << shown;
    EXPECT_TRUE(contains(logOf(ie.browser), "Navigate http://example.com/<b>\nNotShown http://example.com/<b>\n"));
}

// A visit the program names as its own (the property "quillory.visit")
// changes nothing the stand-in shows: it cannot open the address, and says
// so only for an address the user asked for. The browser goes there all the
// same, and the property is the program's as a browser keeps it.
TEST_F(Browser, AVisitTheProgramNamesAsItsOwnKeepsThePageShown) {
    IE ie;
    ASSERT_NE(tracked(ie.browser), nullptr);
    const auto put = [&](const char* value) {
        const com::OwnedBstr name("quillory.visit");
        com::Variant v = com::Variant::fromText(VT_BSTR, value);
        const HRESULT hr = ie.browser->PutProperty(name.get(), v);
        Core::clearVariant(&v);
        return hr;
    };
    ie.url = "about:blank";
    EXPECT_EQ(ie.navigateAndWait(), "");
    ASSERT_EQ(put("http://home.example.com/"), S_OK);
    EXPECT_EQ(property(ie.browser, "quillory.visit"), "http://home.example.com/");
    // Another address than the one named is the user's.
    ie.url = "http://dl.example.com/a.zip";
    EXPECT_TRUE(contains(ie.navigateAndWait(), "The address http://dl.example.com/a.zip was not opened."));
    ie.url = "http://home.example.com/";
    EXPECT_TRUE(contains(ie.navigateAndWait(), "The address http://dl.example.com/a.zip was not opened."))
        << "the page shown changed";
    EXPECT_TRUE(contains(logOf(ie.browser), "Navigate http://home.example.com/\nKept http://home.example.com/\n"));
    EXPECT_EQ(textOfWindow(IE::getWindowHandle(ie.browser)), "http://home.example.com/") << "the browser's address";
    // Once the program takes the name back, the same address is the user's.
    ASSERT_EQ(put(""), S_OK);
    EXPECT_EQ(property(ie.browser, "quillory.visit"), "");
    EXPECT_TRUE(contains(ie.navigateAndWait(), "The address http://home.example.com/ was not opened."));
}

namespace {

// A browser of our own whose document arrives only once its IE object is
// gone, and that notes every call made after its last reference went.
struct DocumentAfterDelete final : IWebBrowser2Stubs {
    static inline bool ieDeleted = false;
    long refs = 1;
    int callsAfterRelease = 0;
    CountedDocument document;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** d) override {
        *d = nullptr;
        if (refs <= 0) {
            ++callsAfterRelease;
            return E_FAIL;
        }
        if (!ieDeleted) return E_NOTIMPL;
        document.AddRef();
        *d = &document;
        return S_OK;
    }
};

}  // namespace

// A window message handled during navigateAndWait deletes the IE object,
// which quits and releases its browser: the wait and what follows it keep
// using a reference of their own, and the object is not read again.
TEST_F(Browser, AnIEDeletedDuringItsWaitIsNotReadAfterIt) {
    static kit::Ref<IE> held;
    held = kit::make<IE>();
    auto& ie = *held;
    ASSERT_NE(tracked(ie.browser), nullptr);
    ie.browser->Quit();
    Core::releaseObject(ie.browser);
    DocumentAfterDelete fake;
    ie.browser = &fake;
    ie.url = "http://example.com/";
    DocumentAfterDelete::ieDeleted = false;
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        held = nullptr;  // the last reference: the object is destroyed here
        DocumentAfterDelete::ieDeleted = true;
    });
    auto start = Clock::now();
    EXPECT_EQ(ie.navigateAndWait(), "");  // the fake document has no body
    EXPECT_TRUE(DocumentAfterDelete::ieDeleted);
    EXPECT_EQ(fake.callsAfterRelease, 0) << "the browser was called after its last reference went";
    EXPECT_EQ(fake.refs, 0) << "every reference given back";
    EXPECT_EQ(fake.document.refs, 1);
    EXPECT_LT(msSince(start), 2000) << "the document that came ends the wait";
}

// An option that raises (a Navigate text that is not UTF-8) after the
// browser was made closes and releases that browser: the stand-in serves no
// more objects than before, and no window is left that nobody can close.
TEST_F(Browser, ACreationThatAnOptionRefusesLeavesNoBrowserBehind) {
    usedStandin = true;  // the fixture counts the stand-in's objects after the test
    EXPECT_THROW(IE::create(nullptr, {{"Visible", false}, {"Navigate", std::string("http://x/\xFF")}}),
                 kit::kithelper::UnicodeException);
    // A browser the caller gave stays the caller's, open, whatever happens.
    auto given = ComRef<IWebBrowser2>::adopt(tracked(IE::create(nullptr, {{"Visible", false}})));
    ASSERT_TRUE(given);
    EXPECT_THROW(IE::create(given.get(), {{"Navigate", std::string("\xC0")}}), kit::kithelper::UnicodeException);
    EXPECT_TRUE(IE::isAlive(given.get()));
    given->Quit();
}

namespace {
// The shell as the program calls it (its import of ShellExecuteExW), played
// by the test: each call is recorded and answered with `shellRefusal` (0:
// taken, with no process to follow; else failed with that error).
struct ShellCall {
    HWND owner;
    std::wstring file;
    bool verbGiven, parametersGiven, directoryGiven, noErrorDialog;
    INT show;
};
std::vector<ShellCall> shellCalls;
DWORD shellRefusal = 0;
BOOL WINAPI playedShell(SHELLEXECUTEINFOW* info) {
    shellCalls.push_back({info->hwnd, info->lpFile ? std::wstring(info->lpFile) : std::wstring(),
                          info->lpVerb != nullptr, info->lpParameters != nullptr, info->lpDirectory != nullptr,
                          (info->fMask & SEE_MASK_FLAG_NO_UI) != 0, info->nShow});
    info->hProcess = nullptr;
    if (shellRefusal == 0) return TRUE;
    SetLastError(shellRefusal);
    return FALSE;
}

// Where a client process started by the test writes the process id of the
// server that serves its browser (StandinClient.DISABLED_HoldsABrowser).
constexpr wchar_t kClientFileVariable[] = L"QL_STANDIN_CLIENT_FILE";

// A client of the stand-in in a process of its own: this test program, run
// as the client below. It makes a browser and holds it until it is ended.
class StandinClient {
public:
    StandinClient() {
        static int made = 0;
        wchar_t folder[MAX_PATH] = {}, self[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        file_ = std::wstring(folder) + L"ql-standin-client-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++made) + L".txt";
        DeleteFileW(file_.c_str());
        // Its output goes nowhere, and it inherits no other handle: a process
        // of a test must not hold the test runner's output.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
        const std::wstring command =
            L"\"" + std::wstring(self) +
            L"\" --gtest_filter=StandinClient.DISABLED_HoldsABrowser --gtest_also_run_disabled_tests";
        SetEnvironmentVariableW(kClientFileVariable, file_.c_str());
        started_ = qltest::startWithOnly(command, nul, nul, nul, pi_);
        SetEnvironmentVariableW(kClientFileVariable, nullptr);
        if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    }
    ~StandinClient() {
        if (started_) {
            kill();
            CloseHandle(pi_.hThread);
            CloseHandle(pi_.hProcess);
        }
        DeleteFileW(file_.c_str());
    }
    StandinClient(const StandinClient&) = delete;
    StandinClient& operator=(const StandinClient&) = delete;

    // The process id of the server once the client holds its browser; 0 when
    // it did not within 30 s.
    DWORD serverPid() const {
        DWORD pid = 0;
        const auto end = Clock::now() + std::chrono::milliseconds(qltest::scaledMs(30000));
        for (; pid == 0 && Clock::now() < end; Sleep(100)) {
            HANDLE f = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            if (f == INVALID_HANDLE_VALUE) continue;
            char text[32] = {};
            DWORD read = 0;
            ReadFile(f, text, sizeof text - 1, &read, nullptr);
            CloseHandle(f);
            pid = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
        }
        return pid;
    }
    // Ends it from outside, as a task manager does: it releases nothing.
    void kill() {
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0) return;
        TerminateProcess(pi_.hProcess, 9);
        WaitForSingleObject(pi_.hProcess, 10000);
    }

private:
    std::wstring file_;
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

// Whether process `pid` still runs after `ms` milliseconds.
bool runsAfter(DWORD pid, int ms) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return false;
    const bool runs = WaitForSingleObject(process, static_cast<DWORD>(ms)) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

}  // namespace

// The client process the tests below start: it holds a browser until it is
// ended, and is never run by itself.
TEST(StandinClient, DISABLED_HoldsABrowser) {
    wchar_t file[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(kClientFileVariable, file, MAX_PATH)) GTEST_SKIP() << "started by the tests only";
    // A server that was ended from outside leaves its class registered for
    // one more request under Wine, which fails; the next starts a server.
    ComRef<IWebBrowser2> b;
    for (int attempt = 0; attempt < 3 && !b; ++attempt) {
        if (attempt) Sleep(1000);
        b = ComRef<IWebBrowser2>::adopt(IE::create(nullptr, {{"Visible", false}}));
    }
    ASSERT_TRUE(b);
    const std::string pid = property(b.get(), "standin.pid");
    const std::wstring part = std::wstring(file) + L".part";
    HANDLE f = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
    CloseHandle(f);
    ASSERT_TRUE(MoveFileExW(part.c_str(), file, MOVEFILE_REPLACE_EXISTING));
    // Held until the test ends it (bounded, should the test be gone).
    Sleep(120000);
}

// A client that ends without releasing its browser (killed, or crashed)
// leaves nothing for the server to serve: no one would ever release that
// browser, and the server ends within seconds as after a last release.
TEST(StandinServer, EndsSoonAfterItsOnlyClientIsKilled) {
    StandinClient client;
    const DWORD server = client.serverPid();
    ASSERT_NE(server, 0u) << "the client got no browser";
    standinPids().insert(server);
    client.kill();
    EXPECT_TRUE(qltest::awaitStandinEnd(server)) << "the stand-in still ran 10 s after its only client was killed";
}

// A client that still runs keeps the browser it holds served, whichever other
// client ended; once it releases the browser, the server ends.
TEST(StandinServer, ServesARunningClientAfterAnotherWasKilled) {
    StandinClient client;
    const DWORD server = client.serverPid();
    ASSERT_NE(server, 0u) << "the client got no browser";
    standinPids().insert(server);
    auto mine = ComRef<IWebBrowser2>::adopt(IE::create(nullptr, {{"Visible", false}}));
    ASSERT_TRUE(mine);
    ASSERT_EQ(property(mine.get(), "standin.pid"), std::to_string(server)) << "served by another server";
    client.kill();
    // Each browser comes with its document: the killed client's two are
    // served still, but no running client holds them.
    EXPECT_EQ(property(mine.get(), "standin.objects"), "4");
    EXPECT_EQ(property(mine.get(), "standin.held"), "2");
    // Longer than the server takes to end once none of its clients runs.
    EXPECT_TRUE(runsAfter(server, 8000)) << "the server ended while a running client held a browser";
    EXPECT_EQ(property(mine.get(), "standin.pid"), std::to_string(server)) << "the browser no longer answers";
    mine->Quit();
    mine.reset();
    EXPECT_TRUE(qltest::awaitStandinEnd(server))
        << "the stand-in still ran 10 s after its last running client released its browser";
}

TEST(WebBrowserTest, OnlyWebAddressesGoToTheSystemBrowser) {
    kit_test::ImportSwap shell("shell32.dll", "ShellExecuteExW", reinterpret_cast<void*>(&playedShell));
    ASSERT_TRUE(shell.found());
    shellCalls.clear();
    for (const char* bad : {"file:///C:/windows/notepad.exe", "C:\\windows\\notepad.exe", "notepad.exe", "javascript:x",
                            "mailto:a@b.c", "", "http://", "ftp://example.com/",
                            // Not UTF-8 (a catalog's damaged field): refused, never raised.
                            "http://example.com/\xFF", "https://\xC0\xAF.example.com/", "http://a/\xED\xA0\x80"})
        EXPECT_FALSE(WB::openInDefaultBrowser(bad)) << bad;
    EXPECT_TRUE(shellCalls.empty()) << "a refused address never reaches the shell";
    EXPECT_TRUE(WB::isWebAddress("http://example.com/"));
    EXPECT_TRUE(WB::isWebAddress("HTTPS://example.com/"));
}

// A web address is handed to the shell as it is, with no owner, verb,
// parameters or folder (the user's handler for it, its default action),
// maximized, and no error dialog of the shell's own: a refusal is the
// caller's to tell, with the system's reason.
TEST(WebBrowserTest, AWebAddressGoesToTheUsersHandlerMaximized) {
    kit_test::ImportSwap shell("shell32.dll", "ShellExecuteExW", reinterpret_cast<void*>(&playedShell));
    ASSERT_TRUE(shell.found());
    for (DWORD refusal : {DWORD{0}, DWORD{ERROR_NO_ASSOCIATION}, DWORD{ERROR_FILE_NOT_FOUND}}) {
        SCOPED_TRACE(refusal);
        shellCalls.clear();
        shellRefusal = refusal;
        const auto handover = WB::handOver("https://example.com/caf\xC3\xA9?q=1&r=2");
        EXPECT_EQ(handover.refused().empty(), refusal == 0) << handover.refused();
        EXPECT_EQ(handover.launcherFailed(), false) << "no launcher to follow";
        EXPECT_EQ(WB::openInDefaultBrowser("https://example.com/"), refusal == 0);
        ASSERT_EQ(shellCalls.size(), 2u);
        const ShellCall& c = shellCalls[0];
        EXPECT_EQ(c.owner, nullptr);
        EXPECT_FALSE(c.verbGiven);
        EXPECT_EQ(c.file, L"https://example.com/caf\u00e9?q=1&r=2");
        EXPECT_FALSE(c.parametersGiven);
        EXPECT_FALSE(c.directoryGiven);
        EXPECT_TRUE(c.noErrorDialog);
        EXPECT_EQ(c.show, SW_SHOWMAXIMIZED);
    }
    shellRefusal = 0;
}

namespace {
// The process's committed memory (Wine fills only this figure).
uint64_t committedBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PagefileUsage : 0;
}
}  // namespace

// A target frame or headers that cannot be made system strings raise; what
// navigate2 made before them (the address, the body's array) is freed all
// the same. Each call here makes 1 MB of address and half a MB of body.
TEST(WebBrowserTest, Navigate2FreesWhatItMadeWhenATextIsRefused) {
    const std::string address = "http://example.com/" + std::string(512 << 10, 'a');
    const std::vector<uint8_t> body(512 << 10, 'b');
    struct Case {
        const char* what;
        std::string_view frame, headers;
    };
    const Case cases[] = {
        {"a frame name not UTF-8", "\xFF", "X-Test: 1\r\n"},
        {"headers not UTF-8", "_self", "X-Test: \xC0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WB::navigate2(nullptr, address, 0, "_self", body, "");  // whatever a first call keeps for later
        const uint64_t before = committedBytes();
        ASSERT_NE(before, 0u);
        for (int i = 0; i < 10; ++i)
            EXPECT_THROW(WB::navigate2(nullptr, address, 0, c.frame, body, c.headers),
                         kit::kithelper::UnicodeException);
        const uint64_t after = committedBytes();
        // Less than one call's address: what one call keeps in caches, and no more.
        EXPECT_LT(after, before + (1u << 20)) << "grew by " << ((after - before) >> 10) << " KB in 10 calls";
    }
}

// Wine's browser launcher set to start the programs named, while this lives;
// the setting it had comes back after (none: the value goes again).
class LauncherBrowsers {
public:
    explicit LauncherBrowsers(const std::wstring& browsers) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr) != ERROR_SUCCESS)
            return;
        DWORD type = 0, bytes = 0;
        if (RegQueryValueExW(key_, L"Browsers", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ) {
            saved_.emplace(bytes / sizeof(wchar_t) + 1, L'\0');
            bytes = static_cast<DWORD>(saved_->size() * sizeof(wchar_t));
            RegQueryValueExW(key_, L"Browsers", nullptr, &type, reinterpret_cast<BYTE*>(saved_->data()), &bytes);
            saved_->resize(wcsnlen(saved_->c_str(), saved_->size()));
        }
        set(browsers);
    }
    ~LauncherBrowsers() {
        if (!key_) return;
        if (saved_)
            set(*saved_);
        else
            RegDeleteValueW(key_, L"Browsers");
        RegCloseKey(key_);
    }
    LauncherBrowsers(const LauncherBrowsers&) = delete;
    LauncherBrowsers& operator=(const LauncherBrowsers&) = delete;
    bool ok() const { return key_ != nullptr; }
    void set(const std::wstring& browsers) {
        RegSetValueExW(key_, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(browsers.c_str()),
                       static_cast<DWORD>((browsers.size() + 1) * sizeof(wchar_t)));
    }

private:
    HKEY key_ = nullptr;
    std::optional<std::wstring> saved_;
};

// Under Wine the system hands a web address to its browser launcher, which
// ends with a failure when it could start no program for the address: the
// hand-over tells that. One that started a program ends well, even when the
// program fails after (unseen: the launcher does not wait for it).
TEST(WebBrowserTest, AHandoverTellsWhetherWinesLauncherStartedABrowser) {
    com::Init::initialize();
    const struct {
        const wchar_t* browsers;
        bool failed;
    } cases[] = {{L"ql-no-such-browser", true}, {L"ql-no-such-browser,/bin/true", false}, {L"/bin/false", false}};
    LauncherBrowsers launcher(L"");
    ASSERT_TRUE(launcher.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(kit::internal::win32::OS::fromWide(c.browsers));
        launcher.set(c.browsers);
        const auto handover = WB::handOver("http://example.com/");
        EXPECT_EQ(handover.refused(), "");
        std::optional<bool> failed;
        for (const auto start = Clock::now(); !(failed = handover.launcherFailed()) && msSince(start) < 20000;)
            Sleep(20);
        ASSERT_TRUE(failed.has_value()) << "the launcher did not end";
        EXPECT_EQ(*failed, c.failed);
    }
    EXPECT_EQ(WB::handOver("mailto:a@b.c").refused(), "not a web address");
    EXPECT_EQ(WB::handOver("mailto:a@b.c").launcherFailed(), false);
}

// The optional arguments are the call's to clear, however it ends: without
// a browser, and when the address is not UTF-8 (which raises, as every text
// the system cannot be handed does).
TEST(WebBrowserTest, TheGivenArgumentsAreConsumedHoweverTheCallEnds) {
    for (const std::string_view address :
         {std::string_view("http://example.com/"), std::string_view("http://a/\xFF")}) {
        SCOPED_TRACE(std::string(address));
        VARIANT frame, headers;
        VariantInit(&frame);
        VariantInit(&headers);
        frame.vt = VT_BSTR;
        frame.bstrVal = SysAllocString(L"_blank");
        headers.vt = VT_BSTR;
        headers.bstrVal = SysAllocString(L"X-Test: 1\r\n");
        if (address.back() == '\xFF')
            EXPECT_THROW(WB::navigateWithVariants(nullptr, address, nullptr, &frame, nullptr, &headers),
                         kit::kithelper::UnicodeException);
        else
            EXPECT_FALSE(WB::navigateWithVariants(nullptr, address, nullptr, &frame, nullptr, &headers));
        EXPECT_EQ(frame.vt, VT_EMPTY);
        EXPECT_EQ(headers.vt, VT_EMPTY);
        VariantClear(&frame);  // what a failing check left
        VariantClear(&headers);
    }
}

TEST(Moniker, AnswersWhatADocumentAsks) {
    auto memory = kit::make<vexa::io::MemoryStream>();
    memory->writeString("page");
    memory->setPosition(0);
    auto stream = ComRef<com::COMStream>::adopt(com::COMStream::create(memory));
    auto* moniker = zvo::LoadHTMLMoniker::create();
    moniker->initialize(stream.get(), "http://base.example/dir/");
    stream.reset();  // the moniker keeps its own reference

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_IStorage, &out), S_OK);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_IStream, &out), S_OK);
    ASSERT_NE(out, nullptr);
    auto* s = static_cast<IStream*>(out);
    char buf[8] = {};
    ULONG n = 0;
    EXPECT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    EXPECT_EQ(std::string(buf, n), "page");
    s->Release();
    // A second bind (the document loads the page again) reads it from its start too.
    ASSERT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_IStream, &out), S_OK);
    ASSERT_NE(out, nullptr);
    s = static_cast<IStream*>(out);
    n = 0;
    EXPECT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    EXPECT_EQ(std::string(buf, n), "page");
    s->Release();
    // The identifier at any address, as the document's own loader may keep it.
    constexpr std::size_t bindToStorage = 9;
    ASSERT_EQ(kit_test::callAtOddAddress(moniker, bindToStorage, IID_IStream, &out, static_cast<IBindCtx*>(nullptr),
                                         static_cast<IMoniker*>(nullptr)),
              S_OK);
    ASSERT_NE(out, nullptr);
    static_cast<IStream*>(out)->Release();

    LPOLESTR name = nullptr;
    ASSERT_EQ(moniker->GetDisplayName(nullptr, nullptr, &name), S_OK);
    EXPECT_EQ(std::wstring(name), L"http://base.example/dir/");
    CoTaskMemFree(name);

    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(moniker->QueryInterface(IID_IPersistStream, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    IMoniker* m = reinterpret_cast<IMoniker*>(1);
    EXPECT_EQ(moniker->Reduce(nullptr, 0, nullptr, &m), E_NOTIMPL);
    EXPECT_EQ(m, nullptr);
    DWORD hash = 5;
    EXPECT_EQ(moniker->Hash(&hash), E_NOTIMPL);
    EXPECT_EQ(hash, 0u);
    EXPECT_EQ(moniker->Release(), 0u);
    EXPECT_EQ(memory->refCount(), 1u);  // the stream went with the moniker
}
