/*
 * Adapts data objects between COM and the library in both directions, always through whole-content
 * global memory. ComToDdataObject reads a COM object: it asks for a format id, copies the returned
 * block and converts the bytes with DataConvert. DtoComDataObject serves a library data object to
 * COM: it checks the request, fetches the value by format name with conversion, turns it into
 * bytes and hands the caller a fresh global block. EnumDataObjectFORMATETC lists the wrapped
 * object's format names as FORMATETCs. Exceptions become HRESULTs through dataCall or
 * reportedCall, and the thread-exception handler sees all of them except format failures.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "forms/base/FormsException.h"
#include "forms/base/ThreadExceptions.h"
#include "forms/data/ComToDdataObject.h"
#include "forms/data/DataConvert.h"
#include "forms/data/DataFormats.h"
#include "forms/data/DtoComDataObject.h"
#include "kit/internal/win32/Handles.h"

namespace forms::data {

namespace {

using kit::internal::win32::ComRef;

// A medium returned by GetData, released on every path.
class Medium {
public:
    Medium() = default;
    ~Medium() {
        if (taken_) ReleaseStgMedium(&medium_);
    }
    // Copying is forbidden because two copies would release the same medium twice.
    Medium(const Medium&) = delete;
    Medium& operator=(const Medium&) = delete;
    // The medium is marked as taken before GetData fills it, so the destructor releases whatever
    // was returned even if a later step throws.
    STGMEDIUM* put() {
        taken_ = true;
        return &medium_;
    }
    STGMEDIUM& get() { return medium_; }

private:
    STGMEDIUM medium_{};
    bool taken_ = false;
};

// The global block's bytes, no more than the block holds.
std::vector<uint8_t> globalBytes(HGLOBAL memory) {
    const kit::internal::win32::GlobalLockGuard<const uint8_t> locked(memory);
    if (!locked) throw base::FormsException("Error obtaining data");
    // GlobalSize gives the size of the block, which can be larger than what the provider wrote, so
    // trailing bytes may be included.
    return std::vector<uint8_t>(locked.get(), locked.get() + GlobalSize(memory));
}

// Checks of a FORMATETC the library can serve; S_OK when it passes.
HRESULT checkFormat(const FORMATETC* f) {
    // The checks run in a fixed order, so the first failing field decides the error. The tymed and
    // aspect tests check bits, so TYMED_HGLOBAL|TYMED_ISTREAM passes.
    if (!f) return E_POINTER;
    if (f->lindex != -1) return DV_E_LINDEX;
    if (!(f->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    if (!(f->dwAspect & DVASPECT_CONTENT)) return DV_E_DVASPECT;
    return S_OK;
}

void report() { base::ThreadExceptions::handle(kit::kithelper::captureException(std::current_exception())); }

// A data request's failures as results: a missing or unconvertible format is the
// caller's answer, anything else is also reported.
template <typename F>
HRESULT dataCall(F&& body) noexcept {
    // A FormsException means the format is missing or cannot be converted; it returns
    // DV_E_FORMATETC and is not reported.
    try {
        return body();
    } catch (const base::FormsException&) {
        return DV_E_FORMATETC;
    } catch (const base::OomException&) {
        report();
        return E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {  // the runtime's own out-of-memory failure
        report();
        return E_OUTOFMEMORY;
    } catch (...) {
        report();
        return E_UNEXPECTED;
    }
}

// Every failure is reported and answered with E_UNEXPECTED.
template <typename F>
HRESULT reportedCall(F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        report();
        return E_UNEXPECTED;
    }
}

}  // namespace

// This is the only format shape asked for and served: whole content, no target device, global
// memory. It passes checkFormat.
FORMATETC globalFormat(int32_t id) {
    FORMATETC f{};
    f.cfFormat = static_cast<CLIPFORMAT>(id);
    f.ptd = nullptr;
    f.dwAspect = DVASPECT_CONTENT;
    f.lindex = -1;
    f.tymed = TYMED_HGLOBAL;
    return f;
}

// ----- ComToDdataObject -----

DataValue ComToDdataObject::getDataById(int32_t id) {
    FORMATETC f = globalFormat(id);
    Medium medium;
    // A failed GetData throws; the Medium still releases anything put into it.
    if (FAILED(object_->GetData(&f, medium.put()))) throw base::FormsException("Unable to get data");
    // Only global memory is asked for; anything else offered is no answer to it.
    if (medium.get().tymed != TYMED_HGLOBAL || !medium.get().hGlobal)
        throw base::FormsException("Error obtaining data");
    return DataConvert::fromBytes(globalBytes(medium.get().hGlobal), id);
}

// The name is mapped to its id through DataFormats and then read as that id.
DataValue ComToDdataObject::getData(std::string_view format) { return getDataById(DataFormats::getFormat(format).id); }

DataValue ComToDdataObject::getData(const TypeInfo& type) { return getDataById(DataFormats::getFormatFor(type).id); }

bool ComToDdataObject::present(int32_t id) {
    FORMATETC f = globalFormat(id);
    // Only S_OK counts as present; S_FALSE or any error gives false.
    return object_->QueryGetData(&f) == S_OK;
}

bool ComToDdataObject::getDataPresent(std::string_view format) { return present(DataFormats::getFormat(format).id); }

bool ComToDdataObject::getDataPresent(const TypeInfo& type) { return present(DataFormats::getFormatFor(type).id); }

std::vector<std::string> ComToDdataObject::getFormats() {
    ComRef<IEnumFORMATETC> formats;
    // A successful call that still yields no enumerator is treated as a failure.
    if (FAILED(object_->EnumFormatEtc(DATADIR_GET, formats.put())) || !formats)
        throw base::FormsException("Unable to get formats");
    std::vector<std::string> names;
    FORMATETC f{};
    ULONG fetched = 0;
    // The list comes from another program: read no further than there can
    // be formats, whatever its enumerator says.
    while (names.size() < MaxFormats && formats->Next(1, &f, &fetched) == S_OK && fetched != 0) {
        if (f.ptd) CoTaskMemFree(f.ptd);  // the enumerator's copy of a target device is ours to free
        // Each id is mapped to its name through DataFormats.
        names.push_back(DataFormats::getFormat(f.cfFormat).name);
    }
    return names;
}

void ComToDdataObject::setData(const DataValue& value) { (void)DataFormats::getFormatFor(value.type()); }
void ComToDdataObject::setData(std::string_view format, const DataValue&) { (void)DataFormats::getFormat(format); }
void ComToDdataObject::setData(const TypeInfo& type, const DataValue&) { (void)DataFormats::getFormatFor(type); }
void ComToDdataObject::setData(std::string_view format, AutoConvert, const DataValue&) {
    (void)DataFormats::getFormat(format);
}

// ----- DtoComDataObject -----

DtoComDataObject::DtoComDataObject(kit::Ref<data::IDataObject> data)
    : Implements<::IDataObject>(IID_IDataObject), data_(std::move(data)) {}

HRESULT DtoComDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    // Bad requests are rejected before any data is touched; the check is not wrapped because it
    // cannot throw.
    if (const HRESULT check = checkFormat(format); check != S_OK) return check;
    if (!medium) return E_POINTER;
    return dataCall([&]() -> HRESULT {
        const DataFormats::Format f = DataFormats::getFormat(format->cfFormat);
        // AutoConvert::Yes lets the data object convert a stored value into the requested format.
        const DataValue v = data_->getData(f.name, AutoConvert::Yes);
        const std::vector<uint8_t> bytes = DataConvert::toBytes(f.id, v);
        // The block is owned by UniqueGlobal until release, so every early return frees it.
        kit::internal::win32::UniqueGlobal memory(GlobalAlloc(GMEM_DDESHARE, bytes.size()));
        // A failed allocation is answered with STG_E_MEDIUMFULL.
        if (!memory) return STG_E_MEDIUMFULL;
        {
            const kit::internal::win32::GlobalLockGuard<uint8_t> locked(memory.get());
            // The lock guard is inside an inner block, so the block is unlocked before ownership
            // passes to the caller.
            if (!locked) return E_UNEXPECTED;
            if (!bytes.empty()) std::memcpy(locked.get(), bytes.data(), bytes.size());
        }
        *medium = STGMEDIUM{};
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory.release();
        // A null pUnkForRelease makes the receiver the owner of hGlobal, which it frees when it
        // releases the medium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    });
}

HRESULT DtoComDataObject::QueryGetData(FORMATETC* format) {
    if (const HRESULT check = checkFormat(format); check != S_OK) return check;
    return dataCall([&]() -> HRESULT {
        // An absent format gives S_FALSE rather than an error.
        return data_->getDataPresent(DataFormats::getFormat(format->cfFormat).name) ? S_OK : S_FALSE;
    });
}

HRESULT DtoComDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    // Only out's target device is cleared, and the call still answers E_NOTIMPL.
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT DtoComDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
    // Only listing for reading is supported; DATADIR_SET gets E_NOTIMPL.
    if (direction != DATADIR_GET) return E_NOTIMPL;
    if (!out) return E_POINTER;
    *out = nullptr;
    return reportedCall([&]() -> HRESULT {
        *out = EnumDataObjectFORMATETC::create(data_)->comPtr();
        return S_OK;
    });
}

// ----- EnumDataObjectFORMATETC -----

EnumDataObjectFORMATETC::EnumDataObjectFORMATETC(kit::Ref<data::IDataObject> data, std::vector<std::string> formats,
                                                 size_t position)
    : Implements<IEnumFORMATETC>(IID_IEnumFORMATETC),
      data_(std::move(data)),
      formats_(std::move(formats)),
      position_(position) {}

EnumDataObjectFORMATETC* EnumDataObjectFORMATETC::create(kit::Ref<data::IDataObject> data) {
    // The format list is read once here; later changes to the data show up only after Reset.
    std::vector<std::string> formats = data->getFormats();
    return new EnumDataObjectFORMATETC(std::move(data), std::move(formats), 0);
}

EnumDataObjectFORMATETC* EnumDataObjectFORMATETC::create(kit::Ref<data::IDataObject> data,
                                                         std::vector<std::string> formats, size_t position) {
    // Clone uses this overload to carry over its list and position.
    return new EnumDataObjectFORMATETC(std::move(data), std::move(formats), position);
}

// For example, with 3 formats, position_ 2 and count 2: n = 1, position_ becomes 3, *fetched is 1,
// and the result is S_FALSE because fewer were fetched than asked for.
HRESULT EnumDataObjectFORMATETC::Next(ULONG count, FORMATETC* out, ULONG* fetched) {
    return reportedCall([&]() -> HRESULT {
        if (fetched) *fetched = 0;
        if (position_ >= formats_.size()) return S_FALSE;
        // A null out is checked only after the end test, and it is allowed when count is zero.
        if (!out && count) return E_POINTER;
        const size_t n = std::min<size_t>(count, formats_.size() - position_);
        for (size_t i = 0; i < n; ++i) out[i] = globalFormat(DataFormats::getFormat(formats_[position_ + i]).id);
        position_ += n;
        if (fetched) *fetched = static_cast<ULONG>(n);
        return n == count ? S_OK : S_FALSE;
    });
}

HRESULT EnumDataObjectFORMATETC::Skip(ULONG count) {
    // Position may pass the end. With 3 formats at position 1, Skip(5) gives 6 and S_FALSE, and
    // every later Next returns S_FALSE.
    position_ += count;
    return position_ > formats_.size() ? S_FALSE : S_OK;
}

HRESULT EnumDataObjectFORMATETC::Reset() {
    return reportedCall([&]() -> HRESULT {
        // The formats are read again, so the list can differ from the one first enumerated.
        formats_ = data_->getFormats();
        position_ = 0;
        return S_OK;
    });
}

HRESULT EnumDataObjectFORMATETC::Clone(IEnumFORMATETC** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return reportedCall([&]() -> HRESULT {
        *out = create(data_, formats_, position_)->comPtr();
        return S_OK;
    });
}

}  // namespace forms::data
