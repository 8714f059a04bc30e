/*
 * Tests that the StyledTextListener adapter routes each StyledTextEvent type to the matching
 * method of one target that implements every listener interface. The adapter copies the target's
 * answers back into the event. Dispatch builds events over a DefaultContent and sends them through
 * the adapter, while Everything logs each call into seen and answers from allow and answer. The
 * tests check that unknown types reach nobody, that offsets, doit, alignment, ranges and segments
 * flow back, and that content notices name the content as their source.
 */
#include <gtest/gtest.h>

#include "kit/custom/DefaultContent.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/custom/StyledTextListener.h"
#include "kit/custom/StyledTextListeners.h"
#include "kit/custom/StyledTextTypedEvents.h"
#include "kit/custom/TextChangeListener.h"
#include "kit/custom/TextChangingEvent.h"
#include "kit/events/VerifyEvent.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"

namespace kit::custom {
namespace {

// One listener of every kind, recording what it saw and answering as told.
class Everything : public Object,
                   public ExtendedModifyListener,
                   public LineStyleListener,
                   public VerifyKeyListener,
                   public MovementListener,
                   public BidiSegmentListener,
                   public TextChangeListener {
public:
    // Logs the length the adapter passes. The test sends start 4 and end 9 and expects "modify 5",
    // so length is end minus start.
    void modifyText(ExtendedModifyEvent* e) override { seen += "modify " + std::to_string(e->length) + ";"; }
    void lineGetStyle(LineStyleEvent* e) override {
        seen += "style " + std::to_string(e->alignment) + ";";
        // Adding one each pass lets the test see a second call start from the first call's answer:
        // 10 is logged, then 11, and the event ends at 12.
        e->alignment += 1;
        e->ranges = {0, 2};
    }
    void verifyKey(events::VerifyEvent* e) override { e->doit = allow; }
    void getNextOffset(MovementEvent* e) override {
        seen += "next " + std::to_string(e->offset) + ";";
        // answer stays -1 until a test sets it, and until then newOffset is left as the adapter
        // filled it.
        if (answer >= 0) e->newOffset = answer;
    }
    void getPreviousOffset(MovementEvent*) override { seen += "previous;"; }
    void lineGetSegments(BidiSegmentEvent* e) override { e->segments = {0, 3}; }
    void textChanging(TextChangingEvent* e) override {
        seen += "changing " + std::to_string(e->newLineCount) + ";";
        // Kept so the content-notice test can check which object the changing event names as its
        // source.
        source = e->getSource().get();
    }
    void textChanged(TextChangedEvent*) override { seen += "changed;"; }
    void textSet(TextChangedEvent*) override { seen += "set;"; }

    std::string seen;
    bool allow = true;
    int answer = -1;
    Object* source = nullptr;
};

struct Dispatch : ::testing::Test {
    // Makes a bare event of the given type over the fixture's content; each test sets the fields
    // it needs afterwards.
    Ref<StyledTextEvent> record(EventType type) {
        auto e = make<StyledTextEvent>(content.get());
        e->type = type;
        return e;
    }
    Ref<DefaultContent> content = make<DefaultContent>();
    Ref<Everything> target = make<Everything>();
    Ref<StyledTextListener> adapter = make<StyledTextListener>(target.get());
};

TEST_F(Dispatch, TypesOutsideTheFamilyReachNobody) {
    // For these types the adapter must neither call the target nor write end back.
    for (EventType type : {EventType{2999}, EventType{3011}}) {
        auto e = record(type);
        e->end = 7;
        adapter->handleEvent(e.get());
        EXPECT_EQ(e->end, 7);
    }
    EXPECT_EQ(target->seen, "");
}

TEST_F(Dispatch, AnswersFlowBackIntoTheRecord) {
    auto modify = record(StyledTextEvent::ExtendedModify);
    modify->start = 4;
    modify->end = 9;
    adapter->handleEvent(modify.get());

    auto move = record(StyledTextEvent::WordNext);
    move->start = 3;
    move->end = 8;  // the proposed offset stays when the listener writes nothing
    adapter->handleEvent(move.get());
    EXPECT_EQ(move->end, 8);
    // Once answer is 5, the listener writes newOffset, and the adapter copies it back into end.
    target->answer = 5;
    adapter->handleEvent(move.get());
    EXPECT_EQ(move->end, 5);
    adapter->handleEvent(record(StyledTextEvent::WordPrevious).get());

    auto verify = record(StyledTextEvent::VerifyKey);
    auto shell = widgets::Shell::create(widgets::Display::getDefault().get());  // key events come from a widget
    verify->widget = shell.get();
    // With allow false, verifyKey clears doit, and the adapter must carry that back to the event.
    target->allow = false;
    adapter->handleEvent(verify.get());
    EXPECT_FALSE(verify->doit);
    shell->dispose();

    // A second listener sees the first one's answers.
    auto style = record(StyledTextEvent::LineGetStyle);
    style->alignment = 10;
    adapter->handleEvent(style.get());
    adapter->handleEvent(style.get());
    // 10 plus one from each of the two passes.
    EXPECT_EQ(style->alignment, 12);
    EXPECT_EQ(style->ranges, (std::vector<int>{0, 2}));

    auto segments = record(StyledTextEvent::LineGetSegments);
    adapter->handleEvent(segments.get());
    EXPECT_EQ(segments->segments, (std::vector<int>{0, 3}));
    // verifyKey and lineGetSegments log nothing. The second "next 3" shows the start was unchanged
    // by the first answer.
    EXPECT_EQ(target->seen, "modify 5;next 3;next 3;previous;style 10;style 11;");
}

TEST_F(Dispatch, ContentNoticesComeFromTheContent) {
    auto changing = record(StyledTextEvent::TextChanging);
    changing->newLineCount = 2;
    adapter->handleEvent(changing.get());
    adapter->handleEvent(record(StyledTextEvent::TextChanged).get());
    adapter->handleEvent(record(StyledTextEvent::TextSet).get());
    EXPECT_EQ(target->seen, "changing 2;changed;set;");
    // The changing event names the content, not the adapter, as its source.
    EXPECT_EQ(target->source, static_cast<Object*>(content.get()));
}

}  // namespace
}  // namespace kit::custom
