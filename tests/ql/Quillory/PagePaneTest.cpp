// The page pane on its own, over a composite of a real window, with the
// browser stand-in in it.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "StandIn.h"
#include "support/TimeScale.h"
#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "ql/Quillory/PagePane.h"
#include "ql/subwindow/Browser.h"
#include "vexa/sys/win32/com/Init.h"

namespace {

using kit::KIT;
using kit::widgets::Composite;
using kit::widgets::test::WidgetFixture;
using ql::Quillory::PagePane;

struct PagePaneTest : WidgetFixture {
    // Runs the event loop until `done` (at most as long as the browser's
    // process may take to start on a loaded seat).
    bool pumpUntil(const std::function<bool()>& done) {
        for (const DWORD end = GetTickCount() + static_cast<DWORD>(qltest::scaledMs(20000));
             GetTickCount() < end && !done();)
            if (!display->readAndDispatch()) Sleep(5);
        return done();
    }
};

// Requests that come once the pane's composite has gone (a selection made
// while the window is being disposed) are dropped: none of them schedules
// a step on the disposed composite.
TEST_F(PagePaneTest, RequestsAfterThePaneHasGoneAreDropped) {
    auto composite = Composite::create(shell.get(), KIT::NONE);
    auto pane = kit::kithelper::make<PagePane>(composite.get());
    composite->dispose();
    EXPECT_NO_THROW(pane->newSelection(true));
    EXPECT_NO_THROW(pane->start("<p>start</p>"));
    kit::widgets::test::pump(display.get());
}

// A pane that follows its waits on a clock of its own: a step runs at the
// sum of the waits that led to it, counted from the last request made
// outside a step (whatever the machine's load does to the real timers).
struct ClockedPane : PagePane {
    using PagePane::PagePane;
    int now = 0;  // the clock of the step running; set to 0 for a request from outside
    int settledAt = -1;  // the clock of the first step after which the pane was settled
    void later(int ms, std::function<void(PagePane&)> step) override {
        const int due = now + ms;
        PagePane::later(ms, [due, step = std::move(step)](PagePane& self) {
            auto& pane = static_cast<ClockedPane&>(self);
            pane.now = due;
            step(self);
            if (pane.settledAt < 0 && pane.settled()) pane.settledAt = due;
        });
    }
};

// One of the stand-in's properties: the text it shows, what it was asked.
std::string standin(const wchar_t* property) {
    IWebBrowser2* browser = ql::subwindow::Browser::create();
    if (!browser) return {};
    const std::wstring text = qltest::standinProperty(browser, property);
    return kit::internal::win32::OS::fromWide(text.c_str(), static_cast<int>(text.size()));
}
std::string shownText() { return standin(L"standin.text"); }

// A program selected with a home address: its page comes as soon after the
// selection as the visit allows, the rest before the visit included in the
// visit's second. The browser goes to the address, and the stand-in, which
// cannot open it, keeps the page it shows meanwhile: nothing tells of an
// address not opened.
TEST_F(PagePaneTest, AProgramsPageComesWhenItsVisitEnds) {
    vexa::sys::win32::com::Init::initialize();
    ASSERT_EQ(qltest::registerStandin(), 0);
    auto composite = Composite::create(shell.get(), KIT::NONE);
    composite->setBounds(0, 0, 300, 200);
    shell->open();
    auto pane = kit::kithelper::make<ClockedPane>(composite.get());
    pane->start("<p>Start.</p>");
    ASSERT_TRUE(pumpUntil([&] { return pane->settled() && shownText().find("Start.") != std::string::npos; }))
        << "no start page: " << shownText();

    pane->settledAt = -1;
    pane->now = 0;
    pane->newSelection(true);
    ASSERT_TRUE(pane->visitFirst("http://home.example.com/"));
    pane->showPage("<p>The program.</p>");
    std::string shown;  // each text the pane showed in turn, one a line
    ASSERT_TRUE(pumpUntil([&] {
        if (const std::string text = shownText(); shown.empty() || !shown.ends_with(text + "\n")) shown += text + "\n";
        return pane->settledAt >= 0;
    })) << "the page did not come";
    EXPECT_NE(shownText().find("The program."), std::string::npos) << shownText();
    EXPECT_LE(pane->settledAt, PagePane::kHomeVisitMs) << "ms of waits from the selection to its page";
    const std::string asked = standin(L"standin.log");
    EXPECT_NE(asked.find("Navigate http://home.example.com/\nKept http://home.example.com/\n"), std::string::npos)
        << "the home address was not visited as the program's own visit:\n"
        << asked;
    EXPECT_EQ(shown, "Start.\nThe program.\n") << "the pane showed, in turn:\n" << shown;

    pane->close();
    kit::widgets::test::pump(display.get());
    qltest::endStandin();
}

}  // namespace
