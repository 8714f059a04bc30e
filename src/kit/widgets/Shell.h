// The top-level window: the application's main window, dialogs, tool windows
// and pop-up windows.
//
// A shell with a parent shell is an owned window of it. A shell without a
// parent uses the display's window class; an owned shell with a frame uses
// the system dialog class; a trimless tool shell uses the display's shadow
// class. Modal shells disable the shells they exclude through the display's
// list of modal shells: every shell enables its window exactly when
// Control::isActive says no modal shell excludes it.
//
// A shell is created hidden; open shows it, brings it forward and places
// the focus; close sends Close and disposes unless a listener vetoed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/Win32.h"
#include <commctrl.h>
#include "kit/internal/win32/Handles.h"
#include "kit/widgets/Decorations.h"

namespace kit::events {
class ShellListener;
}

namespace kit::widgets {

class ToolTip;

class Shell : public Decorations {
public:
    // Only a shell without trim takes a shape; others keep their frame.
    void setRegion(graphics::Region* region) override;
    static Ref<Shell> create(Display* display = nullptr, int style = 0x4F0 /* KIT::SHELL_TRIM */);
    static Ref<Shell> create(Shell* parent, int style);

    [[nodiscard]] static int checkStyle(int style);

    virtual void addShellListener(events::ShellListener* listener);
    virtual void removeShellListener(events::ShellListener* listener);
    virtual void open();
    virtual void close() {
        checkWidget();
        closeWidget();
    }
    // Escape closes a shell that has a parent (a dialog); top-level shells stay.
    bool traverseEscape() override;
    virtual void setActive();
    virtual void forceActive();
    // Every descendant shell, not only the children, in the display's order.
    virtual std::vector<Shell*> getShells();
    virtual bool getFullScreen();
    virtual void setFullScreen(bool fullScreen);
    virtual int getAlpha();
    virtual void setAlpha(int alpha);
    virtual graphics::Point getMinimumSize();
    virtual void setMinimumSizeXY(int width, int height);
    virtual void setMinimumSize(const graphics::Point* size);
    virtual int getImeInputMode();
    virtual void setImeInputMode(int mode);

    // ---- Internal protocol -------------------------------------------------------
    // The "MDICLIENT" child that framed child windows live in, made on first
    // use.
    virtual HWND hwndMDIClient();
    // Enables or greys one command of the system menu.
    virtual void setItemEnabled(UINT id, bool enabled);
    // Enables the window exactly when no modal shell excludes it.
    virtual void updateModal();
    // Gives activation back to a disabled owner before this shell goes away.
    virtual void fixActiveShell();
    virtual void fixShell(Shell* newShell, Control* control);
    // Follows the focus: Deactivate/Activate to the controls below the
    // common ancestor of the old and the new active control, innermost first.
    virtual void setActiveControl(Control* control);
    // Brushes shared by the shell's controls: system colours come from the
    // system, others are cached (32, most recent first).
    HBRUSH findBrush(intptr_t value, int lbStyle) override;
    virtual void releaseBrushes();

    Shell* getShell() override {
        checkWidget();
        return this;
    }
    Composite* findDeferredControl() override { return layoutCount > 0 ? this : nullptr; }
    bool getEnabled() override;
    bool isEnabled() override { return getEnabled(); }
    void setEnabled(bool enabled) override;
    bool isVisible() override { return getVisible(); }
    void setVisible(bool visible) override;
    graphics::Rectangle getBounds() override;
    graphics::Point getLocation() override;
    graphics::Point getSize() override;
    void forceResize() override {}
    // A shell shows its own cursor and background, never its parent's, and
    // shows no themed background of another window.
    graphics::Cursor* findCursor() override { return cursor.get(); }
    Control* findBackgroundControl() override { return background.has() || backgroundImage ? this : nullptr; }
    Control* findThemeControl() override { return nullptr; }
    // A shell does not print itself.
    bool print(graphics::GC* gc) override;
    // A disabled or blocked shell takes no keys.
    bool sendKeyEventRecord(EventType type, int msg, WPARAM wParam, LPARAM lParam, Event* event) override;
    bool getMaximized() override;

    std::wstring windowClass() override;
    WNDPROC windowClassProc() override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onActivate(WPARAM wParam, LPARAM lParam) override;
    Result onMouseActivate(WPARAM wParam, LPARAM lParam) override;
    Result onNcHitTest(WPARAM wParam, LPARAM lParam) override;
    Result onSetCursor(WPARAM wParam, LPARAM lParam) override;
    Result onEraseBkgnd(WPARAM wParam, LPARAM lParam) override;
    Result onGetMinMaxInfo(WPARAM wParam, LPARAM lParam) override;
    Result onWindowPosChanging(WPARAM wParam, LPARAM lParam) override;
    Result onShowWindow(WPARAM wParam, LPARAM lParam) override;
    Result onEnterIdle(WPARAM wParam, LPARAM lParam) override;
    Result onPaletteChanged(WPARAM wParam, LPARAM lParam) override;
    Result onQueryNewPalette(WPARAM wParam, LPARAM lParam) override;
    Result onDestroy(WPARAM wParam, LPARAM lParam) override;
    Result onSysCommand(WPARAM wParam, LPARAM lParam) override;
    // A shown tip stays where it was shown: it goes when the shell moves.
    Result onMove(WPARAM wParam, LPARAM lParam) override;

    // ---- Tool-tip windows (ShellToolTips.cpp) -----------------------------------------
    // The standard and the balloon tip window, made on first use; error 2
    // when the system gives none.
    virtual HWND toolTipHandle();
    // Whether the window is one of the shell's two tool-tip windows.
    bool isTipWindow(HWND hwnd) const { return hwnd && (hwnd == toolTipWindow || hwnd == balloonTipWindow); }
    virtual HWND balloonTipHandle();
    // Adds, updates or (with null) removes the tip of a control's window.
    virtual void setToolTipText(HWND hwnd, const std::string* text);
    // Answers a tip's request for its text (UTF-16, or bytes of the
    // control's code page); an empty text while the pointer is outside the
    // client area.
    virtual void setToolTipTextWide(NMTTDISPINFOW* info, std::wstring_view text);
    virtual void setToolTipTextAnsi(NMTTDISPINFOA* info, std::string_view bytes);
    // The title of one of the two tip windows; sent only when it changes.
    virtual void setToolTipTitle(HWND hwnd, const std::string* text, int icon);
    virtual void createToolTip(ToolTip* toolTip);
    virtual void destroyToolTip(ToolTip* toolTip);
    virtual ToolTip* findToolTip(int id);
    virtual ToolTip* getCurrentToolTipOf(HWND hwnd);
    // The tip last track-activated (-1: none) in one of the two windows:
    // Wine's tip window does not report a tracking tool as its current tool.
    void setTrackedToolTip(HWND hwnd, int id);
    virtual ToolTip* getCurrentToolTip();
    // Re-adds the control tool the tip window shows (comctl32 6 forgets it
    // when the mouse leaves a control).
    virtual void fixToolTip();
    LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // ---- Menus ---------------------------------------------------------------------
    bool translateAccelerator(MSG* msg) override;
    void removeMenu(Menu* menu) override;
    // The pop-up menu chain being shown (its innermost menu); non-owning,
    // cleared when the menu closes or goes away.
    Menu* activeMenu = nullptr;

protected:
    Shell(Display* display, Shell* parent, int style, HWND handle, bool embedded);
    ~Shell() override;

    void createHandle() override;
    int widgetStyle() override;
    int widgetExtStyle() override;
    HWND widgetParent() override;
    void* createParam() override { return nullptr; }
    void enableWidget(bool enabled) override;
    void setBoundsDefer(int x, int y, int width, int height, UINT flags, bool defer) override;
    void releaseChildren(bool destroy) override;
    void releaseParent() override {}
    void releaseWidget() override;
    void releaseHandle() override;
    void destroyWidget() override;
    void registerControl() override;
    void deregister() override;
    void subclass() override;
    void unsubclass() override;

    virtual Result selectPalette(HPALETTE palette);
    // The height a trimmed shell's frame adds to an empty client area.
    int frameHeightLimit();
    void minimumLimits(int& width, int& height);

    static void initStatics();
    static inline WNDPROC dialogProc = nullptr;
    static constexpr int BRUSHES_SIZE = 32;

    HIMC imeContext = nullptr;
    int minWidth = -1;
    int minHeight = -1;
    std::vector<internal::win32::UniqueBrush> brushes;
    bool showWithParent = false;
    bool fullScreen = false;
    bool wasMaximized = false;
    WNDPROC foreignWindowProc = nullptr;
    HWND mdiClientWindow = nullptr;
    WeakRef<Control> lastActive;
    bool embedded_ = false;

    // Tool-tip windows and the registered tips (ShellToolTips.cpp). The two
    // windows are made mapped to this shell, their messages routed through
    // the toolkit; error 2 when the system gives none.
    virtual HWND createToolTipHandle();
    virtual HWND createBalloonTipHandle();
    HWND createTipWindow(DWORD tipStyle);
    void releaseToolTips();
    void releaseOwnedShells();
    static inline WNDPROC toolTipProc = nullptr;  // the tip class's own procedure
    HWND toolTipWindow = nullptr;
    HWND balloonTipWindow = nullptr;
    std::vector<Ref<ToolTip>> toolTips;  // entry i has tool id i + 108
    std::string toolTitle, balloonTitle;
    bool toolTitleSet = false, balloonTitleSet = false;
    int toolIcon = 0, balloonIcon = 0;
    int toolTrackId = -1, balloonTrackId = -1;
    // The text a tip reads after its request returns.
    std::wstring tipTextWide_;
    std::string tipTextAnsi_;
};

}  // namespace kit::widgets
