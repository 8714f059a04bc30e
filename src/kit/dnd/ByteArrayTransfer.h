// The base of the concrete transfers: raw bytes through global memory, and
// the format bookkeeping every transfer shares.
#pragma once

#include <cstddef>

#include "kit/dnd/Transfer.h"

namespace kit::dnd {

class ByteArrayTransfer : public Transfer {
public:
    std::vector<Ref<TransferData>> supportedTypes() const override;
    bool supportsType(const TransferData* td) const override;
    // Takes a non-empty boxed byte array (kithelper::ArrayWrapperT<int8_t>).
    void toMedium(const Object* object, TransferData& td) const override;
    // A boxed byte array of the whole block (GlobalSize bytes), or null.
    Ref<Object> fromMedium(TransferData& td) const override;
    // Whether the object is a non-empty boxed byte array; toMedium takes
    // only what this answers true for, and a transfer may narrow it.
    [[nodiscard]] virtual bool isByteArray(const Object* object) const;

protected:
    // Copies the bytes into a new fixed, zeroed global block handed over in
    // td.medium; td.result is S_OK, or E_OUTOFMEMORY when no block was had.
    static void putBlock(TransferData& td, const void* bytes, size_t size);
    // Fetches td's format from td.dataObject into `out` as a global block;
    // false (td.result keeps why) when there is none.
    static bool fetchBlock(TransferData& td, StgMedium& out);
};

}  // namespace kit::dnd
