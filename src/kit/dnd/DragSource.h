// Makes one control a source of OLE drag and drop: on the control's drag
// gesture it asks its listeners whether a drag may start, runs the system's
// drag loop with its own IDropSource and IDataObject, produces the data
// through its transfers when the drop side asks, and reports the outcome.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <commctrl.h>

#include <vector>

#include "kit/dnd/DNDEvent.h"
#include "kit/dnd/Transfer.h"
#include "kit/internal/win32/Com.h"
#include "kit/widgets/Widget.h"

namespace kit::widgets {
class Control;
class Shell;
}  // namespace kit::widgets

namespace kit::dnd {

class DragSourceListener;
class DragSourceEffect;
class DragSourceDropSource;
class DragSourceData;

class DragSource final : public widgets::Widget {
public:
    // Style: the allowed operations (0 means move). DND error 2000 when the
    // control has a drag source already.
    static Ref<DragSource> create(widgets::Control* control, int style);
    ~DragSource() override;

    void addDragListener(DragSourceListener* listener);
    void removeDragListener(DragSourceListener* listener);
    [[nodiscard]] std::vector<DragSourceListener*> getDragListeners() const;
    [[nodiscard]] widgets::Control* getControl() const { return control_; }
    [[nodiscard]] const std::vector<Ref<Transfer>>& getTransfer() const { return transfers_; }
    void setTransfer(std::vector<Ref<Transfer>> transfers) { transfers_ = std::move(transfers); }
    // Called before the listeners for each event; null for none.
    [[nodiscard]] DragSourceEffect* getDragSourceEffect() const { return effect_.get(); }
    void setDragSourceEffect(Ref<DragSourceEffect> effect);

    // The COM objects handed to the drag loop (borrowed).
    [[nodiscard]] IDropSource* dropSource() const;
    [[nodiscard]] IDataObject* dataObject() const;

    // Id of the registered "Performed DropEffect" format.
    [[nodiscard]] static int performedDropEffectFormat();

    // IDropSource and IDataObject, called through the COM objects.
    // IUnknown and IDropSource answer the drop source, IDataObject the data.
    HRESULT queryInterface(REFIID iid, void** out);
    HRESULT queryContinueDrag(BOOL escapePressed, DWORD keyState);
    HRESULT getData(FORMATETC* format, STGMEDIUM* medium);
    HRESULT queryGetData(FORMATETC* format);
    HRESULT setData(FORMATETC* format, STGMEDIUM* medium, BOOL release);
    HRESULT enumFormatEtc(DWORD direction, IEnumFORMATETC** out);

private:
    DragSource(widgets::Control* control, int style);
    void hookControl();
    void drag(widgets::Event* dragDetect);
    void showDragImage(widgets::Event* dragDetect, DNDEvent* start, HIMAGELIST list);
    void hideDragImage();
    void onDispose();
    void letGoOfEffect();

    widgets::Control* control_ = nullptr;  // its keyed data keeps us alive
    Ref<Object> controlListener_;
    std::vector<Ref<Transfer>> transfers_;
    Ref<DragSourceEffect> effect_;
    internal::win32::ComRef<DragSourceDropSource> dropSource_;  // handed to the drag loop
    internal::win32::ComRef<DragSourceData> data_;
    int performedOperation_ = 0;
    Ref<widgets::Shell> dragImageShell_;  // the control's shell while a drag image shows
    HWND dragImageWindow_ = nullptr;  // the window the drag image is drawn over
    bool ownsDragImageWindow_ = false;  // made for a mirrored shell, destroyed after the drag
};

}  // namespace kit::dnd
