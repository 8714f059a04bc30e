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

}  // namespace kit::dnd
