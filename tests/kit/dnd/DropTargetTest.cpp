// A drop target driven through its IDropTarget as OLE drives it: which
// events its listeners see with which operations and data types, what
// effect OLE is told, and the data of a drop.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <string>
#include <tuple>
#include <vector>

#include "PeerDataObject.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DNDListener.h"
#include "kit/dnd/DropTarget.h"
#include "kit/dnd/DropTargetListener.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/kithelper/values.h"
#include "kit/dnd/DropTargetEffect.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "support/KitErrors.h"
#include "support/OddIid.h"

using namespace kit;
using namespace kit::dnd;
using namespace kit::widgets;
using namespace kit::widgets::test;
using dnd_test::PeerData;
using Text = kithelper::ArrayWrapperT<char>;

namespace {

// One listener call as the recorder saw it; format is 0 when the event carried no data type, and
// data is empty unless the event's data was a Text wrapper.
struct Seen {
    EventType type;
    int detail;
    int operations;
    int format;
    std::string data;
    Widget* item;
};

// Records every event; answers through `overDetail` in dragOver when set.
struct Recorder final : Object, DropTargetListener {
    // In the order the target called the listener, so tests can compare whole sequences against an
    // expected list.
    std::vector<Seen> seen;
    // Negative leaves the event's detail as the target set it. Otherwise dragOver overwrites it
    // before recording, so the Seen entry holds the listener's answer rather than the target's
    // proposal.
    int overDetail = -1;
    // Same rule as overDetail, for the feedback bits the tree and table effects act on.
    int overFeedback = -1;
    // Copies out everything a test checks, because the event and its data need not outlive the
    // call.
    void record(EventType type, DropTargetEvent* e) {
        auto* text = dynamic_cast<const Text*>(e->data.get());
        seen.push_back({type, e->detail, e->operations, e->dataType ? e->dataType->formatId : 0,
                        text ? text->array : "", e->item.get()});
    }
    void dragEnter(DropTargetEvent* e) override { record(DND::DragEnter, e); }
    void dragLeave(DropTargetEvent* e) override { record(DND::DragLeave, e); }
    void dragOperationChanged(DropTargetEvent* e) override { record(DND::DragOperationChanged, e); }
    // The answer is written before record, so the recorded detail is what the target is then
    // expected to turn into an OLE effect.
    void dragOver(DropTargetEvent* e) override {
        if (overDetail >= 0) e->detail = overDetail;
        if (overFeedback >= 0) e->feedback = overFeedback;
        record(DND::DragOver, e);
    }
    void drop(DropTargetEvent* e) override { record(DND::Drop, e); }
    void dropAccept(DropTargetEvent* e) override { record(DND::DropAccept, e); }
};

struct DropTargetTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        canvas = Canvas::create(shell.get(), 0);
        // The fixture's own reference; TearDown expects the count to be back at exactly this one.
        peer = new PeerData;
        // "dropped" as UTF-16 with its terminator.
        std::vector<uint8_t> units;
        // Each ASCII character followed by a zero byte is one little-endian UTF-16 unit. Seven
        // characters give 14 bytes, and the terminator makes 16.
        for (char c : std::string("dropped")) units.insert(units.end(), {static_cast<uint8_t>(c), 0});
        units.insert(units.end(), {0, 0});
        // Stored under CF_UNICODETEXT; the first test expects this block to come back as the
        // dropped text "dropped".
        peer->blocks[CF_UNICODETEXT] = units;
        recorder = make<Recorder>();
    }
    void TearDown() override {
        // Any AddRef the target made on DragEnter or Drop but never released would leave the count
        // above 1 here.
        EXPECT_EQ(peer->refCount(), 1);  // every reference the target took was given back
        peer->Release();
        WidgetFixture::TearDown();
    }
    // style is the set of operations the target allows. The recorder is the only listener, so seen
    // holds exactly what the target reported.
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

// Walks one full drag: enter with Ctrl held, release Ctrl, move without a key change, then drop.
TEST_F(DropTargetTest, EnterOverAndDropCarryTheOperationsTheKeysAndListenersChose) {
    auto target = makeTarget(DND::OperationCopy | DND::OperationMove);
    IDropTarget* ole = target->dropTarget();
    // The effect word is in/out: OLE offers the source's effects, and the target overwrites it
    // with the one it chose.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    ASSERT_EQ(ole->DragEnter(peer->comPtr(), MK_LBUTTON | MK_CONTROL, POINTL{5, 6}, &effect), S_OK);
    // Ctrl selects copy. Link is offered but not in the target's style, so it can never be chosen.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(ole->DragOver(MK_LBUTTON, POINTL{7, 8}, &effect), S_OK);  // Ctrl released
    // With Ctrl released the default becomes move. The expected list shows this call reported
    // DragOperationChanged instead of DragOver.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(ole->DragOver(MK_LBUTTON, POINTL{9, 9}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(ole->Drop(peer->comPtr(), 0, POINTL{9, 9}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));

    // Six events for four OLE calls. Drop reports DragLeave with no operation first, then
    // DropAccept and Drop with the operation in force.
    const std::vector<std::pair<EventType, int>> expected = {
        {DND::DragEnter, DND::OperationCopy},  {DND::DragOperationChanged, DND::OperationMove},
        {DND::DragOver, DND::OperationMove},   {DND::DragLeave, DND::OperationNone},
        {DND::DropAccept, DND::OperationMove}, {DND::Drop, DND::OperationMove},
    };
    ASSERT_EQ(recorder->seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorder->seen[i].type, expected[i].first) << i;
        EXPECT_EQ(recorder->seen[i].detail, expected[i].second) << i;
    }
    // Operations are what both sides allow: {copy, move, link} from the source and {copy, move}
    // from the style leave copy|move.
    EXPECT_EQ(recorder->seen[0].operations, DND::OperationCopy | DND::OperationMove);
    EXPECT_EQ(recorder->seen[0].format, CF_UNICODETEXT);
    // Only the drop carries decoded data; earlier events are recorded with an empty string.
    EXPECT_EQ(recorder->seen.back().data, "dropped");
    // Disposed inside the test so the target has given back the peer before TearDown checks its
    // count.
    target->dispose();
}

TEST_F(DropTargetTest, RefusedSourcesAndOperationsOutsideTheAllowedOnes) {
    // Style 0 allows only move, so a source offering only copy shares no operation with it.
    auto target = makeTarget(0);  // move only
    IDropTarget* ole = target->dropTarget();
    DWORD effect = DROPEFFECT_COPY;
    // A refused entry returns S_FALSE, sets no effect and reaches no listener.
    EXPECT_EQ(ole->DragEnter(peer->comPtr(), MK_LBUTTON, POINTL{1, 1}, &effect), S_FALSE);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(recorder->seen.empty());
    effect = DROPEFFECT_MOVE;
    // With no accepted entry, DragOver has no drag to continue and answers S_FALSE as well.
    EXPECT_EQ(ole->DragOver(MK_LBUTTON, POINTL{1, 1}, &effect), S_FALSE);  // no accepted entry

    effect = DROPEFFECT_MOVE;
    ASSERT_EQ(ole->DragEnter(peer->comPtr(), MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    // The listener answers with an operation outside the style; the target still returns S_OK but
    // tells OLE no effect.
    recorder->overDetail = DND::OperationLink;  // not allowed
    effect = DROPEFFECT_MOVE;
    ASSERT_EQ(ole->DragOver(MK_LBUTTON, POINTL{2, 2}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(ole->DragLeave(), S_OK);
    // The first leave ends the accepted drag. The second finds none and returns S_FALSE, so leave
    // is not idempotent in its result.
    EXPECT_EQ(ole->DragLeave(), S_FALSE);

    // A source with only a bitmap offers nothing the text transfer takes, so it is refused even
    // though move is allowed.
    auto* foreign = new PeerData;
    foreign->blocks[CF_BITMAP] = {1};
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(ole->DragEnter(foreign->comPtr(), MK_LBUTTON, POINTL{1, 1}, &effect), S_FALSE);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    // A count of 0 on the test's own release proves the refused entry kept no reference to the
    // source.
    EXPECT_EQ(foreign->Release(), 0u);
    target->dispose();
}

TEST_F(DropTargetTest, ASourceWhoseFormatListNeverEndsIsReadOnlySoFar) {
    auto target = makeTarget(DND::OperationCopy);
    // One pass where the wanted format never appears in the list, and one where it does.
    for (CLIPFORMAT format : {static_cast<CLIPFORMAT>(CF_BITMAP), static_cast<CLIPFORMAT>(CF_UNICODETEXT)}) {
        SCOPED_TRACE(format);
        auto* formats = new dnd_test::EndlessFormats(format);
        auto* endless = new PeerData;
        endless->endless = formats;
        endless->blocks = peer->blocks;
        DWORD effect = DROPEFFECT_COPY;
        (void)target->dropTarget()->DragEnter(endless->comPtr(), MK_LBUTTON | MK_CONTROL, POINTL{1, 1}, &effect);
        // The target must stop reading the enumerator before the helper's giveUp limit, whichever
        // format it offers.
        EXPECT_LT(formats->nexts, dnd_test::EndlessFormats::giveUp);  // stopped on its own
        // Only the pass that found CF_UNICODETEXT accepted the entry; the bitmap pass left no
        // drag, so its leave gets S_FALSE.
        EXPECT_EQ(target->dropTarget()->DragLeave(), format == CF_BITMAP ? S_FALSE : S_OK);
        // Both release counts reaching 0 show the target released the data object and the
        // enumerator even when the list never ended.
        EXPECT_EQ(endless->Release(), 0u);
        EXPECT_EQ(formats->Release(), 0u);
    }
    target->dispose();
}

TEST_F(DropTargetTest, OneDropTargetPerControlAndItGoesWithTheControl) {
    auto first = makeTarget(DND::OperationCopy);
    // A control takes only one drop target, and a second create raises with this exact message.
    kit_test::Outcome o = kit_test::raised([&] { (void)DropTarget::create(canvas.get(), DND::OperationCopy); });
    EXPECT_EQ(o.kind, kit_test::Raised::Error);
    EXPECT_EQ(o.message, "Cannot initialize Drop");
    first->dispose();
    // Disposing the first frees the control, so a new target can be made on it.
    auto second = DropTarget::create(canvas.get(), DND::OperationCopy);
    EXPECT_EQ(second->getControl(), canvas.get());
    void* face = nullptr;
    // A null out-pointer is rejected with E_INVALIDARG rather than written through.
    EXPECT_EQ(second->dropTarget()->QueryInterface(IID_IDropTarget, nullptr), E_INVALIDARG);
    EXPECT_EQ(dnd_test::queryWithNullIid(second->dropTarget(), &face), E_INVALIDARG);
    // The query through kit_test::queryAtOddAddress still succeeds and hands back the target's own
    // interface pointer.
    ASSERT_EQ(kit_test::queryAtOddAddress(second->dropTarget(), IID_IDropTarget, &face), S_OK);
    EXPECT_EQ(face, second->dropTarget());
    // Gives back the reference the successful QueryInterface added.
    second->dropTarget()->Release();
    // Held after a drop, the source is still given back when the target goes.
    second->setTransfer({TextTransfer::getInstance()});
    DWORD effect = DROPEFFECT_COPY;
    // Leaves an accepted entry open, so the target is holding the peer when its control goes.
    ASSERT_EQ(second->dropTarget()->DragEnter(peer->comPtr(), MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
    // Disposing the control disposes its target too; TearDown's count check then shows the held
    // source was released.
    canvas->dispose();
    EXPECT_TRUE(second->isDisposed());
    EXPECT_EQ(second->dropTarget(), nullptr);
}

// An effect that records the events it is told and the operation it saw.
struct RecordingEffect final : DropTargetEffect {
    using DropTargetEffect::DropTargetEffect;
    // One entry per call, holding the event type and the detail the effect saw at that moment.
    std::vector<std::pair<EventType, int>> told;
    void dragEnter(DropTargetEvent* e) override { told.push_back({DND::DragEnter, e->detail}); }
    void dragOver(DropTargetEvent* e) override { told.push_back({DND::DragOver, e->detail}); }
    void dragLeave(DropTargetEvent* e) override { told.push_back({DND::DragLeave, e->detail}); }
};

// Puts an effect in place on entry, answering copy, and takes it away again
// when the pointer moves.
struct EffectSwapper final : Object, DropTargetAdapter {
    // Raw pointer; the test sets it and keeps the target alive for the whole drag.
    DropTarget* target = nullptr;
    Ref<DropTargetEffect> effect;
    // The answer is set before the effect is installed. The test then shows the newly installed
    // effect is told of this same entry, with copy.
    void dragEnter(DropTargetEvent* e) override {
        e->detail = DND::OperationCopy;
        target->setDropTargetEffect(effect);
    }
    // Removing the effect here means it hears nothing of this over or of the leave.
    void dragOver(DropTargetEvent*) override { target->setDropTargetEffect(nullptr); }
};

TEST_F(DropTargetTest, TheEffectToldIsTheOneInPlaceAfterTheListenerAnswered) {
    auto target = DropTarget::create(canvas.get(), DND::OperationCopy | DND::OperationMove);
    target->setTransfer({TextTransfer::getInstance()});
    auto swapper = make<EffectSwapper>();
    swapper->target = target.get();
    auto effect = make<RecordingEffect>(canvas.get());
    swapper->effect = effect;
    target->addDropListener(swapper.get());
    DWORD bits = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->dropTarget()->DragEnter(peer->comPtr(), MK_LBUTTON, POINTL{1, 1}, &bits), S_OK);
    // Copy is what the swapper answered, even though move would be the default with no keys held.
    EXPECT_EQ(bits, static_cast<DWORD>(DROPEFFECT_COPY));
    bits = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->dropTarget()->DragOver(MK_LBUTTON, POINTL{2, 2}, &bits), S_OK);
    EXPECT_EQ(target->dropTarget()->DragLeave(), S_OK);
    // Told of the entry with the listener's answer, and of nothing after it was taken away.
    EXPECT_EQ(effect->told, (std::vector<std::pair<EventType, int>>{{DND::DragEnter, DND::OperationCopy}}));
    target->dispose();
}

// Answers in dragOver with what it was built with, after noting what it saw.
struct Answerer final : Object, DropTargetAdapter {
    // The answer this listener gives on every dragOver, whatever it was handed.
    int detail = 0, feedback = 0;
    Ref<TransferData> type;
    // What arrived before this listener overwrote it: detail, feedback and data type.
    std::vector<std::tuple<int, int, Ref<TransferData>>> saw;
    void dragOver(DropTargetEvent* e) override {
        saw.emplace_back(e->detail, e->feedback, e->dataType);
        e->detail = detail;
        e->feedback = feedback;
        e->dataType = type;
    }
};

// Two listeners and an effect on one target, to show that answers chain from one listener to the
// next.
TEST_F(DropTargetTest, EachListenerStartsFromWhatTheOneBeforeAnswered) {
    auto target = DropTarget::create(canvas.get(), DND::OperationCopy | DND::OperationMove);
    target->setTransfer({TextTransfer::getInstance()});
    auto first = make<Answerer>(), second = make<Answerer>();
    first->detail = DND::OperationCopy;
    first->feedback = DND::FeedbackInsertAfter;
    first->type = TransferData::forFormat(CF_UNICODETEXT);
    second->detail = DND::OperationCopy;
    second->feedback = DND::FeedbackScroll;
    second->type = first->type;
    target->addDropListener(first.get());
    target->addDropListener(second.get());
    auto effect = make<RecordingEffect>(canvas.get());
    target->setDropTargetEffect(effect);
    DWORD bits = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->dropTarget()->DragEnter(peer->comPtr(), MK_LBUTTON, POINTL{1, 1}, &bits), S_OK);
    // Neither listener handles dragEnter, so the entry keeps its default: move, since no key is
    // held.
    EXPECT_EQ(bits, static_cast<DWORD>(DROPEFFECT_MOVE));
    bits = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->dropTarget()->DragOver(MK_LBUTTON, POINTL{2, 2}, &bits), S_OK);
    // Both listeners answered copy, and OLE is told the answer left by the last one.
    EXPECT_EQ(bits, static_cast<DWORD>(DROPEFFECT_COPY));  // the last answer is the target's
    ASSERT_EQ(first->saw.size(), 1u);
    ASSERT_EQ(second->saw.size(), 1u);
    // The first listener starts from the target's proposal: move with select feedback.
    EXPECT_EQ(std::get<0>(first->saw[0]), DND::OperationMove);
    EXPECT_EQ(std::get<1>(first->saw[0]), DND::FeedbackSelect);
    // The second starts from the first's answer: copy, insert-after and the first's data type.
    EXPECT_EQ(std::get<0>(second->saw[0]), DND::OperationCopy);
    EXPECT_EQ(std::get<1>(second->saw[0]), DND::FeedbackInsertAfter);
    EXPECT_EQ(std::get<2>(second->saw[0]), first->type);
    // The effect drew after each listener, seeing that listener's answer.
    EXPECT_EQ(effect->told, (std::vector<std::pair<EventType, int>>{{DND::DragEnter, DND::OperationMove},
                                                                    {DND::DragEnter, DND::OperationMove},
                                                                    {DND::DragOver, DND::OperationCopy},
                                                                    {DND::DragOver, DND::OperationCopy}}));
    // A record of a type outside drag and drop is let alone.
    auto wrapper = make<DNDListener>(first.get());
    // The wrapper needs an owner for handleEvent to have a target to route to.
    wrapper->owner = target.get();
    auto odd = make<DNDEvent>();
    odd->type = static_cast<EventType>(2009);
    odd->detail = 77;
    wrapper->handleEvent(odd.get());
    EXPECT_EQ(odd->detail, 77);
    // The wrapped listener was not called: its saw list still holds only the drag-over entry.
    EXPECT_EQ(first->saw.size(), 1u);
    target->dispose();
}

TEST(DropTargetEffectTest, FeedbackBitsAreNormalized) {
    struct Case {
        int in;
        int out;
    };
    // Select outranks insert-before, and insert-before outranks insert-after. Scroll and expand
    // are separate bits and are both kept.
    const Case cases[] = {
        {DND::FeedbackSelect | DND::FeedbackInsertBefore, DND::FeedbackSelect},
        {DND::FeedbackInsertBefore | DND::FeedbackInsertAfter, DND::FeedbackInsertBefore},
        {DND::FeedbackScroll | DND::FeedbackExpand, DND::FeedbackScroll | DND::FeedbackExpand},
    };
    for (const Case& c : cases) EXPECT_EQ(DropTargetEffect::normalizeFeedback(c.in), c.out);
}

struct TreeDropTest : DropTargetTest {
    void SetUp() override {
        DropTargetTest::SetUp();
        // Forty rows in a 200 by 120 box overflow it, so the tree can scroll.
        tree = Tree::create(shell.get(), KIT::BORDER);
        tree->setBounds(0, 0, 200, 120);
        for (int i = 0; i < 40; ++i) {
            auto item = TreeItem::create(tree.get(), 0);
            item->setText("item " + std::to_string(i));
            items.push_back(item);
        }
        // The child makes the first row expandable; it starts collapsed.
        TreeItem::create(items[0].get(), 0)->setText("child");
        // Created on the tree, so the target gets the tree's own effect rather than a plain one.
        target = DropTarget::create(tree.get(), DND::OperationCopy);
        target->setTransfer({TextTransfer::getInstance()});
        target->addDropListener(recorder.get());
    }
    void TearDown() override {
        // Disposed before the base TearDown so the peer's count is back to 1 when it is checked.
        target->dispose();
        DropTargetTest::TearDown();
    }
    // The display point in the middle of an item's row.
    POINTL over(TreeItem* item) {
        auto b = item->getBounds();
        auto p = tree->toDisplay(b.x + b.width / 2, b.y + b.height / 2);
        return POINTL{p.x, p.y};
    }
    HRESULT dragOver(POINTL at) {
        // Offers copy only, which is the target's single allowed operation.
        DWORD effect = DROPEFFECT_COPY;
        return target->dropTarget()->DragOver(MK_LBUTTON, at, &effect);
    }
    // Counts KIT::Expand events, so a second expansion would show up here.
    int expands = 0;
    Ref<Tree> tree;
    std::vector<Ref<TreeItem>> items;
    Ref<DropTarget> target;
};

TEST_F(TreeDropTest, RestingOnACollapsedNodeExpandsItOnceAndTheRowShowsTheHighlight) {
    tree->addListener(KIT::Expand, Listener::dgListener([this](Event*) { ++expands; }).get());
    recorder->overFeedback = DND::FeedbackSelect | DND::FeedbackExpand;
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->dropTarget()->DragEnter(peer->comPtr(), MK_LBUTTON, over(items[0].get()), &effect), S_OK);
    EXPECT_EQ(recorder->seen.size(), 1u);
    // The first over only starts the rest timer and draws the drop highlight.
    ASSERT_EQ(dragOver(over(items[0].get())), S_OK);  // arms the timer
    const UINT state = TreeView_GetItemState(tree->getHandle(), items[0]->getHandle(), TVIS_DROPHILITED);
    EXPECT_EQ(state & TVIS_DROPHILITED, static_cast<UINT>(TVIS_DROPHILITED));
    ASSERT_EQ(dragOver(over(items[0].get())), S_OK);
    EXPECT_FALSE(items[0]->getExpanded());  // not yet: the pointer must rest a second
    // Just over the one second the pointer must rest on the row.
    Sleep(1100);
    ASSERT_EQ(dragOver(over(items[0].get())), S_OK);
    EXPECT_TRUE(items[0]->getExpanded());
    EXPECT_EQ(expands, 1);
    Sleep(1100);
    // After another rest the timer fires again, but the node is already expanded, so the count
    // stays at 1.
    ASSERT_EQ(dragOver(over(items[0].get())), S_OK);  // re-armed, nothing more to do
    ASSERT_EQ(dragOver(over(items[0].get())), S_OK);
    EXPECT_EQ(expands, 1);
    EXPECT_EQ(target->dropTarget()->DragLeave(), S_OK);
    // Leaving takes the drop highlight off the row.
    EXPECT_EQ(TreeView_GetItemState(tree->getHandle(), items[0]->getHandle(), TVIS_DROPHILITED) & TVIS_DROPHILITED, 0u);
}

TEST_F(TreeDropTest, RowsAboveAndBelowAndAHighlightTakenBack) {
    // A tree target comes with an effect already installed, with no call to setDropTargetEffect.
    DropTargetEffect* effect = target->getDropTargetEffect();
    ASSERT_NE(effect, nullptr);
    Tree* t = tree.get();
    TreeItem* first = items[0].get();
    Ref<TreeItem> child = first->getItem(0);
    // The walks end at both ends: nothing before the first row, nothing after a null item or the
    // last row.
    EXPECT_EQ(effect->previousTreeItem(t, first), nullptr);
    EXPECT_EQ(effect->nextTreeItem(t, nullptr), nullptr);
    EXPECT_EQ(effect->nextTreeItem(t, items.back().get()), nullptr);
    // A collapsed node hides its child from both walks.
    EXPECT_EQ(effect->nextTreeItem(t, first), items[1]);
    EXPECT_EQ(effect->previousTreeItem(t, items[1].get()).get(), first);
    // Once expanded, the child sits between items[0] and items[1] in both directions.
    first->setExpanded(true);
    EXPECT_EQ(effect->nextTreeItem(t, first), child);
    EXPECT_EQ(effect->nextTreeItem(t, child.get()), items[1]);
    EXPECT_EQ(effect->previousTreeItem(t, items[1].get()), child);
    EXPECT_EQ(effect->previousTreeItem(t, child.get()).get(), first);

    // A listener that stops asking for the highlight takes it away at once.
    recorder->overFeedback = DND::FeedbackSelect;
    DWORD bits = DROPEFFECT_COPY;
    ASSERT_EQ(target->dropTarget()->DragEnter(peer->comPtr(), MK_LBUTTON, over(items[2].get()), &bits), S_OK);
    ASSERT_EQ(dragOver(over(items[2].get())), S_OK);
    // Reads the highlight bit straight from the native tree, not through the widget.
    const auto lit = [&] {
        return TreeView_GetItemState(t->getHandle(), items[2]->getHandle(), TVIS_DROPHILITED) & TVIS_DROPHILITED;
    };
    EXPECT_EQ(lit(), static_cast<UINT>(TVIS_DROPHILITED));
    recorder->overFeedback = DND::FeedbackNone;
    ASSERT_EQ(dragOver(over(items[2].get())), S_OK);
    // The highlight goes on the very next over, with no timer involved.
    EXPECT_EQ(lit(), 0u);
    EXPECT_EQ(target->dropTarget()->DragLeave(), S_OK);
}

TEST_F(TreeDropTest, RestingOnTheTopRowScrollsUpOneRow) {
    // Makes items[10] the top visible row, so there is a row above it to scroll to.
    tree->setTopItem(items[10].get());
    recorder->overFeedback = DND::FeedbackScroll;
    DWORD effect = DROPEFFECT_COPY;
    POINTL top = over(items[10].get());
    ASSERT_EQ(target->dropTarget()->DragEnter(peer->comPtr(), MK_LBUTTON, top, &effect), S_OK);
    ASSERT_EQ(dragOver(top), S_OK);
    // The first over only arms the scroll; nothing has moved yet.
    EXPECT_EQ(tree->getTopItem().get(), items[10].get());
    Sleep(250);
    // After 250 ms resting on the top row, the tree scrolls up by exactly one row, to items[9].
    ASSERT_EQ(dragOver(top), S_OK);
    EXPECT_EQ(tree->getTopItem().get(), items[9].get());
    EXPECT_EQ(target->dropTarget()->DragLeave(), S_OK);
    // The item under the pointer reaches the listeners.
    EXPECT_EQ(recorder->seen.front().item, items[10].get());
}

TEST_F(DropTargetTest, TableRowsAreFoundBesideTheirCellsHighlightedAndScrolled) {
    auto table = Table::create(shell.get(), KIT::BORDER);
    table->setBounds(0, 0, 200, 120);
    std::vector<Ref<TableItem>> rows;
    for (int i = 0; i < 30; ++i) {
        rows.push_back(TableItem::create(table.get(), 0));
        rows.back()->setText("row " + std::to_string(i));
    }
    auto target = DropTarget::create(table.get(), DND::OperationCopy);
    target->setTransfer({TextTransfer::getInstance()});
    target->addDropListener(recorder.get());
    auto* effect = target->getDropTargetEffect();
    ASSERT_NE(effect, nullptr);

    table->setTopIndex(10);
    auto b = rows[10]->getBounds();
    // Two pixels inside the right edge, beside the row's cells, yet still expected to find row 10.
    auto beside = table->toDisplay(table->getClientArea().width - 2, b.y + b.height / 2);
    EXPECT_EQ(effect->getItemAt(beside.x, beside.y), rows[10].get());
    // A point above the table finds no row and returns null.
    auto outside = table->toDisplay(5, -40);
    EXPECT_EQ(effect->getItemAt(outside.x, outside.y), nullptr);

    // Asks for both the highlight and scrolling on each over.
    recorder->overFeedback = DND::FeedbackSelect | DND::FeedbackScroll;
    auto inCell = table->toDisplay(b.x + 5, b.y + b.height / 2);
    POINTL top{inCell.x, inCell.y};
    DWORD effectBits = DROPEFFECT_COPY;
    ASSERT_EQ(target->dropTarget()->DragEnter(peer->comPtr(), MK_LBUTTON, top, &effectBits), S_OK);
    effectBits = DROPEFFECT_COPY;
    ASSERT_EQ(target->dropTarget()->DragOver(MK_LBUTTON, top, &effectBits), S_OK);
    // The row under the pointer is drop-highlighted in the native list view.
    EXPECT_EQ(ListView_GetItemState(table->getHandle(), 10, LVIS_DROPHILITED), static_cast<UINT>(LVIS_DROPHILITED));
    Sleep(250);
    effectBits = DROPEFFECT_COPY;
    ASSERT_EQ(target->dropTarget()->DragOver(MK_LBUTTON, top, &effectBits), S_OK);
    // As in the tree, resting on the top row scrolls up by one.
    EXPECT_EQ(table->getTopIndex(), 9);
    EXPECT_EQ(target->dropTarget()->DragLeave(), S_OK);
    // Leaving clears the row's drop highlight.
    EXPECT_EQ(ListView_GetItemState(table->getHandle(), 10, LVIS_DROPHILITED), 0u);
    target->dispose();
}

}  // namespace
