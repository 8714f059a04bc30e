// The two COM objects of an Accessible. They share its reference count and
// forward every call to it; no exception leaves them.
#pragma once

#include "kit/accessibility/Accessible.h"
#include "kit/internal/win32/Com.h"

namespace kit::accessibility {

namespace detail {
// Every COM entry point that returns an HRESULT runs through here. An exception thrown inside the
// owner, such as a KIT::error or a throwing listener, becomes E_FAIL instead of unwinding into the
// COM caller.
template <typename F>
HRESULT guarded(F&& call) noexcept {
    try {
        return call();
    } catch (...) {
        return E_FAIL;
    }
}
}  // namespace detail

// The IAccessible object handed to clients. It has no state but the owner pointer, and each method
// forwards to the Accessible method of the same name, so both faces report one shared reference
// count.
class AccessibleFace final : public kit::internal::win32::Implements<IAccessible> {
public:
    // Implements is given the IAccessible id spelled out in Accessible.h. The owner is not owned
    // by this face; the owner owns it.
    explicit AccessibleFace(Accessible* owner) : Implements(AccessibleInterfaceId), owner_(owner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return detail::guarded([&] { return owner_->QueryInterface(riid, out); });
    }
    // Not wrapped in guarded: these return a count rather than an HRESULT, and they go straight to
    // the owner's shared counter.
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
    // At count zero the owner deletes both faces, this one included, so nothing here may touch
    // members after the call.
    ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }

    // Dispatch by name or type information is refused. Only the IAccessible methods below answer.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override {
        return detail::guarded([&] { return owner_->get_accParent(out); });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* out) override {
        return detail::guarded([&] { return owner_->get_accChildCount(out); });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        return detail::guarded([&] { return owner_->get_accChild(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
        return detail::guarded([&] { return owner_->get_accName(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
        return detail::guarded([&] { return owner_->get_accValue(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
        return detail::guarded([&] { return owner_->get_accDescription(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
        return detail::guarded([&] { return owner_->get_accRole(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
        return detail::guarded([&] { return owner_->get_accState(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
        return detail::guarded([&] { return owner_->get_accHelp(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        // The help file pointer precedes the child here, as in IAccessible, and both pointers are
        // checked by the owner.
        return detail::guarded([&] { return owner_->get_accHelpTopic(file, child, topic); });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
        return detail::guarded([&] { return owner_->get_accKeyboardShortcut(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
        return detail::guarded([&] { return owner_->get_accFocus(out); });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
        return detail::guarded([&] { return owner_->get_accSelection(out); });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
        return detail::guarded([&] { return owner_->get_accDefaultAction(child, out); });
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return detail::guarded([&] { return owner_->accSelect(flags, child); });
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* l, long* t, long* w, long* h, VARIANT child) override {
        return detail::guarded([&] { return owner_->accLocation(l, t, w, h, child); });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* out) override {
        return detail::guarded([&] { return owner_->accNavigate(direction, start, out); });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
        return detail::guarded([&] { return owner_->accHitTest(x, y, out); });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return detail::guarded([&] { return owner_->accDoDefaultAction(child); });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return detail::guarded([&] { return owner_->put_accName(child, name); });
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return detail::guarded([&] { return owner_->put_accValue(child, value); });
    }

private:
    Accessible* owner_;  // alive while any COM reference is out
};

// The enumerator face, obtained by QueryInterface for IID_IEnumVARIANT on either face. Next, Skip
// and Reset all move the owner's single enumIndex_.
class EnumVariantFace final : public kit::internal::win32::Implements<IEnumVARIANT> {
public:
    explicit EnumVariantFace(Accessible* owner) : Implements(IID_IEnumVARIANT), owner_(owner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return detail::guarded([&] { return owner_->QueryInterface(riid, out); });
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }
    HRESULT STDMETHODCALLTYPE Next(ULONG celt, VARIANT* rgvar, ULONG* fetched) override {
        return detail::guarded([&] { return owner_->Next(celt, rgvar, fetched); });
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override {
        return detail::guarded([&] { return owner_->Skip(celt); });
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        return detail::guarded([&] { return owner_->Reset(); });
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

private:
    // Like AccessibleFace::owner_: the owner deletes this face only when the shared count reaches
    // zero.
    Accessible* owner_;
};

}  // namespace kit::accessibility
