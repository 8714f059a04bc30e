// Internet Explorer driven as an automation server: created in a process of
// its own, given window options, navigated, waited for and read.
//
// The free operations work on any IWebBrowser2 (the browser pane holds its
// own); the IE class owns one browser.
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vexa/sys/win32/com/Core.h"
#include "vexa/sys/win32/tlb/Shdocvw.h"

namespace vexa::sys::win32::ie {

class IE : public tlb::InternetExplorer {
public:
    // A creation option's value: integers for positions and sizes, flags
    // (a bool, or an integer of 1 or more for true) and texts.
    using OptionValue = std::variant<int32_t, bool, std::string>;
    using Option = std::pair<std::string, OptionValue>;

    // ---- free operations ----

    static HWND getWindowHandle(IWebBrowser2* browser);
    static bool isAlive(IWebBrowser2* browser);
    // Polls get_Document every 50 ms while dispatching window messages, for
    // at most timeoutMs (under 50 ms: no attempt). The document comes back
    // owned; with `release` the caller only waits, and the wait gives its
    // reference back at once (the result is then always empty: a pointer
    // whose reference is gone is not handed out). Given an `abandoned` test,
    // the wait ends with nothing as soon as that answers true (it is asked
    // after every dispatched message).
    static com::ComRef<IDispatch> waitForDocument(int32_t timeoutMs, bool release, IWebBrowser2* browser,
                                                  const std::function<bool()>& abandoned = nullptr);
    static IDispatch* getDocument(IWebBrowser2* browser);
    static IHTMLDocument2* getDocument2(IWebBrowser2* browser);
    static IHTMLDocument3* getDocument3(IWebBrowser2* browser);
    static IHTMLElement* getBody(IHTMLDocument2* document);
    static IHTMLElement* getBodyOfBrowser(IWebBrowser2* browser);
    static std::string getInnerText(IHTMLElement* element);
    static IHTMLElement* getElementById(std::string_view id, IHTMLDocument3* document, bool release);
    static IHTMLElement* getElementByIdInDocument(std::string_view id, IDispatch* document, bool release);
    static IHTMLElement* getElementByIdInBrowser(std::string_view id, IWebBrowser2* browser, bool release);

    // Applies the default window options and then the given ones, in order,
    // to the browser (created when null; IEException "Create IE instance
    // failed" when that fails). An unknown name, or a value of the wrong
    // type for its name, ends the processing there. A browser made here is
    // quit and released when an option raises (a Navigate text that is not
    // UTF-8); a browser given stays the caller's.
    static IWebBrowser2* create(IWebBrowser2* browser, const std::vector<Option>& options);

    // ---- the class ----

    IE();  // creates a browser of its own; null when that fails
    ~IE() override;
    IE(const IE&) = delete;
    IE& operator=(const IE&) = delete;

    virtual bool navigate(std::string_view address);
    virtual bool setVisible(bool v);
    virtual bool setLeft(int32_t px);
    virtual bool setTop(int32_t px);
    virtual bool setWidth(int32_t px);
    virtual bool setHeight(int32_t px);
    virtual bool setStatusBar(bool v);
    virtual bool setToolBar(bool v);
    virtual bool setMenuBar(bool v);
    virtual bool setFullScreen(bool v);
    // Loads `url` and returns the body's text; "" without a browser or url.
    virtual std::string navigateAndWait();

    IWebBrowser2* browser = nullptr;
    std::string url;
};

}  // namespace vexa::sys::win32::ie
