// The typed listener interfaces of a styled text's own event kinds.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {
// Forward declarations suffice because the interfaces take their events only by pointer.
class VerifyEvent;
}

namespace kit::custom {

class ExtendedModifyEvent;
class LineBackgroundEvent;
class LineStyleEvent;
class BidiSegmentEvent;
class PaintObjectEvent;
class MovementEvent;

// Each interface derives virtually from KITEventListener. One object can then implement several
// interfaces over a single shared base, which StyledTextListener's dynamic_cast from that base
// relies on.
class ExtendedModifyListener : public virtual internal::KITEventListener {
public:
    virtual void modifyText(ExtendedModifyEvent* event) = 0;
};

class LineBackgroundListener : public virtual internal::KITEventListener {
public:
    virtual void lineGetBackground(LineBackgroundEvent* event) = 0;
};

class LineStyleListener : public virtual internal::KITEventListener {
public:
    // Answers by setting fields on the event, which the dispatcher copies back.
    virtual void lineGetStyle(LineStyleEvent* event) = 0;
};

class VerifyKeyListener : public virtual internal::KITEventListener {
public:
    virtual void verifyKey(events::VerifyEvent* event) = 0;
};

class BidiSegmentListener : public virtual internal::KITEventListener {
public:
    virtual void lineGetSegments(BidiSegmentEvent* event) = 0;
};

class PaintObjectListener : public virtual internal::KITEventListener {
public:
    virtual void paintObject(PaintObjectEvent* event) = 0;
};

// getNextOffset answers WordNext and getPreviousOffset answers WordPrevious, both through the
// event's newOffset.
class MovementListener : public virtual internal::KITEventListener {
public:
    virtual void getNextOffset(MovementEvent* event) = 0;
    virtual void getPreviousOffset(MovementEvent* event) = 0;
};

}  // namespace kit::custom
