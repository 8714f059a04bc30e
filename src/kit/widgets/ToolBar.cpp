/*
 * Wraps the native common-controls tool bar and maps its buttons to ToolItem objects through
 * command ids. A button's id is its slot in itemsById, so a click, a notification or a tool tip
 * request that carries an id reaches its item through itemOfId. The native bar keeps the button
 * order, and the id table only finds items by id. Layout runs after every insertion, removal, font
 * or size change; it sets button widths and the list style, then places the controls the items
 * host. During a native button release, placing waits until the release ends. Around any change
 * that makes the bar measure again, drop-down styles are switched off and back on.
 */
#include "kit/widgets/ToolBar.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/kithelper/Scopes.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/NativeControls.h"
#include "kit/widgets/ToolItem.h"

namespace kit::widgets {

using graphics::Point;
using graphics::Rectangle;
using internal::win32::OS;
using kithelper::FlagScope;
using namespace controls;

namespace {
// Command ids are handed out in blocks of this many.
constexpr size_t TOOL_ID_BLOCK = 4;
// An empty bar's preferred size.
constexpr int EMPTY_WIDTH = 24, EMPTY_HEIGHT = 22;
// The probe size for a bar without hints: wide enough for any row.
constexpr int TOOL_PROBE_EXTENT = 0x3FFF;
// The divider line above a bar without CCS_NODIVIDER.
constexpr int DIVIDER_HEIGHT = 2;
// The item style bits that make a real button rather than a separator; setFont uses them to tell
// whether the bar holds any button at all.
constexpr int KINDS = KIT::DROP_DOWN | KIT::PUSH | KIT::RADIO | KIT::CHECK;
}  // namespace

ToolBar::ToolBar(Composite* owner, int bits) : Composite(owner, checkStyle(bits)) {}

Ref<ToolBar> ToolBar::create(Composite* owner, int bits) {
    Ref<ToolBar> bar(new ToolBar(owner, bits));
    bar->createWidget();
    // The scroll-bar bits were cleared for the base classes; they are also the orientation.
    if (bits & KIT::VERTICAL) {
        bar->style |= KIT::VERTICAL;
        LONG_PTR native = windowStyle(bar->handle);
        // For a themed vertical bar with RIGHT, the list style is fixed here; a horizontal one
        // gets it from layoutItems, depending on the items' text and images.
        if (isThemed() && (bits & KIT::RIGHT)) native |= TBSTYLE_LIST;
        SetWindowLongPtrW(bar->handle, GWL_STYLE, native | CCS_VERT);
    } else {
        bar->style |= KIT::HORIZONTAL;
    }
    return bar;
}

// Example: VERTICAL | WRAP | H_SCROLL without FLAT gives VERTICAL | NO_FOCUS, because a vertical
// bar never wraps and a non-flat bar never takes focus.
int ToolBar::checkStyle(int style) {
    if (!(style & KIT::FLAT)) style |= KIT::NO_FOCUS;
    if (style & KIT::VERTICAL) style &= ~KIT::WRAP;
    return style & ~(KIT::H_SCROLL | KIT::V_SCROLL);
}

WNDPROC ToolBar::windowClassProc() {
    // The class procedure is looked up once, on the first call, and shared by every bar.
    static const WNDPROC proc = systemClassProc(TOOLBARCLASSNAMEW, ICC_BAR_CLASSES);
    return proc;
}

LRESULT ToolBar::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive after the handle is gone are answered with 0 and reach no procedure.
    if (!handle) return 0;
    // WM_SYSCHAR skips the native bar and gets the default handling.
    if (msg == WM_SYSCHAR) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // Only an outermost WM_LBUTTONUP is wrapped; other messages, and a release nested inside one,
    // go straight to the native procedure.
    if (msg != WM_LBUTTONUP || inNativeRelease) return CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
    // The native bar sends a click's command from inside its button release
    // and reads the button again after it: the hosted controls, whose
    // listeners may remove buttons, are placed once the release is over.
    const auto alive = keepAlive(this);  // the command's work may dispose the bar
    LRESULT result;
    {
        // While this scope lasts, inNativeRelease holds, so a layoutItems run by the command's
        // listeners only sets controlsPending.
        FlagScope release(inNativeRelease);
        result = CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
    }
    // Controls are placed only if a layout asked for it during the release and the bar still
    // exists.
    if (controlsPending && !isDisposed()) placeControls();
    return result;
}

// ---- Creation ------------------------------------------------------------------------------------------

int ToolBar::widgetStyle() {
    // CCS_NORESIZE keeps the bar at the bounds the toolkit gives it, and TBSTYLE_CUSTOMERASE makes
    // the bar send the CDDS_PREERASE custom draw that wmNotifyChild answers.
    int bits = Composite::widgetStyle() | CCS_NORESIZE | TBSTYLE_TOOLTIPS | TBSTYLE_CUSTOMERASE;
    if (isThemed()) bits |= TBSTYLE_TRANSPARENT;
    // Without SHADOW_OUT there is no divider line; computeTrim adds DIVIDER_HEIGHT only when the
    // divider is present.
    if (!(style & KIT::SHADOW_OUT)) bits |= CCS_NODIVIDER;
    if (style & KIT::WRAP) bits |= TBSTYLE_WRAPABLE;
    if (style & KIT::FLAT) bits |= TBSTYLE_FLAT;
    // An unthemed bar with RIGHT always shows text beside images; a themed one decides in
    // layoutItems.
    if (!isThemed() && (style & KIT::RIGHT)) bits |= TBSTYLE_LIST;
    return bits;
}

void ToolBar::createHandle() {
    Composite::createHandle();
    state &= ~TOOLKIT_DRAWN;
    // A flat, unthemed bar starts opaque; updateTransparentStyle makes it transparent again once
    // it has a background.
    if ((style & KIT::FLAT) && !isThemed())
        SetWindowLongPtrW(handle, GWL_STYLE, windowStyle(handle) & ~static_cast<LONG_PTR>(TBSTYLE_TRANSPARENT));
    send(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)));
    // The button record size must be given before the first TB_INSERTBUTTONW.
    send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    // setDefaultFont and setFont send the same pair of sizes again.
    send(TB_SETBITMAPSIZE, 0, 0);
    send(TB_SETBUTTONSIZE, 0, 0);
    // HIDECLIPPEDBUTTONS is later switched by onSize for bordered, wrapping bars; double buffering
    // is asked for only on common controls 6, as checkBuffered also assumes.
    DWORD extended = TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS | TBSTYLE_EX_HIDECLIPPEDBUTTONS;
    if (OS::COMCTL32_MAJOR >= 6) extended |= TBSTYLE_EX_DOUBLEBUFFER;
    send(TB_SETEXTENDEDSTYLE, 0, extended);
}

void ToolBar::checkBuffered() {
    Composite::checkBuffered();
    // The native bar paints double-buffered from common controls 6 on.
    if (OS::COMCTL32_MAJOR >= 6) style |= KIT::DOUBLE_BUFFERED;
}

void ToolBar::createWidget() {
    Composite::createWidget();
    // The id table starts as one block of empty slots; createItem grows it, and destroyItem resets
    // it once the bar is empty.
    itemsById.assign(TOOL_ID_BLOCK, nullptr);
    // -1 means no hot button is saved for focus to restore.
    savedHotId = -1;
}

void ToolBar::setDefaultFont() {
    Composite::setDefaultFont();
    send(TB_SETBITMAPSIZE, 0, 0);
    send(TB_SETBUTTONSIZE, 0, 0);
}

ToolItem* ToolBar::itemOfId(int id) const {
    // A negative or out-of-range id, such as the -1 a destroyed item keeps, gives null rather than
    // an error.
    if (id < 0 || static_cast<size_t>(id) >= itemsById.size()) return nullptr;
    return itemsById[static_cast<size_t>(id)].get();
}

// ---- Items ---------------------------------------------------------------------------------------------

int ToolBar::getItemCount() {
    checkWidget();
    // The count comes from the native bar, because the id table has empty slots.
    return static_cast<int>(send(TB_BUTTONCOUNT));
}

ToolItem* ToolBar::getItem(int index) {
    checkWidget();
    // `index` is a native position; the item is then found through the button's command id, since
    // positions and ids differ once items are inserted in the middle or ids are reused.
    const int count = static_cast<int>(send(TB_BUTTONCOUNT));
    if (index < 0 || index >= count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    TBBUTTON button{};
    if (!send(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)))
        error(KIT::ERROR_CANNOT_GET_ITEM);
    return itemOfId(button.idCommand);
}

std::vector<Ref<ToolItem>> ToolBar::getItems() {
    checkWidget();
    const int count = static_cast<int>(send(TB_BUTTONCOUNT));
    std::vector<Ref<ToolItem>> items;
    // The list follows the native button order; a button whose id holds no item gives a null
    // entry.
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        send(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
        items.emplace_back(itemOfId(button.idCommand));
    }
    return items;
}

ToolItem* ToolBar::getItemAt(const Point* point) {
    checkWidget();
    if (!point) error(KIT::ERROR_ARGUMENT_NULL);
    // A linear search over the items' bounds; the first item in native order that contains the
    // point wins.
    for (const Ref<ToolItem>& item : getItems()) {
        if (item && item->getBounds().contains(point->x, point->y)) return item.get();
    }
    return nullptr;
}

int ToolBar::getRowCount() {
    checkWidget();
    // A vertical bar puts each button on a row of its own.
    if (style & KIT::VERTICAL) return static_cast<int>(send(TB_BUTTONCOUNT));
    return static_cast<int>(send(TB_GETROWS));
}

int ToolBar::indexOf(ToolItem* item) {
    checkWidget();
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    if (item->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // An item of another bar gives -1 and no error.
    if (item->parent != this) return -1;
    return static_cast<int>(send(TB_COMMANDTOINDEX, static_cast<WPARAM>(item->commandId)));
}

void ToolBar::createItem(ToolItem* item, int index) {
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    const int count = static_cast<int>(send(TB_BUTTONCOUNT));
    if (index < 0 || index > count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    // The first free id slot is taken, so ids freed by destroyItem are reused. Example: with ids
    // 0..3 all in use, id becomes 4 and the table grows to 8 slots.
    size_t id = 0;
    while (id < itemsById.size() && itemsById[id]) ++id;
    if (id == itemsById.size()) itemsById.resize(itemsById.size() + TOOL_ID_BLOCK);
    TBBUTTON button{};
    button.idCommand = static_cast<int>(id);
    button.fsStyle = static_cast<BYTE>(item->getButtonStyle());
    button.fsState = TBSTATE_ENABLED;
    // A new button shows no image until its item sets one.
    if (!(button.fsStyle & BTNS_SEP)) button.iBitmap = I_IMAGENONE;
    // On failure, the slot stays empty, because the item is stored only after the insertion
    // succeeds.
    if (!send(TB_INSERTBUTTONW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)))
        error(KIT::ERROR_ITEM_NOT_ADDED);
    item->commandId = static_cast<int>(id);
    itemsById[id] = Ref<ToolItem>(item);
    // `count` was read before the insertion, so count + 1 is the new number of buttons.
    if (style & KIT::VERTICAL) setRowCount(count + 1);
    layoutItems();
}

void ToolBar::destroyItem(ToolItem* item) {
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_IMAGE | TBIF_STYLE;
    // TB_GETBUTTONINFOW looks the button up by command id and returns its position, or -1 when the
    // bar has no such id.
    const int index = static_cast<int>(
        send(TB_GETBUTTONINFOW, static_cast<WPARAM>(item->commandId), reinterpret_cast<LPARAM>(&info)));
    // The item's image slot is emptied in each of the three lists that exist.
    if (!(info.fsStyle & BTNS_SEP) && info.iImage != I_IMAGENONE) {
        for (ImageList* list : {imageList.get(), hotImageList.get(), disabledImageList.get()})
            if (list) list->put(info.iImage, nullptr);
    }
    if (index >= 0) {
        // Any press in progress is ended before the button goes, so that no release reads a stale
        // position.
        endNativePress();
        send(TB_DELETEBUTTON, static_cast<WPARAM>(index));
    }
    // A saved hot id for this item would otherwise be restored onto whatever item reuses the id.
    if (item->commandId == savedHotId) savedHotId = -1;
    const auto alive = keepAlive(item);  // clearing its id slot drops the bar's reference
    // The slot is cleared only when it still holds this very item.
    if (ToolItem* known = itemOfId(item->commandId); known == item)
        itemsById[static_cast<size_t>(item->commandId)] = nullptr;
    item->commandId = -1;
    const int count = static_cast<int>(send(TB_BUTTONCOUNT));
    // Once the last button is gone, the image lists are returned and the ids restart from 0 in a
    // fresh block.
    if (count == 0) {
        releaseImageLists();
        itemsById.assign(TOOL_ID_BLOCK, nullptr);
    }
    // `count` is read after the deletion.
    if (style & KIT::VERTICAL) setRowCount(count - 1);
    layoutItems();
}

void ToolBar::endNativePress() {
    // The native bar keeps the index of the button a press began on until
    // the release and reads that button then; it does not move or forget the
    // index when buttons go, so a release after a Mouse listener removed
    // buttons would read past them. A press in progress (the bar holds the
    // capture) ends first, released outside every button: no command follows.
    if (GetCapture() == handle) callWindowProc(handle, WM_LBUTTONUP, 0, OS::makeLParam(-1, -1));
}

// Each list is detached from the native bar before it is handed back to the display; the three
// fields are null afterwards.
void ToolBar::releaseImageLists() {
    if (imageList) {
        send(TB_SETIMAGELIST, 0, 0);
        display->releaseToolBarImageList(imageList.get());
    }
    if (hotImageList) {
        send(TB_SETHOTIMAGELIST, 0, 0);
        display->releaseToolBarHotImageList(hotImageList.get());
    }
    if (disabledImageList) {
        send(TB_SETDISABLEDIMAGELIST, 0, 0);
        display->releaseToolBarDisabledImageList(disabledImageList.get());
    }
    imageList = hotImageList = disabledImageList = nullptr;
}

void ToolBar::setRowCount(int count) {
    // Only a vertical bar sets rows; for others this does nothing.
    if (!(style & KIT::VERTICAL)) return;
    RECT rect{};
    // The current size is saved because TB_SETROWS may resize the bar; SetWindowPos restores that
    // width and height afterwards.
    GetWindowRect(handle, &rect);
    MapWindowPoints(nullptr, parent->getHandle(), reinterpret_cast<POINT*>(&rect), 2);
    // While sizingSelf holds, onSize passes WM_SIZE straight to the native procedure, so no
    // toolkit Resize or layout runs.
    sizingSelf = true;
    // Two rows more than asked, and leave the control free to use more.
    send(TB_SETROWS, MAKEWPARAM(count + 2, TRUE), 0);
    SetWindowPos(handle, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOZORDER);
    sizingSelf = false;
}

std::pair<bool, bool> ToolBar::textAndImage() {
    // The scan stops as soon as some item has text and some item (possibly another one) has an
    // image.
    bool hasText = false, hasImage = false;
    for (const Ref<ToolItem>& item : itemsById) {
        if (!item) continue;
        hasText = hasText || !item->text.empty();
        hasImage = hasImage || item->image;
        if (hasText && hasImage) break;
    }
    return {hasText, hasImage};
}

void ToolBar::layoutItems() {
    // A themed horizontal bar with RIGHT uses the list style only when both text and images are
    // present. Example: text-only items clear TBSTYLE_LIST.
    if (isThemed() && (style & KIT::RIGHT) && !(style & KIT::VERTICAL)) {
        auto [hasText, hasImage] = textAndImage();
        LONG_PTR bits = windowStyle(handle);
        LONG_PTR wanted = hasText && hasImage ? bits | TBSTYLE_LIST : bits & ~static_cast<LONG_PTR>(TBSTYLE_LIST);
        if (wanted != bits) {
            // The style is changed between a pair of setDropDownStyles calls, and the bar's
            // current font is sent to it again afterwards.
            setDropDownStyles(false);
            SetWindowLongPtrW(handle, GWL_STYLE, wanted);
            send(WM_SETFONT, static_cast<WPARAM>(send(WM_GETFONT)), 0);
            setDropDownStyles(true);
        }
    }
    if (style & KIT::WRAP) send(TB_AUTOSIZE);
    // On a vertical bar, every non-separator button gets one width: the common button width, plus
    // padding on both sides if any item is a drop-down. Example: width 40 and padding 7 give 54.
    if (style & KIT::VERTICAL) {
        int width = LOWORD(send(TB_GETBUTTONSIZE));
        bool dropDown = false;
        for (const Ref<ToolItem>& item : itemsById) dropDown = dropDown || (item && (item->style & KIT::DROP_DOWN));
        if (dropDown) width += 2 * LOWORD(send(TB_GETPADDING));
        for (const Ref<ToolItem>& item : itemsById) {
            if (!item || (item->style & KIT::SEPARATOR)) continue;
            TBBUTTONINFOW info{};
            info.cbSize = sizeof(info);
            info.dwMask = TBIF_SIZE;
            info.cx = static_cast<WORD>(width);
            send(TB_SETBUTTONINFOW, static_cast<WPARAM>(item->commandId), reinterpret_cast<LPARAM>(&info));
        }
    }
    // Inside a native release, placing is left to callWindowProc.
    if (inNativeRelease) {
        controlsPending = true;  // see callWindowProc
        return;
    }
    placeControls();
}

void ToolBar::placeControls() {
    // The flag is cleared first, so a layout started from a Resize listener during the walk can
    // set it again.
    controlsPending = false;
    // Placing a hosted control sends its Resize at once, and its listener may
    // make or dispose items (the id table grows or empties) or dispose the
    // bar: the walk goes over a copy and stops with the bar.
    for (const Ref<ToolItem>& item : std::vector<Ref<ToolItem>>(itemsById)) {
        if (isDisposed()) return;
        if (item && !item->isDisposed()) item->resizeControl();
    }
}

void ToolBar::setDropDownStyles(bool enabled) {
    // Only a themed bar whose items have images and no text anywhere toggles BTNS_DROPDOWN; the
    // caller switches it off before a change that makes the bar measure again and back on after
    // it.
    if (!isThemed()) return;
    auto [hasText, hasImage] = textAndImage();
    if (!hasImage || hasText) return;
    for (const Ref<ToolItem>& item : itemsById) {
        if (!item || !(item->style & KIT::DROP_DOWN)) continue;
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_STYLE;
        send(TB_GETBUTTONINFOW, static_cast<WPARAM>(item->commandId), reinterpret_cast<LPARAM>(&info));
        BYTE wanted = enabled ? static_cast<BYTE>(info.fsStyle | BTNS_DROPDOWN)
                              : static_cast<BYTE>(info.fsStyle & ~BTNS_DROPDOWN);
        // Buttons that already have the wanted style are not sent again.
        if (wanted == info.fsStyle) continue;
        info.fsStyle = wanted;
        send(TB_SETBUTTONINFOW, static_cast<WPARAM>(item->commandId), reinterpret_cast<LPARAM>(&info));
    }
}

// ---- Image lists ---------------------------------------------------------------------------------------

Ref<ImageList> ToolBar::getImageList() {
    checkWidget();
    return imageList;
}

Ref<ImageList> ToolBar::getHotImageList() {
    checkWidget();
    return hotImageList;
}

Ref<ImageList> ToolBar::getDisabledImageList() {
    checkWidget();
    return disabledImageList;
}

// Setting the list the bar already has does nothing; otherwise the native list changes between a
// pair of drop-down style switches, and null detaches it.
#define QL_SET_IMAGE_LIST(name, field, message)                                         \
    void ToolBar::name(Ref<ImageList> list) {                                           \
        checkWidget();                                                                  \
        if (field == list) return;                                                      \
        field = list;                                                                   \
        setDropDownStyles(false);                                                       \
        send(message, 0, reinterpret_cast<LPARAM>(list ? list->getHandle() : nullptr)); \
        setDropDownStyles(true);                                                        \
    }
QL_SET_IMAGE_LIST(setImageList, imageList, TB_SETIMAGELIST)
QL_SET_IMAGE_LIST(setHotImageList, hotImageList, TB_SETHOTIMAGELIST)
QL_SET_IMAGE_LIST(setDisabledImageList, disabledImageList, TB_SETDISABLEDIMAGELIST)
#undef QL_SET_IMAGE_LIST

// ---- Size ----------------------------------------------------------------------------------------------

Point ToolBar::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    int width = 0, height = 0;
    const int count = static_cast<int>(send(TB_BUTTONCOUNT));
    // A vertical bar is measured from its buttons as they are: the height is the lowest bottom,
    // and the width is the widest right edge, or a separator's own cx.
    if (style & KIT::VERTICAL) {
        for (int i = 0; i < count; ++i) {
            RECT rect{};
            send(TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect));
            height = std::max(height, static_cast<int>(rect.bottom));
            TBBUTTON button{};
            send(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
            if (button.fsStyle & BTNS_SEP) {
                TBBUTTONINFOW info{};
                info.cbSize = sizeof(info);
                info.dwMask = TBIF_SIZE;
                send(TB_GETBUTTONINFOW, static_cast<WPARAM>(button.idCommand), reinterpret_cast<LPARAM>(&info));
                width = std::max(width, static_cast<int>(info.cx));
            } else {
                width = std::max(width, static_cast<int>(rect.right));
            }
        }
    } else {
        // A horizontal bar is probed: the window is resized to the hints (or TOOL_PROBE_EXTENT),
        // the last button's rectangle is read, and the old size is put back.
        RECT old{};
        GetWindowRect(handle, &old);
        const int border = getBorderWidth();
        // A hint may be INT_MAX: the probe stops at the end of int.
        const int probeWidth =
            wHint == KIT::DEFAULT ? TOOL_PROBE_EXTENT : kithelper::saturatingAdd(wHint, border, border);
        const int probeHeight =
            hHint == KIT::DEFAULT ? TOOL_PROBE_EXTENT : kithelper::saturatingAdd(hHint, border, border);
        // Drawing is on and the bar is visible: pending paint is done before the probe, and
        // whatever the probe invalidated is validated afterwards, so nothing repaints.
        const bool redraw = drawCount == 0 && IsWindowVisible(handle);
        sizingSelf = true;
        if (redraw) UpdateWindow(handle);
        constexpr UINT flags = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOZORDER;
        SetWindowPos(handle, nullptr, 0, 0, probeWidth, probeHeight, flags);
        if (count > 0) {
            RECT rect{};
            send(TB_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&rect));
            width = rect.right;
            height = rect.bottom;
        }
        SetWindowPos(handle, nullptr, 0, 0, old.right - old.left, old.bottom - old.top, flags);
        if (redraw) ValidateRect(handle, nullptr);
        sizingSelf = false;
    }
    // An empty bar measures 24 by 22; the hints then replace whatever was measured.
    if (width == 0) width = EMPTY_WIDTH;
    if (height == 0) height = EMPTY_HEIGHT;
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    // The trim adds the border and, when present, the divider.
    Rectangle trim = computeTrim(0, 0, width, height);
    return Point(trim.width, trim.height);
}

Rectangle ToolBar::computeTrim(int x, int y, int width, int height) {
    checkWidget();
    Rectangle trim = Composite::computeTrim(x, y, width, height);
    // The divider is checked in the native style, not in the toolkit bits.
    if (!(windowStyle(handle) & CCS_NODIVIDER)) trim.height += DIVIDER_HEIGHT;
    return trim;
}

// ---- Fonts, redraw, parent, enabling ---------------------------------------------------------------------

void ToolBar::setFont(graphics::Font* newFont) {
    checkWidget();
    setDropDownStyles(false);
    Composite::setFont(newFont);
    setDropDownStyles(true);
    bool buttons = false;
    // The bitmap and button sizes are reset only when no item is a button of any kind.
    for (const Ref<ToolItem>& item : itemsById) buttons = buttons || (item && (item->style & KINDS));
    if (!buttons) {
        send(TB_SETBITMAPSIZE, 0, 0);
        send(TB_SETBUTTONSIZE, 0, 0);
    }
    layoutItems();
}

void ToolBar::setRedraw(bool redraw) {
    checkWidget();
    setDropDownStyles(false);
    Composite::setRedraw(redraw);
    setDropDownStyles(true);
}

bool ToolBar::setParent(Composite* newParent) {
    checkWidget();
    if (!Composite::setParent(newParent)) return false;
    // The native bar is also told its new parent window.
    send(TB_SETPARENT, reinterpret_cast<WPARAM>(newParent->getHandle()));
    return true;
}

void ToolBar::enableWidget(bool enabled) {
    Composite::enableWidget(enabled);
    // The walk goes over a copy because updateImages belongs to each item; a disabled bar shows
    // every button with its disabled images.
    for (const Ref<ToolItem>& item : std::vector<Ref<ToolItem>>(itemsById)) {
        if (item && !item->isDisposed() && !(item->style & KIT::SEPARATOR))
            item->updateImages(enabled && item->getEnabled());
    }
}

// ---- Bounds and backgrounds ------------------------------------------------------------------------------

void ToolBar::setBoundsFlags(int x, int y, int width, int height, UINT flags) {
    // The parent's collected child moves go first, so the bar lays its
    // buttons out in its final place.
    if (parent && parent->hasDeferredPositions() && drawCount == 0 && IsWindowVisible(handle)) {
        parent->setResizeChildren(false);
        parent->setResizeChildren(true);
    }
    Composite::setBoundsFlags(x, y, width, height, flags);
}

void ToolBar::applyBackgroundImage(HBITMAP bitmap) {
    Composite::applyBackgroundImage(bitmap);
    updateTransparentStyle(bitmap != nullptr);
}

void ToolBar::applyBackgroundPixel(graphics::OptionalPixel pixel) {
    Composite::applyBackgroundPixel(pixel);
    updateTransparentStyle(pixel.has());
}

void ToolBar::updateTransparentStyle(bool transparent) {
    // Only flat, unthemed bars change; they become transparent when they have a background image
    // or pixel, or when a background control is found.
    if (!(style & KIT::FLAT) || isThemed()) return;
    LONG_PTR bits = windowStyle(handle);
    bits = transparent || findBackgroundControl() ? bits | TBSTYLE_TRANSPARENT
                                                  : bits & ~static_cast<LONG_PTR>(TBSTYLE_TRANSPARENT);
    updateWindowStyle(handle, bits);
}

// ---- Release ---------------------------------------------------------------------------------------------

void ToolBar::releaseChildren(bool destroy) {
    // The items are released from a copy before the table is emptied, so their release does not
    // walk a table that is changing.
    releaseEvery([this] { return std::vector<Ref<ToolItem>>(itemsById); });
    itemsById.clear();
    Composite::releaseChildren(destroy);
}

void ToolBar::releaseWidget() {
    Composite::releaseWidget();
    releaseImageLists();
}

void ToolBar::removeControl(Control* control) {
    Composite::removeControl(control);
    // An item that hosted the removed control stops hosting it.
    for (const Ref<ToolItem>& item : std::vector<Ref<ToolItem>>(itemsById))
        if (item && !item->isDisposed() && item->control.lock().get() == control) item->setControl(nullptr);
}

// ---- Mnemonics, focus and tool tips ------------------------------------------------------------------

int ToolBar::mnemonicIndex(char16_t key) const {
    // The toolkit's own rule, as for buttons and labels: the whole character
    // after "&" in either case. The native mapping compares single UTF-16
    // units and, under some systems, only ASCII letters without case.
    const int count = static_cast<int>(send(TB_BUTTONCOUNT));
    // Native positions are walked in order, so the first non-separator item whose text matches
    // wins; -1 means none.
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        send(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
        const ToolItem* item = itemOfId(button.idCommand);
        if (item && !(item->style & KIT::SEPARATOR) && isMnemonicKey(item->text, key)) return i;
    }
    return -1;
}

bool ToolBar::mnemonicHit(char16_t key) {
    if (mnemonicIndex(key) == -1) return false;
    // A flat bar must take focus first; if it cannot, the key is not used.
    if ((style & KIT::FLAT) && !setTabGroupFocus()) return false;
    // Found again: the focus moved, and its listeners may have changed the bar.
    const int index = mnemonicIndex(key);
    if (index == -1) return false;
    TBBUTTON button{};
    send(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
    const Ref<ToolItem> item(itemOfId(button.idCommand));  // Selection listeners may dispose the item
    if (!item) return false;
    // The button becomes hot before its click, as a keyboard selection would make it.
    send(TB_SETHOTITEM, static_cast<WPARAM>(index));
    item->click(false);
    return true;
}

bool ToolBar::mnemonicMatch(char16_t key) { return mnemonicIndex(key) != -1; }

bool ToolBar::setTabItemFocus() {
    bool focusable = false;
    // A bar takes tab focus only when some non-separator item is enabled.
    for (const Ref<ToolItem>& item : itemsById)
        focusable = focusable || (item && !(item->style & KIT::SEPARATOR) && item->getEnabled());
    return focusable && Composite::setTabItemFocus();
}

bool ToolBar::toolTipText(UINT flags, HWND hwndFrom, UINT_PTR idFrom, std::string* text) {
    if (!text) error(KIT::ERROR_ARGUMENT_NULL);
    // Tools that stand for windows are not answered here.
    if (flags & TTF_IDISHWND) return false;
    // With the pointer outside the bar, an empty text is given, so no tip shows.
    if (!isPointerInside()) {
        *text = "";
        return true;
    }
    if (hwndFrom == reinterpret_cast<HWND>(send(TB_GETTOOLTIPS))) {
        // When the bar has a tool tip of its own, its buttons show none.
        if (!Control::toolTipText.empty()) {
            *text = "";
            return true;
        }
        // For the bar's tips, idFrom is the button's command id.
        ToolItem* item = itemOfId(static_cast<int>(idFrom));
        if (!item) return false;
        *text = item->toolTipText;
        return true;
    }
    return Composite::toolTipText(flags, hwndFrom, idFrom, text);
}

// ---- Messages -------------------------------------------------------------------------------------------

Result ToolBar::onCaptureChanged(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onCaptureChanged(wParam, lParam);
    if (r) return r;
    // After capture is lost, every pressed button is unpressed; TB_GETSTATE gives -1 for an
    // unknown id.
    for (const Ref<ToolItem>& item : itemsById) {
        if (!item) continue;
        const LRESULT buttonState = send(TB_GETSTATE, static_cast<WPARAM>(item->commandId));
        if (buttonState != -1 && (buttonState & TBSTATE_PRESSED))
            send(TB_SETSTATE, static_cast<WPARAM>(item->commandId), MAKELPARAM(buttonState & ~TBSTATE_PRESSED, 0));
    }
    return r;
}

Result ToolBar::onChar(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onChar(wParam, lParam);
    if (r) return r;
    // Only the space key acts: it clicks the hot button and consumes the character.
    if (wParam != ' ') return std::nullopt;
    const LRESULT hot = send(TB_GETHOTITEM);
    TBBUTTON button{};
    if (hot >= 0 && send(TB_GETBUTTON, static_cast<WPARAM>(hot), reinterpret_cast<LPARAM>(&button))) {
        if (ToolItem* item = itemOfId(button.idCommand)) {
            item->click(false);
            return OS::ZERO;
        }
    }
    return std::nullopt;
}

Result ToolBar::onCommand(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onCommand(wParam, lParam);
    // Commands and notifications the base class leaves unhandled are answered with 0 and do not
    // reach the native procedure.
    return r ? r : OS::ZERO;
}

Result ToolBar::onNotify(WPARAM wParam, LPARAM lParam) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && (hdr->code == TTN_GETDISPINFOW || hdr->code == TTN_GETDISPINFOA) &&
        hdr->hwndFrom == reinterpret_cast<HWND>(send(TB_GETTOOLTIPS))) {
        // The buttons' tips read in the bar's direction. Both records start
        // alike up to the flags.
        UINT& flags = hdr->code == TTN_GETDISPINFOW ? reinterpret_cast<NMTTDISPINFOW*>(lParam)->uFlags
                                                    : reinterpret_cast<NMTTDISPINFOA*>(lParam)->uFlags;
        // Only tips for buttons (ids, not windows) get the direction.
        if (!(flags & TTF_IDISHWND)) {
            if (style & KIT::RIGHT_TO_LEFT)
                flags |= TTF_RTLREADING;
            else
                flags &= ~static_cast<UINT>(TTF_RTLREADING);
        }
    }
    Result r = Composite::onNotify(wParam, lParam);
    return r ? r : OS::ZERO;
}

Result ToolBar::onGetDlgCode(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onGetDlgCode(wParam, lParam);
    // The dialog manager treats the bar as a button.
    return r ? r : resultOf(DLGC_BUTTON);
}

Result ToolBar::onKeyDown(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onKeyDown(wParam, lParam);
    if (r) return r;
    // The space key is consumed on key down so that it acts only once, in onChar.
    return wParam == VK_SPACE ? OS::ZERO : std::nullopt;  // the space acts on WM_CHAR
}

Result ToolBar::onKillFocus(WPARAM wParam, LPARAM lParam) {
    // The hot button is saved by command id, which survives the insertions and removals that
    // change positions.
    const LRESULT hot = send(TB_GETHOTITEM);
    TBBUTTON button{};
    if (hot >= 0 && send(TB_GETBUTTON, static_cast<WPARAM>(hot), reinterpret_cast<LPARAM>(&button)))
        savedHotId = button.idCommand;
    return Composite::onKillFocus(wParam, lParam);
}

Result ToolBar::onSetFocus(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onSetFocus(wParam, lParam);
    // The saved id is turned back into a position, and is restored only if focus really stayed on
    // the bar.
    if (!isDisposed() && savedHotId != -1 && hasFocus())
        send(TB_SETHOTITEM, static_cast<WPARAM>(send(TB_COMMANDTOINDEX, static_cast<WPARAM>(savedHotId))));
    return r;
}

Result ToolBar::onLButtonDown(WPARAM wParam, LPARAM lParam) {
    // During a synthetic click, the base mouse handling is skipped.
    if (inSyntheticClick) return std::nullopt;
    return Composite::onLButtonDown(wParam, lParam);
}

Result ToolBar::onLButtonUp(WPARAM wParam, LPARAM lParam) {
    if (inSyntheticClick) return std::nullopt;
    return Composite::onLButtonUp(wParam, lParam);
}

Result ToolBar::onSize(WPARAM wParam, LPARAM lParam) {
    // A resize made by the bar itself goes only to the native procedure.
    if (sizingSelf) return resultOf(callWindowProc(handle, WM_SIZE, wParam, lParam));
    Result r = Composite::onSize(wParam, lParam);
    if (isDisposed()) return r;
    // A bordered, wrapping bar shows clipped buttons when some button reaches past the window's
    // right edge less four border widths, and hides them otherwise. Example: a right edge at 500
    // with border 2 gives a limit of 492.
    if ((style & KIT::BORDER) && (style & KIT::WRAP)) {
        RECT window{};
        GetWindowRect(handle, &window);
        const int limit = window.right - 4 * getBorderWidth();
        bool clipped = false;
        const int count = static_cast<int>(send(TB_BUTTONCOUNT));
        for (int i = 0; i < count && !clipped; ++i) {
            RECT rect{};
            send(TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect));
            MapWindowPoints(handle, nullptr, reinterpret_cast<POINT*>(&rect), 2);
            clipped = rect.right > limit;
        }
        LRESULT extended = send(TB_GETEXTENDEDSTYLE);
        extended = clipped ? extended & ~TBSTYLE_EX_HIDECLIPPEDBUTTONS : extended | TBSTYLE_EX_HIDECLIPPEDBUTTONS;
        send(TB_SETEXTENDEDSTYLE, 0, extended);
    }
    layoutItems();
    return r;
}

Result ToolBar::onEraseBkgnd(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onEraseBkgnd(wParam, lParam);
    // Before common controls 6, the background is painted on erase; from 6 on, the NM_CUSTOMDRAW
    // pre-erase does it.
    if (OS::COMCTL32_MAJOR < 6 && findBackgroundControl()) {
        drawBackground(reinterpret_cast<HDC>(wParam));
        return OS::ONE;
    }
    return r;
}

Result ToolBar::onMouseLeave(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onMouseLeave(wParam, lParam);
    if (r || isDisposed() || OS::COMCTL32_MAJOR < 6) return r;
    // A tip of a button can stay up after the pointer left: give the tool anew.
    HWND tips = reinterpret_cast<HWND>(send(TB_GETTOOLTIPS));
    if (!tips) return r;
    TOOLINFOW tool{};
    tool.cbSize = static_cast<UINT>(OS::getToolInfoSize());
    if (SendMessageW(tips, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) && !(tool.uFlags & TTF_IDISHWND)) {
        SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return r;
}

Result ToolBar::onWindowPosChanging(WPARAM wParam, LPARAM lParam) {
    // Without its record, the message gets no handling here at all.
    if (!lParam) return std::nullopt;  // sent without its record
    Result r = Composite::onWindowPosChanging(wParam, lParam);
    if (r || sizingSelf || drawCount != 0 || !(style & KIT::WRAP) || !IsWindowVisible(handle)) return r;
    // A bar on a single row has no right strip to repaint.
    if (send(TB_GETROWS) == 1) return r;
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (pos->flags & (SWP_NOSIZE | SWP_NOREDRAW)) return r;
    // A wrapping bar that grows leaves the old right edge drawn: repaint that strip.
    RECT client{};
    GetClientRect(handle, &client);
    RECT next{0, 0, pos->cx, pos->cy};
    SendMessageW(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&next));
    const int oldWidth = client.right, newWidth = next.right - next.left;
    if (newWidth > oldWidth) {
        // Example: growing from 200 to 260 pixels invalidates x 198 to 200.
        RECT strip{oldWidth - 2, 0, oldWidth, next.bottom - next.top};
        InvalidateRect(handle, &strip, FALSE);
    }
    return r;
}

Result ToolBar::wmCommandChild(WPARAM wParam, LPARAM lParam) {
    // The low word of wParam carries the button's command id.
    ToolItem* item = itemOfId(LOWORD(wParam));
    if (!item) return std::nullopt;
    const auto alive = keepAlive(item);  // the bar's id table holds the only other reference while the command runs
    return item->handleCommand(wParam, lParam);
}

Result ToolBar::wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) {
    if (!hdr) return std::nullopt;
    switch (hdr->code) {
    // The drop-down arrow posts a Selection with ARROW detail and the button's bottom-left corner,
    // for showing a menu there.
    case TBN_DROPDOWN: {
        auto* info = reinterpret_cast<NMTOOLBARW*>(hdr);
        if (ToolItem* item = itemOfId(info->iItem)) {
            RECT rect{};
            const LRESULT index = send(TB_COMMANDTOINDEX, static_cast<WPARAM>(info->iItem));
            send(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
            auto event = make<Event>();
            event->detail = KIT::ARROW;
            event->x = rect.left;
            event->y = rect.bottom;
            item->postEventRecord(KIT::Selection, event);
        }
        break;
    }
    case NM_CUSTOMDRAW: {
        if (OS::COMCTL32_MAJOR < 6) break;
        auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(hdr);
        // Only the pre-erase stage is drawn: a flat bar fills just the given rectangle, and the
        // others fill their whole background.
        if (draw->dwDrawStage != CDDS_PREERASE) break;
        if (windowStyle(handle) & TBSTYLE_FLAT)
            drawBackgroundRect(draw->hdc, draw->rc);
        else
            drawBackground(draw->hdc);
        return resultOf(CDRF_SKIPDEFAULT);
    }
    case TBN_HOTITEMCHANGE: {
        auto* info = reinterpret_cast<NMTBHOTITEM*>(hdr);
        // Only hot changes made by the arrow keys are checked.
        if (info->dwFlags != HICF_ARROWKEYS) break;
        // The arrow keys must not make a clipped button hot.
        RECT client{}, rect{};
        GetClientRect(handle, &client);
        const LRESULT index = send(TB_COMMANDTOINDEX, static_cast<WPARAM>(info->idNew));
        send(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
        // Returning 1 refuses the move to a button that lies partly outside the client area.
        if (rect.right > client.right || rect.bottom > client.bottom) return OS::ONE;
        break;
    }
    default: break;
    }
    return Composite::wmNotifyChild(hdr, wParam, lParam);
}

}  // namespace kit::widgets
