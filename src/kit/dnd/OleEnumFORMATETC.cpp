/*
 * Serves a fixed list of FORMATETC records to OLE through a cursor that Next advances, Skip moves
 * and Reset rewinds. readFormats does the reverse, reading another enumerator one record at a time
 * into a vector.
 */
#include "kit/dnd/OleEnumFORMATETC.h"

#include <algorithm>

#include "kit/dnd/NullIid.h"

namespace kit::dnd {

OleEnumFORMATETC* OleEnumFORMATETC::create(std::vector<FORMATETC> formats) {
    return new OleEnumFORMATETC(std::move(formats));
}

OleEnumFORMATETC::OleEnumFORMATETC(std::vector<FORMATETC> formats)
    : Implements(IID_IEnumFORMATETC), formats_(std::move(formats)) {}

HRESULT OleEnumFORMATETC::QueryInterface(REFIID iid, void** out) {
    // A null identifier or out pointer is refused like an unknown interface.
    if (!out) return E_NOINTERFACE;
    // Unlike a null out pointer, a null identifier also clears the out pointer.
    if (isNullIid(iid)) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    return Implements::QueryInterface(iid, out);
}

HRESULT OleEnumFORMATETC::Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) {
    // fetched may be omitted only when a single record is asked for.
    if (!rgelt || (!fetched && celt != 1)) return E_INVALIDARG;
    // Counted in size_t: index plus count cannot wrap.
    size_t left = formats_.size() - std::min(index_, formats_.size());
    size_t n = std::min<size_t>(celt, left);
    if (n == 0) {
        if (fetched) *fetched = 0;
        // With nothing left, the first slot is zeroed.
        if (celt > 0) rgelt[0] = FORMATETC{};
        return S_FALSE;
    }
    std::copy_n(formats_.begin() + static_cast<std::ptrdiff_t>(index_), n, rgelt);
    index_ += n;
    if (fetched) *fetched = static_cast<ULONG>(n);
    // For example, three records at index 2 with five asked for copy one record and return
    // S_FALSE.
    return n == celt ? S_OK : S_FALSE;
}

HRESULT OleEnumFORMATETC::Skip(ULONG celt) {
    if (celt < 1) return E_INVALIDARG;
    size_t last = formats_.empty() ? 0 : formats_.size() - 1;
    // A skip past the end stops at the last record, which stays available.
    if (celt > last || index_ > last - celt) {
        index_ = last;
        return S_FALSE;
    }
    index_ += celt;
    return S_OK;
}

HRESULT OleEnumFORMATETC::Reset() {
    index_ = 0;
    return S_OK;
}

std::vector<FORMATETC> readFormats(IEnumFORMATETC* formats) {
    std::vector<FORMATETC> out;
    formats->Reset();
    FORMATETC f{};
    ULONG fetched = 0;
    while (out.size() < kMaxReadFormats && formats->Next(1, &f, &fetched) == S_OK && fetched == 1) {
        // Target devices are freed because the records are kept without them; the loop ends on any
        // result other than one record with S_OK.
        if (f.ptd) CoTaskMemFree(f.ptd);
        f.ptd = nullptr;
        out.push_back(f);
        fetched = 0;
    }
    return out;
}

}  // namespace kit::dnd
