/*
 * Gives every header column its alignment from the style bits, its moveable and resizable flags
 * and its tool-tip text, each behind checkWidget, and maps a ControlListener to Resize and Move
 * and a SelectionListener to Selection and DefaultSelection. The native helpers used by the owning
 * control rewrite a header item by reading it with HDM_GETITEMW, changing only the format and
 * image fields and writing it back with HDM_SETITEMW. The free functions answer header messages
 * for the owner: the cursor over dividers of fixed columns, the shade of sorted cells, tip
 * notifications to pass on and the repaint of older headers when they lose the capture.
 */
#include "kit/widgets/HeaderColumn.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/events/ControlListener.h"
#include "kit/events/SelectionListener.h"
#include "kit/graphics/Image.h"
#include "kit/internal/win32/OS.h"
#include <commctrl.h>

namespace kit::widgets {

HeaderColumn::HeaderColumn(Widget* parent, int bits)
    : Item(parent, checkBits(bits, KIT::LEFT, KIT::CENTER, KIT::RIGHT, 0, 0, 0)) {}
HeaderColumn::~HeaderColumn() = default;

void HeaderColumn::checkOwner(const Widget* owner, std::source_location where) {
    // Reported at `where`, the place the caller passed, not here.
    if (!owner) KIT::error(KIT::ERROR_ARGUMENT_NULL, where);
}

// Its base waives the check; this class makes it again.
void HeaderColumn::checkSubclass(std::source_location where) { Widget::checkSubclass(where); }

void HeaderColumn::addControlListener(events::ControlListener* listener) {
    // One listener object is hooked for both event types.
    addTypedListeners(listener, {KIT::Resize, KIT::Move});
}
void HeaderColumn::removeControlListener(events::ControlListener* listener) {
    removeTypedListeners(listener, {KIT::Move, KIT::Resize});
}
void HeaderColumn::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}
void HeaderColumn::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

int HeaderColumn::getAlignment() {
    checkWidget();
    // Tested in this order, so LEFT wins over CENTER and CENTER over RIGHT; with none of the three
    // the answer is LEFT.
    if (style & KIT::LEFT) return KIT::LEFT;
    if (style & KIT::CENTER) return KIT::CENTER;
    if (style & KIT::RIGHT) return KIT::RIGHT;
    return KIT::LEFT;
}

bool HeaderColumn::getMoveable() {
    checkWidget();
    return moveable;
}

void HeaderColumn::setMoveable(bool value) {
    checkWidget();
    moveable = value;
}

bool HeaderColumn::getResizable() {
    checkWidget();
    return resizable;
}

void HeaderColumn::setResizable(bool value) {
    checkWidget();
    resizable = value;
}

std::string HeaderColumn::getToolTipText() {
    checkWidget();
    return toolTipText;
}

void HeaderColumn::setToolTipText(std::string_view value) {
    checkWidget();
    toolTipText = std::string(value);
}

void HeaderColumn::applySortFormat(HWND header, int index, int direction, int imageIndex) {
    HDITEMW item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    // The item is read first so that the fields not changed here keep their values when it is
    // written back.
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    switch (direction) {
    case KIT::UP:
        // An arrow hides the column's image (HDF_IMAGE off); with no image, HDI_IMAGE leaves the
        // mask so iImage is not written.
        item.fmt = (item.fmt & ~(HDF_SORTDOWN | HDF_IMAGE)) | HDF_SORTUP;
        if (!image) item.mask &= ~HDI_IMAGE;
        break;
    case KIT::DOWN:
        item.fmt = (item.fmt & ~(HDF_SORTUP | HDF_IMAGE)) | HDF_SORTDOWN;
        if (!image) item.mask &= ~HDI_IMAGE;
        break;
    // No arrow: both arrows go, and the column's image shows again from the image list at
    // imageIndex when it has one.
    case 0:
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (image) {
            item.fmt |= HDF_IMAGE;
            item.iImage = imageIndex;
        } else {
            item.fmt &= ~HDF_IMAGE;
            item.mask &= ~HDI_IMAGE;
        }
        break;
    // Any other direction writes the item back as it was read.
    default: break;
    }
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

int sortColumnShade(int pixel) {
    // Example: pixel (250, 250, 250) is light and becomes (242, 242, 242); (100, 200, 250) is not,
    // and becomes (110, 220, 255), the 275 of blue capped at 255.
    int red = GetRValue(pixel), green = GetGValue(pixel), blue = GetBValue(pixel);
    // Above 240 in every channel counts as light: 8 steps darker; else 10% lighter.
    if (red > 240 && green > 240 && blue > 240) {
        red -= 8;
        green -= 8;
        blue -= 8;
    } else {
        red = std::min(red + red / 10, 255);
        green = std::min(green + green / 10, 255);
        blue = std::min(blue + blue / 10, 255);
    }
    // Packed as a COLORREF: red in the low byte, blue in the third.
    return red | (green << 8) | (blue << 16);
}

void repaintHeaderOnCaptureLoss(HWND header, LPARAM lParam) {
    // Only headers before common controls 6, and only when another window, not none and not the
    // header, takes the capture.
    if (internal::win32::OS::COMCTL32_MAJOR < 6 && lParam != 0 && reinterpret_cast<HWND>(lParam) != header) {
        InvalidateRect(header, nullptr, TRUE);
    }
}

void HeaderColumn::applyHeaderItemImage(HWND header, int index, graphics::Image* image, bool asSortBitmap, bool onRight,
                                        int imageIndex) {
    HDITEMW item{};
    item.mask = HDI_FORMAT | HDI_IMAGE | HDI_BITMAP;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    // Cleared first, so the image is right of the text only when onRight asks for it again.
    item.fmt &= ~HDF_BITMAP_ON_RIGHT;
    if (image) {
        // Exactly one source is written: the bitmap path drops HDI_IMAGE and swaps HDF_IMAGE for
        // HDF_BITMAP; the image-list path does the reverse.
        if (asSortBitmap) {
            item.mask &= ~HDI_IMAGE;
            item.fmt = (item.fmt & ~HDF_IMAGE) | HDF_BITMAP;
            // The image's handle is passed as it is.
            item.hbm = static_cast<HBITMAP>(image->handle);
        } else {
            item.mask &= ~HDI_BITMAP;
            item.fmt = (item.fmt & ~HDF_BITMAP) | HDF_IMAGE;
            item.iImage = imageIndex;
        }
        if (onRight) item.fmt |= HDF_BITMAP_ON_RIGHT;
    } else {
        // A null image writes neither source and clears both format bits.
        item.mask &= ~(HDI_IMAGE | HDI_BITMAP);
        item.fmt &= ~(HDF_IMAGE | HDF_BITMAP);
    }
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

bool isHeaderTipNotify(LPARAM lParam) {
    if (!lParam) return false;
    // lParam is read as an NMHDR; only the four tool-tip codes are passed on.
    switch (reinterpret_cast<NMHDR*>(lParam)->code) {
    case TTN_SHOW:
    case TTN_POP:
    case TTN_GETDISPINFOA:
    case TTN_GETDISPINFOW: return true;
    default: return false;
    }
}

bool setHeaderDividerCursor(HWND header, WPARAM wParam, LPARAM lParam,
                            const std::function<HeaderColumn*(int)>& columnAt) {
    // Only the header's own WM_SETCURSOR over its client area is taken.
    if (reinterpret_cast<HWND>(wParam) != header || LOWORD(lParam) != HTCLIENT) return false;
    using kit::internal::win32::OS;
    HDHITTESTINFO info{};
    const DWORD pos = GetMessagePos();
    // Signed words, so positions left of or above the screen origin stay negative.
    info.pt = {OS::getSignedLowWord(pos), OS::getSignedHighWord(pos)};
    ScreenToClient(header, &info.pt);
    SendMessageW(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    // Only over a divider, of a visible or of a zero-width column.
    if (!(info.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) return false;
    HeaderColumn* column = columnAt(info.iItem);
    // For resizable columns, and indexes with no column, false leaves the cursor to the header.
    if (!column || column->getResizable()) return false;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return true;
}

}  // namespace kit::widgets
