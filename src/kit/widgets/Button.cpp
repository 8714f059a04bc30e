/*
 * Wraps the native BUTTON window class as push, toggle, check, radio, arrow and command-link
 * buttons. The widget's style bits become native BS_ styles at creation and again whenever
 * alignment, text, image or check state change; each change is written back to the window and
 * repainted when the style differs. Images go through an ImageList and BCM_SETIMAGELIST on common
 * controls 6 and later, and through one native bitmap or icon set with BM_SETIMAGE on older ones;
 * the copies made for this are owned here and disposed on release. Check state is set by this code
 * on every click, and radio buttons clear their siblings unless the parent opts out of grouping.
 */
#include "kit/widgets/Button.h"

#include <algorithm>

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include "kit/KIT.h"
#include "kit/events/SelectionListener.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Decorations.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/HeldResources.h"
#include "kit/widgets/NativeControls.h"

namespace kit::widgets {

using graphics::Point;
using internal::win32::OS;
using namespace controls;

namespace {
constexpr int KINDS = KIT::PUSH | KIT::ARROW | KIT::CHECK | KIT::RADIO | KIT::TOGGLE | Button::COMMAND_LINK;
constexpr LONG_PTR ALIGN_BITS = BS_LEFT | BS_CENTER | BS_RIGHT;  // BS_CENTER covers both
// The native image kinds; on older controls either bit shows an image in place of the text.
constexpr LONG_PTR IMAGE_BITS = BS_ICON | BS_BITMAP;
// Room left and right of an image that sits beside a text.
constexpr int IMAGE_TEXT_GAP = 8;
constexpr int IMAGE_RIGHT_MARGIN = 4;
// Older common controls show icons up to this size; a larger picture with a
// transparent pixel is flattened into a bitmap instead.
constexpr int MAX_ICON_SIZE = 128;
// The widest command link the width search tries: a note that never fits
// its ideal height must not keep the search going for ever.
constexpr int MAX_COMMAND_LINK_WIDTH = 0x3FFF;

struct CheckBoxSize {
    int width, height;
};

// One glyph of the system's check-box strip (4 columns, 3 rows).
const CheckBoxSize& checkBoxSize() {
    // Measured once on the first call; when the strip cannot be loaded or queried the scroll-bar
    // arrow size is used instead.
    static const CheckBoxSize size = [] {
        CheckBoxSize s{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYVSCROLL)};
        internal::win32::UniqueBitmap strip(LoadBitmapW(nullptr, MAKEINTRESOURCEW(32759)));  // OBM_CHECKBOXES
        BITMAP info{};
        // For example a 52 by 39 strip gives 13 by 13 glyphs.
        if (strip && GetObjectW(strip.get(), sizeof(info), &info)) s = {info.bmWidth / 4, info.bmHeight / 3};
        return s;
    }();
    return size;
}
}  // namespace

// The style is normalised before the base control sees it.
Button::Button(Composite* owner, int bits) : Control(owner, checkStyle(bits)) {}

Ref<Button> Button::create(Composite* owner, int bits) {
    // Takes the glyph size up front, so later size computations read the cached value.
    checkBoxSize();
    Ref<Button> button(new Button(owner, bits));
    button->createWidget();
    return button;
}

// Push and toggle buttons name CENTER first among alignments, check and radio buttons name LEFT
// first, and arrows always get NO_FOCUS and take a direction.
int Button::checkStyle(int style) {
    style = checkBits(style, KIT::PUSH, KIT::ARROW, KIT::CHECK, KIT::RADIO, KIT::TOGGLE, COMMAND_LINK);
    if (style & (KIT::PUSH | KIT::TOGGLE)) return checkBits(style, KIT::CENTER, KIT::LEFT, KIT::RIGHT, 0, 0, 0);
    if (style & (KIT::CHECK | KIT::RADIO)) return checkBits(style, KIT::LEFT, KIT::RIGHT, KIT::CENTER, 0, 0, 0);
    if (style & KIT::ARROW) {
        style |= KIT::NO_FOCUS;
        return checkBits(style, KIT::UP, KIT::DOWN, KIT::LEFT, KIT::RIGHT, 0, 0);
    }
    return style;
}

WNDPROC Button::windowClassProc() {
    // The native class procedure is looked up once and shared by every button.
    static const WNDPROC proc = systemClassProc(L"BUTTON");
    return proc;
}

LRESULT Button::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Once the window is gone, messages are answered with 0 instead of reaching the native
    // procedure.
    if (!handle) return 0;
    return CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
}

// ---- Creation --------------------------------------------------------------------------------------

int Button::widgetStyle() {
    int bits = Control::widgetStyle();
    if (style & KIT::FLAT) bits |= BS_FLAT;
    // An arrow is drawn by wmDrawChild and returns before the alignment mapping: its LEFT and
    // RIGHT bits name a direction, not a text alignment.
    if (style & KIT::ARROW) return bits | BS_OWNERDRAW;
    if (style & KIT::LEFT) bits |= BS_LEFT;
    if (style & KIT::CENTER) bits |= BS_CENTER;
    if (style & KIT::RIGHT) bits |= BS_RIGHT;
    // Check, toggle, command-link and push buttons are made tab stops; a radio button is not given
    // one here.
    if (style & KIT::CHECK) return bits | BS_CHECKBOX | WS_TABSTOP;
    if (style & KIT::RADIO) return bits | BS_RADIOBUTTON;
    if (style & KIT::TOGGLE) return bits | BS_PUSHLIKE | BS_CHECKBOX | WS_TABSTOP;
    if (style & COMMAND_LINK) return bits | BS_COMMANDLINK | WS_TABSTOP;
    return bits | BS_PUSHBUTTON | WS_TABSTOP;
}

void Button::createHandle() {
    // The new native button tells its parent about the keyboard cues; the
    // parent must not pass that on and change the cues of the whole window.
    markState(parent.get(), SWALLOW_UI_STATE, true);
    // The catch clears the mark before rethrowing, so a failed creation leaves the parent passing
    // cues on as before.
    try {
        Control::createHandle();
    } catch (...) {
        markState(parent.get(), SWALLOW_UI_STATE, false);
        throw;
    }
    markState(parent.get(), SWALLOW_UI_STATE, false);
    if (!isThemed()) return;
    const bool oldWindows = OS::WIN32_VERSION < OS::makeVersion(6, 0);
    // Before Windows 6.0 every themed kind shows the theme background; from 6.0 on only the kinds
    // other than push and toggle do.
    if (oldWindows || !isKind(KIT::PUSH | KIT::TOGGLE)) state |= SHOWS_THEME_BACKGROUND;
    // Radio buttons, and push or toggle buttons before 6.0, draw the background they inherit.
    if (isKind(KIT::RADIO) || (oldWindows && isKind(KIT::PUSH | KIT::TOGGLE))) state |= DRAWS_INHERITED_BACKGROUND;
}

void Button::releaseWidget() {
    // The native copies made for showing the image are disposed; the image itself is only let go,
    // since the caller owns it.
    Control::releaseWidget();
    if (imageList) imageList->dispose();
    imageList = nullptr;
    if (disabledImage) disabledImage->dispose();
    disabledImage = nullptr;
    if (bitmapImage) bitmapImage->dispose();
    bitmapImage = nullptr;
    text.clear();
    image = nullptr;
}

// ---- Listeners ---------------------------------------------------------------------------------------

void Button::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void Button::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

// ---- Alignment ------------------------------------------------------------------------------------------

int Button::getAlignment() {
    checkWidget();
    if (style & KIT::ARROW) {
        // For an arrow the same bits name its direction, UP when none is set.
        for (int bit : {KIT::UP, KIT::DOWN, KIT::LEFT, KIT::RIGHT})
            if (style & bit) return bit;
        return KIT::UP;
    }
    for (int bit : {KIT::LEFT, KIT::CENTER, KIT::RIGHT})
        if (style & bit) return bit;
    return KIT::LEFT;
}

LONG_PTR Button::alignedStyle(LONG_PTR bits) const {
    // Clearing ALIGN_BITS removes BS_LEFT and BS_RIGHT together, and so BS_CENTER, before the
    // style's own bit is put back.
    bits &= ~ALIGN_BITS;
    if (style & KIT::LEFT) bits |= BS_LEFT;
    if (style & KIT::CENTER) bits |= BS_CENTER;
    if (style & KIT::RIGHT) bits |= BS_RIGHT;
    return bits;
}

void Button::fillImageListAlignment(BUTTON_IMAGELIST& record, std::string_view forText) {
    record.margin = RECT{};
    // With a text, the image sits at the left and a computed left margin centres the
    // image-and-text block; callers then left-align the text behind it.
    if (!forText.empty()) {
        record.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
        record.margin.left = computeCenteringMargin();
        record.margin.right = IMAGE_RIGHT_MARGIN;
        return;
    }
    // Without a text the image follows the button's alignment, left when none is set.
    record.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
    if (style & KIT::CENTER) record.uAlign = BUTTON_IMAGELIST_ALIGN_CENTER;
    if (style & KIT::RIGHT) record.uAlign = BUTTON_IMAGELIST_ALIGN_RIGHT;
}

void Button::setAlignment(int alignment) {
    checkWidget();
    if (style & KIT::ARROW) {
        constexpr int DIRECTIONS = KIT::UP | KIT::DOWN | KIT::LEFT | KIT::RIGHT;
        // A value with no direction bit is ignored; an arrow only needs a repaint, since
        // wmDrawChild reads the style.
        if (!(alignment & DIRECTIONS)) return;
        style = (style & ~DIRECTIONS) | (alignment & DIRECTIONS);
        InvalidateRect(handle, nullptr, TRUE);
        return;
    }
    constexpr int ALIGNMENTS = KIT::LEFT | KIT::CENTER | KIT::RIGHT;
    if (!(alignment & ALIGNMENTS)) return;
    style = (style & ~ALIGNMENTS) | (alignment & ALIGNMENTS);
    LONG_PTR bits = alignedStyle(windowStyle(handle));
    // The image list's alignment depends on the new style, so its record is refreshed before the
    // window style is written.
    if (OS::COMCTL32_MAJOR >= 6 && imageList) {
        BUTTON_IMAGELIST record{};
        record.himl = imageList->getHandle();
        fillImageListAlignment(record, text);
        // With a text the window stays left-aligned whatever was chosen; the image margin does the
        // centring.
        if (!text.empty()) bits = (bits & ~ALIGN_BITS) | BS_LEFT;
        SendMessageW(handle, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&record));
    }
    if (updateWindowStyle(handle, bits)) InvalidateRect(handle, nullptr, TRUE);
}

// ---- Default button --------------------------------------------------------------------------------------

// The default-button operations and click are the shell's and the
// mnemonics' helpers: they take no widget check, and a released button (no
// window any more) simply is not the default and does nothing.
bool Button::isDefaultButton() { return handle && (style & KIT::PUSH) && (windowStyle(handle) & BS_DEFPUSHBUTTON); }

void Button::setDefault(bool value) {
    if (!handle || !(style & KIT::PUSH)) return;
    // The shell is told of the change with DM_SETDEFID, and BM_SETSTYLE's last argument asks the
    // button to redraw.
    HWND shell = menuShell()->getHandle();
    LONG_PTR bits = windowStyle(handle);
    if (value) {
        bits |= BS_DEFPUSHBUTTON;
        SendMessageW(shell, DM_SETDEFID, reinterpret_cast<WPARAM>(handle), 0);
    } else {
        bits &= ~static_cast<LONG_PTR>(BS_DEFPUSHBUTTON);
        SendMessageW(shell, DM_SETDEFID, 0, 0);
    }
    SendMessageW(handle, BM_SETSTYLE, static_cast<WPARAM>(bits), 1);
    rethrowPending();
}

// ---- Check state ------------------------------------------------------------------------------------------

bool Button::getGrayed() {
    checkWidget();
    // Only a check box can be grayed; other kinds always answer false.
    return (style & KIT::CHECK) && grayed;
}

void Button::setGrayed(bool value) {
    checkWidget();
    if (!(style & KIT::CHECK)) return;
    // The flag is kept even while unchecked; setSelection reads it the next time the box is
    // checked.
    grayed = value;
    LRESULT checked = SendMessageW(handle, BM_GETCHECK, 0, 0);
    // An unchecked box is left alone: gray only changes how a checked box looks.
    if (value && checked == BST_CHECKED) updateCheckState(BST_INDETERMINATE);
    if (!value && checked == BST_INDETERMINATE) updateCheckState(BST_CHECKED);
}

bool Button::getSelection() {
    checkWidget();
    if (!isKind(KIT::CHECK | KIT::RADIO | KIT::TOGGLE)) return false;
    // An indeterminate box counts as selected.
    return SendMessageW(handle, BM_GETCHECK, 0, 0) != BST_UNCHECKED;
}

void Button::setSelection(bool selected) {
    checkWidget();
    if (!isKind(KIT::CHECK | KIT::RADIO | KIT::TOGGLE)) return;
    int checkState = selected ? BST_CHECKED : BST_UNCHECKED;
    // A grayed check box shows selection as the indeterminate state.
    if ((style & KIT::CHECK) && selected && grayed) checkState = BST_INDETERMINATE;
    updateCheckState(checkState);
}

void Button::updateCheckState(int checkState) {
    // Nothing happens when the window already shows that state, so the style is not rewritten.
    if (SendMessageW(handle, BM_GETCHECK, 0, 0) == checkState) return;
    LONG_PTR bits = windowStyle(handle);
    // A check box switches between the two-state and three-state native kinds to match the state
    // it is about to show.
    if (style & KIT::CHECK) {
        // Only the three-state kind shows the indeterminate look.
        bits = checkState == BST_INDETERMINATE ? (bits & ~static_cast<LONG_PTR>(BS_CHECKBOX)) | BS_3STATE
                                               : (bits & ~static_cast<LONG_PTR>(BS_3STATE)) | BS_CHECKBOX;
        updateWindowStyle(handle, bits);
    }
    SendMessageW(handle, BM_SETCHECK, static_cast<WPARAM>(checkState), 0);
    updateWindowStyle(handle, bits);
}

// ---- Text, note and image -------------------------------------------------------------------------------

std::string Button::getText() {
    checkWidget();
    // An arrow has no text, whatever was stored.
    return (style & KIT::ARROW) ? std::string() : text;
}

void Button::setText(std::string_view value) {
    checkWidget();
    if (style & KIT::ARROW) return;
    // `text` keeps the caller's string; the window may show a padded form of it.
    text = std::string(value);
    applyText(text);
}

void Button::applyText(std::string_view value) {
    LONG_PTR bits = windowStyle(handle);
    if (OS::COMCTL32_MAJOR < 6) {
        // Older controls show either a text or an image, so setting a text drops the image bits.
        bits &= ~IMAGE_BITS;  // the text replaces the image
    } else {
        bits = alignedStyle(bits);
        // The image's alignment depends on whether there is a text, so the record is refreshed
        // with the new value.
        if (imageList) {
            BUTTON_IMAGELIST record{};
            record.himl = imageList->getHandle();
            fillImageListAlignment(record, value);
            if (!value.empty()) bits = (bits & ~ALIGN_BITS) | BS_LEFT;
            SendMessageW(handle, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&record));
        }
    }
    if (updateWindowStyle(handle, bits)) InvalidateRect(handle, nullptr, TRUE);
    std::string shown(value);
    // A disabled, unthemed right-to-left button shows its text with a space at each end;
    // enableWidget adds and removes the padding as the enabled state changes.
    if ((style & KIT::RIGHT_TO_LEFT) && !isThemed() && !IsWindowEnabled(handle)) shown = " " + shown + " ";
    SetWindowTextW(handle, OS::toWidez(shown).c_str());
    rethrowPending();
}

std::string Button::getNote() {
    checkWidget();
    return note;
}

void Button::setNote(std::string_view value) {
    checkWidget();
    // Stored for every kind; only command links on common controls 6.1 and later show it.
    note = std::string(value);
    if (OS::COMCTL32_VERSION >= OS::makeVersion(6, 1) && (style & COMMAND_LINK))
        SendMessageW(handle, BCM_SETNOTE, 0, reinterpret_cast<LPARAM>(OS::toWidez(note).c_str()));
}

Ref<graphics::Image> Button::getImage() {
    checkWidget();
    return image;
}

void Button::setImage(graphics::Image* value) {
    checkWidget();
    // A disposed image is refused for every kind, arrows included, before the arrow check returns.
    if (value && value->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (style & KIT::ARROW) return;
    // The button holds the image without owning it; releaseWidget lets it go without disposing it.
    image = Ref<graphics::Image>(value);
    applyImage(value);
}

void Button::rebuildImageList() {
    if (imageList) imageList->dispose();
    // The list is made anew each time, mirrored for right-to-left buttons.
    imageList = make<ImageList>(style & KIT::RIGHT_TO_LEFT);
    if (IsWindowEnabled(handle)) {
        imageList->add(image.get());
    } else {
        if (disabledImage) disabledImage->dispose();
        disabledImage = graphics::Image::fromImage(display, image.get(), KIT::IMAGE_DISABLE);
        imageList->add(disabledImage.get());
    }
}

void Button::applyImage(graphics::Image* value) {
    // A command link shows no image, though setImage still stores it.
    if (style & COMMAND_LINK) return;
    if (OS::COMCTL32_MAJOR >= 6) {
        if (imageList) imageList->dispose();
        imageList = nullptr;
        if (!value) {
            // An empty record, not a null one: some systems ignore a null
            // record and would keep drawing from the list just destroyed.
            BUTTON_IMAGELIST none{};
            SendMessageW(handle, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&none));
            InvalidateRect(handle, nullptr, TRUE);
            return;
        }
        rebuildImageList();
        BUTTON_IMAGELIST record{};
        record.himl = imageList->getHandle();
        LONG_PTR bits = alignedStyle(windowStyle(handle));
        fillImageListAlignment(record, text);
        if (!text.empty()) bits = (bits & ~ALIGN_BITS) | BS_LEFT;
        // The window style is brought in line before the new list is handed over.
        if (updateWindowStyle(handle, bits)) InvalidateRect(handle, nullptr, TRUE);
        SendMessageW(handle, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&record));
        InvalidateRect(handle, nullptr, TRUE);
        return;
    }
    // Older common controls show one native bitmap or icon.
    if (bitmapImage) bitmapImage->dispose();
    bitmapImage = nullptr;
    // With no value, or a bitmap no branch below can show, native stays null and the image bits
    // are cleared.
    LONG_PTR typeBits = 0;
    HANDLE native = nullptr;
    bool icon = false;
    if (value && value->type == KIT::BITMAP) {
        Ref<graphics::ImageData> data = value->getImageData();
        const int transparency = data->getTransparencyType();
        // Example: a 64 by 64 bitmap with a transparent pixel becomes an icon; a 200 by 200 one
        // exceeds MAX_ICON_SIZE and is flattened by the next branch.
        if (transparency == KIT::TRANSPARENCY_PIXEL && data->width <= MAX_ICON_SIZE && data->height <= MAX_ICON_SIZE) {
            // An icon keeps the transparent pixels see-through.
            bitmapImage = graphics::Image::withMask(display, data, data->getTransparencyMask());
            native = bitmapImage->handle;
            typeBits = BS_ICON;
            icon = true;
        } else if (transparency == KIT::TRANSPARENCY_PIXEL || transparency == KIT::TRANSPARENCY_ALPHA) {
            // A plain bitmap cannot be see-through: flatten it onto the button's colour.
            bitmapImage = graphics::Image::withSize(display, data->width, data->height);
            Ref<graphics::GC> gc = graphics::GC::create(bitmapImage.get());
            // The flattened copy takes the background colour of this moment; onSysColorChange
            // rebuilds it when system colours change.
            Ref<graphics::Color> back = getBackground();
            gc->setBackground(back.get());
            gc->fillRectangleRect(bitmapImage->getBounds());
            gc->drawImage(value, 0, 0);
            gc->dispose();
            native = bitmapImage->handle;
            typeBits = BS_BITMAP;
        } else if (transparency == KIT::TRANSPARENCY_NONE) {
            // An opaque bitmap is shown from the caller's own handle, with no copy.
            native = value->handle;
            typeBits = BS_BITMAP;
        }
        // A mask-transparent bitmap has no form the older control can show.
    } else if (value && value->type == KIT::ICON) {
        native = value->handle;
        typeBits = BS_ICON;
        icon = true;
    }
    // Right-to-left buttons on Windows 4.10 and later show a mirrored copy, which is always a
    // bitmap.
    if (native && (style & KIT::RIGHT_TO_LEFT) && OS::WIN32_VERSION >= OS::makeVersion(4, 10)) {
        native = mirroredImage(value, native, icon);
        typeBits = BS_BITMAP;
        icon = false;
    }
    // The image kind bits are replaced; with no native image they are simply cleared.
    updateWindowStyle(handle, (windowStyle(handle) & ~IMAGE_BITS) | typeBits);
    SendMessageW(handle, BM_SETIMAGE, icon ? IMAGE_ICON : IMAGE_BITMAP, reinterpret_cast<LPARAM>(native));
}

HANDLE Button::mirroredImage(graphics::Image* value, HANDLE native, bool icon) {
    // The mirrored button mirrors what it draws: an icon is drawn into a
    // right-to-left bitmap on the background first, so it shows the right
    // way round; a bitmap is copied as it is.
    const graphics::Rectangle bounds = value->getBounds();
    internal::win32::ScreenDC screen;
    internal::win32::MemoryDC target(screen.get());
    // The bitmap takes the size of the image's bounds.
    internal::win32::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), bounds.width, bounds.height));
    if (!target || !bitmap) error(KIT::ERROR_NO_MORE_HANDLES);
    {
        internal::win32::Selection selected(target.get(), bitmap.get());
        SetLayout(target.get(), LAYOUT_RTL);
        if (icon) {
            // The icon is drawn over the background of the nearest control that paints one, else
            // over this button's own.
            Control* painter = findBackgroundControl();
            if (!painter) painter = this;
            internal::win32::UniqueBrush brush(CreateSolidBrush(static_cast<COLORREF>(painter->getBackgroundPixel())));
            internal::win32::Selection brushSelected(target.get(), brush.get());
            PatBlt(target.get(), 0, 0, bounds.width, bounds.height, PATCOPY);
            DrawIconEx(target.get(), 0, 0, static_cast<HICON>(native), 0, 0, 0, nullptr, DI_NORMAL);
        } else {
            internal::win32::MemoryDC source(screen.get());
            internal::win32::Selection sourceSelected(source.get(), static_cast<HBITMAP>(native));
            SetLayout(target.get(), 0);
            BitBlt(target.get(), 0, 0, bounds.width, bounds.height, source.get(), 0, 0, SRCCOPY);
        }
    }
    // The earlier copy is disposed only after the drawing: for a masked icon, native is that
    // copy's handle.
    if (bitmapImage) bitmapImage->dispose();
    // The bitmap's ownership passes to bitmapImage, so the unique wrapper gives it up.
    bitmapImage = graphics::Image::createFromHandle(display, KIT::BITMAP, bitmap.release());
    return bitmapImage->handle;
}

graphics::Point Button::shownImageSize() {
    // A live image gives its own size.
    if (live(image.get())) {
        const graphics::Rectangle bounds = image->getBounds();
        return {bounds.width, bounds.height};
    }
    // Disposed by its owner since: the button still shows its copy.
    return imageList ? imageList->getImageSize() : graphics::Point(0, 0);
}

int Button::computeCenteringMargin() {
    // Older controls and kinds other than push and toggle get the plain margin; a push or toggle
    // button lacking an image or a text gets none.
    if (OS::COMCTL32_MAJOR < 6 || !isKind(KIT::PUSH | KIT::TOGGLE)) return IMAGE_RIGHT_MARGIN;
    if (!image || text.empty()) return 0;
    RECT client{};
    GetClientRect(handle, &client);
    const int textWidth = measureText(handle, OS::toWide(text), DT_SINGLELINE).x;
    const int imageWidth = shownImageSize().x;
    // Centres image, gap and text in the client width. Example: a client 100 wide, a 16 wide image
    // and a 40 wide text give (100 - 64) / 2 = 18; any result below 4 becomes 4.
    return std::max(IMAGE_RIGHT_MARGIN, static_cast<int>(client.right - (imageWidth + IMAGE_TEXT_GAP + textWidth)) / 2);
}

void Button::enableWidget(bool enabled) {
    Control::enableWidget(enabled);
    // The padding of a right-to-left unthemed text follows the new state, except while a native
    // image is shown in place of the text.
    if ((style & KIT::RIGHT_TO_LEFT) && !isThemed() && !(windowStyle(handle) & IMAGE_BITS)) {
        std::string shown = enabled ? text : " " + text + " ";
        SetWindowTextW(handle, OS::toWidez(shown).c_str());
    }
    if (OS::COMCTL32_MAJOR >= 6 && imageList && image) {
        BUTTON_IMAGELIST record{};
        // The current record is read back so alignment and margins are kept, and only its list is
        // swapped for one with the normal or grayed copy.
        SendMessageW(handle, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&record));
        rebuildImageList();
        record.himl = imageList->getHandle();
        SendMessageW(handle, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&record));
        InvalidateRect(handle, nullptr, TRUE);
    }
}

// ---- Clicks and radio groups --------------------------------------------------------------------------

void Button::click() {
    if (!handle) return;
    // While BM_CLICK sends its synthetic press and release, the button's own mouse-down and
    // mouse-up handling is skipped.
    ignoreMouse = true;
    SendMessageW(handle, BM_CLICK, 0, 0);
    ignoreMouse = false;
    rethrowPending();
}

void Button::selectRadio() {
    // Siblings are held, each is checked for disposal before use, and this button is checked again
    // before selecting itself.
    std::vector<Ref<Control>> siblings = parent->heldChildren();
    for (const Ref<Control>& child : siblings)
        if (child.get() != this && !child->isDisposed()) child->setRadioSelection(false);
    if (!isDisposed()) setSelection(true);
}

bool Button::setRadioSelection(bool value) {
    // Only radio buttons take part; false tells the caller this control is not one.
    if (!(style & KIT::RADIO)) return false;
    // A Selection event is posted only when the state really changes.
    if (getSelection() != value) {
        setSelection(value);
        postEvent(KIT::Selection);
    }
    return true;
}

bool Button::setRadioFocus() {
    // Only the selected radio button of a group takes the focus this way.
    if (!(style & KIT::RADIO) || !getSelection()) return false;
    return setFocus();
}

bool Button::trySetFocus() {
    // An unselected radio button refuses the focus, so focus moves land on the selected one of its
    // group.
    if ((style & KIT::RADIO) && !getSelection()) return false;
    return Control::trySetFocus();
}

bool Button::restoreSavedFocus() {
    if ((style & KIT::RADIO) && !getSelection()) return false;
    return Control::restoreSavedFocus();
}

Result Button::wmCommandChild(WPARAM wParam, LPARAM lParam) {
    const int code = HIWORD(wParam);
    if (code != BN_CLICKED && code != BN_DOUBLECLICKED) return Control::wmCommandChild(wParam, lParam);
    // The native check box and radio kinds used here do not change their own state, so each click
    // flips or sets it in this code.
    if (isKind(KIT::CHECK | KIT::TOGGLE)) {
        setSelection(!getSelection());
    } else if (style & KIT::RADIO) {
        // A parent with NO_RADIO_GROUP lets radio buttons toggle on their own, like check boxes.
        if (parent->getStyle() & KIT::NO_RADIO_GROUP)
            setSelection(!getSelection());
        else
            selectRadio();
    }
    // Posted for every kind, push buttons included, unless the button was disposed meanwhile.
    if (!isDisposed()) postEvent(KIT::Selection);
    return Control::wmCommandChild(wParam, lParam);
}

// ---- Mnemonics and tabbing ----------------------------------------------------------------------------

bool Button::mnemonicMatch(char16_t key) { return isMnemonicKey(getText(), key); }

bool Button::mnemonicHit(char16_t) {
    if (!setFocus()) return false;
    // A radio button only takes the focus; every other kind is also clicked.
    if (!(style & KIT::RADIO)) click();
    return true;
}

bool Button::isTabItem() {
    // A push button is a tab item only when it is a tab group itself.
    if (style & KIT::PUSH) return isTabGroup();
    return Control::isTabItem();
}

// ---- Colours and printing -------------------------------------------------------------------------------

int Button::defaultBackground() { return static_cast<int>(GetSysColor(COLOR_BTNFACE)); }
int Button::defaultForeground() { return static_cast<int>(GetSysColor(COLOR_BTNTEXT)); }

void Button::printWidget(HWND hwnd, graphics::GC* gc) {
    if (!gc) error(KIT::ERROR_ARGUMENT_NULL);
    // PrintWindow is used when present and successful; otherwise WM_PRINT asks for frame, client,
    // background and children.
    if (OS::PrintWindow && OS::PrintWindow(hwnd, gc->handle, 0)) return;
    SendMessageW(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(gc->handle),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
}

// ---- Preferred size ---------------------------------------------------------------------------------------

Point Button::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    const int border = getBorderWidth();
    int width = 0, height = 0;
    if (style & KIT::ARROW) {
        const bool vertical = isKind(KIT::UP | KIT::DOWN);
        // An arrow has the size of a scroll-bar arrow in its direction.
        width = GetSystemMetrics(vertical ? SM_CXVSCROLL : SM_CXHSCROLL);
        height = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CYHSCROLL);
    } else if (style & COMMAND_LINK) {
        SIZE size{};
        // With a width, the native control reports the height it needs at that width.
        if (wHint != KIT::DEFAULT) {
            size.cx = wHint;
            SendMessageW(handle, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&size));
            width = size.cx;
            height = size.cy;
        } else {
            SendMessageW(handle, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&size));
            const int idealHeight = size.cy;
            // An ideal height of zero or less leaves the size at zero by zero.
            if (idealHeight > 0) {
                int tried = idealHeight;
                // Widths from the ideal height up are tried until the height for a width equals
                // the unconstrained ideal height. Example: ideal height 41 and first fitting width
                // 180 give 181 by 41; a note that never fits ends at MAX_COMMAND_LINK_WIDTH.
                for (; tried < MAX_COMMAND_LINK_WIDTH; ++tried) {
                    size = SIZE{tried, 0};
                    SendMessageW(handle, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&size));
                    if (size.cy == idealHeight) break;
                }
                width = tried + 1;
                height = idealHeight;
            }
        }
    } else {
        bool hasImage = image != nullptr;
        bool measure = true;
        int gap = 0;
        // On older controls a non-push button shows an image only through its image bits, and then
        // shows no text.
        if (OS::COMCTL32_MAJOR < 6 && !(style & KIT::PUSH)) {
            hasImage = (windowStyle(handle) & IMAGE_BITS) != 0;
            measure = !hasImage;  // the image hides the text
        }
        if (hasImage && image) {
            const graphics::Point shown = shownImageSize();
            // The gap is added only when a measured text follows the image.
            width = shown.x + (measure && !text.empty() ? IMAGE_TEXT_GAP : 0);
            height = shown.y;
            gap = IMAGE_TEXT_GAP;
        }
        if (measure) {
            TEXTMETRICW tm = fontMetrics(handle);
            if (text.empty()) {
                // An empty text still takes the height of one line.
                height = std::max(height, static_cast<int>(tm.tmHeight));
            } else {
                // Between the check glyph and its label the gap is the font's average character
                // width, at least 8.
                gap = std::max(static_cast<int>(tm.tmAveCharWidth), 8);
                Point extent = measureText(handle, OS::toWide(text), DT_SINGLELINE);
                width += extent.x;
                height = std::max(height, extent.y);
            }
        }
        if (isKind(KIT::CHECK | KIT::RADIO)) {
            // Check and radio buttons add the glyph and the gap, and are at least the glyph height
            // plus 3 tall.
            width += checkBoxSize().width + gap;
            height = std::max(height, checkBoxSize().height + 3);
        }
        if (isKind(KIT::PUSH | KIT::TOGGLE)) {
            // Push and toggle buttons add fixed padding around the content.
            width += 12;
            height += 10;
        }
    }
    // A hint replaces the computed value before the border is added.
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    return withBorder(width, height, border);
}

// ---- Messages -------------------------------------------------------------------------------------------

Result Button::onEraseBkgnd(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onEraseBkgnd(wParam, lParam);
    if (r) return r;
    // Older check and radio buttons over a control with a background image erase by drawing that
    // background, and report the erase done.
    if (OS::COMCTL32_MAJOR < 6 && isKind(KIT::CHECK | KIT::RADIO) && findImageControl()) {
        drawBackground(reinterpret_cast<HDC>(wParam));
        return OS::ONE;
    }
    return std::nullopt;
}

Result Button::onGetDlgCode(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onGetDlgCode(wParam, lParam);
    if (r) return r;
    // An arrow tells the dialog manager it is a static, so it is not handled as a push button.
    return (style & KIT::ARROW) ? resultOf(DLGC_STATIC) : std::nullopt;
}

Result Button::onLButtonDown(WPARAM wParam, LPARAM lParam) {
    // Set only while click() runs its synthetic BM_CLICK.
    if (ignoreMouse) return std::nullopt;
    return Control::onLButtonDown(wParam, lParam);
}

Result Button::onLButtonUp(WPARAM wParam, LPARAM lParam) {
    if (ignoreMouse) return std::nullopt;
    return Control::onLButtonUp(wParam, lParam);
}

Result Button::onKillFocus(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onKillFocus(wParam, lParam);
    // A push button that took the default look with the focus gives it back
    // to the shell's chosen default button.
    if (!isDisposed() && isDefaultButton()) menuShell()->setDefaultButtonInternal(nullptr, false);
    return r;
}

Result Button::onSetFocus(WPARAM wParam, LPARAM lParam) {
    // Focus must never change a radio button's native kind.
    const LONG_PTR bits = windowStyle(handle);
    Result r = Control::onSetFocus(wParam, lParam);
    if (isDisposed()) return r;
    if (style & KIT::RADIO) updateWindowStyle(handle, bits);
    // The focused push button is the one Return clicks.
    if (style & KIT::PUSH) menuShell()->setDefaultButtonInternal(this, false);
    return r;
}

Result Button::onSize(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onSize(wParam, lParam);
    if (r || isDisposed()) return r;
    // The centring margin depends on the client width, so a push or toggle button with an image
    // and a text recomputes it on each resize.
    if (OS::COMCTL32_MAJOR >= 6 && isKind(KIT::PUSH | KIT::TOGGLE) && imageList && !text.empty()) {
        BUTTON_IMAGELIST record{};
        SendMessageW(handle, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&record));
        record.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
        record.margin.left = computeCenteringMargin();
        record.margin.right = IMAGE_RIGHT_MARGIN;
        SendMessageW(handle, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&record));
    }
    return std::nullopt;
}

Result Button::onSysColorChange(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onSysColorChange(wParam, lParam);
    if (r) return r;
    // Only the copies made for older controls depend on system colours, so they are rebuilt from
    // the image.
    if (bitmapImage) applyImage(image.get());
    return std::nullopt;
}

Result Button::onUpdateUIState(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onUpdateUIState(wParam, lParam);
    if (r) return r;
    // Only check, radio and toggle buttons on Windows 6.0 and later are handled.
    if (OS::WIN32_VERSION < OS::makeVersion(6, 0) || !isKind(KIT::CHECK | KIT::RADIO | KIT::TOGGLE))
        return std::nullopt;
    // The one kind of background the button shows decides: an image, else a
    // themed parent's background, else a colour.
    bool redraw;
    if (findImageControl()) {
        redraw = true;
    } else if ((state & SHOWS_THEME_BACKGROUND) && isThemed()) {
        redraw = findThemeControl() != nullptr;
    } else {
        redraw = findBackgroundControl() != nullptr;
    }
    if (!redraw) return std::nullopt;
    // The button is repainted without an erase, and the default procedure still applies the
    // UI-state change.
    InvalidateRect(handle, nullptr, FALSE);
    return resultOf(DefWindowProcW(handle, WM_UPDATEUISTATE, wParam, lParam));
}

Result Button::wmColorChild(WPARAM wParam, LPARAM lParam) {
    Result r = Control::wmColorChild(wParam, lParam);
    // The base result is replaced: text is drawn transparently with no brush, so the parent's
    // image shows through.
    if (OS::COMCTL32_MAJOR < 6 && isKind(KIT::CHECK | KIT::RADIO) && findImageControl()) {
        SetBkMode(reinterpret_cast<HDC>(wParam), BK_TRANSPARENT);
        return resultOf(reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
    }
    return r;
}

Result Button::wmDrawChild(WPARAM wParam, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    if (!(style & KIT::ARROW)) return Control::wmDrawChild(wParam, lParam);
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    const bool enabled = getEnabled();
    // Themed drawing uses the scroll bar's arrow-button parts; without a theme or
    // DrawThemeBackground a classic frame control is drawn instead.
    if (isThemed() && OS::DrawThemeBackground) {
        int part = ABS_LEFTNORMAL;
        if (style & KIT::UP)
            part = ABS_UPNORMAL;
        else if (style & KIT::DOWN)
            part = ABS_DOWNNORMAL;
        else if (style & KIT::RIGHT)
            part = ABS_RIGHTNORMAL;
        if (!enabled) part += 3;  // the disabled state of each direction
        if (pressed) part += 2;  // the pressed state
        OS::DrawThemeBackground(display->getScrollBarTheme(), item->hDC, SBP_ARROWBTN, part, &item->rcItem, nullptr);
        return std::nullopt;
    }
    UINT kind = DFCS_SCROLLLEFT;
    if (style & KIT::UP)
        kind = DFCS_SCROLLUP;
    else if (style & KIT::DOWN)
        kind = DFCS_SCROLLDOWN;
    else if (style & KIT::RIGHT)
        kind = DFCS_SCROLLRIGHT;
    if (!enabled) kind |= DFCS_INACTIVE;
    if (style & KIT::FLAT) kind |= DFCS_FLAT;
    if (pressed) kind |= DFCS_PUSHED;
    DrawFrameControl(item->hDC, &item->rcItem, DFC_SCROLL, kind);
    return std::nullopt;
}

}  // namespace kit::widgets
