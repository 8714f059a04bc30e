// Input as a user makes it: check boxes, headers, expanders, tool items and
// links clicked with the real pointer, keys typed with modifiers and the
// wheel turned, each with its events checked (support/InputUser.h).
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "support/InputDividers.h"
#include "support/InputUser.h"

namespace kit::widgets {
namespace {

TEST(InputUser, EachInputDoesWhatItsRowSays) {
    Ref<Display> display = Display::getDefault();
    for (const std::string& failure : input::run(display.get(), input::widgetRows())) ADD_FAILURE() << failure;
}

TEST(InputUser, DividersMoveAsTheirRowsSay) {
    Ref<Display> display = Display::getDefault();
    for (const std::string& failure : input::run(display.get(), input::dividerRows())) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace kit::widgets
