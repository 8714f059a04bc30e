// Drop targets, drag sources and the clipboard made and ended, many times, in
// each way they end; afterwards the process holds what it held before
// (support/Lifetimes.h), the COM objects they hand the system among it: a
// target's IDropTarget, a source's IDropSource and the clipboard's data
// objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/dnd/Clipboard.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DragSource.h"
#include "kit/dnd/DropTarget.h"
#include "kit/dnd/DropTargetEffect.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Canvas.h"
#include "support/LifetimeWays.h"

namespace {

using namespace kit::dnd;
using namespace qltest::lifetimes::widget_ways;
using kit::widgets::Canvas;
using qltest::lifetimes::Row;
using Text = kit::kithelper::ArrayWrapperT<char>;

// A drop target or a drag source on a control of its own, which holds it.
template <class W>
Made onControl(Composite* parent) {
    Ref<Canvas> control = Canvas::create(parent, KIT::NONE);
    Ref<W> w = W::create(control.get(), DND::OperationCopy | DND::OperationMove);
    w->setTransfer({TextTransfer::getInstance()});
    return {w, control};
}

const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"kit::dnd::DropTarget", ways(onControl<DropTarget>)},
        {"kit::dnd::DragSource", ways(onControl<DragSource>)},
        {"kit::dnd::Clipboard",
         {{"disposed", [] { kit::kithelper::make<Clipboard>(Ref<kit::widgets::Display>(display()))->dispose(); }},
          {"its contents set and cleared, then its last reference dropped",
           [] {
               auto c = kit::kithelper::make<Clipboard>(Ref<kit::widgets::Display>(display()));
               c->setContents({kit::kithelper::make<Text>("\xCE\xA9 copied")}, {TextTransfer::getInstance()});
               c->clearContents();
           },
           10, "each run hands the system clipboard a data object"}}},
    };
    return r;
}

TEST(DndLifetimes, EndingLeavesNothingBehind) { EXPECT_EQ(qltest::lifetimes::widgetLeaks(rows()), ""); }

}  // namespace
