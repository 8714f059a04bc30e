/*
 * Builds an Accessible for a control, keeps its listener lists and its lifetime, maps toolkit
 * child ids, states and roles to the native ones, and raises accessibility win events.
 * createForControl wraps the system's standard accessible object and creates two COM faces that
 * call back into this object. Both faces share refCount_. The first COM reference pins the Object
 * through retain(); the last one frees the faces and calls release(). The control's own reference,
 * taken at creation, is given back by releaseAccessible, which also drops the standard object so
 * later queries answer as disconnected.
 */
#include "kit/accessibility/Accessible.h"

#include <algorithm>
#include <utility>

#include "kit/KIT.h"
#include "kit/accessibility/ACC.h"
#include "kit/accessibility/AccessibleControlEvent.h"
#include "kit/accessibility/AccessibleControlListener.h"
#include "kit/accessibility/AccessibleEvent.h"
#include "kit/accessibility/AccessibleFaces.h"
#include "kit/accessibility/AccessibleListener.h"
#include "kit/accessibility/AccessibleTextListener.h"
#include "kit/internal/win32/Com.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/ole/win32/OLE.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Tree.h"

namespace kit::accessibility {

using internal::win32::ComRef;
using internal::win32::OS;

namespace {
// The state bits both vocabularies share; every other bit is dropped.
constexpr int KnownStates = ACC::StateSelected | ACC::StateSelectable | ACC::StateMultiSelectable | ACC::StateFocused |
                            ACC::StateFocusable | ACC::StatePressed | ACC::StateChecked | ACC::StateExpanded |
                            ACC::StateCollapsed | ACC::StateHotTracked | ACC::StateBusy | ACC::StateReadonly |
                            ACC::StateInvisible | ACC::StateOffscreen | ACC::StateSizeable | ACC::StateLinked;

// Roles that pass through unchanged; any other role is mapped to RoleClientArea by
// knownRoleOrClient.
constexpr int KnownRoles[] = {
    ACC::RoleMenuBar,  ACC::RoleScrollBar,         ACC::RoleWindow,         ACC::RoleClientArea,  ACC::RoleMenu,
    ACC::RoleMenuItem, ACC::RoleToolTip,           ACC::RoleDialog,         ACC::RoleSeparator,   ACC::RoleToolBar,
    ACC::RoleTable,    ACC::RoleTableColumnHeader, ACC::RoleTableRowHeader, ACC::RoleTableCell,   ACC::RoleLink,
    ACC::RoleList,     ACC::RoleListItem,          ACC::RoleTree,           ACC::RoleTreeItem,    ACC::RoleTabItem,
    ACC::RoleLabel,    ACC::RoleTextArea,          ACC::RolePushButton,     ACC::RoleCheckButton, ACC::RoleRadioButton,
    ACC::RoleComboBox, ACC::RoleProgressBar,       ACC::RoleSlider,         ACC::RoleTabFolder,
};

// A linear search over the 29 listed roles, used for both directions because the toolkit roles
// carry the native codes. Example: RoleSlider (51) is found and kept, and 5 is not found and
// yields 10.
int knownRoleOrClient(int role) {
    return std::find(std::begin(KnownRoles), std::end(KnownRoles), role) != std::end(KnownRoles) ? role
                                                                                                 : ACC::RoleClientArea;
}

// Tree children are named by item handles, mapped through the tree on common controls 6.
bool mapsTreeIds(widgets::Control* control) {
    // Only then are tree child ids mapped through TVM_MAPACCIDTOHTREEITEM and its inverse. Before
    // version 6 the id is the item handle itself.
    return dynamic_cast<widgets::Tree*>(control) != nullptr && OS::COMCTL32_MAJOR >= 6;
}
}  // namespace

Ref<Accessible> Accessible::createForControl(widgets::Control* control) {
    // Null raises the toolkit error before anything is allocated, so no half-built Accessible
    // exists.
    if (!control) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // Created with a count of zero. The Ref keeps it alive until the COM count takes over below.
    Ref<Accessible> accessible(new Accessible(control));
    ComRef<IAccessible> standard;
    // Asks the system for the standard object of the window's client area. Every later query goes
    // to it first.
    HRESULT hr =
        CreateStdAccessibleObject(control->getHandle(), OBJID_CLIENT, AccessibleInterfaceId, standard.putVoid());
    // Without a standard object the accessible stays inert: nothing to answer for.
    if (!standard) return accessible;
    // A standard object came back with a failure code: this raises an OLE error. The object is
    // released with `standard` as the exception unwinds.
    if (FAILED(hr)) ole::win32::OLE::error(ole::win32::OLE::ErrorCannotCreateObject, hr);
    accessible->standard_ = std::move(standard);
    // Both faces point back to this object and are owned by it. They are deleted when the shared
    // count reaches zero, or in the destructor.
    accessible->comAccessible_ = new AccessibleFace(accessible.get());
    accessible->comEnumVariant_ = new EnumVariantFace(accessible.get());
    // The count goes from 0 to 1, so AddRef calls retain(). The object then outlives the returned
    // Ref until releaseAccessible calls Release.
    accessible->AddRef();  // the control's reference
    return accessible;
}

Accessible::Accessible(widgets::Control* control) : control_(control) {}

// Normally both pointers are already null here, because Release nulls them at count zero. This
// deletes only faces that were never released through COM, as in the inert case.
Accessible::~Accessible() {
    delete comAccessible_;
    delete comEnumVariant_;
}

// False once releaseAccessible has cleared the control, whatever thread asks.
bool Accessible::isValidThread() const { return control_ && control_->isValidThread(); }

void Accessible::checkWidget() const {
    // A released Accessible reports a disposed widget. Otherwise the control checks its own thread
    // and disposal.
    if (!control_) KIT::error(KIT::ERROR_WIDGET_DISPOSED);
    control_->checkWidget();
}

template <typename L>
void Accessible::addEntry(std::vector<Entry<L>>& list, L* listener) {
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // The Ref holds the listener only when it is also an Object. For any other listener the cast
    // yields null and the caller keeps ownership.
    list.push_back({listener, Ref<Object>(dynamic_cast<Object*>(listener))});
}

template <typename L>
void Accessible::removeEntries(std::vector<Entry<L>>& list, L* listener) {
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // Compares pointers, so every duplicate entry goes. A listener that was never added is ignored
    // without error.
    std::erase_if(list, [listener](const Entry<L>& e) { return e.listener == listener; });
}

// Each add and remove checks the widget first. After release, or from the wrong thread, nothing is
// changed.
void Accessible::addAccessibleListener(AccessibleListener* l) {
    checkWidget();
    addEntry(accessibleListeners_, l);
}
void Accessible::addAccessibleControlListener(AccessibleControlListener* l) {
    checkWidget();
    addEntry(controlListeners_, l);
}
void Accessible::addAccessibleTextListener(AccessibleTextListener* l) {
    checkWidget();
    addEntry(textListeners_, l);
}
void Accessible::removeAccessibleListener(AccessibleListener* l) {
    checkWidget();
    removeEntries(accessibleListeners_, l);
}
void Accessible::removeAccessibleControlListener(AccessibleControlListener* l) {
    checkWidget();
    removeEntries(controlListeners_, l);
}
void Accessible::removeAccessibleTextListener(AccessibleTextListener* l) {
    checkWidget();
    removeEntries(textListeners_, l);
}

// Order matters: standard_ is cleared first, so that anything running during Release already
// answers CO_E_OBJNOTCONNECTED. The Release gives back the reference from createForControl; an
// inert object never took one.
void Accessible::releaseAccessible() {
    standard_.reset();
    control_ = nullptr;
    if (comAccessible_) Release();
}

LRESULT Accessible::answerGetObject(WPARAM wParam, LPARAM lParam) {
    // An inert object, or one whose last COM reference is gone, has no face. It answers 0, which
    // leaves the message to the window's default handling.
    if (!comAccessible_) return 0;
    // The object id travels in the low 32 bits; read it as the signed id it is.
    if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT) return 0;
    // Lets the system build the LRESULT for the client from the face pointer and the message's
    // wParam.
    return LresultFromObject(AccessibleInterfaceId, wParam, comAccessible_->comPtr());
}

void Accessible::selectionChanged() {
    checkWidget();
    // Reported on the control as a whole, never for a single child.
    NotifyWinEvent(EVENT_OBJECT_SELECTIONWITHIN, control_->getHandle(), OBJID_CLIENT, CHILDID_SELF);
}

void Accessible::setFocus(int childID) {
    checkWidget();
    // The toolkit child id is converted first. Example: child 2 of a list is reported as native
    // child 3.
    NotifyWinEvent(EVENT_OBJECT_FOCUS, control_->getHandle(), OBJID_CLIENT, childIdToNative(childID));
}

// The index is not used: the caret object's location change is announced and clients ask for it
// again.
void Accessible::textCaretMoved(int) {
    checkWidget();
    NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, control_->getHandle(), OBJID_CARET, CHILDID_SELF);
}

// Type, start and length are not used; any change is announced as a value change of the whole
// control.
void Accessible::textChanged(int, int, int) {
    checkWidget();
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, control_->getHandle(), OBJID_CLIENT, CHILDID_SELF);
}

// Only validates the widget; no event is sent.
void Accessible::textSelectionChanged() { checkWidget(); }

// Null after the shared count reached zero, because Release deletes and nulls the faces.
IAccessible* Accessible::accessibleFace() const { return comAccessible_ ? comAccessible_->comPtr() : nullptr; }
IEnumVARIANT* Accessible::enumVariantFace() const { return comEnumVariant_ ? comEnumVariant_->comPtr() : nullptr; }

int Accessible::childIdToNative(int childID) const {
    // The native id for the control itself is CHILDID_SELF, so other children are shifted by one.
    if (childID == ACC::ChildIdSelf) return CHILDID_SELF;
    // Ids come from clients too: at the ends of int they stay there.
    if (!dynamic_cast<widgets::Tree*>(control_)) return kithelper::saturatingAdd(childID, 1);
    // Before common controls 6, a tree's child id is the item handle and passes unchanged.
    if (!mapsTreeIds(control_)) return childID;
    return static_cast<int>(SendMessageW(control_->getHandle(), TVM_MAPHTREEITEMTOACCID,
                                         static_cast<WPARAM>(static_cast<intptr_t>(childID)), 0));
}

// The inverse of childIdToNative. Native 1 becomes 0 for non-tree controls, and INT_MIN stays
// INT_MIN.
int Accessible::nativeToChildId(int childID) const {
    if (childID == CHILDID_SELF) return ACC::ChildIdSelf;
    if (!dynamic_cast<widgets::Tree*>(control_)) return kithelper::saturatingSub(childID, 1);
    if (!mapsTreeIds(control_)) return childID;
    return static_cast<int>(
        SendMessageW(control_->getHandle(), TVM_MAPACCIDTOHTREEITEM, static_cast<WPARAM>(childID), 0));
}

// Turns a native tree child into an item handle. The id is read as the handle itself unless the
// tree maps ids.
HTREEITEM Accessible::treeItemOf(int nativeChild) const {
    if (!mapsTreeIds(control_)) return reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(nativeChild));
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(control_->getHandle(), TVM_MAPACCIDTOHTREEITEM, static_cast<WPARAM>(nativeChild), 0));
}

// Both directions use the same mask, because the toolkit bits are the native bits. Example: 0x10 |
// 0x20 gives 0x10, since StateMixed is not in KnownStates.
int Accessible::stateToNative(int state) { return state & KnownStates; }
int Accessible::nativeToState(int state) { return state & KnownStates; }
int Accessible::roleToNative(int role) { return knownRoleOrClient(role); }
int Accessible::nativeToRole(int role) { return knownRoleOrClient(role); }

// ---- Reference counting shared by both faces ------------------------------------------

ULONG Accessible::AddRef() {
    // Only the first reference pins the Object. Later ones just count.
    if (refCount_++ == 0) retain();  // COM clients keep the object in memory
    return static_cast<ULONG>(refCount_);
}

ULONG Accessible::Release() {
    // An extra Release at zero is ignored and answers 0 instead of going negative.
    if (refCount_ <= 0) return 0;
    const long n = --refCount_;
    // The last reference: both faces are deleted before release() so that nothing touches them
    // afterwards. The caller's face is among them.
    if (n == 0) {
        delete std::exchange(comAccessible_, nullptr);
        delete std::exchange(comEnumVariant_, nullptr);
        release();  // may free this object: nothing after it
    }
    // Returns the local copy: refCount_ may belong to freed memory by now.
    return static_cast<ULONG>(n);
}

HRESULT Accessible::QueryInterface(REFIID riid, void** out) {
    // Checked before the connection, so a null out pointer is reported even on a released object.
    if (!out) return E_POINTER;
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    using kit::internal::win32::isIid;
    // IUnknown and IDispatch are answered with the IAccessible face, so identity queries from
    // either face return the same pointer.
    if (isIid(&riid, IID_IUnknown) || isIid(&riid, IID_IDispatch) || isIid(&riid, AccessibleInterfaceId)) {
        *out = comAccessible_->comPtr();
        AddRef();
        return S_OK;
    }
    if (isIid(&riid, IID_IEnumVARIANT)) {
        *out = comEnumVariant_->comPtr();
        AddRef();
        // Every new enumerator reference starts over, so Next asks the listeners again for the
        // children.
        enumIndex_ = 0;
        return S_OK;
    }
    // Any other interface comes from the standard object, with its own reference counting.
    return standard_->QueryInterface(riid, out);
}

// A missing result prints as "null".
std::string AccessibleEvent::toString() const {
    return "AccessibleEvent {childID=" + std::to_string(childID) + " result=" + result.value_or("null") + "}";
}

// The accessible child prints through its own toString; a missing one prints as "null".
std::string AccessibleControlEvent::toString() const {
    return "AccessibleControlEvent {childID=" + std::to_string(childID) +
           " accessible=" + (accessible ? accessible->toString() : std::string("null")) + " x=" + std::to_string(x) +
           " y=" + std::to_string(y) + " width=" + std::to_string(width) + " heigth=" + std::to_string(height) +
           " detail=" + std::to_string(detail) + " result=" + result.value_or("null");
}

}  // namespace kit::accessibility
