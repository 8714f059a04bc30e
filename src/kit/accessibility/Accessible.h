// A control's answer to accessibility clients. It wraps the standard
// accessible object the system builds for the control's window and serves an
// IAccessible and an IEnumVARIANT in front of it: each query goes to the
// standard object first, then the registered listeners may change or complete
// the answer. It also raises the accessibility events the control reports.
//
// Lifetime: the control holds one COM reference (given back by
// releaseAccessible); clients hold their own. While any COM reference is out
// the object stays in memory; after releaseAccessible every query answers
// CO_E_OBJNOTCONNECTED.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/internal/win32/Com.h"
#include "kit/kithelper/Object.h"

namespace kit::widgets {
class Control;
}

namespace kit::accessibility {

class AccessibleListener;
class AccessibleControlListener;
class AccessibleTextListener;
class AccessibleControlEvent;
class AccessibleFace;
class EnumVariantFace;

// mingw-w64's oleacc import library resolves IID_IAccessible to an import
// thunk rather than the GUID, so the identifier is spelled out here.
inline constexpr IID AccessibleInterfaceId = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

class Accessible : public Object {
public:
    static Ref<Accessible> createForControl(widgets::Control* control);
    ~Accessible() override;

    // Null: KIT error 4. A listener added twice is called twice; remove takes
    // every entry of it away. All check the control's thread and disposal.
    void addAccessibleListener(AccessibleListener* listener);
    void addAccessibleControlListener(AccessibleControlListener* listener);
    void addAccessibleTextListener(AccessibleTextListener* listener);
    void removeAccessibleListener(AccessibleListener* listener);
    void removeAccessibleControlListener(AccessibleControlListener* listener);
    void removeAccessibleTextListener(AccessibleTextListener* listener);

    [[nodiscard]] widgets::Control* getControl() const { return control_; }
    // Whether the caller runs on the control's display thread.
    [[nodiscard]] bool isValidThread() const;

    // The control is going: drops the standard object and the control's reference.
    void releaseAccessible();
    // The answer to WM_GETOBJECT; 0 leaves it to the window's default.
    [[nodiscard]] LRESULT answerGetObject(WPARAM wParam, LPARAM lParam);

    // Accessibility events for clients.
    void selectionChanged();
    void setFocus(int childID);
    void textCaretMoved(int index);
    void textChanged(int type, int start, int length);
    void textSelectionChanged();

    // The COM faces (borrowed; null once the last COM reference is gone).
    [[nodiscard]] IAccessible* accessibleFace() const;
    [[nodiscard]] IEnumVARIANT* enumVariantFace() const;

    // Child ids, states and roles between the toolkit's and MSAA's terms.
    [[nodiscard]] int childIdToNative(int childID) const;
    [[nodiscard]] int nativeToChildId(int childID) const;
    [[nodiscard]] static int stateToNative(int state);
    [[nodiscard]] static int nativeToState(int state);
    [[nodiscard]] static int roleToNative(int role);
    [[nodiscard]] static int nativeToRole(int role);

    // ---- The COM server (called through the faces) ----------------------------------
    HRESULT QueryInterface(REFIID riid, void** out);
    ULONG AddRef();
    ULONG Release();
    HRESULT accDoDefaultAction(VARIANT child);
    HRESULT accHitTest(long x, long y, VARIANT* out);
    HRESULT accLocation(long* left, long* top, long* width, long* height, VARIANT child);
    HRESULT accNavigate(long direction, VARIANT start, VARIANT* out);
    HRESULT accSelect(long flags, VARIANT child);
    HRESULT get_accChild(VARIANT child, IDispatch** out);
    HRESULT get_accChildCount(long* out);
    HRESULT get_accDefaultAction(VARIANT child, BSTR* out);
    HRESULT get_accDescription(VARIANT child, BSTR* out);
    HRESULT get_accFocus(VARIANT* out);
    HRESULT get_accHelp(VARIANT child, BSTR* out);
    HRESULT get_accHelpTopic(BSTR* file, VARIANT child, long* topic);
    HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* out);
    HRESULT get_accName(VARIANT child, BSTR* out);
    HRESULT get_accParent(IDispatch** out);
    HRESULT get_accRole(VARIANT child, VARIANT* out);
    HRESULT get_accSelection(VARIANT* out);
    HRESULT get_accState(VARIANT child, VARIANT* out);
    HRESULT get_accValue(VARIANT child, BSTR* out);
    HRESULT put_accName(VARIANT child, BSTR name);
    HRESULT put_accValue(VARIANT child, BSTR value);
    HRESULT Next(ULONG celt, VARIANT* rgvar, ULONG* fetched);
    HRESULT Skip(ULONG celt);
    HRESULT Reset();
    HRESULT Clone(IEnumVARIANT** out);

    Accessible(const Accessible&) = delete;
    Accessible& operator=(const Accessible&) = delete;

private:
    explicit Accessible(widgets::Control* control);
    void checkWidget() const;

    // Which question a text query answers.
    enum class TextQuery { Name, Help, KeyboardShortcut, Description, DefaultAction, Value };
    HRESULT textQuery(TextQuery query, VARIANT child, BSTR* out);
    [[nodiscard]] std::optional<std::string> treeColumnsDescription(int nativeChild) const;
    HRESULT focusOrSelection(bool selection, VARIANT* out);
    HRESULT roleOrState(bool state, VARIANT child, VARIANT* out);
    [[nodiscard]] HTREEITEM treeItemOf(int nativeChild) const;
    template <typename F>
    void callControlListeners(AccessibleControlEvent* e, F operation);
    template <typename F>
    HRESULT withStandardEnum(F call);

    template <typename L>
    struct Entry {
        L* listener;
        Ref<Object> keep;  // a listener that is an Object is kept alive
    };
    template <typename L>
    static void addEntry(std::vector<Entry<L>>& list, L* listener);
    template <typename L>
    static void removeEntries(std::vector<Entry<L>>& list, L* listener);

    long refCount_ = 0;
    size_t enumIndex_ = 0;
    AccessibleFace* comAccessible_ = nullptr;  // owned; freed when refCount_ reaches 0
    EnumVariantFace* comEnumVariant_ = nullptr;
    internal::win32::ComRef<IAccessible> standard_;  // until releaseAccessible
    std::vector<Entry<AccessibleListener>> accessibleListeners_;
    std::vector<Entry<AccessibleControlListener>> controlListeners_;
    std::vector<Entry<AccessibleTextListener>> textListeners_;
    std::vector<Ref<Object>> children_;
    widgets::Control* control_;  // the control holds us; cleared at its release
};

}  // namespace kit::accessibility
