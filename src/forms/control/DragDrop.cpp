/*
 * Implements the COM drop target and drop source for a control, plus the registration that ties
 * the target to the control's window. Each drag call on DropTarget goes through raise, which
 * builds DragEventArgs from the cached data adapter, calls the control's raiser through a member
 * pointer and writes the chosen effect back. DropSource reads the key state to pick continue, drop
 * or cancel, lets the control change that choice and returns it as the result. DropRegistration
 * creates the target when drops are allowed and registers it with the window, either at once or
 * later in handleCreated. It detaches the target when drops are switched off.
 */
#include "forms/control/DragDrop.h"

#include "forms/application/Application.h"
#include "forms/base/FormsException.h"
#include "kit/internal/win32/Com.h"

namespace forms::control {

namespace {

using application::Application;
using event::DragAction;
using event::DragDropEffects;

// A handler's failure goes to the thread-exception handler, never to the system.
template <typename F>
HRESULT guarded(F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        // The inner try keeps a throwing exception handler from leaving this noexcept function,
        // which would end the program.
        try {
            Application::handleThreadException(kit::kithelper::captureException(std::current_exception()));
        } catch (...) {
            // The handler failed as well: the system still gets only a result.
        }
        return E_UNEXPECTED;
    }
}

template <typename Self>
HRESULT answerFor(Self& self, REFIID iid, const IID& own, void** out) {
    // A null out gets E_POINTER before anything is written through it.
    if (!out) return E_POINTER;
    *out = nullptr;
    using kit::internal::win32::isIid;
    // Only the object's own interface and IUnknown are answered; any other IID gets E_NOINTERFACE
    // with *out left null.
    if (!isIid(&iid, own) && !isIid(&iid, IID_IUnknown)) return E_NOINTERFACE;
    *out = self.comPtr();
    // The caller now holds a reference to the pointer it was given, so the count goes up once per
    // successful answer.
    self.AddRef();
    return S_OK;
}

// A null effect pointer reads as zero, so no effects are allowed.
DragDropEffects effects(const DWORD* effect) { return static_cast<DragDropEffects>(effect ? *effect : 0); }

}  // namespace

// ----- DropTarget -----

HRESULT DropTarget::QueryInterface(REFIID iid, void** out) { return answerFor(*this, iid, IID_IDropTarget, out); }

void DropTarget::adapt(::IDataObject* data) {
    // A new adapter is built only when the data object changes. DragOver passes no data and so
    // reuses the adapter made in DragEnter.
    if (!dataAdapter_ || dataAdapter_->comObject() != data) dataAdapter_ = kit::make<data::ComToDdataObject>(data);
}

HRESULT DropTarget::raise(::IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect,
                          void (DragDropEvents::*raiser)(event::DragEventArgs&)) {
    return guarded([&] {
        const auto alive = kit::kithelper::keepAlive(this);  // handlers may switch drops off and drop the target
        // A detached target still answers S_OK, but it reports no effect, so the drop is refused.
        if (!control_) {
            if (effect) *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        // A null data pointer, as DragOver passes, leaves the last adapter in place.
        if (data) adapt(data);
        event::DragEventArgs args(dataAdapter_, keyState, pt.x, pt.y, effects(effect), DragDropEffects::None);
        (control_->*raiser)(args);
        // The handler's args.effect becomes the answer the system sees; with a null effect pointer
        // it is dropped.
        if (effect) *effect = static_cast<DWORD>(args.effect);
        return S_OK;
    });
}

HRESULT DropTarget::DragEnter(::IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
    return raise(data, keyState, pt, effect, &DragDropEvents::onDragEnter);
}

HRESULT DropTarget::DragOver(DWORD keyState, POINTL pt, DWORD* effect) {
    return raise(nullptr, keyState, pt, effect, &DragDropEvents::onDragOver);
}

HRESULT DropTarget::DragLeave() {
    return guarded([&] {
        const auto alive = kit::kithelper::keepAlive(this);  // handlers may switch drops off and drop the target
        // DragLeave carries no data or position, so the control gets empty args and the adapter is
        // kept.
        if (control_) control_->onDragLeave(event::EventArgs::empty());
        return S_OK;
    });
}

HRESULT DropTarget::Drop(::IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
    // Drop refreshes the adapter with the data it is handed before the drop event is raised.
    return raise(data, keyState, pt, effect, &DragDropEvents::onDragDrop);
}

// ----- DropSource -----

HRESULT DropSource::QueryInterface(REFIID iid, void** out) { return answerFor(*this, iid, IID_IDropSource, out); }

HRESULT DropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
    return guarded([&] {
        DragAction action = DragAction::Continue;
        if (escapePressed) {
            action = DragAction::Cancel;
        } else {
            // The button that started the drag lets go: drop; another button goes down: cancel.
            const std::pair<uint32_t, DWORD> buttons[] = {{MouseButtons::Left, MK_LBUTTON},
                                                          {MouseButtons::Right, MK_RBUTTON},
                                                          {MouseButtons::Middle, MK_MBUTTON}};
            // Buttons are checked in the order left, right, middle, and the first decisive one
            // wins. For example, with dragButtons_ = Left and keyState holding only MK_RBUTTON,
            // left is no longer down, so the result is Drop before right is ever looked at.
            for (const auto& [dragButton, key] : buttons) {
                const bool started = (dragButtons_ & dragButton) != 0;
                const bool down = (keyState & key) != 0;
                if (started && !down) {
                    action = DragAction::Drop;
                    break;
                }
                if (!started && down) {
                    action = DragAction::Cancel;
                    break;
                }
            }
        }
        // The control sees the computed action and may replace it.
        event::QueryContinueDragEventArgs args(keyState, escapePressed != FALSE, action);
        control_.onQueryContinueDrag(args);
        // The action's value is returned as the result, so the DragAction values are what the
        // system reads.
        return static_cast<HRESULT>(args.action);
    });
}

HRESULT DropSource::GiveFeedback(DWORD effect) {
    return guarded([&] {
        // Default cursors are on unless a handler turns them off.
        event::GiveFeedbackEventArgs args(static_cast<DragDropEffects>(effect), true);
        control_.onGiveFeedback(args);
        return args.useDefaultCursors ? DRAGDROP_S_USEDEFAULTCURSORS : S_OK;
    });
}

// ----- DropRegistration -----

void DropRegistration::setAllowDrop(bool allow, DragDropEvents& control, HWND window) {
    if (allow) {
        // When drops are already allowed the call does nothing, and the existing target keeps its
        // original control.
        if (target_) return;
        auto target = kit::make<DropTarget>(control);
        // With no window yet, the target is only kept; handleCreated registers it once the window
        // exists.
        if (window) {
            const HRESULT hr = RegisterDragDrop(window, target->comPtr());
            // A window registered already counts as registered.
            if (hr != S_OK && hr != DRAGDROP_E_ALREADYREGISTERED) {
                // The target is detached before the throw, so the system cannot reach the control
                // through it.
                target->detach();
                throw base::FormsException("Unable to register drag-drop");
            }
        }
        // The target is stored only after registration succeeds, so allowDrop stays false when it
        // fails.
        target_ = std::move(target);
    } else {
        // The revoke result is ignored; the target is detached either way.
        if (window) RevokeDragDrop(window);
        forget();
    }
}

void DropRegistration::forget() {
    if (target_) target_->detach();
    target_ = nullptr;
}

void DropRegistration::handleCreated(HWND window) {
    // Without a target (drops off) or without a window there is nothing to register.
    if (!target_ || !window) return;
    // Only S_OK counts as success here.
    if (RegisterDragDrop(window, target_->comPtr()) != S_OK) {
        forget();
        throw base::FormsException("Unable to register drag-drop");
    }
}

}  // namespace forms::control
