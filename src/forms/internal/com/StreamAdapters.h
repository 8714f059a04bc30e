// IStream adapters: over one of the library's byte streams, and over a byte
// buffer. A wrapped stream that answers a read with more bytes than were asked
// for has given an end marker, not a length: the caller gets no bytes and
// S_FALSE.
#pragma once

#include <objidl.h>

#include <cstdint>
#include <vector>

#include "forms/internal/com/FormsComObject.h"
#include "vexa/io/Stream.h"

namespace forms::internal::com {

// What both adapters answer alike.
class IStreamBase : public FormsComObject<IStream> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        using kit::internal::win32::isIid;
        if (isIid(&iid, IID_IStream) || isIid(&iid, IID_ISequentialStream) || isIid(&iid, IID_IUnknown))
            return answer(out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
};

class DStreamToIStream : public IStreamBase {
public:
    // A FormsException "Invalid stream" without a stream.
    explicit DStreamToIStream(kit::Ref<vexa::io::Stream> stream);

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;

private:
    kit::Ref<vexa::io::Stream> stream_;
};

class MemoryIStream : public IStreamBase {
public:
    explicit MemoryIStream(std::vector<uint8_t> buffer) : buffer_(std::move(buffer)) {}

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }

    [[nodiscard]] uint32_t position() const { return position_; }

private:
    std::vector<uint8_t> buffer_;
    uint32_t position_ = 0;
};

}  // namespace forms::internal::com
