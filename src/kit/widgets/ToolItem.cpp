/*
 * Wraps one native toolbar button and reaches it only through messages sent to the owning bar's
 * window, keyed by the item's command id. Queries that need the button's position first turn that
 * id into a current index with TB_COMMANDTOINDEX. Enabled and checked state are read from the
 * native button, except that a separator's enabled flag lives in the item's own DISABLED bit. The
 * image setters all go through updateImages, which writes the normal, hot and disabled images into
 * one shared slot of the bar's three image lists and then lays the bar out again. A radio press
 * clears the adjacent run of radio items before selecting itself, and a separator may host a
 * control that resizeControl centres over the separator's rectangle.
 */
#include "kit/widgets/ToolItem.h"

#include <vector>

#include "kit/KIT.h"
#include "kit/events/SelectionListener.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/ToolBar.h"

namespace kit::widgets {

using graphics::Rectangle;
using internal::win32::OS;

ToolItem::ToolItem(ToolBar* owner, int bits) : Item(owner, checkStyle(bits)), parent(owner) {}

Ref<ToolItem> ToolItem::create(ToolBar* owner, int bits) {
    // A null owner is reported before owner->getItemCount would dereference it.
    if (!owner) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // Passing the current item count as the index appends the item after every existing one.
    return createAt(owner, bits, owner->getItemCount());
}

Ref<ToolItem> ToolItem::createAt(ToolBar* owner, int bits, int index) {
    Ref<ToolItem> item(new ToolItem(owner, bits));
    // The bar registers the raw pointer, while the returned Ref keeps the item alive for the
    // caller.
    owner->createItem(item.get(), index);
    return item;
}

int ToolItem::checkStyle(int style) {
    return checkBits(style, KIT::PUSH, KIT::CHECK, KIT::RADIO, KIT::SEPARATOR, KIT::DROP_DOWN, 0);
}

// The order of the tests sets precedence: DROP_DOWN|PUSH gives BTNS_DROPDOWN, and CHECK|SEPARATOR
// gives BTNS_CHECK. A style with none of these bits falls through to a plain button.
int ToolItem::getButtonStyle() const {
    if (style & KIT::DROP_DOWN) return BTNS_DROPDOWN;
    if (style & KIT::PUSH) return BTNS_BUTTON;
    if (style & (KIT::CHECK | KIT::RADIO)) return BTNS_CHECK;
    if (style & KIT::SEPARATOR) return BTNS_SEP;
    return BTNS_BUTTON;
}

LRESULT ToolItem::sendBar(UINT msg, WPARAM wParam, LPARAM lParam) const {
    return SendMessageW(parent->getHandle(), msg, wParam, lParam);
}

int ToolItem::nativeIndex() const {
    // The index is asked for on every call because inserting or removing buttons shifts it. The
    // command id stays fixed.
    return static_cast<int>(sendBar(TB_COMMANDTOINDEX, static_cast<WPARAM>(commandId)));
}

void ToolItem::addSelectionListener(events::SelectionListener* listener) {
    // One listener is registered for both Selection and DefaultSelection, and removal names the
    // same two types.
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void ToolItem::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

// ---- Geometry ------------------------------------------------------------------------------------------

Rectangle ToolItem::getBounds() {
    checkWidget();
    RECT rect{};
    // TB_GETITEMRECT fills the rectangle in the bar's client coordinates for the button at that
    // index.
    sendBar(TB_GETITEMRECT, static_cast<WPARAM>(nativeIndex()), reinterpret_cast<LPARAM>(&rect));
    return Rectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

int ToolItem::getWidth() {
    checkWidget();
    // The width is taken from the live rectangle, so it reflects any autosizing from the text or
    // image.
    return getBounds().width;
}

void ToolItem::setWidth(int width) {
    checkWidget();
    // Only separators take a width, and a negative width is ignored without an error.
    if (!(style & KIT::SEPARATOR) || width < 0) return;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_SIZE;
    info.cx = static_cast<WORD>(width);
    sendBar(TB_SETBUTTONINFOW, static_cast<WPARAM>(commandId), reinterpret_cast<LPARAM>(&info));
    // The bar lays out its items again so that the following buttons move to fit the new width.
    parent->layoutItems();
}

ToolBar* ToolItem::getParent() {
    checkWidget();
    return parent;
}

// ---- State ---------------------------------------------------------------------------------------------

bool ToolItem::getEnabled() {
    checkWidget();
    // A separator reports from the item's own DISABLED bit rather than from the native button
    // state.
    if (style & KIT::SEPARATOR) return !(state & DISABLED);
    return (sendBar(TB_GETSTATE, static_cast<WPARAM>(commandId)) & TBSTATE_ENABLED) != 0;
}

bool ToolItem::isEnabled() {
    checkWidget();
    // Unlike getEnabled, this also requires the bar itself to be enabled.
    return getEnabled() && parent->isEnabled();
}

void ToolItem::setEnabled(bool enabled) {
    checkWidget();
    const LRESULT current = sendBar(TB_GETSTATE, static_cast<WPARAM>(commandId));
    // The method returns early when the native state already matches, so no state message is sent
    // and no images are rebuilt.
    if (((current & TBSTATE_ENABLED) != 0) == enabled) return;
    LRESULT next = enabled ? current | TBSTATE_ENABLED : current & ~TBSTATE_ENABLED;
    // The DISABLED bit is kept in step with the native flag, because getEnabled for separators and
    // setControl read it.
    if (enabled)
        state &= ~DISABLED;
    else
        state |= DISABLED;
    // The new state travels in the low word of lParam.
    sendBar(TB_SETSTATE, static_cast<WPARAM>(commandId), MAKELPARAM(next, 0));
    // The images are rebuilt for the effective state, which is enabled only when both the item and
    // the bar are enabled.
    if (!(style & KIT::SEPARATOR) && image) updateImages(enabled && parent->getEnabled());
}

bool ToolItem::getSelection() {
    checkWidget();
    // Items that are neither check nor radio always report false, and setSelection ignores them.
    if (!(style & (KIT::CHECK | KIT::RADIO))) return false;
    return (sendBar(TB_GETSTATE, static_cast<WPARAM>(commandId)) & TBSTATE_CHECKED) != 0;
}

void ToolItem::setSelection(bool selected) {
    checkWidget();
    if (!(style & (KIT::CHECK | KIT::RADIO))) return;
    const LRESULT current = sendBar(TB_GETSTATE, static_cast<WPARAM>(commandId));
    if (((current & TBSTATE_CHECKED) != 0) == selected) return;
    LRESULT next = selected ? current | TBSTATE_CHECKED : current & ~TBSTATE_CHECKED;
    sendBar(TB_SETSTATE, static_cast<WPARAM>(commandId), MAKELPARAM(next, 0));
    // A disabled check or radio item shows its disabled image in every list, so its images are
    // rebuilt after the state change.
    if (!getEnabled() || !parent->getEnabled()) updateImages(false);
}

std::string ToolItem::getToolTipText() {
    checkWidget();
    return toolTipText;
}

void ToolItem::setToolTipText(std::string_view value) {
    checkWidget();
    toolTipText = std::string(value);
}

// ---- Clicks ----------------------------------------------------------------------------------------------

void ToolItem::click(bool dropDown) {
    checkWidget();
    // While the left button is physically held, GetKeyState is negative and no synthetic press is
    // made.
    if (GetKeyState(VK_LBUTTON) < 0) return;
    RECT rect{};
    sendBar(TB_GETITEMRECT, static_cast<WPARAM>(nativeIndex()), reinterpret_cast<LPARAM>(&rect));
    // The hot item is saved so it can be restored after the synthetic press moves the hot
    // highlight. A value of -1 means there was none.
    const LRESULT hot = sendBar(TB_GETHOTITEM);
    // The point rect.right - 1 lands on the drop-down arrow, and rect.left lands on the button
    // body. For a button with top 2 and bottom 24, y is 2 + 22 / 2 = 13.
    const int x = dropDown ? rect.right - 1 : rect.left;
    const int y = rect.top + (rect.bottom - rect.top) / 2;
    // The Ref keeps the bar alive if a listener disposes it during the messages, and each later
    // send first checks isDisposed.
    Ref<ToolBar> bar(parent);
    // The flag is raised only for the span of the down and up messages.
    bar->inSyntheticClick = true;
    sendBar(WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    if (!bar->isDisposed()) SendMessageW(bar->getHandle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    bar->inSyntheticClick = false;
    if (hot != -1 && !bar->isDisposed()) SendMessageW(bar->getHandle(), TB_SETHOTITEM, static_cast<WPARAM>(hot), 0);
    // This runs only after the flag is cleared and the hot item is restored.
    rethrowPending();
}

Result ToolItem::handleCommand(WPARAM, LPARAM) {
    // Radio grouping is skipped when the bar has NO_RADIO_GROUP.
    if ((style & KIT::RADIO) && !(parent->getStyle() & KIT::NO_RADIO_GROUP)) selectRadio();
    // Selection is posted only if the item survived the radio walk, whose listeners may dispose
    // it.
    if (!isDisposed()) postEvent(KIT::Selection);
    return std::nullopt;
}

void ToolItem::selectRadio() {
    // The walk uses a copy of the bar's list whose Refs keep every item alive even if listeners
    // dispose items along the way.
    std::vector<Ref<ToolItem>> items = parent->getItems();
    size_t self = 0;
    while (self < items.size() && items[self].get() != this) ++self;
    // A radio group is a run of adjacent radio items. Deselecting one may
    // lay the bar out, whose hosted controls' listeners may dispose items or
    // the bar: the walk stops at a disposed one.
    auto deselect = [](const Ref<ToolItem>& item) {
        return item && !item->isDisposed() && item->setRadioSelection(false);
    };
    // The loop walks backwards from self - 1 to 0. Writing the test as i-- > 0 keeps the unsigned
    // index from wrapping below zero.
    for (size_t i = self; i-- > 0;)
        if (!deselect(items[i])) break;
    // The forward walk stops at the first item that is not a radio, is null, or has been disposed.
    for (size_t i = self + 1; i < items.size(); ++i)
        if (!deselect(items[i])) break;
    // The item selects itself only after its neighbours are cleared, and only if it is still
    // alive.
    if (!isDisposed()) setSelection(true);
}

bool ToolItem::setRadioSelection(bool value) {
    // Returning false for a non-radio item tells selectRadio that the radio run has ended.
    if (!(style & KIT::RADIO)) return false;
    if (getSelection() != value) {
        setSelection(value);
        // Selection is posted only on a real change, so items that were already clear stay silent.
        postEvent(KIT::Selection);
    }
    return true;
}

// ---- Text and images -------------------------------------------------------------------------------------

void ToolItem::setText(std::string_view value) {
    checkWidget();
    // Separators ignore text, and unchanged text returns before any native update or relayout.
    if (style & KIT::SEPARATOR) return;
    if (value == text) return;
    Item::setText(value);
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT | TBIF_STYLE;
    // BTNS_AUTOSIZE lets the button's width follow its text.
    info.fsStyle = static_cast<BYTE>(getButtonStyle() | BTNS_AUTOSIZE);
    std::wstring units;
    if (!text.empty()) {
        info.fsStyle |= BTNS_SHOWTEXT;
        // The wide buffer is declared outside the if so that pszText stays valid until the message
        // is sent.
        units = OS::toWidez(text);
        info.pszText = units.data();
    }
    sendBar(TB_SETBUTTONINFOW, static_cast<WPARAM>(commandId), reinterpret_cast<LPARAM>(&info));
    parent->setDropDownStyles(false);
    // The bar's own font is sent back to it, with the drop-down styles switched off and then on
    // again around that step.
    sendBar(WM_SETFONT, static_cast<WPARAM>(sendBar(WM_GETFONT)), 0);
    parent->setDropDownStyles(true);
    parent->layoutItems();
}

void ToolItem::setImage(Ref<graphics::Image> value) {
    checkWidget();
    if (style & KIT::SEPARATOR) return;
    // A disposed image is rejected, while a null image clears the item's image.
    if (value && value->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    Item::setImage(value);
    updateImages(getEnabled() && parent->getEnabled());
}

Ref<graphics::Image> ToolItem::getHotImage() {
    checkWidget();
    return hotImage;
}

void ToolItem::setHotImage(Ref<graphics::Image> value) {
    checkWidget();
    if (style & KIT::SEPARATOR) return;
    if (value && value->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    hotImage = value;
    updateImages(getEnabled() && parent->getEnabled());
}

Ref<graphics::Image> ToolItem::getDisabledImage() {
    checkWidget();
    return disabledImage;
}

void ToolItem::setDisabledImage(Ref<graphics::Image> value) {
    checkWidget();
    if (style & KIT::SEPARATOR) return;
    if (value && value->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    disabledImage = value;
    updateImages(getEnabled() && parent->getEnabled());
}

// The enabled argument is the effective state the caller worked out. Check and radio items that
// are not enabled show their disabled image in every list.
void ToolItem::updateImages(bool enabled) {
    checkWidget();
    if (style & KIT::SEPARATOR) return;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_IMAGE;
    sendBar(TB_GETBUTTONINFOW, static_cast<WPARAM>(commandId), reinterpret_cast<LPARAM>(&info));
    // A button with no slot and no image has nothing to write.
    if (info.iImage == I_IMAGENONE && !image) return;
    Ref<ImageList> list = parent->getImageList();
    Ref<ImageList> hotList = parent->getHotImageList();
    Ref<ImageList> disabledList = parent->getDisabledImageList();
    // An explicit disabled image wins. Otherwise any earlier generated copy is disposed first.
    // When enabled, the normal image is reused; when not, a greyed copy is made with IMAGE_DISABLE
    // and kept so that it can be disposed later.
    auto chooseDisabled = [&]() -> graphics::Image* {
        if (disabledImage) return disabledImage.get();
        if (generatedDisabledImage) generatedDisabledImage->dispose();
        generatedDisabledImage = nullptr;
        if (enabled) return image.get();
        generatedDisabledImage = graphics::Image::fromImage(display, image.get(), KIT::IMAGE_DISABLE);
        return generatedDisabledImage.get();
    };
    if (info.iImage == I_IMAGENONE) {
        Rectangle bounds = image->getBounds();
        const int listStyle = parent->getStyle() & KIT::RIGHT_TO_LEFT;
        // If the bar has no lists yet, the display supplies ones sized to this image and chosen by
        // the bar's RIGHT_TO_LEFT bit.
        if (!list) list = display->getToolBarImageList(listStyle, bounds.width, bounds.height);
        if (!disabledList) disabledList = display->getToolBarDisabledImageList(listStyle, bounds.width, bounds.height);
        if (!hotList) hotList = display->getToolBarHotImageList(listStyle, bounds.width, bounds.height);
        graphics::Image* disabled = chooseDisabled();
        graphics::Image* normal = image.get();
        graphics::Image* hot = hotImage ? hotImage.get() : nullptr;
        if ((style & (KIT::CHECK | KIT::RADIO)) && !enabled) normal = hot = disabled;
        // The slot index that add returns is used for all three lists, so the normal, hot and
        // disabled images of one button share an index.
        info.iImage = list->add(normal);
        disabledList->add(disabled);
        // With no hot image, the normal image fills the hot slot.
        hotList->add(hot ? hot : normal);
        parent->setImageList(list);
        parent->setDisabledImageList(disabledList);
        parent->setHotImageList(hotList);
    } else {
        // The disabled image is chosen once: choosing again would dispose the
        // copy just put into the shared disabled list, whose slot then counts
        // as free for the next item's image.
        const bool showsDisabled = (style & (KIT::CHECK | KIT::RADIO)) && !enabled;
        // A disabled image is chosen only when there is a disabled list to fill or the button must
        // show it.
        graphics::Image* disabled = image && (disabledList || showsDisabled) ? chooseDisabled() : nullptr;
        if (disabledList) disabledList->put(info.iImage, disabled);
        graphics::Image* normal = image.get();
        graphics::Image* hot = hotImage ? hotImage.get() : nullptr;
        if (showsDisabled) normal = hot = disabled;
        if (list) list->put(info.iImage, normal);
        if (hotList) hotList->put(info.iImage, hot ? hot : normal);
        // With the image removed, the slot is emptied in each list and the button is marked as
        // having no image.
        if (!image) info.iImage = I_IMAGENONE;
    }
    info.dwMask = TBIF_IMAGE | TBIF_SIZE;
    info.cx = 0;
    sendBar(TB_SETBUTTONINFOW, static_cast<WPARAM>(commandId), reinterpret_cast<LPARAM>(&info));
    parent->layoutItems();
}

// The item's image slot is cleared in each of the bar's three lists so the slot can be reused.
// Separators and buttons with no image own no slot.
void ToolItem::releaseImages() {
    // Once parent is null or the bar is disposed, there are no lists left to clear.
    if (!parent || parent->isDisposed()) return;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_IMAGE | TBIF_STYLE;
    sendBar(TB_GETBUTTONINFOW, static_cast<WPARAM>(commandId), reinterpret_cast<LPARAM>(&info));
    if ((info.fsStyle & BTNS_SEP) || info.iImage == I_IMAGENONE) return;
    for (const Ref<ImageList>& list : {parent->imageList, parent->hotImageList, parent->disabledImageList})
        if (list) list->put(info.iImage, nullptr);
}

// ---- Controls on separators ------------------------------------------------------------------------------

Control* ToolItem::getControl() {
    checkWidget();
    // The method returns null once the hosted control no longer exists.
    return control.lock().get();
}

void ToolItem::setControl(Control* value) {
    checkWidget();
    // The control argument is checked even for non-separators, which then ignore it.
    if (value) {
        if (value->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        if (value->getParent() != parent) error(KIT::ERROR_WRONG_PARENT);
    }
    if (!(style & KIT::SEPARATOR)) return;
    control = WeakRef<Control>(value);
    // Only vertical or wrapping bars change the native button style.
    if (parent->getStyle() & (KIT::VERTICAL | KIT::WRAP)) {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_STATE | TBIF_STYLE;
        sendBar(TB_GETBUTTONINFOW, static_cast<WPARAM>(commandId), reinterpret_cast<LPARAM>(&info));
        bool changed = false;
        // When the control is removed, the button becomes a separator again and takes its enabled
        // flag from the DISABLED bit.
        if (!value && !(info.fsStyle & BTNS_SEP)) {
            info.fsStyle |= BTNS_SEP;
            if (state & DISABLED)
                info.fsState &= ~TBSTATE_ENABLED;
            else
                info.fsState |= TBSTATE_ENABLED;
            changed = true;
        } else if (value && (info.fsStyle & BTNS_SEP)) {
            // A wrapping bar measures a separator by its button: make it one.
            info.fsStyle &= ~BTNS_SEP;
            // The button is disabled and given no image, so it stays inert while it holds the
            // control's space.
            info.fsState &= ~TBSTATE_ENABLED;
            info.dwMask |= TBIF_IMAGE;
            info.iImage = I_IMAGENONE;
            changed = true;
        }
        if (changed) {
            sendBar(TB_SETBUTTONINFOW, static_cast<WPARAM>(commandId), reinterpret_cast<LPARAM>(&info));
            // A bar with more than one row is repainted in full.
            if (sendBar(TB_GETROWS) > 1) InvalidateRect(parent->getHandle(), nullptr, TRUE);
        }
    }
    // The control is fitted after any native style change, because that change can alter the
    // rectangle.
    resizeControl();
}

void ToolItem::resizeControl() {
    Ref<Control> hosted = control.lock();
    // The method does nothing when the control is gone or disposed.
    if (!hosted || hosted->isDisposed()) return;
    RECT rect{};
    sendBar(TB_GETITEMRECT, static_cast<WPARAM>(nativeIndex()), reinterpret_cast<LPARAM>(&rect));
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    hosted->setSize(width, height);
    // The control's Resize listener may have disposed it, this item or the bar.
    if (hosted->isDisposed() || isDisposed()) return;
    Rectangle bounds = hosted->getBounds();
    // The control is centred in the button's rectangle. For a rectangle with left 10 and width 80,
    // a 60-wide control is placed at x = 10 + (80 - 60) / 2 = 20.
    hosted->setLocation(rect.left + (width - bounds.width) / 2, rect.top + (height - bounds.height) / 2);
}

// ---- Release ---------------------------------------------------------------------------------------------

void ToolItem::destroyWidget() {
    // The bar drops the item only while the bar is still alive.
    if (parent && !parent->isDisposed()) parent->destroyItem(this);
    releaseHandle();
}

void ToolItem::releaseHandle() {
    Item::releaseHandle();
    // Once parent is null, releaseImages returns without touching the bar's lists.
    parent = nullptr;
    commandId = -1;
}

void ToolItem::releaseWidget() {
    Item::releaseWidget();
    // The slots are emptied in the bar's lists before the image references are dropped.
    releaseImages();
    control = nullptr;
    toolTipText.clear();
    hotImage = nullptr;
    disabledImage = nullptr;
    // Only the generated copy is disposed here, because the item made it. The other images are
    // just dereferenced.
    if (generatedDisabledImage) generatedDisabledImage->dispose();
    generatedDisabledImage = nullptr;
}

}  // namespace kit::widgets
