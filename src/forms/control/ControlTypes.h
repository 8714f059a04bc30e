// The small value types and bit sets of the forms library's controls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "forms/drawing/Color.h"
#include "forms/drawing/Geometry.h"
#include "forms/event/EventArgs.h"
#include "forms/event/PaintEventArgs.h"

namespace forms::control {

class Control;

// Position and size: in the parent's client coordinates, screen coordinates
// for a top-level window.
using Bounds = drawing::Rect;
using Size = drawing::Size;
using Color = drawing::Color;
using PaintEventArgs = event::PaintEventArgs;

// Which parts of a bounds change apply.
enum class BoundsSpecified : uint32_t {
    None = 0,
    X = 1,
    Y = 2,
    Width = 4,
    Height = 8,
    Location = 3,
    Size = 12,
    All = 15
};

// Inside the parent's display rectangle.
enum class DockStyle : uint8_t { None = 0, Bottom = 1, Fill = 2, Left = 3, Right = 4, Top = 5 };

// The parent's edges a child keeps its distance to when the parent is resized.
enum class Anchor : uint8_t { None = 0, Top = 1, Bottom = 2, Left = 4, Right = 8, TopLeft = 5, All = 15 };

// The distances an anchored child keeps, taken when the anchor was set.
struct AnchorDistances {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool taken = false;
};

// Where a label's or button's content sits.
enum class ContentAlignment : uint8_t {
    TopLeft = 0,
    BottomCenter = 1,
    BottomLeft = 2,
    BottomRight = 3,
    MiddleCenter = 4,
    MiddleLeft = 5,
    MiddleRight = 6,
    TopCenter = 7,
    TopRight = 8,
};

enum class BorderStyle : uint8_t { None = 0, Fixed3D = 1, FixedSingle = 2 };

// Which font defaultFont gives: the stock GUI font (the library's default;
// StockGui names the same), or the system's message font.
enum class ControlFont : uint8_t { Default = 0, StockGui = 1, Message = 2 };

// Reading order of a control's text: its own, or the parent's (Inherit).
enum class RightToLeft : uint8_t { No = 0, Yes = 1, Inherit = 2 };

// Behaviour bits of a control.
enum class ControlStyles : uint32_t {
    ContainerControl = 0x1,
    Opaque = 0x4,
    StandardClick = 0x100,
    Selectable = 0x200,
    StandardDoubleClick = 0x1000,
    AllPaintingInPaint = 0x2000,
    CacheText = 0x4000,
    WantsTab = 0x1000000,
    WantsAllKeys = 0x2000000,
};

// State bits of a control.
enum class CBits : uint32_t {
    Tracking = 0x1,
    Disposed = 0x2,
    LeftButtonDown = 0x10,
    ReadClientSize = 0x20,
    RedrawOnResize = 0x40,
    OwnBrush = 0x80,
    HasWindow = 0x800,
    AddedWithoutParentWindow = 0x1000,
    InLayout = 0x2000,
    Visible = 0x8000,
    ClosingRequested = 0x10000,
    ScrollState = 0x20000,
    AutoScale = 0x40000,
    IsForm = 0x80000,
    Recreating = 0x100000,
    Docked = 0x200000,
    VisualStyles = 0x400000,
    Loaded = 0x800000,
    Reserved = 0x1000000,
};

template <typename E>
concept ControlBitSet = std::is_same_v<E, ControlStyles> || std::is_same_v<E, CBits> ||
    std::is_same_v<E, BoundsSpecified> || std::is_same_v<E, Anchor>;

template <ControlBitSet E>
constexpr E operator|(E a, E b) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}
template <ControlBitSet E>
constexpr bool any(E a, E b) {
    using U = std::underlying_type_t<E>;
    return (static_cast<U>(a) & static_cast<U>(b)) != 0;
}

// What createParams fills before the window is created.
struct CreateParams {
    std::string className;
    std::string caption;
    void* param = nullptr;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    uint32_t classStyle = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
};

class HelpEventArgs : public event::EventArgs {
public:
    explicit HelpEventArgs(drawing::Point mousePos) : mousePos(mousePos) {}
    drawing::Point mousePos;
    bool handled = false;
};

class LayoutEventArgs : public event::EventArgs {
public:
    explicit LayoutEventArgs(Control* affected) : affectedControl(affected) {}
    Control* affectedControl;
};

class ControlEventArgs : public event::EventArgs {
public:
    explicit ControlEventArgs(Control* c) : control(c) {}
    Control* control;
};

// A size about to be applied. Declared for subclasses' own use; the library
// itself makes none, nor any of the two records after it.
class BeforeResizeEventArgs : public event::EventArgs {
public:
    BeforeResizeEventArgs(int width, int height) : width_(width), height_(height) {}
    virtual void setWidth(int w) { width_ = w; }
    virtual int width() const { return width_; }
    virtual void setHeight(int h) { height_ = h; }
    virtual int height() const { return height_; }

private:
    int width_, height_;
};

class UICuesEventArgs : public event::EventArgs {
public:
    explicit UICuesEventArgs(uint32_t changes) : changes(changes) {}
    uint32_t changes;
};

class InvalidateEventArgs : public event::EventArgs {
public:
    explicit InvalidateEventArgs(drawing::Rect r) : invalidRect(r) {}
    drawing::Rect invalidRect;
};

// How a focus walk chooses the next window.
struct WalkRules {
    enum class Direction : uint8_t { Backward, Forward } direction = Direction::Forward;
    bool tabStopOnly = true;
    bool selectableOnly = false;
    bool nested = true;
    bool wrap = true;
};

}  // namespace forms::control
