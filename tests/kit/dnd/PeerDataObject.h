// A peer program's data object for the tests: one block per format, copied
// into a new movable block for every GetData.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstring>
#include <map>
#include <vector>

#include "kit/dnd/OleEnumFORMATETC.h"
#include "kit/internal/win32/Com.h"

namespace dnd_test {

using kit::internal::win32::Implements;

// Counts the releases of the medium it is the release owner of.
struct ReleaseOwner final : Implements<IUnknown> {
    ReleaseOwner() : Implements(IID_IUnknown) {}
};

// A format list that never ends, as a broken or hostile program may serve
// one: every record names the same format. It gives up by itself after
// `giveUp` records, so that a reader with no limit of its own fails a test
// instead of hanging it.
class EndlessFormats final : public Implements<IEnumFORMATETC> {
public:
    explicit EndlessFormats(CLIPFORMAT format) : Implements(IID_IEnumFORMATETC), format_(format) {}
    static constexpr ULONG giveUp = 1'000'000;
    ULONG nexts = 0;

    HRESULT STDMETHODCALLTYPE Next(ULONG, FORMATETC* records, ULONG* fetched) override {
        if (!records) return E_INVALIDARG;
        if (fetched) *fetched = 0;
        if (nexts >= giveUp) return S_FALSE;
        ++nexts;
        records[0] = FORMATETC{format_, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        if (fetched) *fetched = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }

private:
    CLIPFORMAT format_;
};

// With `owner` set the peer releases the media it hands out itself.
class PeerData final : public Implements<IDataObject> {
public:
    PeerData() : Implements(IID_IDataObject) {}
    std::map<CLIPFORMAT, std::vector<uint8_t>> blocks;
    ReleaseOwner* owner = nullptr;  // set: handed out as pUnkForRelease
    HGLOBAL lastBlock = nullptr;
    int gets = 0;
    long refsDuringGet = 0;  // the references held on us while the last GetData ran
    EndlessFormats* endless = nullptr;  // set: handed out as the format list instead of `blocks`

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
        ++gets;
        refsDuringGet = refCount();
        auto it = blocks.find(f->cfFormat);
        if (it == blocks.end()) return DV_E_FORMATETC;
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, it->second.size());
        std::memcpy(GlobalLock(h), it->second.data(), it->second.size());
        GlobalUnlock(h);
        lastBlock = h;
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = h;
        m->pUnkForRelease = nullptr;
        if (owner) {
            owner->AddRef();
            m->pUnkForRelease = owner;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
        return blocks.count(f->cfFormat) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
        if (endless) {
            endless->AddRef();
            *out = endless;
            return S_OK;
        }
        std::vector<FORMATETC> formats;
        for (const auto& [format, bytes] : blocks)
            formats.push_back(FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
        *out = kit::dnd::OleEnumFORMATETC::create(std::move(formats))->comPtr();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// QueryInterface as a caller written in C can make it: through the object's
// method table, with a null interface identifier.
inline HRESULT queryWithNullIid(IUnknown* object, void** out) {
    using QueryFn = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, const IID*, void**);
    auto query = reinterpret_cast<QueryFn>((*reinterpret_cast<void***>(object))[0]);
    return query(object, nullptr, out);
}

}  // namespace dnd_test
