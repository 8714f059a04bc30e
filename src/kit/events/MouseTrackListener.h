// Receives the typed events of the MouseTrack family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class MouseEvent;

class MouseTrackListener : public virtual internal::KITEventListener {
public:
    virtual void mouseEnter(MouseEvent* e) = 0;
    virtual void mouseExit(MouseEvent* e) = 0;
    virtual void mouseHover(MouseEvent* e) = 0;
};

}  // namespace kit::events
