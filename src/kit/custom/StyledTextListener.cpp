/*
 * Passes a generic StyledTextEvent record to whichever typed listener interface the wrapped
 * listener implements. For each event kind, handleEvent builds the matching typed event from the
 * record and calls the listener's method. It then copies the listener's answers back into the
 * record: background, styles, doit, segments or new offset. Text change kinds are the exception:
 * their typed events are built from the record's data object, and nothing is copied back.
 */
#include "kit/custom/StyledTextListener.h"

#include "kit/custom/StyledTextContent.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/custom/StyledTextListeners.h"
#include "kit/custom/StyledTextTypedEvents.h"
#include "kit/custom/TextChangeListener.h"
#include "kit/custom/TextChangedEvent.h"
#include "kit/custom/TextChangingEvent.h"
#include "kit/events/VerifyEvent.h"

namespace kit::custom {

// The content becomes the event's data, upcast to Object. The TextChanging and TextChanged cases
// later build their typed events from this data.
StyledTextEvent::StyledTextEvent(StyledTextContent* content) { data = Ref<Object>(static_cast<Object*>(content)); }

namespace {

// The dynamic_cast yields null when the listener does not implement L, so each case skips
// listeners of another interface.
template <typename L>
L* as(internal::KITEventListener* listener) {
    return dynamic_cast<L*>(listener);
}

}  // namespace

void StyledTextListener::handleEvent(widgets::Event* event) {
    auto* e = dynamic_cast<StyledTextEvent*>(event);
    // Records of another event class are ignored.
    if (!e) return;
    internal::KITEventListener* target = getEventListener();
    switch (e->type) {
    case StyledTextEvent::ExtendedModify:
        if (auto* l = as<ExtendedModifyListener>(target)) {
            ExtendedModifyEvent typed(e);
            l->modifyText(&typed);
        }
        break;
    case StyledTextEvent::LineGetBackground:
        if (auto* l = as<LineBackgroundListener>(target)) {
            LineBackgroundEvent typed(e);
            l->lineGetBackground(&typed);
            // Copied back so the sender reads the background the listener chose.
            e->lineBackground = typed.lineBackground;
        }
        break;
    case StyledTextEvent::LineGetStyle:
        if (auto* l = as<LineStyleListener>(target)) {
            LineStyleEvent typed(e);
            l->lineGetStyle(&typed);
            // All seven style answers are copied back, whether or not the listener changed them.
            e->ranges = typed.ranges;
            e->styles = typed.styles;
            e->alignment = typed.alignment;
            e->indent = typed.indent;
            e->justify = typed.justify;
            e->bullet = typed.bullet;
            e->bulletIndex = typed.bulletIndex;
        }
        break;
    case StyledTextEvent::TextChanging:
        if (auto* l = as<TextChangeListener>(target)) {
            // Built from the content, with the change fields copied one by one. This is a
            // notification only: nothing returns to the record.
            TextChangingEvent typed(e->data);
            typed.start = e->start;
            typed.newText = e->text;
            typed.replaceCharCount = e->replaceCharCount;
            typed.newCharCount = e->newCharCount;
            typed.replaceLineCount = e->replaceLineCount;
            typed.newLineCount = e->newLineCount;
            l->textChanging(&typed);
        }
        break;
    case StyledTextEvent::TextSet:
    // Both kinds share one typed event, and the record's type decides which listener method is
    // called.
    case StyledTextEvent::TextChanged:
        if (auto* l = as<TextChangeListener>(target)) {
            TextChangedEvent typed(e->data);
            if (e->type == StyledTextEvent::TextSet)
                l->textSet(&typed);
            else
                l->textChanged(&typed);
        }
        break;
    case StyledTextEvent::VerifyKey:
        if (auto* l = as<VerifyKeyListener>(target)) {
            events::VerifyEvent typed(e);
            l->verifyKey(&typed);
            // Copying doit back lets the listener veto the key for the sender.
            e->doit = typed.doit;
        }
        break;
    case StyledTextEvent::LineGetSegments:
        if (auto* l = as<BidiSegmentListener>(target)) {
            BidiSegmentEvent typed(e);
            l->lineGetSegments(&typed);
            e->segments = typed.segments;
        }
        break;
    case StyledTextEvent::PaintObject:
        if (auto* l = as<PaintObjectListener>(target)) {
            PaintObjectEvent typed(e);
            l->paintObject(&typed);
        }
        break;
    case StyledTextEvent::WordNext:
    case StyledTextEvent::WordPrevious:
        if (auto* l = as<MovementListener>(target)) {
            MovementEvent typed(e);
            if (e->type == StyledTextEvent::WordNext)
                l->getNextOffset(&typed);
            else
                l->getPreviousOffset(&typed);
            // For both directions, the listener's newOffset is handed back in the record's end
            // field.
            e->end = typed.newOffset;
        }
        break;
    default: break;
    }
}

}  // namespace kit::custom
