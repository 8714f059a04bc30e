// Stand-in until the runtime branch lands.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kithelper/Object.h"
#include "kit/kithelper/exceptions.h"

namespace kit::kithelper {

class InputStream : public Object {
public:
    virtual int read() = 0;
    virtual int readArray(std::vector<uint8_t>& b) { return readRange(b, 0, static_cast<int>(b.size())); }
    virtual int readRange(std::vector<uint8_t>& b, int off, int len) {
        if (off < 0 || len < 0 || static_cast<size_t>(off) + static_cast<size_t>(len) > b.size())
            throw IndexOutOfBoundsException("array index out of bounds");
        if (len == 0) return 0;
        int n = 0;
        for (; n < len; ++n) {
            int c = read();
            if (c < 0) break;
            b[off + n] = static_cast<uint8_t>(c);
        }
        return n == 0 ? -1 : n;
    }
    virtual int64_t skip(int64_t n) {
        // Skips by reading: the end of the data ends the skip early.
        int64_t done = 0;
        while (done < n && read() >= 0) ++done;
        return done;
    }
    virtual int available() { return 0; }
    virtual void close() {}
};

}  // namespace kit::kithelper
