#include "zvo/Crypt.h"

namespace zvo::Crypt {

std::string unscrambleText(std::span<const uint8_t> bytes) {
    std::string out;
    out.resize(bytes.size());
    auto key = static_cast<uint8_t>(bytes.size());  // low eight bits of the length
    for (size_t i = 0; i < bytes.size(); ++i) {
        ++key;  // wraps at 256 by the type
        out[i] = static_cast<char>(bytes[i] ^ key);
    }
    return out;
}

}  // namespace zvo::Crypt
