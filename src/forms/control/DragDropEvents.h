// The raisers a control offers for drag and drop, apart from the COM objects
// that call them, so the control's own header needs no COM.
#pragma once

#include <cstdint>

#include "forms/event/DragEventArgs.h"

namespace forms::control {

// The buttons that started a drag.
namespace MouseButtons {
constexpr uint32_t Left = 0x100000;
constexpr uint32_t Right = 0x200000;
constexpr uint32_t Middle = 0x400000;
}  // namespace MouseButtons

// The raisers a control offers for drag and drop.
class DragDropEvents {
public:
    virtual ~DragDropEvents() = default;
    virtual void onDragEnter(event::DragEventArgs& e) = 0;
    virtual void onDragOver(event::DragEventArgs& e) = 0;
    virtual void onDragDrop(event::DragEventArgs& e) = 0;
    virtual void onDragLeave(event::EventArgs& e) = 0;
    virtual void onQueryContinueDrag(event::QueryContinueDragEventArgs& e) = 0;
    virtual void onGiveFeedback(event::GiveFeedbackEventArgs& e) = 0;
};

}  // namespace forms::control
