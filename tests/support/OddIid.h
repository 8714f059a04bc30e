// Interface identifiers as a caller outside the program can hand them over:
// kept at any address (Wine's own keep some two bytes off an IID's
// alignment) and passed through the object's method table with a plain
// pointer, so that no checked code of the test binds the misplaced
// identifier as an IID.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <cstring>

namespace kit_test {

// A copy of an identifier two bytes off its type's alignment.
class OddIid {
public:
    explicit OddIid(const IID& iid) { std::memcpy(bytes_ + 2, &iid, sizeof iid); }
    const void* get() const { return bytes_ + 2; }

private:
    alignas(IID) unsigned char bytes_[sizeof(IID) + 2]{};
};

// Calls the method in `slot` of `object`'s table whose arguments after the
// object are (..., identifier, out) as `Before...` then the identifier and
// the out pointer.
template <typename... Before>
HRESULT callAtOddAddress(IUnknown* object, std::size_t slot, const IID& iid, void** out, Before... before) {
    using Fn = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Before..., const void*, void**);
    const Fn fn = reinterpret_cast<Fn>((*reinterpret_cast<void* const* const*>(object))[slot]);
    const OddIid odd(iid);
    return fn(object, before..., odd.get(), out);
}

// QueryInterface with the identifier two bytes off its alignment.
inline HRESULT queryAtOddAddress(IUnknown* object, const IID& iid, void** out) {
    return callAtOddAddress(object, 0, iid, out);
}

}  // namespace kit_test
