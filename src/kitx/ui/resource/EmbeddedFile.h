#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kitx::ui::resource {

// A file stored inside the program: its bytes (static data, never copied or
// freed) and its name.
struct EmbeddedFile {
    std::span<const uint8_t> data;
    std::string_view name;
};

}  // namespace kitx::ui::resource
