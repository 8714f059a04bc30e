/*
 * Checks that showWhile runs its work once and puts one system cursor on the open shells only
 * while that work runs. Afterwards it resets them to the default cursor and drops its keyed
 * marker, also when the work throws or calls showWhile again. The fixture's wait() gives the
 * cursor the shells are compared against during the work, and showWhile wraps a lambda as a
 * runnable.
 */
#include <gtest/gtest.h>

#include <thread>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/BusyIndicator.h"
#include "kit/graphics/Cursor.h"

namespace kit::custom {
namespace {

using widgets::test::expectError;
using widgets::test::WidgetFixture;

struct BusyIndicatorTest : WidgetFixture {
    graphics::Cursor* wait() { return display->getSystemCursor(1).get(); }
    template <typename F>
    void showWhile(F work) {
        BusyIndicator::showWhile(display.get(), kithelper::Runnable::fromDelegate(std::move(work)).get());
    }
};

TEST_F(BusyIndicatorTest, ShellsWaitOnlyWhileTheWorkRuns) {
    // A second system cursor gives the shell a cursor of its own before the run.
    auto own = display->getSystemCursor(2);
    shell->setCursor(own.get());
    int runs = 0;
    showWhile([&] {
        runs++;
        EXPECT_EQ(shell->getCursor().get(), wait());
    });
    EXPECT_EQ(runs, 1);
    // The indicator does not restore a cursor the shell had before: it clears it.
    EXPECT_EQ(shell->getCursor(), nullptr) << "the default cursor, not the shell's own";
    EXPECT_EQ(shell->getKeyedData("KIT BusyIndicator"), nullptr);
}

TEST_F(BusyIndicatorTest, NestedCallsLeaveTheOuterMarksAndMarkOnlyNewShells) {
    Ref<widgets::Shell> dialog;
    showWhile([&] {
        dialog = widgets::Shell::create(display.get(), KIT::SHELL_TRIM);
        // Only shells open when a call starts are marked, so a shell created inside the work has
        // no cursor until a nested call.
        EXPECT_EQ(dialog->getCursor(), nullptr) << "opened during the work: not marked by the outer call";
        showWhile([&] {
            EXPECT_EQ(dialog->getCursor().get(), wait());
            EXPECT_EQ(shell->getCursor().get(), wait());
        });
        EXPECT_EQ(dialog->getCursor(), nullptr) << "the inner call resets what it marked";
        EXPECT_EQ(shell->getCursor().get(), wait()) << "the outer call's mark stays";
    });
    EXPECT_EQ(shell->getCursor(), nullptr);
    dialog->dispose();
}

TEST_F(BusyIndicatorTest, AFailingRunStillPutsTheCursorsBack) {
    struct WorkFailed {};
    EXPECT_THROW(showWhile([] { throw WorkFailed{}; }), WorkFailed);
    EXPECT_EQ(shell->getCursor(), nullptr);
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { BusyIndicator::showWhile(display.get(), nullptr); });
}

TEST_F(BusyIndicatorTest, WithoutADisplayTheWorkRunsOnce) {
    int runs = 0;
    auto work = kithelper::Runnable::fromDelegate([&] { runs++; });
    // The call is made from a separate thread with a null display, and the work must still run
    // exactly once.
    std::thread([&] { BusyIndicator::showWhile(nullptr, work.get()); }).join();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace kit::custom
