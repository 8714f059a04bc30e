#include "ql/Quillory/PagePane.h"

#include <utility>

#include "kit/KIT.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "ql/subwindow/Browser.h"
#include "ql/utils.h"

namespace ql::Quillory {

namespace Browser = subwindow::Browser;
using kit::KIT;

namespace {

// How often the browser's document is looked for, and how long: a browser
// process still starting gives it within moments, and one that never does
// is given up on after five seconds, as a load always was.
constexpr int kDocumentPollMs = 50;
// How often the window looks whether the browser's process has started.
constexpr int kStartPollMs = 20;
constexpr int kDocumentPolls = 100;
// How often the browser is looked at: its process can be ended from outside,
// leaving the pane empty, and that is told within about this time.
constexpr int kBrowserWatchMs = 1000;

}  // namespace

PagePane::PagePane(kit::widgets::Composite* pane) : pane_(pane) {
    // The browser's window fills the pane whatever its size: the sash and a
    // resize from outside change it.
    pane->addListener(
        KIT::Resize,
        kit::widgets::Listener::dgListener([self = kit::kithelper::WeakRef<PagePane>(this)](kit::widgets::Event*) {
            if (auto held = self.lock()) held->fitToPane();
        }).get());
}

bool PagePane::paneGone() const {
    auto pane = pane_.lock();
    return !pane || pane->isDisposed();
}

void PagePane::later(int ms, std::function<void(PagePane&)> step) {
    auto pane = pane_.lock();
    if (!pane || pane->isDisposed()) return;
    pane->getDisplay()->timerExec(ms, kit::kithelper::Runnable::fromDelegate(
                                          [self = kit::kithelper::WeakRef<PagePane>(this), step = std::move(step)] {
                                              auto held = self.lock();
                                              if (held && held->phase_ != Phase::Gone && !held->paneGone()) step(*held);
                                          }));
}

void PagePane::fitToPane() {
    auto pane = pane_.lock();
    if (phase_ == Phase::Idle || phase_ == Phase::Gone || !pane || pane->isDisposed()) return;
    const auto area = pane->getClientArea();
    Browser::fit(area.width, area.height);
}

void PagePane::start(const std::string& startPage) {
    if (phase_ != Phase::Idle || paneGone()) return;
    phase_ = Phase::Starting;
    // A page asked for before the browser could show it is newer than the
    // start page, which then never shows.
    if (answer_.kind == Answer::Kind::None) answer_ = {Answer::Kind::Page, startPage};
    starting_ = std::make_shared<Starting>();
    starter_ = std::thread([starting = starting_] {
        IStream* browser = nullptr;
        try {
            // A thread of the process's free-threaded apartment: the browser
            // is handed to the window's thread through a stream.
            const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            if (SUCCEEDED(init)) {
                {
                    const auto made = Browser::make();
                    if (made && FAILED(CoMarshalInterThreadInterfaceInStream(IID_IWebBrowser2, made.get(), &browser)))
                        browser = nullptr;
                }
                CoUninitialize();
            }
        } catch (...) {
            // Nothing is thrown here; a browser that could not be made is told by the window.
        }
        const std::lock_guard<std::mutex> held(starting->lock);
        starting->browser = browser;
        starting->done = true;
    });
    awaitStarted();
}

void PagePane::awaitStarted() {
    {
        const std::lock_guard<std::mutex> held(starting_->lock);
        if (!starting_->done) {
            later(kStartPollMs, [](PagePane& self) { self.awaitStarted(); });
            return;
        }
    }
    auto pane = pane_.lock();
    if (!pane || pane->isDisposed()) return;  // close() or the destructor ends the browser
    if (!Browser::adopt(takeStarted(), pane->topHandle())) {
        phase_ = Phase::Gone;
        return;
    }
    fitToPane();
    Browser::navigate("about:blank");
    awaitFirstDocument(0);
}

vexa::sys::win32::com::ComRef<IWebBrowser2> PagePane::takeStarted() {
    if (starter_.joinable()) starter_.join();
    IStream* stream = nullptr;
    if (starting_) {
        const std::lock_guard<std::mutex> held(starting_->lock);
        stream = std::exchange(starting_->browser, nullptr);
    }
    IWebBrowser2* browser = nullptr;
    // The stream is released whether or not the browser comes out of it.
    if (stream && FAILED(CoGetInterfaceAndReleaseStream(stream, IID_IWebBrowser2, reinterpret_cast<void**>(&browser))))
        browser = nullptr;
    return vexa::sys::win32::com::ComRef<IWebBrowser2>::adopt(browser);
}

PagePane::~PagePane() {
    // A window that went without close(): a browser still starting is ended
    // once it runs, never left running.
    if (auto browser = takeStarted()) browser->Quit();
}

void PagePane::awaitFirstDocument(int attempt) {
    // The hook is made once, on the first document; without one after the
    // polls the pane goes on all the same, its loads waiting for a document.
    if (!Browser::hookDocumentNow() && attempt < kDocumentPolls && Browser::isAlive()) {
        later(kDocumentPollMs, [attempt](PagePane& self) { self.awaitFirstDocument(attempt + 1); });
        return;
    }
    phase_ = Phase::Ready;
    // Looks at the browser every kBrowserWatchMs while the pane lives and
    // the browser runs.
    struct Watch {
        static void next(PagePane& self) {
            if (!Browser::window() || Browser::checkEnded()) return;
            self.later(kBrowserWatchMs, next);
        }
    };
    Watch::next(*this);
    apply();
}

void PagePane::newSelection(bool program) {
    ++request_;
    visit_.clear();
    visiting_ = false;
    visitOver_ = false;
    next_ = {};
    awaitingPage_ = program;
    resting_ = program;
    if (!program) {
        apply();
        return;
    }
    // The page follows once the selection has rested, unless its build
    // failed: the pane must not be left on what an older request was showing.
    later(kRestMs, [request = request_](PagePane& self) {
        if (request != self.request_) return;
        self.resting_ = false;
        self.awaitingPage_ = false;
        self.apply();
    });
    // The visit ends a second after the selection, not a second after the
    // rest: the rest is part of the visit's wait, and the page comes as soon
    // after the user's step as the visit lets it. (A browser still starting
    // then shows the page without the visit.)
    later(kHomeVisitMs, [request = request_](PagePane& self) {
        if (request != self.request_) return;
        self.visitOver_ = true;
        self.visit_.clear();
        self.visiting_ = false;
        self.apply();
    });
}

bool PagePane::visitFirst(const std::string& address) {
    // A page built after its visit's time is over is shown at once.
    if (!visitOver_) visit_ = address;
    return true;
}

void PagePane::showPage(const std::string& html) {
    awaitingPage_ = false;
    next_ = {Answer::Kind::Page, html};
    apply();
}

void PagePane::showAddress(const std::string& address) {
    ++request_;
    visit_.clear();
    visiting_ = false;
    visitOver_ = false;
    next_ = {};
    resting_ = false;
    awaitingPage_ = false;
    answer_ = {Answer::Kind::Address, address};
    const std::string& why = Browser::unavailable();
    if (!why.empty()) {
        utils::error(why);
        return;
    }
    // The same address again is a new request: the browser goes there again.
    given_ = {};
    apply();
}

bool PagePane::settled() const {
    return phase_ == Phase::Gone || (phase_ == Phase::Ready && !resting_ && visit_.empty() && !loading_ &&
                                     !awaitingPage_ && next_.kind == Answer::Kind::None && given_ == answer_);
}

void PagePane::close() {
    phase_ = Phase::Gone;
    ++request_;
    // A browser started for a window that has gone is ended at once, never
    // left running: one still starting is waited for.
    if (auto browser = takeStarted()) browser->Quit();
    Browser::close();
}

void PagePane::apply() {
    // Taken up once the browser is ready, and once a program's selection has rested.
    if (phase_ != Phase::Ready || resting_) return;
    if (!visit_.empty()) {
        if (visiting_) return;  // the selection's visit timer ends it
        visiting_ = true;
        give({Answer::Kind::Visit, visit_});
        return;
    }
    if (next_.kind != Answer::Kind::None) answer_ = std::exchange(next_, {});
    if (answer_.kind != Answer::Kind::None && answer_ != given_) give(answer_);
}

void PagePane::give(const Answer& answer) {
    given_ = answer;
    loading_ = false;
    if (answer.kind == Answer::Kind::Address)
        Browser::navigate(answer.text);
    else if (answer.kind == Answer::Kind::Visit)
        Browser::visit(answer.text);
    else if (answer.kind == Answer::Kind::Page)
        loadWhenReady(answer.text, ++load_, 0);
}

void PagePane::loadWhenReady(const std::string& page, uint64_t load, int attempt) {
    loading_ = false;
    if (Browser::loadHtmlNow(page) != Browser::Load::NoDocumentYet) return;
    if (attempt >= kDocumentPolls) {
        utils::info("the browser did not take the page");
        return;
    }
    loading_ = true;
    later(kDocumentPollMs, [page, load, attempt](PagePane& self) {
        // Unless the browser was given something else meanwhile.
        if (load == self.load_ && self.loading_) self.loadWhenReady(page, load, attempt + 1);
    });
}

}  // namespace ql::Quillory
