// The arguments of drag-and-drop events: the data and keys of a drag over a
// control, the feedback a drag source gives, and whether a drag goes on.
#pragma once

#include <oleidl.h>

#include <cstdint>

#include "forms/data/IDataObject.h"
#include "forms/event/EventArgs.h"

namespace forms::event {

// The system's DROPEFFECT bits, passed through unchanged in both directions.
enum class DragDropEffects : uint32_t {
    None = DROPEFFECT_NONE,
    Copy = DROPEFFECT_COPY,
    Move = DROPEFFECT_MOVE,
    Link = DROPEFFECT_LINK,
    Scroll = DROPEFFECT_SCROLL,
};
constexpr DragDropEffects operator|(DragDropEffects a, DragDropEffects b) {
    return static_cast<DragDropEffects>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// What a drag does next: the results IDropSource::QueryContinueDrag answers.
enum class DragAction : int32_t {
    Continue = S_OK,
    Drop = DRAGDROP_S_DROP,
    Cancel = DRAGDROP_S_CANCEL,
};

class DragEventArgs : public EventArgs {
public:
    DragEventArgs(kit::Ref<data::IDataObject> data, uint32_t keyState, int x, int y, DragDropEffects allowedEffect,
                  DragDropEffects effect)
        : data(std::move(data)), keyState(keyState), x(x), y(y), allowedEffect(allowedEffect), effect(effect) {}
    kit::Ref<data::IDataObject> data;  // none when the drag's data is not known
    uint32_t keyState;  // MK_* bits
    int x, y;  // screen coordinates
    DragDropEffects allowedEffect;
    DragDropEffects effect;
};

class GiveFeedbackEventArgs : public EventArgs {
public:
    GiveFeedbackEventArgs(DragDropEffects effect, bool useDefaultCursors)
        : effect(effect), useDefaultCursors(useDefaultCursors) {}
    DragDropEffects effect;
    bool useDefaultCursors;  // cleared by a handler that has set the cursor itself
};

class QueryContinueDragEventArgs : public EventArgs {
public:
    QueryContinueDragEventArgs(uint32_t keyState, bool escapePressed, DragAction action)
        : keyState(keyState), escapePressed(escapePressed), action(action) {}
    uint32_t keyState;
    bool escapePressed;
    DragAction action;
};

}  // namespace forms::event
