// The enumerator over FORMATETC records that the system's data objects hand
// to OLE. It keeps its own copies of the records, so it outlives the
// short-lived records it was made from.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstddef>
#include <vector>

#include "kit/internal/win32/Com.h"

namespace kit::dnd {

class OleEnumFORMATETC final : public kit::internal::win32::Implements<IEnumFORMATETC> {
public:
    // Starts with one reference, which belongs to whoever receives the enumerator.
    [[nodiscard]] static OleEnumFORMATETC* create(std::vector<FORMATETC> formats);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }

private:
    explicit OleEnumFORMATETC(std::vector<FORMATETC> formats);
    std::vector<FORMATETC> formats_;
    size_t index_ = 0;
};

// The records of an enumerator another program may serve, from its start:
// each target device freed (we keep none). Reading stops after
// kMaxReadFormats records, more than there are format numbers, so that an
// enumerator that never ends cannot hold the caller.
inline constexpr size_t kMaxReadFormats = 0x10000;
[[nodiscard]] std::vector<FORMATETC> readFormats(IEnumFORMATETC* formats);

}  // namespace kit::dnd
