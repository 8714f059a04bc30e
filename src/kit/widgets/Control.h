// The base of every widget that owns a native window: composites, canvases,
// shells and the standard controls built on them.
//
// A control creates its window, registers it in the display's control table
// (so the toolkit window procedure finds it), subclasses native windows,
// lends its device context to graphics contexts, positions and sizes itself
// (directly, or through its parent's deferred window-position batch), shows
// and hides itself, counts redraw suspension, changes parent and z-order, and
// tears itself down.
//
// Messages reach windowProc, which calls one virtual handler per message
// (onSize for WM_SIZE, ...). A handler answers a result, or null to let the
// window's previous or default procedure run (callWindowProc).
//
// Ownership: the display's control table holds the control while its window
// exists; the control holds its parent. The parent does not hold its
// children: it finds them through the native window tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/Drawable.h"
#include "kit/graphics/OptionalPixel.h"
#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/widgets/Widget.h"

namespace kit::graphics {
class Color;
class Cursor;
class Font;
class GC;
class Image;
}  // namespace kit::graphics
namespace kit::events {
class ControlListener;
class DragDetectListener;
class FocusListener;
class HelpListener;
class KeyListener;
class MenuDetectListener;
class MouseEvent;
class MouseListener;
class MouseMoveListener;
class MouseTrackListener;
class MouseWheelListener;
class PaintListener;
class TraverseListener;
}  // namespace kit::events

namespace kit::graphics {
class Region;
}
namespace kit::accessibility {
class Accessible;
}

namespace kit::widgets {

class Composite;
class Decorations;
class Monitor;
class Shell;

class Control : public Widget, public graphics::Drawable {
public:
    // ---- Window and handles ------------------------------------------------------
    HWND getHandle() const { return handle; }
    virtual HWND topHandle() const { return handle; }
    virtual HWND borderHandle() const { return handle; }
    virtual bool ownsHandle(HWND hwnd) const { return hwnd == handle; }

    // ---- Drawable --------------------------------------------------------------------
    HDC internalNewGC(graphics::GCData* data) override;
    void internalDisposeGC(HDC hdc, graphics::GCData* data) override;
    // A graphics context on the control's window for `data`.
    Ref<graphics::GC> createGC(Ref<graphics::GCData> data) override;

    // ---- Bounds (pixels, relative to the parent's client area) ---------------------
    virtual graphics::Rectangle getBounds();
    virtual graphics::Point getLocation();
    virtual graphics::Point getSize();
    virtual void setBounds(int x, int y, int width, int height);
    virtual void setBoundsRect(const graphics::Rectangle* rect);
    virtual void setLocation(int x, int y);
    virtual void setLocationPoint(const graphics::Point* location);
    virtual void setSize(int width, int height);
    virtual void setSizePoint(const graphics::Point* size);
    virtual graphics::Point computeSize(int wHint, int hHint, bool changed);
    graphics::Point computeSizeFresh(int wHint, int hHint) { return computeSize(wHint, hHint, true); }
    virtual void pack() { packChanged(true); }
    virtual void packChanged(bool changed);
    virtual int getBorderWidth();
    virtual Ref<Object> getLayoutData() const;
    virtual void setLayoutData(Ref<Object> layoutData);
    // Applies this control's pending deferred move now, so the control reports
    // the position it was last given.
    virtual void forceResize();

    // ---- Visibility and redraw ---------------------------------------------------------
    virtual bool getVisible();
    virtual bool isVisible();
    virtual bool isShowing();
    virtual void setVisible(bool visible);
    virtual void setRedraw(bool redraw);
    virtual void redraw();
    virtual void redrawArea(int x, int y, int width, int height, bool all);
    virtual void update();

    // ---- Enabled and active --------------------------------------------------------------
    virtual bool getEnabled();
    virtual bool isEnabled();
    virtual void setEnabled(bool enabled);
    // Whether no modal dialog or modal shell blocks this control.
    virtual bool isActive();

    // ---- Parent, shell and z-order ---------------------------------------------------------
    virtual Composite* getParent() const;
    Composite* parentInternal() const { return parent.get(); }
    virtual Shell* getShell();
    // The decorations whose menus and saved focus serve this control.
    virtual Decorations* menuShell();
    virtual bool isReparentable();
    virtual bool setParent(Composite* parent);
    virtual void moveAbove(Control* control);
    virtual void moveBelow(Control* control);

    // ---- Focus ----------------------------------------------------------------------------------
    virtual bool setFocus();
    virtual bool trySetFocus();
    virtual bool forceFocus();
    virtual bool restoreSavedFocus() { return forceFocus(); }
    virtual bool isFocusControl();
    virtual bool hasFocus();
    virtual bool isAncestorOf(Control* control);
    bool sendFocusEvent(EventType type) override;
    virtual bool setTabGroupFocus() { return setTabItemFocus(); }
    virtual bool setTabItemFocus();
    virtual bool setRadioFocus() { return false; }
    virtual bool setRadioSelection(bool value) { return false; }
    virtual bool isTabGroup();
    virtual bool isTabItem();
    // The key pre-translation's accelerator step: the menu shell's table.
    virtual bool translateAccelerator(MSG* msg);
    // The tab group this control belongs to, the root whose tab list holds
    // that group, and the tab groups below this control in order.
    virtual Control* computeTabGroup();
    virtual Control* computeTabRoot();
    virtual std::vector<Control*> computeTabList();

    // ---- Traversal and mnemonics ----------------------------------------------------------
    // Sends Traverse with `traversal` as detail and moves the focus unless a
    // listener vetoed; true when the traversal happened.
    virtual bool traverse(int traversal);
    virtual bool traverseEvent(Event* event);
    virtual bool traverseEscape() { return false; }
    virtual bool traverseReturn() { return false; }
    virtual bool traversePage(bool next) { return false; }
    virtual bool traverseGroup(bool next);
    virtual bool traverseItem(bool next);
    virtual bool traverseMnemonic(char16_t key);
    // The keyboard translations the display asks for before dispatching a
    // key message of this control (after accelerators): mnemonics, then
    // traversal. True when the message was consumed.
    virtual bool translateMnemonic(MSG* msg);
    virtual bool translateMnemonicEvent(Event* event, Control* control);
    virtual bool translateTraversal(MSG* msg);
    // Whether `key` is this control's mnemonic (and act on it); false here.
    virtual bool mnemonicHit(char16_t key) { return false; }
    virtual bool mnemonicMatch(char16_t key) { return false; }
    // The character after the first single '&' of `text` (a code point,
    // whatever its length in bytes); 0 when none.
    static char32_t findMnemonic(std::string_view text);

    // ---- Events ----------------------------------------------------------------------------------
    virtual void sendMoveEvent();
    virtual void sendResizeEvent();
    // Layout hooks; composites implement them.
    virtual void markLayout(bool changed, bool all) {}
    virtual void updateLayout(bool resize, bool all) {}

    // The pop-up menu shown on a context-menu request.
    Menu* getMenu() const override;
    virtual void setMenu(Menu* menu);
    // The window's shape; null for the plain rectangle.
    virtual graphics::Region* getRegion();
    virtual void setRegion(graphics::Region* region);
    // This control's pop-up menu unless `control` is this control; composites
    // add their children's. Used when a control moves to another shell.
    virtual std::vector<Menu*> findMenus(Control* control);

    // ---- Message dispatch --------------------------------------------------------------------------
    // Depth of WM_WINDOWPOSCHANGED default processing on this thread (one
    // display per thread); composites stop deferring moves beyond 4.
    static int& windowPosNesting();

    // Called by the display's window procedure for every message of a window
    // this control owns.
    virtual LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // The window class the control is created with, and that class's procedure.
    virtual std::wstring windowClass() = 0;
    virtual WNDPROC windowClassProc() = 0;

    // Child notifications, answered by the child the message concerns.
    virtual Result wmCommandChild(WPARAM wParam, LPARAM lParam) { return std::nullopt; }
    virtual Result wmDrawChild(WPARAM wParam, LPARAM lParam) { return std::nullopt; }
    virtual Result wmMeasureChild(WPARAM wParam, LPARAM lParam) { return std::nullopt; }
    virtual Result wmNotify(WPARAM wParam, LPARAM lParam);
    virtual Result wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) { return std::nullopt; }
    virtual Result wmScrollChild(WPARAM wParam, LPARAM lParam) { return std::nullopt; }

    // One handler per message; see windowProc for the table.
// clang-format off
#define QL_CONTROL_HANDLERS(X) \
    X(onActivate) X(onCaptureChanged) X(onChangeUIState) X(onChar) X(onClear) X(onClose) X(onCommand) \
    X(onContextMenu) X(onCtlColor) X(onCut) X(onDestroy) X(onDrawItem) X(onEndSession) X(onEnterIdle) \
    X(onEraseBkgnd) X(onGetDlgCode) X(onGetFont) X(onGetObject) X(onGetMinMaxInfo) X(onHotKey) X(onHelp) \
    X(onHScroll) X(onImeChar) X(onImeComposition) X(onImeStartComposition) X(onImeEndComposition) \
    X(onInitMenuPopup) X(onInputLangChange) X(onKeyDown) X(onKeyUp) X(onKillFocus) X(onLButtonDblClk) \
    X(onLButtonDown) X(onLButtonUp) X(onMButtonDblClk) X(onMButtonDown) X(onMButtonUp) X(onMeasureItem) \
    X(onMenuChar) X(onMenuSelect) X(onMouseActivate) X(onMouseHover) X(onMouseLeave) X(onMouseMove) \
    X(onMouseWheel) X(onMove) X(onNcActivate) X(onNcCalcSize) X(onNcHitTest) X(onNcLButtonDown) X(onNcPaint) \
    X(onNotify) X(onPaint) X(onPaletteChanged) X(onParentNotify) X(onPaste) X(onPrint) X(onPrintClient) \
    X(onQueryEndSession) X(onQueryNewPalette) X(onQueryOpen) X(onRButtonDblClk) X(onRButtonDown) \
    X(onRButtonUp) X(onSetCursor) X(onSetFocus) X(onSettingChange) X(onSetFont) X(onSetRedraw) X(onShowWindow) \
    X(onSize) X(onSysChar) X(onSysColorChange) X(onSysCommand) X(onSysKeyDown) X(onSysKeyUp) X(onTimer) \
    X(onUndo) X(onUpdateUIState) X(onVScroll) X(onWindowPosChanged) X(onWindowPosChanging) X(onXButtonDblClk) \
    X(onXButtonDown) X(onXButtonUp)
// clang-format on
#define QL_DECLARE_HANDLER(name) virtual Result name(WPARAM wParam, LPARAM lParam);
    QL_CONTROL_HANDLERS(QL_DECLARE_HANDLER)
#undef QL_DECLARE_HANDLER

protected:
    Control();
    Control(Composite* parent, int style);
    ~Control() override;

    // Creation sequence, run by the concrete class's factory.
    virtual void createWidget();
    virtual void createHandle();
    virtual int widgetStyle();
    virtual int widgetExtStyle();
    virtual HWND widgetParent();
    virtual void* createParam() { return nullptr; }
    virtual void registerControl();
    virtual void deregister();
    virtual void subclass();
    virtual void unsubclass();
    virtual void setDefaultFont();
    virtual void checkBorder();
    virtual void checkBuffered();
    virtual void checkComposited() {}
    virtual void checkMirrored();
    virtual void checkBackground();
    // A control moving to another shell: `menus` are the pop-up menus of the
    // controls that stay behind in the old shell.
    virtual void fixChildren(Shell* newShell, Shell* oldShell, Decorations* newDecorations, Decorations* oldDecorations,
                             const std::vector<Menu*>& menus);

    virtual void setBoundsFlags(int x, int y, int width, int height, UINT flags) {
        setBoundsDefer(x, y, width, height, flags, true);
    }
    virtual void setBoundsDefer(int x, int y, int width, int height, UINT flags, bool defer);
    virtual void showWidget(bool visible);
    virtual void redrawWindow(bool all);
    virtual void updateWindow(bool all);
    virtual void enableWidget(bool enabled);
    // Moves the focus away from `focusControl`, which is inside this control.
    virtual void fixFocus(Control* focusControl);
    // Whether the typed character `key` (one UTF-16 unit) is the mnemonic of
    // `text`, either case: the mnemonic match of controls with a text.
    static bool isMnemonicKey(std::string_view text, char16_t key);
    // A preferred size with the border on every side, stopping at the end
    // of int (a hint may be INT_MAX).
    static graphics::Point withBorder(int width, int height, int border);

    void releaseParent() override;
    void releaseWidget() override;
    void releaseHandle() override;
    void destroyWidget() override;

    HWND handle = nullptr;
    Ref<Composite> parent;
    Ref<graphics::Cursor> cursor;
    Ref<Menu> menu;  // pop-up menu; its window owns it
    Ref<graphics::Region> region;  // the window's shape, if any
    std::string toolTipText;
    Ref<Object> layoutData;
    Ref<graphics::Image> backgroundImage;
    Ref<graphics::Font> font;
    // `font` was disposed by its owner and the window given the default one.
    bool fontFellBack = false;
    // Gives the window the default font when its own was disposed by its
    // owner; getFont still answers the font that was set.
    void fallBackFromDisposedFont();
    int drawCount = 0;
    Ref<accessibility::Accessible> accessible;  // null until first asked for
    virtual Ref<accessibility::Accessible> createAccessible();
    // The control's own colours; none: its default (or, for the background, an ancestor's).
    graphics::OptionalPixel foreground;
    graphics::OptionalPixel background;

    // ---- Colours, fonts, background and cursor ---------------------------------------------
public:
    // COLORREF values: the system's colours, and the colours that show.
    virtual int defaultBackground();
    virtual int defaultForeground();
    virtual HFONT defaultFont();
    int getBackgroundPixel() { return background.has() ? background.value() : defaultBackground(); }
    int getForegroundPixel() { return foreground.has() ? foreground.value() : defaultForeground(); }
    // Never null: the colour that shows, own or inherited.
    virtual Ref<graphics::Color> getBackground();
    virtual Ref<graphics::Color> getForeground();
    // Null restores the default; a disposed colour is error 5.
    virtual void setBackground(graphics::Color* color);
    virtual void setForeground(graphics::Color* color);
    virtual Ref<graphics::Image> getBackgroundImage();
    // Only bitmaps tile (error 5 for icons and disposed images).
    virtual void setBackgroundImage(graphics::Image* image);
    virtual Ref<graphics::Font> getFont();
    virtual void setFont(graphics::Font* font);
    // Controls on `oldFont` take `newFont` (the system font changed).
    virtual void updateFont(graphics::Font* oldFont, graphics::Font* newFont);
    // Controls that keep system images refresh them; nothing here.
    virtual void updateImages() {}
    virtual Ref<graphics::Cursor> getCursor();
    virtual void setCursor(graphics::Cursor* cursor);
    virtual graphics::Cursor* findCursor();
    virtual void refreshCursor();

    // The control whose colour or image shows behind this one, or null.
    virtual Control* findBackgroundControl();
    virtual Control* findImageControl();
    virtual Control* findThemeControl();
    // A brush of the shell's cache: BS_SOLID with a COLORREF, BS_PATTERN with a bitmap.
    virtual HBRUSH findBrush(intptr_t value, int lbStyle);
    virtual void drawBackground(HDC hdc);
    virtual void drawBackgroundRect(HDC hdc, const RECT& rect) { drawBackgroundPixel(hdc, rect, std::nullopt); }
    // `pixel` where no ancestor's colour or image shows; none: the theme or this control's colour.
    virtual void drawBackgroundPixel(HDC hdc, const RECT& rect, graphics::OptionalPixel pixel);
    virtual void fillBackground(HDC hdc, int pixel, const RECT& rect);
    virtual void fillImageBackground(HDC hdc, Control* control, const RECT& rect);
    virtual void fillThemeBackground(HDC hdc, Control* control, const RECT& rect);
    // Paints this control's tiled image behind `hwnd`, aligned to this control.
    virtual void drawImageBackground(HDC hdc, HWND hwnd, HBITMAP bitmap, const RECT& rect);
    virtual void drawThemeBackground(HDC hdc, HWND hwnd, const RECT& rect) {}
    // Invalidates the window when a tiled or themed background shifts with it.
    virtual bool redrawChildren();
    // The brush a native child's background is painted with (wParam the
    // child's device context, lParam its window), or null for the default.
    virtual Result wmColorChild(WPARAM wParam, LPARAM lParam);
    // None: the native default.
    virtual void applyForegroundPixel(graphics::OptionalPixel pixel);
    virtual void applyBackgroundPixel(graphics::OptionalPixel pixel);
    virtual void applyBackgroundImage(HBITMAP bitmap);
    virtual void updateBackgroundColor();
    virtual void updateBackgroundImage();
    virtual void updateBackgroundMode();
    virtual void refreshBackground();

    // ---- Typed listeners and other services ---------------------------------------------------
    virtual void addControlListener(events::ControlListener* listener);
    virtual void removeControlListener(events::ControlListener* listener);
    virtual void addDragDetectListener(events::DragDetectListener* listener);
    virtual void removeDragDetectListener(events::DragDetectListener* listener);
    virtual void addFocusListener(events::FocusListener* listener);
    virtual void removeFocusListener(events::FocusListener* listener);
    virtual void addHelpListener(events::HelpListener* listener);
    virtual void removeHelpListener(events::HelpListener* listener);
    virtual void addKeyListener(events::KeyListener* listener);
    virtual void removeKeyListener(events::KeyListener* listener);
    virtual void addMenuDetectListener(events::MenuDetectListener* listener);
    virtual void removeMenuDetectListener(events::MenuDetectListener* listener);
    virtual void addMouseListener(events::MouseListener* listener);
    virtual void removeMouseListener(events::MouseListener* listener);
    virtual void addMouseTrackListener(events::MouseTrackListener* listener);
    virtual void removeMouseTrackListener(events::MouseTrackListener* listener);
    virtual void addMouseMoveListener(events::MouseMoveListener* listener);
    virtual void removeMouseMoveListener(events::MouseMoveListener* listener);
    virtual void addMouseWheelListener(events::MouseWheelListener* listener);
    virtual void removeMouseWheelListener(events::MouseWheelListener* listener);
    virtual void addPaintListener(events::PaintListener* listener);
    virtual void removePaintListener(events::PaintListener* listener);
    virtual void addTraverseListener(events::TraverseListener* listener);
    virtual void removeTraverseListener(events::TraverseListener* listener);

    virtual bool getDragDetect();
    virtual void setDragDetect(bool dragDetect);
    virtual void enableDrag(bool enabled) {}
    virtual bool dragDetectEvent(Event* event);
    virtual bool dragDetectMouseEvent(events::MouseEvent* event);
    // Runs the native detection for a first click of button 1; true when
    // the mouse left the drag rectangle (a DragDetect event is posted).
    virtual bool dragDetectAt(int button, int count, int stateMask, int x, int y);

    virtual std::string getToolTipText();
    // The control's answer to accessibility clients, made on first use.
    Ref<accessibility::Accessible> getAccessible();
    virtual void setToolTipText(std::string_view text);
    virtual void applyToolTipText(Shell* shell, std::string_view text);

    virtual graphics::Point toControl(int x, int y);
    virtual graphics::Point toDisplay(int x, int y);
    virtual graphics::Point toControlPoint(const graphics::Point* point);
    virtual graphics::Point toDisplayPoint(const graphics::Point* point);
    virtual bool isPointerInside();

    // Draws the control (hidden or not) into the context; false before
    // Windows XP.
    virtual bool print(graphics::GC* gc);
    virtual void printWidget(HWND hwnd, graphics::GC* gc);

    virtual void setCapture(bool capture);
    // The clipboard's Unicode text, or "" when there is none.
    virtual std::string getClipboardText();
    virtual int getCodePage() { return 0; }
    // The controls from the shell's child down to this one.
    virtual std::vector<Ref<Control>> getPath();
    // Descending, in place.
    static void sort(std::vector<int>& items);
    virtual Ref<Monitor> getMonitor();
    void mapEvent(HWND hwnd, Event* event) override;

    friend class Composite;
    friend class Decorations;
    friend class Shell;
};

}  // namespace kit::widgets
