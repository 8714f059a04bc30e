// A drop target driven through its IDropTarget as OLE drives it: which
// events its listeners see with which operations and data types, what
// effect OLE is told, and the data of a drop.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "PeerDataObject.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DropTarget.h"
#include "kit/dnd/DropTargetListener.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "support/KitErrors.h"

using namespace kit;
using namespace kit::dnd;
using namespace kit::widgets;
using namespace kit::widgets::test;
using dnd_test::PeerData;
using Text = kithelper::ArrayWrapperT<char>;

namespace {

struct Seen {
    int type;
    int detail;
    int operations;
    int format;
    std::string data;
};

// Records every event; answers through `overDetail` in dragOver when set.
struct Recorder final : Object, DropTargetListener {
    std::vector<Seen> seen;
    int overDetail = -1;
    void record(int type, DropTargetEvent* e) {
        auto* text = dynamic_cast<const Text*>(e->data.get());
        seen.push_back({type, e->detail, e->operations, e->dataType ? e->dataType->formatId : 0,
                        text ? text->array : ""});
    }
    void dragEnter(DropTargetEvent* e) override { record(DND::DragEnter, e); }
    void dragLeave(DropTargetEvent* e) override { record(DND::DragLeave, e); }
    void dragOperationChanged(DropTargetEvent* e) override { record(DND::DragOperationChanged, e); }
    void dragOver(DropTargetEvent* e) override {
        if (overDetail >= 0) e->detail = overDetail;
        record(DND::DragOver, e);
    }
    void drop(DropTargetEvent* e) override { record(DND::Drop, e); }
    void dropAccept(DropTargetEvent* e) override { record(DND::DropAccept, e); }
};

struct DropTargetTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        canvas = Canvas::create(shell.get(), 0);
        peer = new PeerData;
        // "dropped" as UTF-16 with its terminator.
        std::vector<uint8_t> units;
        for (char c : std::string("dropped")) units.insert(units.end(), {static_cast<uint8_t>(c), 0});
        units.insert(units.end(), {0, 0});
        peer->blocks[CF_UNICODETEXT] = units;
        recorder = make<Recorder>();
    }
    void TearDown() override {
        EXPECT_EQ(peer->refCount(), 1);  // every reference the target took was given back
        peer->Release();
        WidgetFixture::TearDown();
    }
    Ref<DropTarget> makeTarget(int style) {
        auto target = DropTarget::create(canvas.get(), style);
        target->setTransfer({TextTransfer::getInstance()});
        target->addDropListener(recorder.get());
        return target;
    }
    Ref<Canvas> canvas;
    PeerData* peer = nullptr;
    Ref<Recorder> recorder;
};

TEST_F(DropTargetTest, EnterOverAndDropCarryTheOperationsTheKeysAndListenersChose) {
    auto target = makeTarget(DND::OperationCopy | DND::OperationMove);
    IDropTarget* ole = target->dropTarget();
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    ASSERT_EQ(ole->DragEnter(peer->comPtr(), MK_LBUTTON | MK_CONTROL, POINTL{5, 6}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(ole->DragOver(MK_LBUTTON, POINTL{7, 8}, &effect), S_OK);  // Ctrl released
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(ole->DragOver(MK_LBUTTON, POINTL{9, 9}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(ole->Drop(peer->comPtr(), 0, POINTL{9, 9}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));

    const std::vector<std::pair<int, int>> expected = {
        {DND::DragEnter, DND::OperationCopy},
        {DND::DragOperationChanged, DND::OperationMove},
        {DND::DragOver, DND::OperationMove},
        {DND::DragLeave, DND::OperationNone},
        {DND::DropAccept, DND::OperationMove},
        {DND::Drop, DND::OperationMove},
    };
    ASSERT_EQ(recorder->seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorder->seen[i].type, expected[i].first) << i;
        EXPECT_EQ(recorder->seen[i].detail, expected[i].second) << i;
    }
    EXPECT_EQ(recorder->seen[0].operations, DND::OperationCopy | DND::OperationMove);
    EXPECT_EQ(recorder->seen[0].format, CF_UNICODETEXT);
    EXPECT_EQ(recorder->seen.back().data, "dropped");
    target->dispose();
}

TEST_F(DropTargetTest, RefusedSourcesAndOperationsOutsideTheAllowedOnes) {
    auto target = makeTarget(0);  // move only
    IDropTarget* ole = target->dropTarget();
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(ole->DragEnter(peer->comPtr(), MK_LBUTTON, POINTL{1, 1}, &effect), S_FALSE);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(recorder->seen.empty());
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(ole->DragOver(MK_LBUTTON, POINTL{1, 1}, &effect), S_FALSE);  // no accepted entry

    effect = DROPEFFECT_MOVE;
    ASSERT_EQ(ole->DragEnter(peer->comPtr(), MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    recorder->overDetail = DND::OperationLink;  // not allowed
    effect = DROPEFFECT_MOVE;
    ASSERT_EQ(ole->DragOver(MK_LBUTTON, POINTL{2, 2}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(ole->DragLeave(), S_OK);
    EXPECT_EQ(ole->DragLeave(), S_FALSE);

    auto* foreign = new PeerData;
    foreign->blocks[CF_BITMAP] = {1};
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(ole->DragEnter(foreign->comPtr(), MK_LBUTTON, POINTL{1, 1}, &effect), S_FALSE);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(foreign->Release(), 0u);
    target->dispose();
}

TEST_F(DropTargetTest, OneDropTargetPerControlAndItGoesWithTheControl) {
    auto first = makeTarget(DND::OperationCopy);
    kit_test::Outcome o = kit_test::raised([&] { (void)DropTarget::create(canvas.get(), DND::OperationCopy); });
    EXPECT_EQ(o.kind, kit_test::Raised::Error);
    EXPECT_EQ(o.message, "Cannot initialize Drop");
    first->dispose();
    auto second = DropTarget::create(canvas.get(), DND::OperationCopy);
    EXPECT_EQ(second->getControl(), canvas.get());
    // Held after a drop, the source is still given back when the target goes.
    second->setTransfer({TextTransfer::getInstance()});
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(second->dropTarget()->DragEnter(peer->comPtr(), MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
    canvas->dispose();
    EXPECT_TRUE(second->isDisposed());
    EXPECT_EQ(second->dropTarget(), nullptr);
}

}  // namespace
