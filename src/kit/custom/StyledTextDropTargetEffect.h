// Drop feedback in a styled text: a thin caret at the offset under the
// pointer, and scrolling when the pointer rests near an edge. Timing is
// looked at in DragOver only; no window timer runs.
#pragma once

#include <chrono>
#include <cstdint>

#include "kit/dnd/DropTargetEffect.h"
#include "kit/widgets/Listener.h"

namespace kit::custom {

class StyledText;

// It is its own Paint listener while a drag is over the widget.
class StyledTextDropTargetEffect : public dnd::DropTargetEffect, public widgets::Listener {
public:
    static constexpr int CARET_WIDTH = 2;
    // How long the pointer must rest before the text scrolls, and how far it may wander meanwhile.
    static constexpr std::chrono::milliseconds SCROLL_HYSTERESIS{100};
    static constexpr int SCROLL_TOLERANCE = 20;

    // KIT error 4 for null.
    explicit StyledTextDropTargetEffect(StyledText* styledText);

    void dragEnter(dnd::DropTargetEvent* event) override;
    void dragLeave(dnd::DropTargetEvent* event) override;
    void dragOver(dnd::DropTargetEvent* event) override;
    void dropAccept(dnd::DropTargetEvent* event) override;
    // Redraws the drop caret at the old and the new offset (-1: none).
    virtual void refreshCaret(StyledText* text, int oldOffset, int newOffset);

    [[nodiscard]] int getCurrentOffset() const { return currentOffset_; }
    // Paints the drop caret.
    void handleEvent(widgets::Event* event) override;

private:
    StyledText* text() const;
    void endScrollWait();
    static bool inText(StyledText* t, int offset);

    int currentOffset_ = -1;
    std::chrono::steady_clock::time_point scrollBeginTime_{};  // the epoch: not waiting
    int scrollX_ = -1;
    int scrollY_ = -1;
};

}  // namespace kit::custom
