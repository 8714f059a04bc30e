// The browser pane's operations against a browser of the test's own that
// closes the pane's browser from inside one of its calls, as a message
// answered while a call into the browser's process waits does (the window
// closed by another program, the browser found ended): the pane's reference
// is released there. An operation holds the browser for all of its calls,
// so none reaches it after its last release.
//
// The pane makes one browser per process and never one again once it is
// closed: each test runs in a process of its own (an entry each).
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "ComStubs.h"
#include "ql/subwindow/Browser.h"

// COM interfaces have no virtual destructor: a COM object is deleted by its own
// Release, never through an interface pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace {

namespace Browser = ql::subwindow::Browser;

// A document that takes no page.
struct EmptyDocument final : IHTMLDocument2Stubs {
    long refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
};

// Never deleted (the test owns it, and counts no reference of its own): it
// records each call that reaches it after its last reference was released,
// and closes the pane's browser from inside the call named `closingCall`,
// once.
struct ClosingBrowser final : IWebBrowser2Stubs {
    long refs = 0;
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EmptyDocument document;
    std::string closingCall;
    bool closed = false;
    std::string late;  // the calls made after the last release, one a line

    ~ClosingBrowser() { DestroyWindow(window); }
    HRESULT call(const char* name) {
        if (refs <= 0) late += std::string(name) + "\n";
        if (!closed && closingCall == name) {
            closed = true;
            Browser::close();
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* h) override {
        *h = reinterpret_cast<SHANDLE_PTR>(window);
        return call("get_HWND");
    }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** d) override {
        document.AddRef();
        *d = &document;
        return call("get_Document");
    }
    HRESULT STDMETHODCALLTYPE Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
        return call("Navigate");
    }
    HRESULT STDMETHODCALLTYPE PutProperty(BSTR, VARIANT) override { return call("PutProperty"); }
    HRESULT STDMETHODCALLTYPE Stop() override { return call("Stop"); }
    HRESULT STDMETHODCALLTYPE Quit() override { return call("Quit"); }
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL) override { return call("put_Visible"); }
    HRESULT STDMETHODCALLTYPE put_Left(LONG) override { return call("put_Left"); }
    HRESULT STDMETHODCALLTYPE put_Top(LONG) override { return call("put_Top"); }
    HRESULT STDMETHODCALLTYPE put_Width(LONG) override { return call("put_Width"); }
    HRESULT STDMETHODCALLTYPE put_Height(LONG) override { return call("put_Height"); }
    HRESULT STDMETHODCALLTYPE put_Resizable(VARIANT_BOOL) override { return call("put_Resizable"); }
    HRESULT STDMETHODCALLTYPE put_AddressBar(VARIANT_BOOL) override { return call("put_AddressBar"); }
    HRESULT STDMETHODCALLTYPE put_ToolBar(int) override { return call("put_ToolBar"); }
    HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL) override { return call("put_MenuBar"); }
    HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL) override { return call("put_StatusBar"); }
    HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL) override { return call("put_Silent"); }
};

// The browser made the pane's, then `operation` run with the browser closed
// from inside its call `closingCall` (no operation: closed inside that call
// while the pane places it): no call reaches the browser once the pane has
// released it, and nothing holds it after.
void expectHeldAcross(const char* closingCall, const std::function<void()>& operation) {
    ClosingBrowser browser;
    ASSERT_NE(browser.window, nullptr);
    if (!operation) browser.closingCall = closingCall;
    browser.AddRef();  // the pane's, given below
    Browser::adopt(vexa::sys::win32::com::ComRef<IWebBrowser2>::adopt(&browser), nullptr);
    browser.closingCall = closingCall;
    if (operation) operation();
    EXPECT_TRUE(browser.closed) << "the browser was not closed inside " << closingCall;
    EXPECT_EQ(browser.late, "") << "calls made after the browser's last release";
    EXPECT_EQ(browser.refs, 0) << "references left";
    EXPECT_EQ(browser.document.refs, 1) << "document references left";
}

TEST(BrowserHeld, AcrossAVisit) {
    expectHeldAcross("PutProperty", [] { Browser::visit("http://home.example.com/"); });
}

TEST(BrowserHeld, AcrossALoadThatDoesNotWait) {
    expectHeldAcross("get_Document", [] { EXPECT_EQ(Browser::loadHtmlNow("<p>page</p>"), Browser::Load::Done); });
}

TEST(BrowserHeld, AcrossAFit) {
    expectHeldAcross("put_Width", [] { Browser::fit(300, 200); });
}

TEST(BrowserHeld, AcrossAClose) {
    expectHeldAcross("put_Visible", [] { Browser::close(); });
}

TEST(BrowserHeld, AcrossItsPlacing) { expectHeldAcross("put_Resizable", nullptr); }

}  // namespace
