// The drag images of item controls (trees and tables): the picture the
// control's window draws for the shell, or, on systems before Windows XP,
// the native drag images of the selected items put together.
#pragma once

#include "kit/graphics/Win32.h"

#include <commctrl.h>

#include <functional>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/graphics/Rectangle.h"

namespace kit::widgets {
class Control;
}

namespace kit::dnd {

class DragSourceEvent;

class DragImages {
public:
    DragImages() = delete;

    // At most this many selected items make up an item image.
    static constexpr size_t MaxItems = 10;

    // From Windows XP on the shell asks the window itself for its drag image.
    [[nodiscard]] static bool shellDrawsImages();

    // The picture the control's window draws when asked "ShellGetDragImage";
    // null when it does not answer. The event's position moves by the
    // picture's hot spot.
    [[nodiscard]] static Ref<graphics::Image> fromShell(widgets::Control* control, DragSourceEvent* event);

    // Which way the item pictures are laid out.
    enum class Direction { LeftToRight, RightToLeft };
    // The items' own drag images (each made by `makeList`, which returns an
    // image list the call destroys, or null) drawn on white at their cells'
    // places within the cells' union. A null window draws on the screen's
    // context.
    [[nodiscard]] static Ref<graphics::Image> fromItems(widgets::Control* control, HWND contextWindow,
                                                        Direction direction,
                                                        const std::vector<graphics::Rectangle>& cells,
                                                        const std::function<HIMAGELIST(size_t)>& makeList);
};

}  // namespace kit::dnd
