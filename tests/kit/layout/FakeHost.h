// Window-free stand-ins for a composite and its children, so layout
// arithmetic runs natively.
#pragma once

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/layout/LayoutHost.h"
#include "support/KitErrors.h"

namespace kit::graphics {
inline void PrintTo(const Point& p, std::ostream* os) { *os << p.toString(); }
inline void PrintTo(const Rectangle& r, std::ostream* os) { *os << r.toString(); }
}  // namespace kit::graphics

namespace kit::layout::test {

// A child with a fixed preferred size, or one computed from the hints (a
// wrapping child); records its bounds and how often it was measured.
class FakeChild : public Object, public LayoutChild {
public:
    FakeChild(int w, int h) : preferred([w, h](int, int) { return graphics::Point(w, h); }) {}
    explicit FakeChild(std::function<graphics::Point(int, int)> size) : preferred(std::move(size)) {}

    graphics::Point computeSize(int wHint, int hHint, bool) override {
        measured++;
        hints.emplace_back(wHint, hHint);
        graphics::Point size = preferred(wHint, hHint);
        if (wHint != KIT::DEFAULT) size.x = wHint;
        if (hHint != KIT::DEFAULT) size.y = hHint;
        return size;
    }
    graphics::Point trim() override { return {trimX, trimY}; }
    Ref<Object> getLayoutData() override { return data; }
    void setLayoutData(Ref<Object> d) override { data = std::move(d); }
    void setBounds(int x, int y, int w, int h) override {
        bounds = {x, y, w, h};
        moved++;
    }
    bool getVisible() override { return visible; }
    void setVisible(bool v) override { visible = v; }
    Object* target() override { return this; }

    std::function<graphics::Point(int, int)> preferred;
    Ref<Object> data;
    graphics::Rectangle bounds{-1, -1, -1, -1};
    std::vector<graphics::Point> hints;
    int measured = 0, moved = 0, trimX = 0, trimY = 0;
    bool visible = true, disposed = false;
};

class FakeHost : public LayoutHost {
public:
    explicit FakeHost(int width = 0, int height = 0) : area(0, 0, width, height) {}
    FakeChild& add(int w, int h) { return add(make<FakeChild>(w, h)); }
    FakeChild& add(Ref<FakeChild> child) {
        owned.push_back(child);
        view.push_back(child.get());
        return *child;
    }
    graphics::Rectangle getClientArea() override { return area; }
    const std::vector<LayoutChild*>& getChildren() override { return view; }
    bool isDisposed(Object* control) override {
        auto* child = dynamic_cast<FakeChild*>(control);
        return child && child->disposed;
    }
    FakeChild& child(size_t i) { return *owned[i]; }

    graphics::Rectangle area;
    std::vector<Ref<FakeChild>> owned;
    std::vector<LayoutChild*> view;
};

using kit_test::errorCode;

}  // namespace kit::layout::test
