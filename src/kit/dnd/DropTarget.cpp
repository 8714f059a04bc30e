/*
 * Connects one control's window to OLE drag and drop: registration hands OLE a DropTargetCom,
 * which forwards DragEnter, DragOver, DragLeave and Drop to this target's methods. Each of those
 * builds a DNDEvent through setEventData, notifies the listeners and then reads back the data type
 * and operation they left. The result is remembered in chosenDataType_ and chosenOperation_ and
 * reported to OLE as a DROPEFFECT. dragEnter retains the source's data object in dragData_ for the
 * later calls, and lastKeyOperation_ lets dragOver tell a plain move of the pointer from a change
 * of modifier keys. Disposing the target, or its control, revokes the registration, unlocks the
 * COM object and detaches it, so any later OLE call is refused.
 */
#include "kit/dnd/DropTarget.h"

#include <commctrl.h>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DNDListener.h"
#include "kit/dnd/DropTargetListener.h"
#include "kit/dnd/NullIid.h"
#include "kit/dnd/OleEnumFORMATETC.h"
#include "kit/dnd/TableDropTargetEffect.h"
#include "kit/dnd/TreeDropTargetEffect.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Listener.h"

namespace kit::dnd {

using kit::internal::win32::ComRef;
using kit::internal::win32::Implements;
using widgets::Listener;

// The IDropTarget OLE holds. It outlives its drop target while OLE keeps a
// reference; once the target is gone every call is refused.
class DropTargetCom final : public Implements<IDropTarget> {
public:
    // Holds a raw pointer; the destructor and onDispose both detach it, so it never points at a
    // destroyed target.
    explicit DropTargetCom(DropTarget* target) : Implements(IID_IDropTarget), target_(target) {}
    void detach() { target_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // A null out pointer or a null IID is refused before the base lookup runs.
        if (!out || isNullIid(iid)) return E_INVALIDARG;
        return Implements::QueryInterface(iid, out);
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
        return guarded(effect, [&] { return target_->dragEnter(data, keys, pt, effect); });
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
        return guarded(effect, [&] { return target_->dragOver(keys, pt, effect); });
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        // DragLeave has no effect out-parameter, so a refused call only returns E_UNEXPECTED.
        return guarded(nullptr, [&] { return target_->dragLeave(); });
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
        return guarded(effect, [&] { return target_->drop(data, keys, pt, effect); });
    }

private:
    // No exception of a listener reaches OLE: the drop is refused instead.
    template <typename F>
    HRESULT guarded(DWORD* effect, F&& call) {
        try {
            // A detached object skips the call and falls through to the refusal below, as does any
            // exception.
            if (target_) return call();
        } catch (...) {
        }
        // Both a detached target and a caught exception end here: the effect is set to none and
        // OLE gets E_UNEXPECTED.
        if (effect) *effect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
    DropTarget* target_;
};

// Registration is a separate step run once a Ref owns the target, because it stores a strong
// reference to this in the control's keyed data and a weak one in a listener.
Ref<DropTarget> DropTarget::create(widgets::Control* control, int style) {
    Ref<DropTarget> target(new DropTarget(control, style));
    target->registerWithOle();
    return target;
}

// A style of 0 becomes OperationMove, so a target always allows at least one operation.
DropTarget::DropTarget(widgets::Control* control, int style)
    : Widget(control, style == 0 ? DND::OperationMove : style), control_(control) {}

DropTarget::~DropTarget() {
    // OLE may still hold the COM object; detaching makes its later calls refuse instead of
    // reaching a destroyed target.
    if (com_) com_->detach();
}

void DropTarget::registerWithOle() {
    // A second drop target on the same control is refused before any COM object is made.
    if (control_->getKeyedData(DND::DropTargetKey)) DND::error(DND::ErrorCannotInitDrop);
    // adopt gives com_ the reference the new object starts with.
    com_ = ComRef<DropTargetCom>::adopt(new DropTargetCom(this));
    // Undo what was registered when a later step fails.
    kithelper::OnExit undo([this] {
        if (registered_) RevokeDragDrop(control_->getHandle());
        if (locked_) CoLockObjectExternal(com_->comPtr(), FALSE, TRUE);
        registered_ = locked_ = false;
    });
    // The external lock keeps the COM object alive while OLE has it registered.
    if (CoLockObjectExternal(com_->comPtr(), TRUE, TRUE) != S_OK) DND::error(DND::ErrorCannotInitDrop);
    locked_ = true;
    // If registration fails, the guard finds registered_ false and only drops the lock.
    if (RegisterDragDrop(control_->getHandle(), com_->comPtr()) != S_OK) DND::error(DND::ErrorCannotInitDrop);
    registered_ = true;
    undo.release();
    // The control's keyed data now holds a strong reference, so the target lives as long as the
    // control keeps it.
    control_->setKeyedData(DND::DropTargetKey, Ref<Object>(this));
    // Weak: a listener told before this one may dispose the shell, and the
    // control's keyed data let go of the target.
    auto onControlDispose = Listener::dgListener([self = WeakRef<DropTarget>(this)](widgets::Event*) {
        // The lock fails or the target is already disposed when something else got there first;
        // then nothing is done.
        if (Ref<DropTarget> target = self.lock(); target && !target->isDisposed()) target->dispose();
    });
    // Kept so onDispose can take this listener off the control again.
    controlDisposeListener_ = onControlDispose;
    control_->addListener(KIT::Dispose, onControlDispose.get());
    // Disposing the target itself runs onDispose, which undoes the registration.
    addListener(KIT::Dispose, Listener::dgListener([this](widgets::Event*) { onDispose(); }).get());
    // An effect stored on the control under that key wins; otherwise tables and trees get their
    // own effect and any other control gets none.
    if (auto chosen = dynamic_cast<DropTargetEffect*>(control_->getKeyedData("DEFAULT_DROP_TARGET_EFFECT").get()))
        effect_ = Ref<DropTargetEffect>(chosen);
    else if (auto* table = dynamic_cast<widgets::Table*>(control_))
        effect_ = make<TableDropTargetEffect>(table);
    else if (auto* tree = dynamic_cast<widgets::Tree*>(control_))
        effect_ = make<TreeDropTargetEffect>(tree);
}

// Null once onDispose has released the COM object.
IDropTarget* DropTarget::dropTarget() const { return com_ ? com_->comPtr() : nullptr; }

void DropTarget::addDropListener(DropTargetListener* listener) {
    checkWidget();
    if (!listener) DND::error(KIT::ERROR_ARGUMENT_NULL);
    // One wrapper is registered under all six event types, so scanning the DragEnter listeners
    // alone finds every drop listener.
    auto wrapper = make<DNDListener>(listener);
    wrapper->owner = this;
    for (EventType type :
         {DND::DragEnter, DND::DragLeave, DND::DragOver, DND::DragOperationChanged, DND::Drop, DND::DropAccept})
        addListener(type, wrapper.get());
}

void DropTarget::removeDropListener(DropTargetListener* listener) {
    if (!listener) DND::error(KIT::ERROR_ARGUMENT_NULL);
    removeTypedListeners(listener, {DND::DragEnter, DND::DragLeave, DND::DragOver, DND::DragOperationChanged, DND::Drop,
                                    DND::DropAccept});
}

std::vector<DropTargetListener*> DropTarget::getDropListeners() const {
    std::vector<DropTargetListener*> out;
    // Only DragEnter is scanned, because addDropListener registers each wrapper under all six
    // event types together.
    for (widgets::Listener* l : getListeners(DND::DragEnter))
        if (auto* w = dynamic_cast<DNDListener*>(l))
            if (auto* d = dynamic_cast<DropTargetListener*>(w->getEventListener())) out.push_back(d);
    return out;
}

void DropTarget::setTransfer(std::vector<Ref<Transfer>> transfers) { transfers_ = std::move(transfers); }

// Alt alone asks for link, Alt with Ctrl or Shift for default, Ctrl+Shift for link, Ctrl for copy,
// Shift for move, and no modifier for default.
int DropTarget::computeOperationFromKeys(DWORD keyState) {
    const bool ctrl = keyState & MK_CONTROL, shift = keyState & MK_SHIFT, alt = keyState & MK_ALT;
    if (alt) return ctrl || shift ? DND::OperationDefault : DND::OperationLink;
    if (ctrl && shift) return DND::OperationLink;
    if (ctrl) return DND::OperationCopy;
    if (shift) return DND::OperationMove;
    return DND::OperationDefault;
}

// Returns false, and the caller refuses the drag, when data or effect is null, when the source
// offers nothing the style allows, when its formats cannot be enumerated, or when no transfer
// supports any of them.
bool DropTarget::setEventData(DNDEvent& event, IDataObject* data, DWORD keyState, POINTL point, const DWORD* effect) {
    if (!data || !effect) return false;
    // The operations the source offers, cut down to the style; for example, a source offering copy
    // and move to a move-only target leaves only move.
    const int operations = DND::fromDropEffect(*effect) & getStyle();
    if (operations == 0) return false;
    int operation = computeOperationFromKeys(keyState);
    // Recorded before any adjustment, so dragOver compares the raw key requests of two calls.
    lastKeyOperation_ = operation;
    if (operation == DND::OperationDefault) {
        // A default request stays default only when the style allows it; otherwise it becomes move
        // if move is offered, or 0.
        if (!(getStyle() & DND::OperationDefault)) operation = operations & DND::OperationMove;
    } else if (!(operation & operations)) {
        // An explicit key request that is not offered becomes none, not some other operation.
        operation = DND::OperationNone;
    }
    // Keeps the data object referenced while its formats are read.
    ComRef<IDataObject> hold = ComRef<IDataObject>::retain(data);
    ComRef<IEnumFORMATETC> formats;
    if (data->EnumFormatEtc(DATADIR_GET, formats.put()) != S_OK || !formats) return false;
    std::vector<Ref<TransferData>> types;
    // A copy: a transfer runs code that may give us other transfers.
    const std::vector<Ref<Transfer>> transfers = transfers_;
    for (const FORMATETC& f : readFormats(formats.get())) {
        Ref<TransferData> td = TransferData::fromFormatEtc(f);
        // Each format remembers the data object, so a transfer can later fetch its contents.
        td->dataObject = data;
        // A format is kept once if any transfer supports it, in the order the enumerator gives.
        for (const Ref<Transfer>& t : transfers)
            if (t && t->supportsType(td.get())) {
                types.push_back(td);
                break;
            }
    }
    if (types.empty()) return false;
    event.widget = this;
    event.x = point.x;
    event.y = point.y;
    event.time = static_cast<int>(GetMessageTime());
    event.feedback = DND::FeedbackSelect;
    event.dataTypes = types;
    // The first supported format is offered as the default choice.
    event.dataType = types.front();
    event.operations = operations;
    event.detail = operation;
    // Without an effect the event carries no item.
    if (effect_) event.item = effect_->getItemAt(point.x, point.y);
    return true;
}

// Returns the entry from this call's list, not the listener's object, so a listener can only pick
// among the formats offered.
Ref<TransferData> DropTarget::matching(const Ref<TransferData>& chosen, const std::vector<Ref<TransferData>>& types) {
    for (const Ref<TransferData>& t : types)
        if (TransferData::sameFormat(chosen.get(), t.get())) return t;
    return nullptr;
}

HRESULT DropTarget::dragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    // Per-drag state is cleared first, so a refused entry keeps nothing from an earlier drag.
    chosenDataType_ = nullptr;
    chosenOperation_ = 0;
    dragData_.reset();
    auto event = make<DNDEvent>();
    if (!setEventData(*event, data, keyState, point, effect)) {
        if (effect) *effect = DROPEFFECT_NONE;
        // dragData_ stays empty here, so the following dragOver calls also refuse.
        return S_FALSE;
    }
    // Retained only once the entry is accepted; OLE does not pass the data to DragOver, so
    // dragOver reuses it.
    dragData_ = ComRef<IDataObject>::retain(data);
    const int allowed = event->operations;
    // Copied before notifying, because listeners may change the event's list.
    const std::vector<Ref<TransferData>> types = event->dataTypes;
    notifyListeners(DND::DragEnter, event);
    refreshUnderDragImage();
    // A default left by the listeners resolves to move if it is allowed, else 0.
    if (event->detail == DND::OperationDefault) event->detail = allowed & DND::OperationMove;
    chosenDataType_ = matching(event->dataType, types);
    // On entry one allowed bit is enough.
    chosenOperation_ = chosenDataType_ && (event->detail & allowed) ? event->detail : 0;
    *effect = DND::toDropEffect(chosenOperation_);
    return S_OK;
}

HRESULT DropTarget::dragOver(DWORD keyState, POINTL point, DWORD* effect) {
    // Without an accepted entry there is nothing to update.
    if (!dragData_) return S_FALSE;
    const int old = lastKeyOperation_;
    auto event = make<DNDEvent>();
    if (!setEventData(*event, dragData_.get(), keyState, point, effect)) {
        // -1 means no key operation is remembered; the next accepted call compares its own key
        // operation against it.
        lastKeyOperation_ = -1;
        if (effect) *effect = DROPEFFECT_NONE;
        return S_FALSE;
    }
    const int allowed = event->operations;
    const std::vector<Ref<TransferData>> types = event->dataTypes;
    EventType type = DND::DragOperationChanged;
    event->dataType = chosenDataType_;
    // The same keys as before give a DragOver carrying the earlier choice; new keys give
    // DragOperationChanged with the key-derived operation.
    if (lastKeyOperation_ == old) {
        type = DND::DragOver;
        event->detail = chosenOperation_;
    }
    notifyListeners(type, event);
    refreshUnderDragImage();
    if (event->detail == DND::OperationDefault) event->detail = allowed & DND::OperationMove;
    chosenDataType_ = matching(event->dataType, types);
    // Every bit must be allowed: with copy|move allowed, copy is kept and copy|link becomes 0.
    chosenOperation_ = chosenDataType_ && (event->detail & ~allowed) == 0 ? event->detail : 0;
    *effect = DND::toDropEffect(chosenOperation_);
    return S_OK;
}

HRESULT DropTarget::dragLeave() {
    // The key memory is cleared even when no drag was accepted.
    lastKeyOperation_ = -1;
    if (!dragData_) return S_FALSE;
    auto event = make<DNDEvent>();
    event->widget = this;
    event->time = static_cast<int>(GetMessageTime());
    event->detail = DND::OperationNone;
    notifyListeners(DND::DragLeave, event);
    refreshUnderDragImage();
    // After this, dragOver refuses until the next dragEnter.
    dragData_.reset();
    return S_OK;
}

HRESULT DropTarget::drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    // The source's data object is given back however the drop ends.
    kithelper::OnExit releaseAtEnd([this] { dragData_.reset(); });
    // Listeners get a DragLeave first, with the item under the drop point, before DropAccept and
    // Drop.
    auto leave = make<DNDEvent>();
    leave->widget = this;
    leave->time = static_cast<int>(GetMessageTime());
    leave->detail = DND::OperationNone;
    if (effect_) leave->item = effect_->getItemAt(point.x, point.y);
    notifyListeners(DND::DragLeave, leave);
    refreshUnderDragImage();

    auto event = make<DNDEvent>();
    if (!setEventData(*event, data, keyState, point, effect)) {
        lastKeyOperation_ = -1;
        if (effect) *effect = DROPEFFECT_NONE;
        return S_FALSE;
    }
    lastKeyOperation_ = -1;
    const int allowed = event->operations;
    const std::vector<Ref<TransferData>> types = event->dataTypes;
    // DropAccept starts from the last choice made during the drag; a listener may change the type
    // or set the operation to none.
    event->dataType = chosenDataType_;
    event->detail = chosenOperation_;
    notifyListeners(DND::DropAccept, event);
    refreshUnderDragImage();
    chosenDataType_ = matching(event->dataType, types);
    chosenOperation_ = chosenDataType_ && (event->detail & ~allowed) == 0 ? event->detail : 0;
    // A refused drop still returns S_OK with no effect.
    if (chosenOperation_ == 0) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    Ref<Object> object;
    // Iterates a copy; the first transfer that supports the chosen type converts the data.
    for (const Ref<Transfer>& t : std::vector<Ref<Transfer>>(transfers_))
        if (t && t->supportsType(chosenDataType_.get())) {
            object = t->fromMedium(*chosenDataType_);
            break;
        }
    // A failed conversion still sends Drop, with operation 0 and no data.
    if (!object) chosenOperation_ = 0;
    event->detail = chosenOperation_;
    event->dataType = chosenDataType_;
    event->data = object;
    {
        // The drag image stays hidden while Drop listeners run and is shown again even if one of
        // them throws.
        ImageList_DragShowNolock(FALSE);
        kithelper::OnExit showAgain([] { ImageList_DragShowNolock(TRUE); });
        notifyListeners(DND::Drop, event);
    }
    refreshUnderDragImage();
    // Only the bits check remains here; the data type is not matched again.
    chosenOperation_ = (event->detail & ~allowed) == 0 ? event->detail : 0;
    *effect = DND::toDropEffect(chosenOperation_);
    return S_OK;
}

// Paints the control's pending update region at once, with the drag image hidden while it draws;
// when nothing is pending, nothing is drawn.
void DropTarget::refreshUnderDragImage() {
    if (!control_ || control_->isDisposed()) return;
    RECT update{};
    HWND hwnd = control_->getHandle();
    if (!GetUpdateRect(hwnd, &update, FALSE)) return;
    ImageList_DragShowNolock(FALSE);
    RedrawWindow(hwnd, &update, nullptr, RDW_UPDATENOW | RDW_INVALIDATE);
    ImageList_DragShowNolock(TRUE);
}

void DropTarget::onDispose() {
    // A second call finds control_ null and returns, so disposal runs once.
    if (!control_) return;
    // Keeps the target alive while the keyed-data reference is cleared below.
    const auto alive = keepAlive(this);  // the control's keyed data may hold the last reference
    RevokeDragDrop(control_->getHandle());
    registered_ = false;
    if (controlDisposeListener_ && !control_->isDisposed())
        control_->removeListener(KIT::Dispose, dynamic_cast<Listener*>(controlDisposeListener_.get()));
    controlDisposeListener_ = nullptr;
    // control_ is cleared before the keyed data, so a re-entrant dispose returns early.
    widgets::Control* control = std::exchange(control_, nullptr);
    if (!control->isDisposed()) control->setKeyedData(DND::DropTargetKey, nullptr);
    transfers_.clear();
    dragData_.reset();  // a source still held after a drop is given back too
    // The lock is dropped before detaching; after detach, OLE calls are refused, and the reset
    // gives up this target's own COM reference.
    if (locked_) CoLockObjectExternal(com_->comPtr(), FALSE, TRUE);
    locked_ = false;
    com_->detach();
    com_.reset();
}

}  // namespace kit::dnd
