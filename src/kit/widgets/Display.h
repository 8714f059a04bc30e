// The toolkit's connection to the window system for one user-interface
// thread, and that thread's graphics device.
//
// A display owns what the windows of its thread share: the two window
// classes and the window procedure, the control table that maps a window
// handle to its control (through the window property "KIT_OBJECT_INDEX"),
// the event loop with its deferred events, listeners and filters, the hidden
// window with the timers, the two hooks on its thread, and the queue through
// which other threads run code on it (the Synchronizer).
//
// There is at most one display per thread. Its operations must be called on
// that thread (error 22 otherwise); the ones callable from any thread are
// getCurrent, getDefault, findDisplay, getThread, getSyncThread,
// isValidThread, asyncExec, syncExec, wake and isDisposed. Those and the
// static registry serialise on the device class monitor.
//
// Ownership: the static registry of live displays holds each display until
// it is disposed; the control table holds each control while its window is
// registered. Widgets point back at their display without owning it.
//
// Exceptions thrown by listeners inside window procedures, hooks and timers
// are parked at the native boundary and thrown again by readAndDispatch (or
// sleep) once the system call returns.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/internal/win32/Com.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/Messages.h"
#include "kit/kithelper/Object.h"
#include "kit/kithelper/Runnable.h"
#include "kit/kithelper/Thread.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/EventTable.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Monitor.h"
#include "kit/widgets/Synchronizer.h"

namespace kit::graphics {
class Color;
class Cursor;
class Image;
class ImageData;
class Resource;
}  // namespace kit::graphics

namespace kit::widgets {

class ImageList;
class Control;
class Menu;
class MenuItem;
class Monitor;
class Shell;
class Tray;
class Widget;

// A native modal dialog open over a shell. The toolkit has no dialog class
// of its own: code that runs one registers it with Display::setModalDialog,
// and activation and Control::isActive then treat its parent shell as the
// modal one.
class ModalDialog : public Object {
public:
    virtual Shell* getParent() = 0;
};

class Display : public graphics::Device {
public:
    // The display's private window messages (numbered with the toolkit's
    // others in kit/internal/win32/Messages.h).
    static constexpr UINT MSG_KEY = internal::win32::messages::DISPLAY_KEY;
    static constexpr UINT MSG_DESTROY = internal::win32::messages::DISPLAY_DESTROY;
    static constexpr UINT MSG_TRAYICON = internal::win32::messages::DISPLAY_TRAYICON;
    static constexpr UINT MSG_NULL = internal::win32::messages::DISPLAY_NULL;
    static constexpr UINT MSG_RUNASYNC = internal::win32::messages::DISPLAY_RUNASYNC;

    static constexpr int GROW_SIZE = 1024;  // control table step
    static constexpr UINT_PTR SETTINGS_ID = 100;
    static constexpr UINT SETTINGS_DELAY = 2000;
    static constexpr int FIRST_TIMER_ID = 101;

    // Keyed-data names of the two switches of the idle hook.
    static constexpr std::string_view RUN_MESSAGES_IN_IDLE_KEY = "org.quillory.kit.internal.win32.runMessagesInIdle";
    static constexpr std::string_view RUN_MESSAGES_IN_MESSAGE_PROC_KEY = "kit.internal.win32.runMessagesInMessageProc";

    ~Display() override;

    // ---- Creation, thread, registry ---------------------------------------
    // A new display bound to the calling thread; error 22 when the thread
    // has one already.
    static Ref<Display> newDisplay(const graphics::DeviceData* data = nullptr);
    static Ref<Display> getCurrent();
    // Made on the calling thread on first use.
    static Ref<Display> getDefault();
    static Ref<Display> findDisplay(const kithelper::Thread* thread);

    bool isValidThread() const;
    Ref<kithelper::Thread> getThread() const;
    // Error 24 after release, 22 from another thread, 45 once disposed.
    void checkDevice(std::source_location where = std::source_location::current()) const override;
    [[noreturn]] virtual void error(ErrorCode code, std::source_location where = std::source_location::current()) const;

    // ---- Data ---------------------------------------------------------------
    virtual Ref<Object> getData() const;
    virtual void setData(Ref<Object> value);
    virtual Ref<Object> getKeyedData(std::string_view key) const;
    // A null value removes the key.
    virtual void setKeyedData(std::string_view key, Ref<Object> value);

    // ---- Closing and disposal -------------------------------------------------
    // Sends Close to the display's filters and listeners; disposes unless
    // one of them set doit false.
    virtual void close();
    // Runs `runnable` when the display is released, after its shells.
    virtual void disposeExec(Ref<kithelper::Runnable> runnable);
    void dispose() override;

    // ---- Window classes and control table ---------------------------------------
    virtual void addControl(HWND handle, Control* control);
    // The control that was mapped, or null.
    virtual Ref<Control> removeControl(HWND handle);
    // The control of exactly this window.
    virtual Control* getControl(HWND handle);
    // The control of this window or its nearest toolkit ancestor.
    virtual Control* findControl(HWND handle);
    virtual Widget* findWidget(HWND handle);
    virtual Widget* findWidgetByItem(HWND handle, intptr_t id);
    virtual Widget* findWidgetByControlItem(Widget* widget, intptr_t id);
    // Every live shell, each once, in control-table order.
    // Held, so a shell that only the control table keeps stays valid while
    // the caller works through the list (disposing one may free another).
    virtual std::vector<Ref<Shell>> getShells();
    static WNDPROC getWindowProc() { return &windowProcCallback; }
    virtual LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // The class name in UTF-8; `windowClass` holds the wide form.
    virtual std::string getWindowClass() const;

    // ---- Event loop ---------------------------------------------------------------
    // One step: at most one message, then the deferred events; without a
    // message, one queued runnable. True when something was done.
    virtual bool readAndDispatch();
    // Waits for the next message; at once when runnables are queued.
    virtual bool sleep();
    // Any thread: wakes the display's thread from sleep.
    virtual void wake();
    virtual void wakeThread();
    // Defers an event until the current message has been handled.
    virtual void postEvent(Ref<Event> event);
    virtual bool runDeferredEvents();
    virtual void addPopup(Menu* menu);
    virtual void removePopup(Menu* menu);
    virtual bool runPopups();
    virtual void addBar(Menu* menu);
    virtual void removeBar(Menu* menu);
    virtual void drawMenuBars();
    // True when a keyboard translation consumed the message.
    virtual bool filterMessage(MSG* msg);
    virtual bool translateAccelerator(MSG* msg, Control* control);
    virtual bool translateMnemonic(MSG* msg, Control* control);
    virtual bool translateTraversal(MSG* msg, Control* control);
    virtual void addListener(EventType type, Listener* listener);
    virtual void removeListener(EventType type, Listener* listener);
    virtual void addFilter(EventType type, Listener* listener);
    virtual void removeFilter(EventType type, Listener* listener);
    virtual bool filterEvent(Event* event);
    virtual bool filters(EventType type) const;
    // Sends a display event (Close, Dispose, Settings); a null event is made
    // only when someone listens.
    virtual void sendEvent(EventType type, Ref<Event> event);
    // Any thread.
    virtual void asyncExec(Ref<kithelper::Runnable> runnable);
    virtual void syncExec(Ref<kithelper::Runnable> runnable);
    virtual bool runAsyncMessages(bool all);
    virtual int getMessageCount();
    virtual Ref<Synchronizer> getSynchronizer();
    virtual void setSynchronizer(Ref<Synchronizer> synchronizer);
    virtual Ref<kithelper::Thread> getSyncThread();
    virtual void update();

    // ---- Hidden window, timers, hooks --------------------------------------------
    virtual LRESULT messageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs `runnable` once after `milliseconds`; a negative delay cancels it.
    virtual void timerExec(int milliseconds, Ref<kithelper::Runnable> runnable);
    virtual bool runTimer(UINT_PTR id);
    virtual LRESULT msgFilterProc(int code, WPARAM wParam, LPARAM lParam);
    virtual LRESULT foregroundIdleProc(int code, WPARAM wParam, LPARAM lParam);
    // The keyboard hook of an embedded window of another thread.
    virtual LRESULT getMsgProc(int code, WPARAM wParam, LPARAM lParam);
    // Installs that hook on the thread of a hosted foreign window; this
    // display then receives its key messages.
    void hookEmbedded(DWORD foreignThreadId);
    virtual bool isXMouseActive();
    static LRESULT CALLBACK getMsgCallback(int code, WPARAM wParam, LPARAM lParam);

    // ---- The system tray (DisplayTray.cpp) -------------------------------------------
    // The one tray, made on first request.
    virtual Ref<Tray> getSystemTray();
    // The tray tells its display it is gone.
    void forgetTray(Tray* tray);
    // A tray icon's notification, to the item with its id (wParam).
    LRESULT trayMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // The task bar restarted: every icon is added again.
    void recreateTrayItems();
    int nextTrayId = 0;  // the id of the next tray icon

    // ---- Focus, modality, time (the parts the widgets need now) --------------------
    virtual Control* getFocusControl();
    virtual Control* getFocusControlInternal();
    virtual Shell* getActiveShell();
    virtual int getLastEventTime();
    virtual void setModalShell(Shell* shell);
    virtual void clearModal(Shell* shell);
    virtual Shell* getModalShell();
    HFONT getSystemFontHandle();

    // ---- Device -------------------------------------------------------------------------
    // The message font of the system (what dialogs and controls show text in).
    Ref<graphics::Font> getSystemFont() override;
    HDC internalNewGC(graphics::GCData* data) override;
    void internalDisposeGC(HDC hdc, graphics::GCData* data) override;

    // ---- State shared with the widgets -------------------------------------------------
    std::wstring windowClass;  // "KIT_Window<n>"
    std::wstring windowShadowClass;  // "KIT_WindowShadow<n>"
    DWORD threadId = 0;
    HWND hwndMessage = nullptr;  // the hidden window
    EventType focusEvent = EventType::None;  // focus change being delivered
    Control* focusControl = nullptr;  // the control the toolkit last focused (non-owning)
    std::vector<Shell*> modalShells;  // open modal shells, oldest first (non-owning)
    bool runMessages = true;
    bool runMessagesInIdle = false;
    bool runMessagesInMessageProc = true;
    bool runDragDrop = true;
    bool dragCancelled = false;
    bool ignoreNextKey = false;
    bool accelKeyHit = false;
    int lastKey = 0, lastChar = 0;
    bool lastKeyVirtual = false, lastCharNul = false, lastKeyDead = false;
    bool menuMnemonicHit = false;
    int wheelRemainder = 0;
    // Set while the toolkit itself moves a window in the z-order (a tip made
    // topmost) or lets a focus-follows-mouse deactivation through: shells
    // then keep their active look and their place.
    bool lockActiveWindow = false;
    // Key forwarding for an embedded window of another thread.
    internal::win32::UniqueHook msgHook;
    HWND embeddedHwnd = nullptr;
    int hitCount = 0;

    // While a table redraws, a list's requests to its parent for the text of
    // cells in columns scrolled out of sight are answered empty by the window
    // procedure, without asking the table: only what shows is filled. The
    // table holds one of these around the redraw; its end clears the shortcut
    // however the redraw is left. Scopes do not nest: any end clears it.
    class ShownColumnsScope {
    public:
        // `parent` is the window the list notifies; `shown` has one entry per
        // column, false for a column out of sight.
        ShownColumnsScope(Display* display, HWND parent, std::vector<bool> shown);
        ~ShownColumnsScope();
        ShownColumnsScope(const ShownColumnsScope&) = delete;
        ShownColumnsScope& operator=(const ShownColumnsScope&) = delete;

    private:
        Display* display_;  // non-owning: the table's display outlives its redraw
    };

    // Message ids registered at init.
    static inline UINT TaskbarCreatedMessage = 0;
    Ref<Tray> tray_;  // the system tray once made
    static inline UINT RestoreCaretMessage = 0;
    static inline UINT DragImageMessage = 0;
    // The global atom naming the control-table property.
    static ATOM ObjectIndexAtom();
    // Start-up information for windows shown before the first loop step;
    // null afterwards.
    static const STARTUPINFOW* StartupInfo();
    // Drops the start-up information: a window state the program chose
    // replaces the one the program was started with.
    static void forgetStartupInfo();

    // Inspection for tests: registry, table and timer slots, queues.
    static int registrySlots();
    int controlTableSize() const { return static_cast<int>(controlTable_.size()); }
    int timerSlots() const { return static_cast<int>(timerList_.size()); }
    const std::vector<int>& timerIds() const { return timerIds_; }
    const std::vector<Menu*>& pendingPopups() const { return popups_; }
    int eventQueueSize() const { return static_cast<int>(eventQueue_.size()); }
    // What the display holds for its widgets and callers: used slots only
    // (the tables keep the slots they grew).
    struct Holdings {
        int controls = 0;  // the control table
        int timers = 0;  // timerExec runnables
        int disposeRunnables = 0;  // disposeExec runnables
        int events = 0;  // deferred events
        int popUps = 0;  // pop-up menus waiting to show
        int menuBars = 0;
        int menuItems = 0;  // the menu item table
        int filters = 0;
        int listeners = 0;
        int dataKeys = 0;  // setData(key, value)
    };
    Holdings holdings() const;

protected:
    Display() = default;

    void create(const graphics::DeviceData* data) override;
    void init() override;
    void releaseDevice() override;
    void destroy() override;
    virtual void checkSubclass() {}
    virtual void createDisplay(const graphics::DeviceData* data) {}
    virtual void destroyDisplay() {}
    virtual void releaseDisplay();

private:
    // Errors name `where`, the caller's place by default.
    static void checkDisplay(const kithelper::Thread* thread, bool multiple,
                             std::source_location where = std::source_location::current());
    static void registerDisplay(Display* display);
    static void deregisterDisplay(Display* display);
    static void initStatics();
    static Display* forWindowClass(HWND hwnd);

    static LRESULT CALLBACK windowProcCallback(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK messageProcCallback(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK embeddedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK msgFilterCallback(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK foregroundIdleCallback(int code, WPARAM wParam, LPARAM lParam);

    void registerClass(const std::wstring& name, UINT style);
    void embeddedKey(WPARAM wParam, LPARAM lParam);
    void activateModal();
    // The control table read from another thread: takes the table lock and
    // leaves the caches alone.
    bool hasControlForeign(HWND handle);
    Control* tableEntry(HWND handle) const;

    Ref<kithelper::Thread> thread_;
    bool threadAdopted_ = false;  // thread_ was made for this display (Thread::endAdoption)
    MSG msg_{};
    MSG hookMsg_{};
    Ref<EventTable> eventTable_;
    Ref<EventTable> filterTable_;
    std::vector<Ref<Event>> eventQueue_;
    std::vector<Menu*> popups_;  // non-owning; a menu removes itself when it goes
    std::vector<Menu*> bars_;

    // Control table: slot i holds a control; indexTable_ links the free slots
    // (-1 ends the list, -2 marks a used slot). Written on the display's
    // thread under controlLock_, which a hook on another thread takes to read.
    std::mutex controlLock_;
    std::vector<Ref<Control>> controlTable_;
    std::vector<int> indexTable_;
    int freeSlot_ = -1;

    // The last N answers of the control table, newest first, since each
    // table lookup is a window-property read, a Wine server round trip. An
    // answer is a control, or null for a window known to have no entry.
    template <size_t N>
    class ControlCache {
    public:
        // The answer remembered for the window, if any; a hit becomes the newest.
        std::optional<Control*> find(HWND hwnd) {
            if (!hwnd) return std::nullopt;
            for (size_t i = 0; i < N; ++i) {
                if (entries_[i].hwnd != hwnd) continue;
                std::rotate(entries_.begin(), entries_.begin() + i, entries_.begin() + i + 1);
                return entries_[0].control;
            }
            return std::nullopt;
        }
        // The newest answer only, if it is the window's.
        std::optional<Control*> findNewest(HWND hwnd) const {
            if (!hwnd || entries_[0].hwnd != hwnd) return std::nullopt;
            return entries_[0].control;
        }
        // The window's answer becomes the newest; the oldest drops out.
        void remember(HWND hwnd, Control* control) {
            std::move_backward(entries_.begin(), entries_.end() - 1, entries_.end());
            entries_[0] = Entry{hwnd, control};
        }
        void forget() { entries_.fill(Entry{}); }
        void forget(HWND hwnd) {
            for (Entry& entry : entries_) {
                if (entry.hwnd == hwnd) entry = Entry{};
            }
        }

    private:
        struct Entry {
            HWND hwnd = nullptr;
            Control* control = nullptr;  // non-owning: removeControl forgets every answer
        };
        std::array<Entry, N> entries_{};
    };
    // The windows the window procedure last handled: messages come in runs to
    // one window, or to a control and its parent in turns (a notification to
    // the parent, then messages back to the control). Answers are not checked
    // with Control::ownsHandle, since a control gets the messages of every
    // window registered under it; getControl reads only the newest, the
    // window whose message is being handled, and asks ownsHandle itself.
    ControlCache<2> dispatched_;
    // getControl's last answer, a control that owns its window.
    ControlCache<1> lookedUp_;
    // The last window that has no entry. A native control being destroyed
    // notifies its parent once per item after the parent left the table.
    ControlCache<1> absent_;
    // The shortcut a ShownColumnsScope sets: the window the list notifies and
    // which of its columns show. Empty while no table redraws.
    struct ShownColumns {
        HWND parent = nullptr;
        std::vector<bool> shown;
    };
    std::optional<ShownColumns> shownColumns_;
    // True for a list's request to `hwnd` for the text of a cell that the
    // shortcut answers empty.
    bool hidesCell(HWND hwnd, LPARAM lParam) const;

    internal::win32::UniqueHook filterHook_;
    internal::win32::UniqueHook idleHook_;
    Ref<Synchronizer> synchronizer_;
    std::vector<Ref<kithelper::Runnable>> disposeList_;
    std::exception_ptr disposeFailure_;  // the first dispose runnable's failure, raised by dispose
    std::vector<int> timerIds_;
    std::vector<Ref<kithelper::Runnable>> timerList_;
    int nextTimerId_ = FIRST_TIMER_ID;
    Ref<Object> data_;
    std::vector<std::string> keys_;
    std::vector<Ref<Object>> values_;
    internal::win32::OleInit ole_;
    LOGFONTW lfSystemFont_{};  // what the system font was made from
    bool hasLfSystemFont_ = false;

public:
    // ---- Menus: item ids and image conversions ---------------------------------------
    // Menu items are numbered 108 plus their slot in the item table; the
    // table grows by 64 and never shrinks.
    static constexpr int ID_START = 108;
    virtual void addMenuItem(MenuItem* item);
    virtual MenuItem* getMenuItem(int id);
    virtual void removeMenuItem(MenuItem* item);
    int menuItemSlots() const { return static_cast<int>(items_.size()); }

    // A 32-bit top-down DIB of the image with premultiplied transparency
    // (an icon's mask, a global alpha, alpha data or a transparent pixel).
    static internal::win32::UniqueBitmap create32bitDIB(graphics::Image* image);
    // A 32-bit DIB of the bitmap whose alpha bytes come from the given
    // values; the colours are left as they are.
    static internal::win32::UniqueBitmap create32bitDIBFromBitmap(HBITMAP bitmap, int alpha,
                                                                  const std::vector<uint8_t>& alphaData,
                                                                  int transparentPixel);
    // An icon image made from a bitmap or icon image.
    static Ref<graphics::Image> createIcon(graphics::Image* image);
    // A 1-bit mask of the alpha data (transparent where alpha is 127 or
    // less), stretched to the given size.
    static internal::win32::UniqueBitmap createMaskFromAlpha(graphics::ImageData* data, int destWidth, int destHeight);

private:
    std::vector<Ref<Object>> items_;  // MenuItem or null, by id - ID_START
    // ---- Keys, clicks, synthetic input, cursor, coordinates and monitors ----------------
public:
    // Virtual key <-> toolkit key code through the key table; 0 when absent.
    static int translateKey(int key);
    static int untranslateKey(int key);
    // The character a virtual key gives with the current keyboard state, 0 if none.
    virtual int asciiKey(int key);
    // The character of a key with only Shift down, 0 if none.
    virtual int shiftedKey(int key);
    // The control character of a character ('a' -> 1); others unchanged.
    virtual int controlKey(int key);
    // The character of a numeric-keypad key, 0 for other keys.
    virtual int numpadKey(int key);
    // Text is UTF-16 at the system boundary: these leave the character as it is.
    static int mbcsToWcs(int ch, int codePage) { return ch; }
    static int mbcsToWcsChar(int ch) { return ch; }
    static int wcsToMbcs(int ch, int codePage) { return ch; }
    static int wcsToMbcsChar(int ch) { return ch; }
    // Line feeds become CR LF, unless the text already uses CR LF.
    static std::string withCrLf(std::string_view text);
    // The click count of a button message (1 single, 2 double, ...).
    virtual int getClickCount(EventType type, int button, HWND hwnd, LPARAM lParam);
    // The button of the last press the click counting saw; 0 before any.
    int getLastButton() const { return lastButton_; }
    // Any thread: synthesizes a key or mouse input; false when nothing was posted.
    virtual bool postInputEvent(Event* event);
    virtual graphics::Point getCursorLocation();
    virtual void setCursorLocation(const graphics::Point* point);
    virtual void setCursorLocationXY(int x, int y);
    virtual Control* getCursorControl();
    virtual void beep();
    virtual void setModalDialog(Ref<Object> dialog);
    virtual Ref<Object> getModalDialog();
    // The parent shell of the registered modal dialog; null without one.
    Shell* getModalDialogParent();
    // The theme of the class "EDIT", opened on first use.
    HTHEME getEditTheme();

    // Coordinates: null stands for the screen.
    virtual graphics::Point mapPoint(Control* from, Control* to, const graphics::Point* point);
    virtual graphics::Point mapXY(Control* from, Control* to, int x, int y);
    virtual graphics::Rectangle mapRectangle(Control* from, Control* to, const graphics::Rectangle* rectangle);
    virtual graphics::Rectangle mapBounds(Control* from, Control* to, int x, int y, int width, int height);
    graphics::Rectangle getBounds() override;
    graphics::Rectangle getClientArea() override;
    virtual std::vector<Ref<Monitor>> getMonitors();
    virtual Ref<Monitor> getPrimaryMonitor();
    virtual int monitorEnumProc(HMONITOR hMonitor, HDC hdc, RECT* rect);
    static BOOL CALLBACK monitorEnumCallback(HMONITOR hMonitor, HDC hdc, RECT* rect, LPARAM data);

    // Translation state of the key and mouse messages in progress.
    int lastMousePos = 0;  // packed screen point of the last reported move
    bool captureChanged = false;  // the capture moved while a message was handled
    int nextToolTipId = 0;  // the last id given to a tool of a control's own tip window
    bool extraButtonsSeen = false;  // an XBUTTON was pressed once in this process

private:
    BYTE keyboard_[256] = {};
    RECT clickRect_{};
    int clickCount_ = 0;
    int lastTime_ = 0;
    int lastButton_ = 0;
    HWND lastClickHwnd_ = nullptr;
    Ref<Object> modalDialog_;
    std::vector<Ref<Monitor>> monitors_;  // filled only while enumerating
    int monitorCount_ = 0;
    struct ThemeCloser {
        void operator()(void* theme) const;
    };
    std::unique_ptr<void, ThemeCloser> editTheme_;

    // ---- System colours, images, cursors, themes, shared image lists, settings ----------
public:
    static constexpr int RESOURCE_SIZE = 27;  // growth step of the superseded resources
    // Colours 17 to 35 follow the system scheme; the others are the device's.
    Ref<graphics::Color> getSystemColor(int id) override;
    // The message icons by KIT::ICON_* id; null for other ids.
    virtual Ref<graphics::Image> getSystemImage(int id);
    // One shared cursor per style 0..21; null outside.
    virtual Ref<graphics::Cursor> getSystemCursor(int id);
    // The 8 x 8 sort indicators for KIT::UP and KIT::DOWN; null otherwise.
    virtual Ref<graphics::Image> getSortImage(int direction);
    HTHEME getButtonTheme();
    HTHEME getExplorerBarTheme();
    HTHEME getScrollBarTheme();
    HTHEME getTabTheme();
    // Closes every theme handle; the next request opens them again.
    void closeThemes();
    // Shared image lists of one style and size, counted by their users.
    virtual Ref<ImageList> getImageList(int style, int width, int height);
    virtual Ref<ImageList> getToolBarImageList(int style, int width, int height);
    virtual Ref<ImageList> getToolBarHotImageList(int style, int width, int height);
    virtual Ref<ImageList> getToolBarDisabledImageList(int style, int width, int height);
    virtual void releaseImageList(ImageList* list);
    virtual void releaseToolBarImageList(ImageList* list);
    virtual void releaseToolBarHotImageList(ImageList* list);
    virtual void releaseToolBarDisabledImageList(ImageList* list);
    // A change of system settings: cached resources are superseded (kept
    // alive until release, since widgets may hold them), controls refresh,
    // listeners hear Settings, and controls on the old font take the new one.
    virtual void runSettings();
    virtual void saveResources();
    virtual void updateImages();
    virtual int getIconDepth();
    virtual std::vector<graphics::Point> getIconSizes();
    virtual std::vector<graphics::Point> getCursorSizes();
    virtual bool getHighContrast();
    virtual int getDismissalAlignment();
    virtual int getDoubleClickTime();
    static std::string getFontName(const LOGFONTW& font);
    // A decimal value stored as text (REG_SZ); `fallback` when it is missing
    // or not a number.
    static int readRegistryNumber(HKEY key, const wchar_t* name, int fallback);
    // Inspection for tests.
    int supersededResources() const { return static_cast<int>(resources_.size()); }

private:
    using ImageListCache = std::vector<Ref<ImageList>>;
    static Ref<ImageList> getCachedImageList(ImageListCache& cache, int style, int width, int height);
    static void releaseCachedImageList(ImageListCache& cache, ImageList* list);
    HTHEME openTheme(std::unique_ptr<void, ThemeCloser>& slot, const wchar_t* name);
    // What the display's release disposes of this block.
    void releaseAppearance();

    Ref<graphics::Image> errorImage_, infoImage_, questionImage_, warningIcon_;
    std::vector<Ref<graphics::Cursor>> cursors_;
    Ref<graphics::Image> upArrow_, downArrow_;
    std::vector<Ref<graphics::Resource>> resources_;
    std::unique_ptr<void, ThemeCloser> buttonTheme_, explorerBarTheme_, scrollBarTheme_, tabTheme_;
    ImageListCache imageList_, toolImageList_, toolHotImageList_, toolDisabledImageList_;
};

}  // namespace kit::widgets
