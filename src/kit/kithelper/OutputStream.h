// Stand-in until the runtime branch lands.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kithelper/Object.h"
#include "kit/kithelper/exceptions.h"

namespace kit::kithelper {

class OutputStream : public Object {
public:
    virtual void write(int b) = 0;
    virtual void writeArray(const std::vector<uint8_t>& b) { writeRange(b, 0, static_cast<int>(b.size())); }
    virtual void writeRange(const std::vector<uint8_t>& b, int off, int len) {
        if (off < 0 || len < 0 || static_cast<size_t>(off) + static_cast<size_t>(len) > b.size())
            throw IndexOutOfBoundsException("array index out of bounds");
        for (int i = 0; i < len; ++i) write(b[off + i]);
    }
    virtual void flush() {}
    virtual void close() {}
};

}  // namespace kit::kithelper
