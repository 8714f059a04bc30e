// What each IAccessible and IEnumVARIANT method answers: the standard
// object's answer in the toolkit's terms, changed by the listeners.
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
#include "kit/internal/ole/win32/COM.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"

namespace kit::accessibility {

using internal::ole::win32::COM;
using internal::win32::OS;

namespace {
// Most methods answer "nothing there" rather than the standard object's refusal.
HRESULT invalidAsFalse(HRESULT code) { return code == E_INVALIDARG ? S_FALSE : code; }

// Both kinds may draw check boxes, and roleOrState consults them even when no listener is
// registered.
bool isTreeOrTable(widgets::Control* c) {
    return dynamic_cast<widgets::Tree*>(c) != nullptr || dynamic_cast<widgets::Table*>(c) != nullptr;
}

// The CHECK style bit on a tree or table. Only its children get the check-button role and check
// states.
bool hasCheckBoxes(widgets::Control* c) { return isTreeOrTable(c) && (c->getStyle() & KIT::CHECK) != 0; }

// Overwrites without clearing. Callers pass a VARIANT that was just initialised or cleared.
void setI4(VARIANT* v, int value) {
    v->vt = VT_I4;
    v->lVal = value;
}

// The VARIANT owns one reference, which the client frees through VariantClear. VT_UNKNOWN stores
// the pointer in punkVal, and anything else stores it in pdispVal.
void setDispatch(VARIANT* v, VARTYPE kind, IAccessible* face) {
    face->AddRef();
    v->vt = kind;
    if (kind == VT_UNKNOWN)
        v->punkVal = face;
    else
        v->pdispVal = face;
}

// Makes room for a new answer in a VARIANT the standard object may have
// filled: what it put there (an object, a text) is let go; after a failure it
// put nothing there, and whatever the caller left is not ours to clear.
void replaceAnswer(VARIANT* out, HRESULT standardCode) {
    // S_OK means the standard object wrote a value that now must be freed. On any other code the
    // memory is only reset to VT_EMPTY.
    if (standardCode == S_OK)
        VariantClear(out);
    else
        VariantInit(out);
}

// Runs the listeners; when one throws, first lets go of what the standard
// object left in the caller's out argument (`release`), so that the failure
// the client gets holds no text or object it would never free.
template <typename Listeners, typename Release>
void runListeners(Listeners&& listeners, Release&& release) {
    // The release step runs before rethrow, while the standard answer is still in *out. The
    // guarded wrapper then turns the exception into E_FAIL.
    try {
        listeners();
    } catch (...) {
        release();
        throw;
    }
}

// The wide text is copied by exact length, so the BSTR keeps any embedded null characters. The
// caller owns the result.
BSTR newBstr(const std::string& text) {
    std::wstring wide = OS::toWide(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}
}  // namespace

// `operation` is a member-function pointer, so one loop serves all eleven listener operations.
template <typename F>
void Accessible::callControlListeners(AccessibleControlEvent* e, F operation) {
    // A copy: a listener may add or remove listeners while it answers.
    auto listeners = controlListeners_;
    // Iterates the copy, whose Entry Refs also keep Object listeners alive while a listener
    // removes them.
    for (auto& entry : listeners) (entry.listener->*operation)(e);
}

// ---- Text queries ---------------------------------------------------------------------

HRESULT Accessible::textQuery(TextQuery query, VARIANT child, BSTR* out) {
    // Disconnection is tested before the pointer, so a released object reports
    // CO_E_OBJNOTCONNECTED even for a null out.
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (!out) return E_POINTER;
    // Only numbered children are answered. Any other VARIANT type is rejected without asking the
    // standard object.
    if (child.vt != VT_I4) return E_INVALIDARG;
    HRESULT code = E_INVALIDARG;
    switch (query) {
    case TextQuery::Name: code = standard_->get_accName(child, out); break;
    case TextQuery::Help: code = standard_->get_accHelp(child, out); break;
    case TextQuery::KeyboardShortcut: code = standard_->get_accKeyboardShortcut(child, out); break;
    case TextQuery::Description: code = standard_->get_accDescription(child, out); break;
    case TextQuery::DefaultAction: code = standard_->get_accDefaultAction(child, out); break;
    case TextQuery::Value: code = standard_->get_accValue(child, out); break;
    }
    // The standard object's E_INVALIDARG, for example for an unknown child, becomes S_FALSE before
    // listeners see the code.
    code = invalidAsFalse(code);
    if (!out) return code;
    // Default action and value are answered by control listeners. Name, help, shortcut and
    // description are answered by accessible listeners.
    const bool controlQuery = query == TextQuery::DefaultAction || query == TextQuery::Value;
    // These two leave the standard text in place until an answer replaces it.
    const bool keepsStandard = query == TextQuery::Description || query == TextQuery::Value;
    auto* tree = dynamic_cast<widgets::Tree*>(control_);
    // A description of a tree item is built from the other columns when the tree has more than
    // one. With a single column there is nothing to add.
    const bool treeColumns =
        query == TextQuery::Description && child.lVal != CHILDID_SELF && tree && tree->getColumnCount() > 1;
    // Fast path: without relevant listeners and without tree columns, the standard answer and code
    // go back untouched.
    if ((controlQuery ? controlListeners_.empty() : accessibleListeners_.empty()) && !treeColumns) return code;

    std::optional<std::string> standardText;
    if (code == S_OK && *out) {
        // Name, help and shortcut read the text with the flag true. Description and value read it
        // with false and leave the BSTR in *out. An empty standard description or value (byte
        // length 0) therefore reaches listeners as nullopt, not as an empty string.
        if (!keepsStandard)
            standardText = COM::fromBstr(out, true);
        else if (SysStringByteLen(*out) > 0)
            standardText = COM::fromBstr(out, false);
    }
    // Description and value keep the standard text in *out until replaced.
    const auto dropStandardText = [&] {
        // Runs only when a listener throws. It frees the kept text and nulls *out before the
        // exception leaves, so the failing call hands back no string.
        if (keepsStandard && code == S_OK && *out) SysFreeString(std::exchange(*out, nullptr));
    };
    std::optional<std::string> result;
    if (controlQuery) {
        auto e = make<AccessibleControlEvent>(Ref<Object>(this));
        // Listeners see toolkit child ids: native 1 of a list arrives as 0, and CHILDID_SELF
        // arrives as ACC::ChildIdSelf.
        e->childID = nativeToChildId(child.lVal);
        e->result = standardText;
        runListeners(
            [&] {
                callControlListeners(e.get(), query == TextQuery::Value ? &AccessibleControlListener::getValue
                                                                        : &AccessibleControlListener::getDefaultAction);
            },
            dropStandardText);
        result = e->result;
    } else {
        auto e = make<AccessibleEvent>(Ref<Object>(this));
        e->childID = nativeToChildId(child.lVal);
        e->result = standardText;
        // For multi-column trees the listeners start from the column text, not the standard
        // description.
        if (treeColumns) e->result = treeColumnsDescription(child.lVal);
        // Name is the default. The three ifs select the other operations, and DefaultAction and
        // Value never reach this branch.
        void (AccessibleListener::*operation)(AccessibleEvent*) = &AccessibleListener::getName;
        if (query == TextQuery::Help) operation = &AccessibleListener::getHelp;
        if (query == TextQuery::KeyboardShortcut) operation = &AccessibleListener::getKeyboardShortcut;
        if (query == TextQuery::Description) operation = &AccessibleListener::getDescription;
        // A copy, for the same reason as in callControlListeners.
        auto listeners = accessibleListeners_;
        runListeners(
            [&] {
                for (auto& entry : listeners) (entry.listener->*operation)(e.get());
            },
            dropStandardText);
        result = e->result;
    }
    // No answer from any listener: the standard code is returned, with whatever the standard call
    // left in *out.
    if (!result) return code;
    // Only description and value still hold the standard BSTR here. It is freed before the new
    // answer overwrites the pointer.
    if (keepsStandard && code == S_OK && *out) SysFreeString(std::exchange(*out, nullptr));
    *out = newBstr(*result);
    // S_OK even when the standard object answered S_FALSE, because the listeners supplied a text.
    return S_OK;
}

// Joins the header text and the item text of every column after the first. Example: columns Name,
// Size and Type with item texts "a", "4 KB" and "File" give "Size: 4 KB, Type: File".
std::optional<std::string> Accessible::treeColumnsDescription(int nativeChild) const {
    auto* tree = dynamic_cast<widgets::Tree*>(control_);
    HTREEITEM handle = treeItemOf(nativeChild);
    std::string text;
    auto* item = dynamic_cast<widgets::TreeItem*>(
        tree->getDisplay()->findWidgetByItem(tree->getHandle(), reinterpret_cast<intptr_t>(handle)));
    // An item that cannot be found gives an empty text rather than nullopt, so the description
    // sent is empty instead of the standard one.
    if (!item) return text;
    // The first column is the item's name; the others describe it.
    const int count = tree->getColumnCount();
    // Starts at 1: the first column is already the item's name. ", " goes only between entries.
    for (int i = 1; i < count; ++i) {
        if (i > 1) text += ", ";
        text += tree->getColumn(i)->getText() + ": " + item->getTextAt(i);
    }
    return text;
}

HRESULT Accessible::get_accName(VARIANT child, BSTR* out) { return textQuery(TextQuery::Name, child, out); }
HRESULT Accessible::get_accHelp(VARIANT child, BSTR* out) { return textQuery(TextQuery::Help, child, out); }
HRESULT Accessible::get_accKeyboardShortcut(VARIANT child, BSTR* out) {
    return textQuery(TextQuery::KeyboardShortcut, child, out);
}
HRESULT Accessible::get_accDescription(VARIANT child, BSTR* out) {
    return textQuery(TextQuery::Description, child, out);
}
HRESULT Accessible::get_accDefaultAction(VARIANT child, BSTR* out) {
    return textQuery(TextQuery::DefaultAction, child, out);
}
HRESULT Accessible::get_accValue(VARIANT child, BSTR* out) { return textQuery(TextQuery::Value, child, out); }

// ---- Children, geometry, focus and selection ----------------------------------------

HRESULT Accessible::get_accChildCount(long* out) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (!out) return E_POINTER;
    HRESULT code = standard_->get_accChildCount(out);
    // With no control listener, the standard count and code are returned unchanged.
    if (controlListeners_.empty() || !out) return code;
    auto e = make<AccessibleControlEvent>(Ref<Object>(this));
    e->childID = ACC::ChildIdSelf;
    // A failed standard call starts listeners from 0 rather than from whatever *out holds.
    e->detail = code == S_OK ? static_cast<int>(*out) : 0;
    callControlListeners(e.get(), &AccessibleControlListener::getChildCount);
    *out = e->detail;
    // Always S_OK once listeners ran, with the count they left in detail.
    return S_OK;
}

HRESULT Accessible::get_accChild(VARIANT child, IDispatch** out) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    if (!out) return E_POINTER;
    // With listeners registered, the standard object is not asked for children at all.
    if (controlListeners_.empty()) return invalidAsFalse(standard_->get_accChild(child, out));
    auto e = make<AccessibleControlEvent>(Ref<Object>(this));
    e->childID = nativeToChildId(child.lVal);
    callControlListeners(e.get(), &AccessibleControlListener::getChild);
    // Only an Accessible that still has its COM face counts. Anything else, including a released
    // child, gives S_FALSE.
    IAccessible* face = e->accessible ? e->accessible->accessibleFace() : nullptr;
    if (!face) {
        *out = nullptr;  // COM out pointers are never left unset
        return S_FALSE;
    }
    // The caller receives its own reference and must release it.
    face->AddRef();
    *out = face;
    return S_OK;
}

HRESULT Accessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    // The out values were zeroed first, so after a failure they hold 0 and not stale memory.
    HRESULT code = invalidAsFalse(standard_->accLocation(left, top, width, height, child));
    if (controlListeners_.empty()) return code;
    auto e = make<AccessibleControlEvent>(Ref<Object>(this));
    e->childID = nativeToChildId(child.lVal);
    // After a failed standard call the listeners start from four zeros.
    if (code == S_OK) {
        e->x = *left;
        e->y = *top;
        e->width = *width;
        e->height = *height;
    }
    callControlListeners(e.get(), &AccessibleControlListener::getLocation);
    *left = e->x;
    *top = e->y;
    *width = e->width;
    *height = e->height;
    // Always S_OK after listeners ran, even if none set a location.
    return S_OK;
}

HRESULT Accessible::accHitTest(long x, long y, VARIANT* out) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (!out) return E_POINTER;
    if (controlListeners_.empty() || !out) return standard_->accHitTest(x, y, out);
    auto e = make<AccessibleControlEvent>(Ref<Object>(this));
    // The sentinel: a listener that does not change childID defers to the standard hit test.
    e->childID = ACC::ChildIdNone;
    e->x = x;
    e->y = y;
    callControlListeners(e.get(), &AccessibleControlListener::getChildAtPoint);
    if (e->childID == ACC::ChildIdNone) {
        // A listener may have disposed the control; the standard object went with it.
        if (!standard_) return CO_E_OBJNOTCONNECTED;
        return standard_->accHitTest(x, y, out);
    }
    // The standard object was not called on this path, so *out holds nothing to free before it is
    // written.
    setI4(out, childIdToNative(e->childID));
    return S_OK;
}

HRESULT Accessible::focusOrSelection(bool selection, VARIANT* out) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (!out) return E_POINTER;
    HRESULT code = selection ? standard_->get_accSelection(out) : standard_->get_accFocus(out);
    if (controlListeners_.empty() || !out) return code;
    int childID = ACC::ChildIdNone;
    // Maps the standard answer to a starting id. A numbered child is converted, an enumerator of
    // several becomes ChildIdMultiple (selection only), and a VT_DISPATCH answer or a failure
    // becomes ChildIdNone.
    if (code == S_OK && out->vt == VT_I4) childID = nativeToChildId(out->lVal);
    if (selection && code == S_OK && out->vt == VT_UNKNOWN) childID = ACC::ChildIdMultiple;
    auto e = make<AccessibleControlEvent>(Ref<Object>(this));
    e->childID = childID;
    runListeners(
        [&] {
            callControlListeners(
                e.get(), selection ? &AccessibleControlListener::getSelection : &AccessibleControlListener::getFocus);
        },
        [&] { replaceAnswer(out, code); });
    // Frees the standard answer before writing the listeners' answer in its place.
    replaceAnswer(out, code);
    // A child that answers for itself wins over any childID a listener set.
    IAccessible* childFace = e->accessible ? e->accessible->accessibleFace() : nullptr;
    if (childFace) {
        setDispatch(out, VT_DISPATCH, childFace);
        return S_OK;
    }
    // No child: S_FALSE with *out left as VT_EMPTY.
    if (e->childID == ACC::ChildIdNone) return S_FALSE;  // VariantClear left VT_EMPTY
    if (e->childID == ACC::ChildIdSelf) {
        // The control itself is returned as its own face, with a new reference, not as
        // CHILDID_SELF.
        setDispatch(out, VT_DISPATCH, comAccessible_->comPtr());
        return S_OK;
    }
    if (selection && e->childID == ACC::ChildIdMultiple) {
        // The client asks this object for IEnumVARIANT and enumerates the children.
        setDispatch(out, VT_UNKNOWN, comAccessible_->comPtr());
        return S_OK;
    }
    setI4(out, childIdToNative(e->childID));
    return S_OK;
}

HRESULT Accessible::get_accFocus(VARIANT* out) { return focusOrSelection(false, out); }
HRESULT Accessible::get_accSelection(VARIANT* out) { return focusOrSelection(true, out); }

// ---- Role and state -------------------------------------------------------------------

HRESULT Accessible::roleOrState(bool state, VARIANT child, VARIANT* out) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    if (!out) return E_POINTER;
    HRESULT code = invalidAsFalse(state ? standard_->get_accState(child, out) : standard_->get_accRole(child, out));
    // Trees and tables go on even without listeners, because their check-box children get the role
    // and states below.
    if (!out || (controlListeners_.empty() && !isTreeOrTable(control_))) return code;
    // Defaults when the standard call failed or returned no VT_I4: no state bits, or the
    // client-area role.
    int value = state ? 0 : ACC::RoleClientArea;
    if (code == S_OK && out->vt == VT_I4) value = out->lVal;
    auto e = make<AccessibleControlEvent>(Ref<Object>(this));
    e->childID = nativeToChildId(child.lVal);
    e->detail = state ? nativeToState(value) : nativeToRole(value);
    bool grayed = false;
    const bool ofChild = child.lVal != CHILDID_SELF;
    // Only children of a tree or table with check boxes, never the control itself.
    if (ofChild && hasCheckBoxes(control_)) {
        if (!state) {
            // Every such child is a check button, whatever the standard object said. Listeners may
            // still change it.
            e->detail = ACC::RoleCheckButton;
        } else if (auto* tree = dynamic_cast<widgets::Tree*>(control_)) {
            TVITEMW item{};
            item.mask = TVIF_HANDLE | TVIF_STATE;
            item.stateMask = TVIS_STATEIMAGEMASK;
            item.hItem = treeItemOf(child.lVal);
            if (SendMessageW(tree->getHandle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
                // State images: 1 unchecked, 2 checked, 3 and 4 their grayed forms.
                const UINT image = item.state >> 12;
                // Even images are checked. Example: image 2 is checked; image 4 is checked and
                // grayed; image 3 is grayed but unchecked, so it gets no mark.
                if (image % 2 == 0) e->detail |= ACC::StateChecked;
                grayed = image > 2;
            }
        } else if (auto* table = dynamic_cast<widgets::Table*>(control_)) {
            // Table children are toolkit row indexes, so ids outside the rows, ChildIdSelf among
            // them, are skipped.
            if (e->childID >= 0 && e->childID < table->getItemCount()) {
                Ref<widgets::TableItem> row = table->getItem(e->childID);
                if (row->getChecked()) e->detail |= ACC::StateChecked;
                grayed = row->getGrayed();
            }
        }
    }
    runListeners(
        [&] {
            callControlListeners(e.get(),
                                 state ? &AccessibleControlListener::getState : &AccessibleControlListener::getRole);
        },
        [&] { replaceAnswer(out, code); });
    // Filtered after the listeners, so an unknown role or bit they set is dropped here.
    int result = state ? stateToNative(e->detail) : roleToNative(e->detail);
    // A grayed item that stays checked is sent as mixed. Example: 0x10 | 0x2 becomes 0x20 | 0x2. A
    // listener that clears the checked bit prevents this.
    if (state && grayed && (result & ACC::StateChecked)) result = (result & ~ACC::StateChecked) | ACC::StateMixed;
    // Frees whatever the standard object put in *out before the number replaces it.
    replaceAnswer(out, code);
    setI4(out, result);
    return S_OK;
}

HRESULT Accessible::get_accRole(VARIANT child, VARIANT* out) { return roleOrState(false, child, out); }
HRESULT Accessible::get_accState(VARIANT child, VARIANT* out) { return roleOrState(true, child, out); }

// ---- Passed to the standard object ---------------------------------------------------

HRESULT Accessible::get_accParent(IDispatch** out) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (!out) return E_POINTER;
    // Handed through unchanged, including E_INVALIDARG, since there is no child argument.
    return standard_->get_accParent(out);
}
HRESULT Accessible::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (!file || !topic) return E_POINTER;
    // Both out pointers are required. Listeners take no part in help topics.
    return invalidAsFalse(standard_->get_accHelpTopic(file, child, topic));
}
// Selection, navigation, default action and the setters go to the standard object alone. Only
// E_INVALIDARG is turned into S_FALSE.
HRESULT Accessible::accSelect(long flags, VARIANT child) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    return invalidAsFalse(standard_->accSelect(flags, child));
}
HRESULT Accessible::accNavigate(long direction, VARIANT start, VARIANT* out) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (!out) return E_POINTER;
    return invalidAsFalse(standard_->accNavigate(direction, start, out));
}
HRESULT Accessible::accDoDefaultAction(VARIANT child) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    return invalidAsFalse(standard_->accDoDefaultAction(child));
}
HRESULT Accessible::put_accName(VARIANT child, BSTR name) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    return invalidAsFalse(standard_->put_accName(child, name));
}
HRESULT Accessible::put_accValue(VARIANT child, BSTR value) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    return invalidAsFalse(standard_->put_accValue(child, value));
}

// ---- Enumerating children -------------------------------------------------------------

template <typename F>
HRESULT Accessible::withStandardEnum(F call) {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    IEnumVARIANT* standardEnum = nullptr;
    // A fresh enumerator is requested for every call, so no standard position is kept between
    // calls here.
    HRESULT code = standard_->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&standardEnum));
    // A success code with a null pointer is reported as E_NOINTERFACE.
    if (FAILED(code) || !standardEnum) return FAILED(code) ? code : E_NOINTERFACE;
    // Adopts the reference QueryInterface already added, so it is released once when the call
    // returns.
    kit::internal::win32::ComRef<IEnumVARIANT> owned = kit::internal::win32::ComRef<IEnumVARIANT>::adopt(standardEnum);
    return call(owned.get());
}

HRESULT Accessible::Next(ULONG celt, VARIANT* rgvar, ULONG* fetched) {
    // The system's own enumerator writes through whatever it is given: the
    // records are checked here for it too.
    if (!rgvar || (!fetched && celt != 1)) return E_INVALIDARG;
    // Without control listeners, the standard enumerator answers. *fetched is written only when
    // the caller passed it.
    if (controlListeners_.empty()) {
        return withStandardEnum([&](IEnumVARIANT* e) {
            ULONG got = 0;
            HRESULT code = e->Next(celt, rgvar, &got);
            if (fetched) *fetched = got;
            return code;
        });
    }
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (!rgvar || (!fetched && celt != 1)) return E_INVALIDARG;
    // The listeners are asked only at index 0. A later Next continues over the same children_
    // list.
    if (enumIndex_ == 0) {
        auto e = make<AccessibleControlEvent>(Ref<Object>(this));
        e->childID = ACC::ChildIdSelf;
        callControlListeners(e.get(), &AccessibleControlListener::getChildren);
        children_ = e->children;
    }
    ULONG filled = 0;
    // Sizes are compared, never summed, so a huge count cannot wrap around.
    while (filled < celt && enumIndex_ < children_.size()) {
        VARIANT* v = &rgvar[filled];
        VariantInit(v);
        Object* entry = children_[enumIndex_].get();
        // An Integer becomes a native numbered child and an Accessible with a face becomes
        // VT_DISPATCH. Anything else stays VT_EMPTY but still uses a slot and an index.
        if (auto* id = dynamic_cast<kithelper::Integer*>(entry)) {
            setI4(v, childIdToNative(id->intValue()));
        } else if (auto* childAccessible = dynamic_cast<Accessible*>(entry);
                   childAccessible && childAccessible->accessibleFace()) {
            setDispatch(v, VT_DISPATCH, childAccessible->accessibleFace());
        }
        ++enumIndex_;
        ++filled;
    }
    if (fetched) *fetched = filled;
    // S_OK only when every requested slot was filled. Example: 3 asked with 2 left gives fetched 2
    // and S_FALSE; 0 asked gives S_FALSE.
    return filled == celt && filled > 0 ? S_OK : S_FALSE;
}

HRESULT Accessible::Skip(ULONG celt) {
    if (controlListeners_.empty()) return withStandardEnum([&](IEnumVARIANT* e) { return e->Skip(celt); });
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    // Skipping zero is rejected only on this path. The standard enumerator decides for itself.
    if (celt < 1) return E_INVALIDARG;
    if (children_.empty()) return S_FALSE;
    const size_t last = children_.size() - 1;
    // Clamps at the last child instead of moving past it. Example: with 5 children and the index
    // at 1, skipping 2 reaches 3 with S_OK, and skipping 4 stops at 4 with S_FALSE.
    if (celt > last - std::min(enumIndex_, last)) {
        enumIndex_ = last;
        return S_FALSE;
    }
    enumIndex_ += celt;
    return S_OK;
}

HRESULT Accessible::Reset() {
    if (controlListeners_.empty()) return withStandardEnum([](IEnumVARIANT* e) { return e->Reset(); });
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    // Back to 0, so the next Next asks the listeners again.
    enumIndex_ = 0;
    return S_OK;
}

HRESULT Accessible::Clone(IEnumVARIANT** out) {
    if (!out) return E_INVALIDARG;
    if (controlListeners_.empty()) return withStandardEnum([&](IEnumVARIANT* e) { return e->Clone(out); });
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    if (!out) return E_INVALIDARG;
    // Hands out this object's own enumerator face with a new reference. The clone shares
    // enumIndex_ with the original.
    comEnumVariant_->AddRef();
    *out = comEnumVariant_->comPtr();
    return S_OK;
}

}  // namespace kit::accessibility
