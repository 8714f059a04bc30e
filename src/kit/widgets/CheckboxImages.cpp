/*
 * Builds the check-box state image list for the table and tree. One strip bitmap, one cell wide
 * per image, is filled with a transparent colour. The four boxes are drawn into it either through
 * the button theme or as classic frame controls. The strip is then added to the list in one call.
 * Themed lists take the strip's alpha as it is; classic lists get a mask made from the transparent
 * colour. A leading blank cell is left when the tree layout is asked for.
 */
#include "kit/widgets/CheckboxImages.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/NativeControls.h"
#include <vssym32.h>

namespace kit::widgets {

using kit::internal::win32::MemoryDC;
using kit::internal::win32::OS;
using kit::internal::win32::Selection;
using kit::internal::win32::UniqueBitmap;
using kit::internal::win32::UniqueBrush;
using kit::internal::win32::UniqueImageList;
using kit::internal::win32::WindowDC;

namespace {
// Picks the colour depth from bits per pixel times planes. Example: 32 bits in 1 plane gives
// ILC_COLOR32, while a 1-bit display falls through to plain ILC_COLOR.
UINT colourFlags(HDC hdc) {
    const int depth = GetDeviceCaps(hdc, BITSPIXEL) * GetDeviceCaps(hdc, PLANES);
    switch (depth) {
    case 4: return ILC_COLOR4;
    case 8: return ILC_COLOR8;
    case 16: return ILC_COLOR16;
    case 24: return ILC_COLOR24;
    case 32: return ILC_COLOR32;
    default: return ILC_COLOR;
    }
}
}  // namespace

UniqueImageList createCheckboxImageList(Control* control, int width, int height, CheckboxCells cells) {
    // Clamps to at least 1 pixel, so both the image list and the strip get valid sizes.
    width = std::max(1, width);
    height = std::max(1, height);
    const bool themed = controls::isThemed();
    HWND hwnd = control->getHandle();
    WindowDC dc(hwnd);
    // Themed boxes carry alpha; classic ones are masked at the screen's depth.
    UINT flags = themed ? ILC_COLOR32 : (colourFlags(dc.get()) | ILC_MASK);
    // A right-to-left control gets a mirrored list, so the images follow the control's layout.
    if (control->getStyle() & KIT::RIGHT_TO_LEFT) flags |= ILC_MIRROR;
    constexpr int BOXES = 4;
    const int first = cells == CheckboxCells::AfterBlank ? 1 : 0;
    // Four boxes, plus one blank cell for the tree: 5 images in that case. The same number is also
    // the list's growth step.
    const int count = BOXES + first;
    UniqueImageList list(ImageList_Create(width, height, flags, count, count));
    if (!list) return list;
    int transparent;
    if (themed) {
        Control* background = control->findBackgroundControl();
        // Themed cells are filled with the background colour of the control that actually paints
        // behind them.
        transparent = (background ? background : control)->getBackgroundPixel();
    } else {
        // Palette-relative red, or green when the window colour is pure red.
        transparent = GetSysColor(COLOR_WINDOW) == 0x0000FF ? 0x0200FF00 : 0x020000FF;
    }
    // Without the theme drawing entry point, themed mode still uses alpha flags but draws classic
    // boxes.
    HTHEME theme = themed && OS::DrawThemeBackground ? control->getDisplay()->getButtonTheme() : nullptr;
    // The strip is compatible with the window DC, so it has the screen's format.
    UniqueBitmap strip(CreateCompatibleBitmap(dc.get(), width * count, height));
    {
        MemoryDC memDC(dc.get());
        Selection selected(memDC.get(), strip.get());
        RECT all{0, 0, width * count, height};
        UniqueBrush brush(CreateSolidBrush(static_cast<COLORREF>(transparent)));
        FillRect(memDC.get(), &all, brush.get());
        TEXTMETRICW metrics{};
        {
            // The default font is selected into the window DC only long enough to read its
            // metrics; the scope puts the old font back.
            Selection font(dc.get(), control->defaultFont());
            GetTextMetricsW(dc.get(), &metrics);
        }
        const int boxWidth = std::min(static_cast<int>(metrics.tmHeight), width);
        const int boxHeight = std::min(static_cast<int>(metrics.tmHeight), height);
        // Centres each box in its cell, one pixel lower. Example: a 16x16 cell with a 13-pixel
        // font height gives left 1 and top 2.
        const int left = (width - boxWidth) / 2, top = (height - boxHeight) / 2 + 1;
        static const UINT classicStates[BOXES] = {
            DFCS_BUTTONCHECK | DFCS_FLAT, DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_CHECKED,
            DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_INACTIVE, DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_CHECKED | DFCS_INACTIVE};
        static const int themeStates[BOXES] = {CBS_UNCHECKEDNORMAL, CBS_CHECKEDNORMAL, CBS_UNCHECKEDNORMAL,
                                               CBS_MIXEDNORMAL};
        for (int i = 0; i < BOXES; ++i) {
            // `first` shifts every box one cell right in the tree layout, leaving cell 0 blank.
            const int x = left + width * (i + first);
            RECT box{x, top, x + boxWidth, top + boxHeight};
            if (theme) {
                OS::DrawThemeBackground(theme, memDC.get(), BP_CHECKBOX, themeStates[i], &box, nullptr);
            } else {
                DrawFrameControl(memDC.get(), &box, DFC_BUTTON, classicStates[i]);
            }
        }
    }
    // The inner scope has already deselected the strip and released the memory DC by this point.
    if (theme) {
        ImageList_Add(list.get(), strip.get(), nullptr);
    } else {
        // Pixels of the fill colour become transparent through the generated mask.
        ImageList_AddMasked(list.get(), strip.get(), static_cast<COLORREF>(transparent));
    }
    return list;
}

}  // namespace kit::widgets
