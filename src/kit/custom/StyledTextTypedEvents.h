// The typed events of a styled text's own event kinds, each built from the
// StyledTextEvent record it stands for (which is also its source).
#pragma once

#include <string>
#include <vector>

#include "kit/custom/StyledTextEvent.h"
#include "kit/events/TypedEvent.h"

namespace kit::graphics {
class GC;
}

namespace kit::custom {

// Text was replaced: `length` new units at `start` stand where `replacedText` was.
class ExtendedModifyEvent : public events::TypedEvent {
public:
    explicit ExtendedModifyEvent(StyledTextEvent* e)
        : TypedEvent(Ref<Object>(e)), start(e->start), length(e->end - e->start), replacedText(e->text) {}
    std::string getName() const override { return "ExtendedModifyEvent"; }
    int start;
    int length;
    std::string replacedText;
};

// Asks for the background of the line at `lineOffset`.
class LineBackgroundEvent : public events::TypedEvent {
public:
    explicit LineBackgroundEvent(StyledTextEvent* e)
        : TypedEvent(Ref<Object>(e)), lineOffset(e->detail), lineText(e->text), lineBackground(e->lineBackground) {}
    std::string getName() const override { return "LineBackgroundEvent"; }
    int lineOffset;
    std::string lineText;
    Ref<graphics::Color> lineBackground;
};

// Asks for the styles and paragraph attributes of the line at `lineOffset`.
class LineStyleEvent : public events::TypedEvent {
public:
    explicit LineStyleEvent(StyledTextEvent* e)
        : TypedEvent(Ref<Object>(e)),
          lineOffset(e->detail),
          lineText(e->text),
          ranges(e->ranges),
          styles(e->styles),
          alignment(e->alignment),
          indent(e->indent),
          justify(e->justify),
          bullet(e->bullet),
          bulletIndex(e->bulletIndex) {}
    std::string getName() const override { return "LineStyleEvent"; }
    int lineOffset;
    std::string lineText;
    std::vector<int> ranges;
    std::vector<Ref<StyleRange>> styles;
    int alignment;
    int indent;
    bool justify;
    Ref<Bullet> bullet;
    int bulletIndex;
};

// Asks for the bidirectional segments of the line at `lineOffset`.
class BidiSegmentEvent : public events::TypedEvent {
public:
    explicit BidiSegmentEvent(StyledTextEvent* e)
        : TypedEvent(Ref<Object>(e)), lineOffset(e->detail), lineText(e->text) {}
    std::string getName() const override { return "BidiSegmentEvent"; }
    int lineOffset;
    std::string lineText;
    std::vector<int> segments;
};

// Asks a listener to paint a custom object (a bullet or an embedded object).
class PaintObjectEvent : public events::TypedEvent {
public:
    explicit PaintObjectEvent(StyledTextEvent* e)
        : TypedEvent(Ref<Object>(e)),
          gc(e->gc),
          x(e->x),
          y(e->y),
          ascent(e->ascent),
          descent(e->descent),
          style(e->style),
          bullet(e->bullet),
          bulletIndex(e->bulletIndex) {}
    std::string getName() const override { return "PaintObjectEvent"; }
    events::OpaqueRef<graphics::GC> gc;
    int x;
    int y;
    int ascent;
    int descent;
    Ref<StyleRange> style;
    Ref<Bullet> bullet;
    int bulletIndex;
};

// Asks where the caret goes by a word from `offset`; `newOffset` is proposed.
class MovementEvent : public events::TypedEvent {
public:
    explicit MovementEvent(StyledTextEvent* e)
        : TypedEvent(Ref<Object>(e)),
          lineOffset(e->detail),
          lineText(e->text),
          offset(e->start),
          newOffset(e->end),
          movement(e->count) {}
    std::string getName() const override { return "MovementEvent"; }
    int lineOffset;
    std::string lineText;
    int offset;
    int newOffset;
    int movement;
};

}  // namespace kit::custom
