/*
 * Holds the IStream methods that the two adapters answer differently. DStreamToIStream forwards
 * reads, writes, seeks and flushes to its wrapped stream, answering E_NOTIMPL where the stream is
 * not writeable or seekable and turning any exception into S_FALSE through guarded. MemoryIStream
 * reads from and seeks within its own byte buffer with a 32-bit position.
 */
#include "forms/internal/com/StreamAdapters.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "forms/base/FormsException.h"

namespace forms::internal::com {

namespace {

// The stream's failures are results: nothing unwinds into COM.
template <typename F>
HRESULT guarded(F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return S_FALSE;
    }
}

}  // namespace

DStreamToIStream::DStreamToIStream(kit::Ref<vexa::io::Stream> stream) : stream_(std::move(stream)) {
    // Every method reads the stream: without one there is nothing to stand for.
    if (!stream_) throw base::FormsException("Invalid stream");
}

HRESULT DStreamToIStream::Read(void* buffer, ULONG count, ULONG* read) {
    // Cleared first, so every exit, including a thrown exception or an end marker, reports zero
    // bytes read.
    if (read) *read = 0;
    // A null buffer is accepted only with a zero count.
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    return guarded([&] {
        const size_t n = stream_->readBlock(buffer, count);
        if (n > count) return S_FALSE;  // an end marker, not a length
        if (read) *read = static_cast<ULONG>(n);
        return S_OK;
    });
}

HRESULT DStreamToIStream::Write(const void* buffer, ULONG count, ULONG* written) {
    if (written) *written = 0;
    // Checked before the buffer, so a read-only stream answers E_NOTIMPL even for a null buffer.
    if (!stream_->writeable) return E_NOTIMPL;
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    return guarded([&] {
        const size_t n = stream_->writeBlock(buffer, count);
        // A count above the request is capped: asked for 10, a reported 12 gives 10.
        if (written) *written = static_cast<ULONG>(std::min<size_t>(n, count));
        return S_OK;
    });
}

HRESULT DStreamToIStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    if (!stream_->seekable) return E_NOTIMPL;
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    return guarded([&] {
        const uint64_t p = stream_->seek(move.QuadPart, static_cast<int>(origin));
        if (position) position->QuadPart = p;
        return S_OK;
    });
}

HRESULT DStreamToIStream::Commit(DWORD) {
    if (!stream_->writeable) return E_NOTIMPL;
    return guarded([&] {
        stream_->flush();
        return S_OK;
    });
}

HRESULT MemoryIStream::Read(void* buffer, ULONG count, ULONG* read) {
    if (position_ > buffer_.size()) return S_FALSE;
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    // Copies what remains or what was asked, whichever is less: size 100, position 90, count 20
    // copies 10.
    const size_t n = std::min<size_t>(buffer_.size() - position_, count);
    if (n) std::memcpy(buffer, buffer_.data() + position_, n);
    position_ += static_cast<uint32_t>(n);
    if (read) *read = static_cast<ULONG>(n);
    return S_OK;
}

HRESULT MemoryIStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    int64_t base;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = position_; break;
    case STREAM_SEEK_END: base = static_cast<int64_t>(buffer_.size()); break;
    default: return STG_E_INVALIDFUNCTION;
    }
    // Moves that would pass the 64-bit range cannot land inside the buffer.
    if ((move.QuadPart > 0 && base > std::numeric_limits<int64_t>::max() - move.QuadPart)) return STG_E_ACCESSDENIED;
    const int64_t target = base + move.QuadPart;
    // The target must lie between 0 and the buffer size, end included, and fit in 32 bits: with
    // size 50 and position 40, a current-relative move of 20 gives 60 and is refused, leaving the
    // position unchanged.
    if (target < 0 || static_cast<uint64_t>(target) > buffer_.size() || target > std::numeric_limits<uint32_t>::max())
        return STG_E_ACCESSDENIED;
    position_ = static_cast<uint32_t>(target);
    if (position) position->QuadPart = static_cast<uint64_t>(target);
    return S_OK;
}

}  // namespace forms::internal::com
