#include "kit/dnd/ByteArrayTransfer.h"

#include <cstring>

#include "kit/dnd/DND.h"
#include "kit/internal/win32/Com.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/values.h"

namespace kit::dnd {

using internal::win32::GlobalLockGuard;
using internal::win32::UniqueGlobal;
using Bytes = kithelper::ArrayWrapperT<int8_t>;

std::vector<Ref<TransferData>> ByteArrayTransfer::supportedTypes() const {
    std::vector<Ref<TransferData>> types;
    for (int id : formatIds()) types.push_back(TransferData::forFormat(id));
    return types;
}

bool ByteArrayTransfer::supportsType(const TransferData* td) const {
    if (!td) return false;
    const FORMATETC& f = td->formatEtc;
    // Bit tests: a caller may offer several aspects or medium kinds at once.
    if (!(f.dwAspect & DVASPECT_CONTENT) || !(f.tymed & TYMED_HGLOBAL)) return false;
    for (int id : formatIds())
        if (static_cast<int>(f.cfFormat) == id) return true;
    return false;
}

bool ByteArrayTransfer::isByteArray(const Object* object) const {
    auto* bytes = dynamic_cast<const Bytes*>(object);
    return bytes && !bytes->array.empty();
}

void ByteArrayTransfer::toMedium(const Object* object, TransferData& td) const {
    if (!isByteArray(object) || !supportsType(&td)) DND::error(DND::ErrorInvalidData);
    const auto& array = static_cast<const Bytes*>(object)->array;
    putBlock(td, array.data(), array.size());
}

Ref<Object> ByteArrayTransfer::fromMedium(TransferData& td) const {
    if (!supportsType(&td)) return nullptr;
    StgMedium medium;
    if (!fetchBlock(td, medium)) return nullptr;
    HGLOBAL block = medium.get().hGlobal;
    size_t size = GlobalSize(block);
    std::vector<int8_t> bytes(size);
    if (size > 0) {
        GlobalLockGuard<const int8_t> lock(block);
        if (!lock) return nullptr;
        std::memcpy(bytes.data(), lock.get(), size);
    }
    return make<Bytes>(std::move(bytes));
}

void ByteArrayTransfer::putBlock(TransferData& td, const void* bytes, size_t size) {
    UniqueGlobal block(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size));
    if (!block) {
        td.medium.reset();
        td.result = E_OUTOFMEMORY;
        return;
    }
    // A fixed block's handle is its address.
    std::memcpy(block.get(), bytes, size);
    td.medium.adoptGlobal(block.release());
    td.result = S_OK;
}

bool ByteArrayTransfer::fetchBlock(TransferData& td, StgMedium& out) {
    if (!td.dataObject) return false;
    STGMEDIUM* m = out.put();
    m->tymed = TYMED_HGLOBAL;
    {
        // Held for the call: the source may drop its last other reference meanwhile.
        const auto source = kit::internal::win32::ComRef<IDataObject>::retain(td.dataObject);
        td.result = source->GetData(&td.formatEtc, m);
    }
    if (td.result != S_OK) {
        *m = STGMEDIUM{};  // a refusal leaves nothing of ours to release
        return false;
    }
    // Only a global block is read; anything else is released as its owner expects.
    if (m->tymed != TYMED_HGLOBAL || !m->hGlobal) {
        out.reset();
        return false;
    }
    return true;
}

}  // namespace kit::dnd
