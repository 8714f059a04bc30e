#include "vexa/sys/win32/ie/IE.h"

#include "vexa/core/Exception.h"
#include "vexa/sys/win32/Process.h"
#include "vexa/sys/win32/com/Core.h"
#include "vexa/sys/win32/ie/WebBrowser.h"

namespace vexa::sys::win32::ie {

using com::Core;

namespace {
VARIANT_BOOL vbool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// The reference a caller hands over with its release flag, held so that it is
// given back however the operation ends (a refused id raises).
template <typename T>
com::ComRef<T> handedOver(T* object, bool release) {
    return release ? com::ComRef<T>::adopt(object) : com::ComRef<T>();
}
}  // namespace

HWND IE::getWindowHandle(IWebBrowser2* browser) {
    if (!browser) return nullptr;
    SHANDLE_PTR h = 0;
    if (FAILED(browser->get_HWND(&h))) return nullptr;
    return reinterpret_cast<HWND>(h);
}

bool IE::isAlive(IWebBrowser2* browser) {
    if (!browser) return false;
    HWND h = getWindowHandle(browser);
    return h && IsWindow(h);
}

// Short enough that a document is taken within a frame or two of its
// arrival, long enough that the polling costs nothing.
constexpr int32_t kDocumentPollMs = 50;
// How long navigateAndWait gives a page: a browser process that is still
// starting, not a slow site (it reads whatever the document holds by then).
constexpr int32_t kNavigateWaitMs = 5000;

com::ComRef<IDispatch> IE::waitForDocument(int32_t timeoutMs, bool release, IWebBrowser2* browser,
                                           const std::function<bool()>& abandoned) {
    if (!browser) return nullptr;
    for (int32_t attempt = 0; attempt < timeoutMs / kDocumentPollMs; ++attempt) {
        Process::waitPumpingMessages(kDocumentPollMs, abandoned);
        if (abandoned && abandoned()) return nullptr;
        com::ComRef<IDispatch> doc;
        if (browser->get_Document(doc.put()) == S_OK && doc) return release ? nullptr : doc;
    }
    return nullptr;
}

IDispatch* IE::getDocument(IWebBrowser2* browser) {
    if (!browser) return nullptr;
    IDispatch* doc = nullptr;
    if (FAILED(browser->get_Document(&doc))) return nullptr;
    return doc;
}

IHTMLDocument2* IE::getDocument2(IWebBrowser2* browser) {
    const auto doc = com::ComRef<IDispatch>::adopt(getDocument(browser));
    return Core::castToDocument2(doc.get()).detach();
}

IHTMLDocument3* IE::getDocument3(IWebBrowser2* browser) {
    const auto doc = com::ComRef<IDispatch>::adopt(getDocument(browser));
    return Core::castToDocument3(doc.get()).detach();
}

IHTMLElement* IE::getBody(IHTMLDocument2* document) {
    if (!document) return nullptr;
    IHTMLElement* body = nullptr;
    if (FAILED(document->get_body(&body))) return nullptr;
    return body;
}

IHTMLElement* IE::getBodyOfBrowser(IWebBrowser2* browser) {
    const auto d2 = com::ComRef<IHTMLDocument2>::adopt(getDocument2(browser));
    return getBody(d2.get());
}

std::string IE::getInnerText(IHTMLElement* element) {
    if (!element) return {};
    BSTR text = nullptr;
    if (FAILED(element->get_innerText(&text))) return {};
    return Core::fromBstr(text);  // frees the string once
}

IHTMLElement* IE::getElementById(std::string_view id, IHTMLDocument3* document, bool release) {
    const auto given = handedOver(document, release);
    IHTMLElement* element = nullptr;
    if (document) {
        com::OwnedBstr name(id);
        if (FAILED(document->getElementById(name.get(), &element))) element = nullptr;
    }
    return element;
}

IHTMLElement* IE::getElementByIdInDocument(std::string_view id, IDispatch* document, bool release) {
    const auto given = handedOver(document, release);
    return getElementById(id, Core::castToDocument3(document).get(), false);
}

IHTMLElement* IE::getElementByIdInBrowser(std::string_view id, IWebBrowser2* browser, bool release) {
    const auto given = handedOver(browser, release);
    const auto d3 = com::ComRef<IHTMLDocument3>::adopt(getDocument3(browser));
    return getElementById(id, d3.get(), false);
}

namespace {
void applyOptions(IWebBrowser2* browser, const std::vector<IE::Option>& options) {
    browser->put_Resizable(VARIANT_TRUE);
    browser->put_AddressBar(VARIANT_TRUE);
    browser->put_ToolBar(VARIANT_TRUE);
    browser->put_MenuBar(VARIANT_FALSE);
    browser->put_StatusBar(VARIANT_TRUE);
    browser->put_Visible(VARIANT_TRUE);

    for (const auto& [name, value] : options) {
        const int32_t* number = std::get_if<int32_t>(&value);
        const bool* flagValue = std::get_if<bool>(&value);
        const std::string* text = std::get_if<std::string>(&value);
        // A flag is a bool, or an integer where 1 or more means true.
        bool isFlag = flagValue || number;
        bool flag = flagValue ? *flagValue : (number && *number >= 1);

        if (name == "Top" && number)
            browser->put_Top(*number);
        else if (name == "Left" && number)
            browser->put_Left(*number);
        else if (name == "Width" && number)
            browser->put_Width(*number);
        else if (name == "Height" && number)
            browser->put_Height(*number);
        else if (name == "Silent" && isFlag)
            browser->put_Silent(vbool(flag));
        else if (name == "MenuBar" && isFlag)
            browser->put_MenuBar(vbool(flag));
        else if (name == "ToolBar" && isFlag)
            browser->put_ToolBar(flag ? VARIANT_TRUE : VARIANT_FALSE);
        else if (name == "Visible" && isFlag)
            browser->put_Visible(vbool(flag));
        else if (name == "Resizable" && isFlag)
            browser->put_Resizable(vbool(flag));
        else if (name == "StatusBar" && isFlag)
            browser->put_StatusBar(vbool(flag));
        else if (name == "AddressBar" && isFlag)
            browser->put_AddressBar(vbool(flag));
        else if (name == "FullScreen" && isFlag)
            browser->put_FullScreen(vbool(flag));
        else if (name == "Navigate" && text)
            WebBrowser::navigate(browser, *text);
        else
            break;  // unknown name or wrong type: the rest is not applied
    }
}
}  // namespace

IWebBrowser2* IE::create(IWebBrowser2* browser, const std::vector<Option>& options) {
    if (browser) {
        applyOptions(browser, options);
        return browser;
    }
    auto made = com::ComRef<IWebBrowser2>::adopt(createInstance(CLSCTX_LOCAL_SERVER));
    if (!made) throw core::IEException("Create IE instance failed");
    try {
        applyOptions(made.get(), options);
    } catch (...) {
        // The browser made here is a process of its own with a window: one
        // that an option refuses (a Navigate text that is not UTF-8 raises)
        // is closed and given back, not left where nobody can reach it.
        made->Quit();
        throw;
    }
    return made.detach();
}

IE::IE() : browser(createInstance(CLSCTX_LOCAL_SERVER)) {}

IE::~IE() {
    if (browser) {
        browser->Quit();
        Core::releaseObject(browser);
        browser = nullptr;
    }
}

bool IE::navigate(std::string_view address) { return browser && WebBrowser::navigate(browser, address); }
bool IE::setVisible(bool v) { return browser && browser->put_Visible(vbool(v)) == S_OK; }
bool IE::setLeft(int32_t px) { return browser && browser->put_Left(px) == S_OK; }
bool IE::setTop(int32_t px) { return browser && browser->put_Top(px) == S_OK; }
bool IE::setWidth(int32_t px) { return browser && browser->put_Width(px) == S_OK; }
bool IE::setHeight(int32_t px) { return browser && browser->put_Height(px) == S_OK; }
bool IE::setStatusBar(bool v) { return browser && browser->put_StatusBar(vbool(v)) == S_OK; }
bool IE::setToolBar(bool v) { return browser && browser->put_ToolBar(v ? VARIANT_TRUE : VARIANT_FALSE) == S_OK; }
bool IE::setMenuBar(bool v) { return browser && browser->put_MenuBar(vbool(v)) == S_OK; }
bool IE::setFullScreen(bool v) { return browser && browser->put_FullScreen(vbool(v)) == S_OK; }

std::string IE::navigateAndWait() {
    if (!browser || url.empty()) return {};
    // The wait dispatches messages, and a handler may delete this object (its
    // destructor quits and releases the browser): the wait and the reading
    // after it use a reference of their own and never this object.
    const auto held = com::ComRef<IWebBrowser2>::retain(browser);
    navigate(url);
    waitForDocument(kNavigateWaitMs, true, held.get());
    const auto body = com::ComRef<IHTMLElement>::adopt(getBodyOfBrowser(held.get()));
    return getInnerText(body.get());
}

}  // namespace vexa::sys::win32::ie
