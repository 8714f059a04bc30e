// A vector outline of the advanced drawing mode, held in a GDI+ path.
//
// Only what graphics contexts need is here: making a path, adding
// rectangles, and disposal.
#pragma once

#include <string>

#include "kit/graphics/Resource.h"

namespace kit::graphics {

class Path : public Resource {
public:
    // An empty path of `device` (null: the current device); starts the
    // device's GDI+ (error 16 without it); error 2 when GDI+ gives no path.
    static Ref<Path> create(Device* device = nullptr);

    void addRectangle(float x, float y, float width, float height);

    bool isDisposed() const override { return handle == nullptr; }
    std::string toString() const override;

    void* handle = nullptr;

protected:
    explicit Path(Device* device) : Resource(device) {}
    void destroy() override;
};

}  // namespace kit::graphics
