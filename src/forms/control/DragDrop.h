// A control's part in OLE drag and drop: the drop target registered for its
// window turns the system's calls into the control's drag events, the drop
// source decides from the keys whether a drag the control started goes on.
// No exception reaches the system: it goes to the thread-exception handler
// and the call answers E_UNEXPECTED.
#pragma once

#include <windows.h>
#include <oleidl.h>

#include <cstdint>

#include "forms/control/DragDropEvents.h"
#include "forms/data/ComToDdataObject.h"
#include "forms/event/DragEventArgs.h"
#include "forms/internal/com/FormsComObject.h"

namespace forms::control {

class DropTarget : public internal::com::FormsComObject<IDropTarget> {
public:
    // The control owns the target; the system may hold it longer (a drag
    // under way keeps the target it entered), so the registration detaches
    // it when drops are switched off or the control ends.
    explicit DropTarget(DragDropEvents& control) : control_(&control) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE DragEnter(::IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL pt, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(::IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;

    // The adapter of the last data object seen, or none.
    [[nodiscard]] const kit::Ref<data::ComToDdataObject>& dataAdapter() const { return dataAdapter_; }
    // From now on the calls reach no control and accept no drop.
    void detach() {
        control_ = nullptr;
        dataAdapter_ = nullptr;
    }

private:
    void adapt(::IDataObject* data);
    // Raises one drag event with the data seen last (after adapting `data` when given).
    HRESULT raise(::IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect,
                  void (DragDropEvents::*raiser)(event::DragEventArgs&));
    DragDropEvents* control_;
    kit::Ref<data::ComToDdataObject> dataAdapter_;
};

class DropSource : public internal::com::FormsComObject<IDropSource> {
public:
    DropSource(DragDropEvents& control, uint32_t dragButtons) : control_(control), dragButtons_(dragButtons) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

private:
    DragDropEvents& control_;
    uint32_t dragButtons_;
};

// Whether a control accepts drops, and its target's registration with the
// system for the control's window (now, or when the window is made).
class DropRegistration {
public:
    DropRegistration() = default;
    DropRegistration(const DropRegistration&) = delete;
    DropRegistration& operator=(const DropRegistration&) = delete;
    ~DropRegistration() { forget(); }
    // With a window, a failed registration forgets the target again and raises
    // FormsException "Unable to register drag-drop".
    void setAllowDrop(bool allow, DragDropEvents& control, HWND window);
    [[nodiscard]] bool allowDrop() const { return static_cast<bool>(target_); }
    // The control's window was made: register the target when there is one
    // (a failure forgets it and raises as above).
    void handleCreated(HWND window);
    [[nodiscard]] DropTarget* target() const { return target_.get(); }

private:
    // Drops the target, detached: the system may still hold it.
    void forget();
    kit::Ref<DropTarget> target_;
};

}  // namespace forms::control
