// A library data object offered to OLE as a COM data object, and the format
// enumerator it hands out. Both live by their COM count.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <string>
#include <vector>

#include "forms/data/IDataObject.h"
#include "kit/internal/win32/Com.h"

namespace forms::data {

class DtoComDataObject : public kit::internal::win32::Implements<::IDataObject> {
public:
    // One reference, the caller's.
    static DtoComDataObject* create(kit::Ref<data::IDataObject> data) { return new DtoComDataObject(std::move(data)); }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_UNEXPECTED; }

private:
    explicit DtoComDataObject(kit::Ref<data::IDataObject> data);
    kit::Ref<data::IDataObject> data_;
};

class EnumDataObjectFORMATETC : public kit::internal::win32::Implements<IEnumFORMATETC> {
public:
    // Over the object's formats from the first, or over the given names from a position.
    static EnumDataObjectFORMATETC* create(kit::Ref<data::IDataObject> data);
    static EnumDataObjectFORMATETC* create(kit::Ref<data::IDataObject> data, std::vector<std::string> formats,
                                           size_t position);

    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* out, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override;

private:
    EnumDataObjectFORMATETC(kit::Ref<data::IDataObject> data, std::vector<std::string> formats, size_t position);
    kit::Ref<data::IDataObject> data_;
    std::vector<std::string> formats_;
    size_t position_;
};

}  // namespace forms::data
