// An area of integer device coordinates in a Windows region. Graphics
// contexts clip to it.
#pragma once

#include <source_location>
#include <string>

#include "kit/graphics/Rectangle.h"
#include "kit/graphics/Resource.h"
#include "kit/graphics/Win32.h"

namespace kit::graphics {

class Region : public Resource {
public:
    // An empty region of `device` (null: the current device); error 2 when
    // the system has no region to give.
    static Ref<Region> create(Device* device = nullptr);

    // Adds a rectangle; error 5 for a negative size.
    void add(int x, int y, int width, int height);
    Rectangle getBounds();

    bool isDisposed() const override { return handle == nullptr; }
    std::string toString() const override;

    HRGN handle = nullptr;

protected:
    explicit Region(Device* device) : Resource(device) {}
    void destroy() override;

private:
    void checkNotDisposed(std::source_location where = std::source_location::current()) const;
};

}  // namespace kit::graphics
