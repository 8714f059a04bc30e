// Every public operation of every widget and item, called on a disposed
// widget ("Widget is disposed") and with null for each object parameter
// ("Argument cannot be null"). The operations come from the headers
// (DisposedCalls.inc, see support/DisposedCalls.h).
#include <gtest/gtest.h>

#include "kit/widgets/Label.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/List.h"
#include "kit/widgets/ProgressBar.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Text.h"
#include "support/DisposedWidgets.h"
#include "support/MessageHandlers.h"
#include "support/WidgetNativeHelpers.h"

#include "DisposedCalls.inc"

using namespace api_calls;
using namespace api_calls::widgets_made;
using kit::KIT;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// A shell's close message ends it, and handlers run after it would see a
// shell no window sends to: each call has a shell of its own.
Sample shellOfItsOwn() {
    Sample s = widgetSample<Shell>(shell);
    s.samplePerCall = true;
    return s;
}

const Samples& samples() {
    static const Samples s = {
        {"kit::widgets::Button", widgetSample<Button>(button)},
        {"kit::widgets::Canvas", widgetSample<Canvas>(canvas)},
        {"kit::widgets::Caret", widgetSample<Caret>(caret)},
        {"kit::widgets::Composite", widgetSample<Composite>(composite)},
        {"kit::widgets::CoolBar", widgetSample<CoolBar>(coolBar)},
        {"kit::widgets::CoolItem", widgetSample<CoolItem>(coolItem)},
        {"kit::widgets::IME", widgetSample<IME>(ime)},
        {"kit::widgets::Label", widgetSample<Label>([] { return Label::create(sampleShell(), KIT::NONE); })},
        {"kit::widgets::Link", widgetSample<Link>([] { return Link::create(sampleShell(), KIT::NONE); })},
        {"kit::widgets::List", widgetSample<List>([] { return List::create(sampleShell(), KIT::MULTI); })},
        {"kit::widgets::Menu", widgetSample<Menu>(popUp)},
        {"kit::widgets::MenuItem", widgetSample<MenuItem>(menuItem)},
        {"kit::widgets::ProgressBar",
         widgetSample<ProgressBar>([] { return ProgressBar::create(sampleShell(), KIT::NONE); })},
        {"kit::widgets::Sash", widgetSample<Sash>([] { return Sash::create(sampleShell(), KIT::NONE); })},
        {"kit::widgets::ScrollBar", widgetSample<ScrollBar>([] {
             return ScrollBar::create(Composite::create(sampleShell(), KIT::H_SCROLL).get(), KIT::HORIZONTAL);
         })},
        {"kit::widgets::Shell", shellOfItsOwn()},
        {"kit::widgets::Table", widgetSample<Table>(table)},
        {"kit::widgets::TableColumn", widgetSample<TableColumn>(tableColumn)},
        {"kit::widgets::TableItem", widgetSample<TableItem>(tableItem)},
        {"kit::widgets::Text", widgetSample<Text>([] { return Text::create(sampleShell(), KIT::SINGLE); })},
        {"kit::widgets::ToolBar", widgetSample<ToolBar>(toolBar)},
        {"kit::widgets::ToolItem", widgetSample<ToolItem>(toolItem)},
        {"kit::widgets::ToolTip", widgetSample<ToolTip>(toolTip)},
        {"kit::widgets::Tray", widgetSample<Tray>([] { return Tray::create(sampleDisplay(), KIT::NONE); })},
        {"kit::widgets::TrayItem", widgetSample<TrayItem>(trayItem)},
        {"kit::widgets::Tree", widgetSample<Tree>(tree)},
        {"kit::widgets::TreeColumn", widgetSample<TreeColumn>(treeColumn)},
        {"kit::widgets::TreeItem", widgetSample<TreeItem>(treeItem)},
    };
    return s;
}

// The widgets layer's exceptions live with its samples' helpers, which the
// layers above share (support/DisposedWidgets.h).
const Exceptions& answersDisposed() {
    static const Exceptions e = [] {
        Exceptions all = messageHandlersOfDisposed(calls);
        all.insert(widgetsAnswerDisposed().begin(), widgetsAnswerDisposed().end());
        all.insert(widgetNativeHelpersOfDisposed().begin(), widgetNativeHelpersOfDisposed().end());
        return all;
    }();
    return e;
}
const Exceptions& takesNull() {
    static const Exceptions e = [] {
        Exceptions all = messagesWithoutRecords(calls);
        all.insert(widgetsTakeNull().begin(), widgetsTakeNull().end());
        all.insert(widgetNativeHelpersTakeNull().begin(), widgetNativeHelpersTakeNull().end());
        for (const auto& [key, excuse] : widgetNativeHelpersNotGivenNull()) all.insert_or_assign(key, excuse);
        return all;
    }();
    return e;
}

QL_DISPOSED_AND_NULL_TESTS(WidgetsDisposed, answersDisposed(), takesNull())

}  // namespace
