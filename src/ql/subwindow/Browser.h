// The browser pane: Internet Explorer started as a process of its own over
// COM automation, stripped of its bars and made a child window of the main
// window's browser pane. One browser per process.
//
// When the browser cannot be created, or its process has ended, that is
// logged once and every operation here does nothing from then on: no other
// browser is started and the pane keeps what it shows.
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>

#include <functional>
#include <string>

#include "vexa/sys/win32/com/Core.h"

namespace ql::subwindow::Browser {

// A new browser (its own process), not yet the pane's; null when it cannot
// be made. Asked twice: a browser server that ended without taking its
// class back (under Wine, one that was killed) can still stand for the
// class, and the one request that meets it fails; the next starts a new
// server. Any thread of a COM apartment.
vexa::sys::win32::com::ComRef<IWebBrowser2> make();
// The browser, created on the first call and made a child of `pane` (the
// main window's browser pane; null leaves it a window of its own); null when
// it could not be created or is gone. Later calls return it as it is.
IWebBrowser2* create(HWND pane = nullptr);
// The same with a browser made elsewhere (null when it could not be made):
// it becomes the browser unless one exists already, when it is ended.
IWebBrowser2* adopt(vexa::sys::win32::com::ComRef<IWebBrowser2> made, HWND pane);
// Sends the browser to the address; returns at once. Nothing before the
// browser is created: it is made in its pane, never by a navigation.
void navigate(const std::string& address);
// The same for a visit the program makes by itself on its way to a page of
// its own (a program's home address before the program's page), not for an
// address the user asked for. The browser is told so in a property of its
// own, which a browser keeps and does nothing with: one that cannot show
// the address (the stand-in under Wine) then keeps the page it shows rather
// than saying the address was not opened.
void visit(const std::string& address);
// Replaces the document's content with the page (relative addresses resolve
// against the built pages' base address); waits up to 5 s for the document.
// A load that `abandoned` answers true for during that wait is given up: the
// page is no longer wanted, and never reaches the browser.
void loadHtml(const std::string& page, const std::function<bool()>& abandoned = nullptr);
// What a load that does not wait found.
enum class Load { Done, NoDocumentYet, Unusable };
// Replaces the document's content with the page when the browser has its
// document now; never waits (the caller asks again later for NoDocumentYet).
Load loadHtmlNow(const std::string& page);
// Waits up to 5 s for the first document and hooks its context menu.
void waitAndHookDocument();
// Hooks the context menu of the document the browser has now; false when it
// has none yet (or no browser is usable).
bool hookDocumentNow();
// Hooks the document's context menu so that it answers `result`; false when
// no sink could be made.
bool hookDocument(IDispatch* document, bool result);
bool hookContextMenu(IHTMLDocument2* document, bool result);
// Puts the browser window back, hides it and ends its process, when it still
// runs; the browser is not used afterwards.
void close();
// Fixed size of the browser window inside the pane.
void resize();
// The browser window fills a pane of that size (its top edge, placed above
// the pane's top, stays out of sight).
void fit(int width, int height);

// True while a browser is held and its window exists.
bool isAlive();
// When the browser's window has gone (its process ended) since it was last
// used: that is logged and shown in the status line, the browser is
// dropped, and the answer is true. Cheap enough to ask every second.
bool checkEnded();
// Why pages cannot be shown ("the browser has ended; ..."), once the browser
// could not be made or has ended; empty before that.
const std::string& unavailable();
// The browser's window (null before create or after close).
HWND window();

}  // namespace ql::subwindow::Browser
