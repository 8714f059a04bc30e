// Seekable byte streams: the abstract Stream with typed reads and writes,
// TArrayStream over a byte array and the growing MemoryStream.
//
// Typed values are stored as their bytes in memory (little-endian integers,
// IEEE floating point), without alignment or tags. A text written with
// write() is an unsigned 32-bit count of its units followed by the units;
// writeString() and writeStringW() write the units alone.
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kit/kithelper/Object.h"

namespace vexa::io {

class Stream : public kit::Object {
public:
    // The content as text: from position 0 (position kept) when seekable,
    // else everything readable from here; the class name when not readable.
    std::string toString() const override;

    // Raw blocks: the number of bytes moved, 0 at the end.
    virtual size_t readBlock(void* buffer, size_t size) = 0;
    virtual size_t writeBlock(const void* buffer, size_t size) = 0;
    // IOException "not enough data in stream" / "unable to write to stream".
    virtual void readExact(void* buffer, size_t size);
    virtual void writeExact(const void* buffer, size_t size);

    size_t read(std::vector<uint8_t>& bytes) { return readBlock(bytes.data(), bytes.size()); }
    size_t write(const std::vector<uint8_t>& bytes) { return writeBlock(bytes.data(), bytes.size()); }

    // Typed values: integers of 8 to 64 bits, float, double, the 80-bit
    // extended float (10 bytes), complex values, and char/char16_t/char32_t.
    template <typename T>
    void read(T& value) requires(std::is_arithmetic_v<T> && !std::is_same_v<T, long double>) {
        readExact(&value, sizeof value);
    }
    template <typename T>
    void write(T value) requires(std::is_arithmetic_v<T> && !std::is_same_v<T, long double>) {
        writeExact(&value, sizeof value);
    }
    void readExtended(long double& value);
    void writeExtended(long double value);
    template <typename T>
    void read(std::complex<T>& value) {
        T re, im;
        readReal(re);
        readReal(im);
        value = {re, im};
    }
    template <typename T>
    void write(const std::complex<T>& value) {
        writeReal(value.real());
        writeReal(value.imag());
    }

    // Counted texts.
    void read(std::string& text);
    void read(std::u16string& text);
    void write(std::string_view text);
    void write(std::u16string_view text);
    // `count` units; the text grows with the data that arrives, so a count
    // from damaged data fails for want of data, not for want of memory.
    std::string readString(size_t count);
    std::u16string readStringW(size_t count);
    void writeString(std::string_view text) { writeExact(text.data(), text.size()); }
    void writeStringW(std::u16string_view text) { writeExact(text.data(), text.size() * sizeof(char16_t)); }

    virtual size_t available() { return 0; }

    // Copies the whole source (seekable source: from its start, its position
    // kept), or `count` bytes from its position.
    virtual void copyFrom(Stream& source);
    virtual void copyFrom(Stream& source, uint64_t count);

    // origin: 0 from the start, 1 from the position, 2 from the end.
    virtual uint64_t seek(int64_t offset, int origin) = 0;
    uint64_t seekSet(int64_t offset) { return seek(offset, 0); }
    uint64_t seekCur(int64_t offset) { return seek(offset, 1); }
    uint64_t seekEnd(int64_t offset) { return seek(offset, 2); }
    void setPosition(uint64_t position) { seek(static_cast<int64_t>(position), 0); }
    uint64_t getPosition() { return seek(0, 1); }
    virtual uint64_t size();
    virtual bool eof();
    virtual bool isOpen() const { return isOpen_; }
    virtual void flush();
    virtual void close();

    bool readable = false;
    bool writeable = false;
    bool seekable = false;

protected:
    bool isOpen_ = true;
    bool readEOF = false;
    bool prevCr = false;
    std::u16string unget;  // pushed-back characters; more than one unit means some are pending

private:
    template <typename T>
    void readReal(T& v) {
        if constexpr (std::is_same_v<T, long double>)
            readExtended(v);
        else
            read(v);
    }
    template <typename T>
    void writeReal(T v) {
        if constexpr (std::is_same_v<T, long double>)
            writeExtended(v);
        else
            write(v);
    }
};

// A stream over a byte array that it never grows.
class TArrayStream : public Stream {
public:
    explicit TArrayStream(std::vector<uint8_t> buffer = {});

    size_t readBlock(void* buffer, size_t size) override;
    size_t writeBlock(const void* buffer, size_t size) override;
    uint64_t seek(int64_t offset, int origin) override;
    size_t available() override { return static_cast<size_t>(len - cur); }
    std::string toString() const override;

    // The valid bytes; IOException "Stream too big" beyond 4 GiB - 1.
    std::vector<uint8_t> data() const;
    size_t capacity() const { return buf.size(); }

protected:
    std::vector<uint8_t> buf;
    uint64_t len = 0;
    uint64_t cur = 0;
};

// A stream in memory that doubles its array whenever a write needs more room.
class MemoryStream : public TArrayStream {
public:
    MemoryStream() = default;
    size_t writeBlock(const void* buffer, size_t size) override;
    // Room for `count` more bytes from the position: the array grows to twice
    // what is needed. IOException "Stream too big" beyond what memory can
    // address; the content is then left as it was.
    void reserve(size_t count);
};

}  // namespace vexa::io
