// What the browser pane shows, decided in one place.
//
// Every request for the pane (the start page, a program's page with the visit
// of its home address before it, a category, the download page) is answered
// here in the order the user made them: the newest request wins, and a step
// an older one still had to take (the rest of a visit, a load waiting for the
// browser's document, the start page) is dropped, never shown. Nothing here
// waits: each step is a timer on the window's event loop, so keys, clicks and
// a close are handled between steps, never inside one.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kit/kithelper/Object.h"
#include "kit/widgets/Composite.h"
#include "vexa/sys/win32/com/Core.h"

namespace ql::Quillory {

class PagePane : public kit::kithelper::Object {
public:
    // How long after a program's selection its built page replaces its home
    // address: the visit's second runs from the selection, its rest included.
    static constexpr int kHomeVisitMs = 1000;
    // How long a program must stay selected before its home address is
    // visited or its page shown: a program the user passes with quick key
    // presses is never visited, and the pane keeps what it showed.
    static constexpr int kRestMs = 300;
    static_assert(kRestMs < kHomeVisitMs, "the home address is shown for what is left of the visit after the rest");

    // `pane` is the composite the browser's window is placed into: watched,
    // not owned (the window owns both).
    explicit PagePane(kit::widgets::Composite* pane);

    // Starts the browser in the pane, once, and shows the start page unless
    // a page was asked for meanwhile. Returns at once: the browser's process
    // is started on a thread of its own (it takes a second or more, which the
    // window spends answering the user), and its first document is waited
    // for on timers.
    void start(const std::string& startPage);
    // A new selection: whatever an earlier request was still to show is
    // dropped. A category keeps the page shown before, and takes the pane
    // back from a program's home address it was still visiting. A program
    // is shown once it has stayed selected for kRestMs.
    void newSelection(bool program);
    // The newest request's page is shown after this address, from the end
    // of the rest until kHomeVisitMs after the selection. Returns at once.
    bool visitFirst(const std::string& address);
    // The newest request's page: once its selection has rested, after its
    // visit, if it asked for one.
    void showPage(const std::string& html);
    // An address the user asked for (Download): a request of its own, the
    // newest. Said in the status line when no browser can show it.
    void showAddress(const std::string& address);
    // True when the browser was given what the newest request asked for and
    // no step is pending.
    bool settled() const;
    // Ends the browser (one still starting once it has started); pending
    // steps are dropped and none is taken after.
    void close();
    ~PagePane() override;

protected:
    // Runs `step` on the window's event loop after `ms`, unless this pane or
    // its window has gone by then. Every wait of the pane is one of these
    // (virtual: a test follows the pane's waits on a clock of its own).
    virtual void later(int ms, std::function<void(PagePane&)> step);

private:
    // A page built here, an address the browser goes to, or the home
    // address it visits on its way to a program's page.
    struct Answer {
        enum class Kind { None, Page, Address, Visit } kind = Kind::None;
        std::string text;
        bool operator==(const Answer&) const = default;
    };
    enum class Phase { Idle, Starting, Ready, Gone };

    // Gives the browser what the newest request wants now.
    void apply();
    void give(const Answer& answer);
    void loadWhenReady(const std::string& page, uint64_t load, int attempt);
    void awaitStarted();
    void awaitFirstDocument(int attempt);
    // The browser the starting thread made, on the window's thread; null
    // when it could not be made. Waits for that thread to end.
    vexa::sys::win32::com::ComRef<IWebBrowser2> takeStarted();
    void fitToPane();
    bool paneGone() const;

    // What the thread that starts the browser's process hands over.
    struct Starting {
        std::mutex lock;
        bool done = false;
        IStream* browser = nullptr;  // the browser, marshalled to the window's thread; owned
    };
    std::shared_ptr<Starting> starting_;
    std::thread starter_;
    kit::kithelper::WeakRef<kit::widgets::Composite> pane_;
    Phase phase_ = Phase::Idle;
    uint64_t request_ = 0;  // the newest request's number
    Answer answer_;  // what the pane shows once the newest request's steps are done
    Answer given_;  // what the browser was last given
    bool loading_ = false;  // a page waits for the browser's document
    uint64_t load_ = 0;  // the number of the page last given
    std::string visit_;  // the newest request's home address, shown before its page
    bool visiting_ = false;  // the browser was sent to visit_ and its time runs
    bool visitOver_ = false;  // kHomeVisitMs have passed since the newest selection
    Answer next_;  // the newest request's page, which becomes answer_ once its visit is done
    bool resting_ = false;  // a program was selected less than kRestMs ago: nothing of it is shown yet
    bool awaitingPage_ = false;  // a program was selected and its page is still being built
};

}  // namespace ql::Quillory
