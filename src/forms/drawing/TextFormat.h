// How text is laid out by DrawTextEx: alignment, format and trimming flags and
// the tab and margin settings.
#pragma once

#include <windows.h>

#include <cstdint>

namespace forms::drawing {

class TextFormat {
public:
    TextFormat() {
        params.cbSize = sizeof params;
        params.iTabLength = DEFAULT_TAB_LENGTH;
    }

    void setFormatFlags(uint32_t flags) { formatFlags = flags; }
    [[nodiscard]] uint32_t flags() const { return alignment | formatFlags | trimming; }

    // Shared by every caller that has no format of its own; made on first use.
    [[nodiscard]] static const TextFormat& genericDefault();

    uint32_t alignment = 0;
    uint32_t formatFlags = DT_NOPREFIX | DT_WORDBREAK;
    uint32_t trimming = 0;
    DRAWTEXTPARAMS params{};

private:
    static constexpr int DEFAULT_TAB_LENGTH = 8;
};

}  // namespace forms::drawing
