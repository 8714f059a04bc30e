// The page pane on its own, over a composite of a real window.
#include <gtest/gtest.h>

#include <windows.h>

#include "kit/KIT.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "ql/Quillory/PagePane.h"

namespace {

using kit::KIT;
using kit::widgets::Composite;
using kit::widgets::test::WidgetFixture;
using ql::Quillory::PagePane;

using PagePaneTest = WidgetFixture;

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

}  // namespace
