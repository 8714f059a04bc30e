// The record that travels between the clipboard or a drag-and-drop object and
// its transfers: one format, its OLE description, the converted data and the
// outcome of the last conversion.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <utility>

#include "kit/kithelper/Object.h"

namespace kit::dnd {

// Owns one storage medium and releases it the way its kind asks
// (ReleaseStgMedium honours pUnkForRelease), unless handed on first.
class StgMedium {
public:
    StgMedium() = default;
    ~StgMedium() { reset(); }
    StgMedium(const StgMedium&) = delete;
    StgMedium& operator=(const StgMedium&) = delete;

    STGMEDIUM* put() {
        reset();
        return &m_;
    }
    [[nodiscard]] const STGMEDIUM& get() const { return m_; }
    // Hands the medium to the caller, who releases it from now on.
    [[nodiscard]] STGMEDIUM release() { return std::exchange(m_, STGMEDIUM{}); }
    void reset() {
        if (m_.tymed != TYMED_NULL) ReleaseStgMedium(&m_);
        m_ = STGMEDIUM{};
    }
    // Takes a global block; the receiver of the medium frees it.
    void adoptGlobal(HGLOBAL block) {
        reset();
        m_.tymed = TYMED_HGLOBAL;
        m_.hGlobal = block;
        m_.pUnkForRelease = nullptr;
    }

private:
    STGMEDIUM m_{};
};

class TransferData : public Object {
public:
    int formatId = 0;
    // The OLE description of the format; every record a transfer makes is
    // {formatId, no target device, DVASPECT_CONTENT, lindex -1, TYMED_HGLOBAL}.
    FORMATETC formatEtc{};
    // The data after toMedium; released with this record unless handed on.
    StgMedium medium;
    HRESULT result = S_OK;
    // Where fromMedium fetches from; borrowed, the caller keeps it alive.
    IDataObject* dataObject = nullptr;

    // A record for the format with the usual description.
    [[nodiscard]] static Ref<TransferData> forFormat(int formatId) {
        Ref<TransferData> td = make<TransferData>();
        td->formatId = formatId;
        td->formatEtc = FORMATETC{static_cast<CLIPFORMAT>(formatId), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return td;
    }
    // A record built from a copy of an OLE description.
    [[nodiscard]] static Ref<TransferData> fromFormatEtc(const FORMATETC& f) {
        Ref<TransferData> td = make<TransferData>();
        td->formatId = f.cfFormat;
        td->formatEtc = f;
        return td;
    }

    // Same object, or the same id, cfFormat, aspect and medium kind (the
    // target device and lindex do not matter). False when either is null.
    [[nodiscard]] static bool sameFormat(const TransferData* a, const TransferData* b) {
        if (a == b) return a != nullptr;
        if (!a || !b) return false;
        return a->formatId == b->formatId && a->formatEtc.cfFormat == b->formatEtc.cfFormat &&
               a->formatEtc.dwAspect == b->formatEtc.dwAspect && a->formatEtc.tymed == b->formatEtc.tymed;
    }
};

}  // namespace kit::dnd
