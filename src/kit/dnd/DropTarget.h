// Makes one control accept data dropped on it through OLE, from this program
// or any other: serves IDropTarget for the control's window and turns OLE's
// calls into drag-and-drop events for its listeners, choosing the format and
// the operation between them and fetching the data through its transfers.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <vector>

#include "kit/dnd/DNDEvent.h"
#include "kit/dnd/Transfer.h"
#include "kit/widgets/Widget.h"
#include "kit/internal/win32/Com.h"

namespace kit::widgets {
class Control;
}

namespace kit::dnd {

class DropTargetListener;
class DropTargetEffect;
class DropTargetCom;

class DropTarget final : public widgets::Widget {
public:
    // Style: the allowed operations (0 means move). DND error 2001 when the
    // control has a drop target already or OLE refuses its window.
    static Ref<DropTarget> create(widgets::Control* control, int style);
    ~DropTarget() override;

    void addDropListener(DropTargetListener* listener);
    void removeDropListener(DropTargetListener* listener);
    [[nodiscard]] std::vector<DropTargetListener*> getDropListeners() const;
    [[nodiscard]] widgets::Control* getControl() const { return control_; }
    [[nodiscard]] const std::vector<Ref<Transfer>>& getTransfer() const { return transfers_; }
    void setTransfer(std::vector<Ref<Transfer>> transfers);
    // The feedback drawn after each listener; null for none.
    [[nodiscard]] DropTargetEffect* getDropTargetEffect() const { return effect_.get(); }
    void setDropTargetEffect(Ref<DropTargetEffect> effect) { effect_ = std::move(effect); }

    // The IDropTarget served for the control's window (borrowed).
    [[nodiscard]] IDropTarget* dropTarget() const;

    // The operation the modifier keys of an OLE key state ask for.
    [[nodiscard]] static int computeOperationFromKeys(DWORD keyState);

    // IDropTarget, called through the COM face.
    HRESULT dragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);
    HRESULT dragOver(DWORD keyState, POINTL point, DWORD* effect);
    HRESULT dragLeave();
    HRESULT drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);

private:
    DropTarget(widgets::Control* control, int style);
    void registerWithOle();
    [[nodiscard]] bool setEventData(DNDEvent& event, IDataObject* data, DWORD keyState, POINTL point,
                                    const DWORD* effect);
    // The first remembered type in the format of `chosen`, or null.
    [[nodiscard]] static Ref<TransferData> matching(const Ref<TransferData>& chosen,
                                                    const std::vector<Ref<TransferData>>& types);
    void refreshUnderDragImage();
    void onDispose();

    widgets::Control* control_ = nullptr;  // its keyed data keeps us alive
    Ref<Object> controlDisposeListener_;
    std::vector<Ref<Transfer>> transfers_;
    Ref<DropTargetEffect> effect_;
    Ref<TransferData> chosenDataType_;
    int chosenOperation_ = 0;
    int lastKeyOperation_ = -1;
    kit::internal::win32::ComRef<IDataObject> dragData_;
    kit::internal::win32::ComRef<DropTargetCom> com_;  // one COM reference of our own
    bool locked_ = false;
    bool registered_ = false;
};

}  // namespace kit::dnd
