// The root of every window of the forms library.
//
// A control is a plain object first and a window second: every property can
// be set before the window exists, is kept in the object, and is applied when
// the window is created; afterwards the object's copy follows the window's
// notifications (trackWindowState). Children live in the child list's array
// until the parent has a window; from then on the child windows are the truth.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/base/DObject.h"
#include "forms/base/Interfaces.h"
#include "forms/base/Handles.h"
#include "forms/base/Message.h"
#include "forms/control/ControlTypes.h"
#include "forms/control/DragDropEvents.h"
#include "forms/drawing/Font.h"
#include "forms/drawing/Region.h"
#include "forms/menu/ContextMenu.h"
#include "forms/event/EventArgs.h"
#include "forms/event/HandlerList.h"
#include "kit/internal/win32/Handles.h"

namespace forms::form {
class Form;
}

namespace forms::control {

class Control;
class DropRegistration;
class DropTarget;

// A call waiting in some window's queue: what runs, on which control, with
// which words, and the window it was posted to.
struct PostedBlock {
    void (*fn)(Control* target, const uintptr_t* words, size_t count);
    kit::Ref<Control> target;
    std::vector<uintptr_t> words;
    HWND window = nullptr;
};

class Control : public base::DObject, public base::IWindow, public DragDropEvents {
public:
    using PostedCall = decltype(PostedBlock::fn);

    Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    ~Control() override;

    template <typename Args>
    using Event = event::HandlerList<Control, Args>;
    Event<event::EventArgs> backColorChanged, click, disposed, dockChanged, doubleClick, enabledChanged, fontChanged,
        foreColorChanged, gotFocus, handleCreated, handleDestroyed, lostFocus, move, parentChanged, resize, textChanged,
        visibleChanged, contextMenuChanged, systemColorsChanged, cursorChanged, rightToLeftChanged;
    Event<HelpEventArgs> helpRequested;
    Event<event::DragEventArgs> dragEnter, dragOver, dragDrop;
    Event<event::EventArgs> dragLeave;
    Event<event::QueryContinueDragEventArgs> queryContinueDrag;
    Event<event::GiveFeedbackEventArgs> giveFeedback;
    Event<ControlEventArgs> controlAdded, controlRemoved;
    Event<event::KeyEventArgs> keyDown, keyUp;
    Event<event::KeyPressEventArgs> keyPress;
    Event<event::MouseEventArgs> mouseDown, mouseEnter, mouseHover, mouseLeave, mouseMove, mouseUp, mouseWheel;
    Event<PaintEventArgs> paint;
    Event<LayoutEventArgs> layout;

    // ----- the child list -----

    class ControlCollection {
    public:
        explicit ControlCollection(Control& owner) : owner_(owner) {}
        ControlCollection(const ControlCollection&) = delete;
        ControlCollection& operator=(const ControlCollection&) = delete;

        size_t length() const;
        // The child at position i; null past the end.
        Control* at(size_t i) const;
        void add(Control* c);
        bool contains(const Control* c) const { return indexOf(c) != -1; }
        // With the owner's window, every direct child window counts (those of
        // other code too).
        int indexOf(const Control* c) const;
        void remove(Control* c);
        void removeAt(size_t i);
        // The children in list order (z-order once the owner has a window).
        std::vector<kit::Ref<Control>> items() const;

    private:
        friend class Control;
        // Array mode: drops c, keeping the others' order; false when absent.
        bool takeFromArray(const Control* c);
        Control& owner_;
        std::vector<kit::Ref<Control>> array_;  // used while the owner has no window
    };
    ControlCollection& controls() { return controls_; }
    const ControlCollection& controls() const { return controls_; }

    // ----- identity and window -----

    HWND handle() const override { return hwnd_; }
    // The window, created first when there is none.
    HWND getHandle();
    bool hasWindow() const { return hwnd_ != nullptr || isRecreating(); }

    // Answered to the registered control-name message.
    const std::string& name() const { return name_; }
    void setName(std::string value) { name_ = std::move(value); }

    std::string toString() const override { return text(); }
    bool opEquals(const kit::Object* other) const override;
    int opCmp(const kit::Object* other) const override;
    virtual bool equalsControl(const Control& other) const;
    virtual int compareControl(const Control& other) const;

    // ----- properties -----

    Bounds bounds() const { return bounds_; }
    Size clientSize() const { return clientSize_; }
    void setBounds(int x, int y, int width, int height) { setBoundsCore(x, y, width, height, BoundsSpecified::All); }
    void setLocation(int x, int y) { setBoundsCore(x, y, 0, 0, BoundsSpecified::Location); }
    void setSize(int width, int height) { setBoundsCore(0, 0, width, height, BoundsSpecified::Size); }
    virtual void setBoundsCore(int x, int y, int width, int height, BoundsSpecified specified);
    void setClientSize(int width, int height) { setClientSizeCore(width, height); }
    virtual void setClientSizeCore(int width, int height);
    // The area that docking fills.
    virtual Bounds displayRectangle() const { return {0, 0, clientSize_.width, clientSize_.height}; }

    virtual void setText(const std::string& value);
    virtual std::string text() const;

    bool visible() const { return has(CBits::Visible); }
    void setVisible(bool b) { setVisibleCore(b); }
    virtual void setVisibleCore(bool b);
    bool enabled() const { return !(style_ & WS_DISABLED); }
    void setEnabled(bool b);

    // Colours: the own one, else the parent's, else the system's.
    virtual Color backColor() const;
    virtual void setBackColor(Color c);
    virtual Color foreColor() const;
    virtual void setForeColor(Color c);
    // The font: the own one, else the parent's, else the stock GUI font. The
    // object lives as long as whoever set it keeps it set.
    virtual drawing::Font* font() const;
    virtual void setFont(kit::Ref<drawing::Font> f);
    static drawing::Font* defaultFont(ControlFont which = ControlFont::Default);
    bool hasOwnBackColor() const { return ownBackColor_.has_value(); }
    bool hasOwnForeColor() const { return ownForeColor_.has_value(); }
    bool hasOwnFont() const { return ownFont_.get() != nullptr; }
    bool hasOwnCursor() const { return ownCursor_.get() != nullptr; }
    HBRUSH backgroundBrush();
    void deleteBackgroundBrush();

    // The cursor over the control: the own one, else the parent's, else the arrow.
    virtual base::Cursor* cursor() const;
    void setCursor(kit::Ref<base::Cursor> c);
    static base::Cursor* defaultCursor();

    // Reading order: the own one unless Inherit, else the parent's, else No.
    // The window's WS_EX_RTLREADING follows the effective value.
    virtual RightToLeft rightToLeft() const;
    virtual void setRightToLeft(RightToLeft v);
    void setRightToLeftFlag(bool b) { setRightToLeft(b ? RightToLeft::Yes : RightToLeft::No); }

    // Back to the inherited (or default) value, through the setters.
    void resetBackColor() { setBackColor(Color::empty()); }
    void resetForeColor() { setForeColor(Color::empty()); }
    void resetFont() { setFont({}); }
    void resetCursor() { setCursor({}); }
    void resetRightToLeft() { setRightToLeft(RightToLeft::Inherit); }
    void resetText() { setText({}); }

    // The window's shape; a copy goes to the window (now, or when it is made).
    drawing::Region* region() const { return region_.get(); }
    void setRegion(kit::Ref<drawing::Region> r);

    // A reference the library keeps for its user and never reads; dispose drops it.
    kit::Object* reservedRef() const { return reservedRef_.get(); }
    void setReservedRef(kit::Ref<kit::Object> r) { reservedRef_ = std::move(r); }

    // Drops onto the control raise its drag events.
    void setAllowDrop(bool allow);
    bool allowDrop() const;
    DropTarget* dropTarget() const;

    // Shown by a right click or the menu key.
    menu::ContextMenu* contextMenu() const { return contextMenu_.get(); }
    virtual void setContextMenu(kit::Ref<menu::ContextMenu> m);

    virtual DockStyle dock() const { return dock_; }
    virtual void setDock(DockStyle v);
    // Distances to the anchored edges are kept when the parent is resized;
    // top and left by default.
    Anchor anchor() const { return anchor_; }
    void setAnchor(Anchor a);

    uint32_t style() const { return style_; }
    uint32_t exStyle() const { return exStyle_; }
    void setStyle(uint32_t s);
    void setExStyle(uint32_t s);
    uint32_t classStyle() const { return classStyle_; }
    void setClassStyle(uint32_t s) { classStyle_ = s; }
    bool getStyleBit(ControlStyles bits) const { return (ctrlStyle_ & static_cast<uint32_t>(bits)) != 0; }
    void setStyleBit(ControlStyles bits, bool on);
    bool wantsTabKey() const { return getStyleBit(ControlStyles::WantsTab); }
    bool has(CBits b) const { return (cbits_ & static_cast<uint32_t>(b)) != 0; }
    void setBit(CBits b, bool on);
    bool isRecreating() const { return has(CBits::Recreating); }
    bool isDisposed() const { return has(CBits::Disposed); }
    void markRecreating();

    // ----- the tree -----

    // Non-owning: the parent holds its children, never the other way round.
    Control* parent() const { return parent_.lock().get(); }
    void setParent(Control* p);
    int childIndex() const;
    Control* topLevelControl();
    form::Form* findForm();
    bool hasChildren() const;
    void createChildHandles();

    // ----- window life -----

    virtual void createParams(CreateParams& cp);
    virtual void createHandle();
    virtual void destroyHandle();
    virtual void recreateHandle();
    void recreateIfIdle();
    virtual void dispose() { disposeCore(true); }
    virtual void disposeCore(bool disposing);
    virtual Size defaultSize() const { return {0, 0}; }

    void invalidate() { redraw(true); }
    void redraw(bool withChildren);
    void redrawSelf();
    void updateFrame();

    // ----- layout -----

    void suspendLayout() { ++layoutSuspendCount_; }
    void resumeLayout(bool performNow);
    void performLayout(Control* affected, bool onlyWhenVisible);
    virtual void initLayout();
    virtual void onLayout(LayoutEventArgs& e);

    // ----- focus and keyboard navigation -----

    virtual bool focused() const;
    virtual void select(bool directed, bool forward);
    void selectNextControl(Control* start, bool forward, bool tabStopOnly, bool nested, bool wrap);
    void selectNextInContainer(form::Form& container, Control* start, bool forward, bool tabStopOnly, bool nested,
                               bool wrap);
    static void walkToNext(HWND root, form::Form& container, HWND start, const WalkRules& rules);
    // Visits w and its following siblings (and, nested, their children) that
    // are visible and enabled; false when the visitor or the budget stopped it.
    template <typename Visitor>
    static bool walkWindows(int& budget, bool nested, Visitor&& visit, HWND w);
    static constexpr int WalkBudget = 2000;  // windows per walk: a runaway tree ends as if complete
    static Control* controlOfWindow(HWND w);
    static Control* controlOfWindowOrAncestor(HWND w);
    static uint32_t modifierKeys();
    static bool isMnemonic(char32_t c, const std::string& text);
    // The key-state reader (GetKeyState-like); tests replace it because a
    // display without a window manager keeps no keyboard state.
    using KeyStateReader = SHORT (*)(int virtualKey);
    static void setKeyStateReader(KeyStateReader r);
    static bool isKeyDown(int virtualKey);
    virtual bool processMnemonic(char32_t) { return false; }

    // ----- messages -----

    // True when the window belongs to another thread than the caller's.
    [[nodiscard]] bool invokeRequired() const;
    // Runs fn(this, words) later, from the queue of the window's thread; may
    // be called from any thread. Throws "Must invoke with created handle"
    // without a window; false when the system refused the post.
    [[nodiscard]] bool delayInvoke(PostedCall fn, std::initializer_list<uintptr_t> words);
    static UINT invokeMessage();
    static constexpr WPARAM InvokePosted = 80;
    [[nodiscard]] static std::unique_ptr<PostedBlock> takePosted(LPARAM token);
    // The window is gone: the calls still waiting for it never arrive, and
    // are dropped with their hold on the control.
    static void dropPosted(HWND window);
    // The posted calls not yet run, of every window: an inspection.
    static size_t postedCount();
    static UINT controlNameMessage();

    // A message whose lParam is a record (a notification, an item to draw or
    // measure, a help request, a window's new place or limits, a style
    // change) that came without it: any program can send one so. There is
    // nothing to read: the library answers it 0 and passes it nowhere.
    static bool lacksRecord(const base::Message& m);
    // Runs for every message, also for one that a message filter consumed,
    // so the object's copy of the window's state stays true.
    void trackWindowState(base::Message& m);
    // The window was bound to this control at WM_NCCREATE / is gone after
    // WM_NCDESTROY (called by the common window procedure).
    void attachHandle(HWND h) { hwnd_ = h; }
    void detachHandle() { hwnd_ = nullptr; }
    // True when the message has been fully handled here.
    virtual bool preProcessMessage(base::Message&) { return false; }
    virtual void wndProc(base::Message& m);
    virtual void defWndProc(base::Message& m) { m.result = DefWindowProcW(m.hWnd, m.msg, m.wParam, m.lParam); }
    virtual void onReflectedMessage(base::Message& m);
    virtual bool processKeyEventArgs(base::Message& m);
    virtual void onWindowDestroyed() {}
    virtual uint32_t controlKind() const { return 0; }
    HWND childHandleAt(int x, int y) const;

    // ----- raisers -----

    virtual void onBackColorChanged(event::EventArgs& e);
    virtual void onForeColorChanged(event::EventArgs& e);
    virtual void onFontChanged(event::EventArgs& e);
    virtual void onRightToLeftChanged(event::EventArgs& e) { rightToLeftChanged.raise(this, e); }
    virtual void onClick(event::EventArgs& e) { click.raise(this, e); }
    virtual void onContextMenuChanged(event::EventArgs& e) { contextMenuChanged.raise(this, e); }
    virtual void onCursorChanged(event::EventArgs& e);
    virtual void onHelpRequested(HelpEventArgs& e) { helpRequested.raise(this, e); }
    void onDragEnter(event::DragEventArgs& e) override { dragEnter.raise(this, e); }
    void onDragOver(event::DragEventArgs& e) override { dragOver.raise(this, e); }
    void onDragDrop(event::DragEventArgs& e) override { dragDrop.raise(this, e); }
    void onDragLeave(event::EventArgs& e) override { dragLeave.raise(this, e); }
    void onQueryContinueDrag(event::QueryContinueDragEventArgs& e) override { queryContinueDrag.raise(this, e); }
    void onGiveFeedback(event::GiveFeedbackEventArgs& e) override { giveFeedback.raise(this, e); }
    virtual void onSystemColorsChanged(event::EventArgs& e) { systemColorsChanged.raise(this, e); }
    virtual void onDoubleClick(event::EventArgs& e) { doubleClick.raise(this, e); }
    virtual void onDockChanged(event::EventArgs& e);
    virtual void onEnabledChanged(event::EventArgs& e) { enabledChanged.raise(this, e); }
    virtual void onGotFocus(event::EventArgs& e) { gotFocus.raise(this, e); }
    virtual void onLostFocus(event::EventArgs& e) { lostFocus.raise(this, e); }
    virtual void onMove(event::EventArgs& e) { move.raise(this, e); }
    virtual void onResize(event::EventArgs& e) { resize.raise(this, e); }
    virtual void onTextChanged(event::EventArgs& e) { textChanged.raise(this, e); }
    virtual void onParentChanged(event::EventArgs& e) { parentChanged.raise(this, e); }
    virtual void onVisibleChanged(event::EventArgs& e);
    virtual void onControlAdded(ControlEventArgs& e) { controlAdded.raise(this, e); }
    virtual void onControlRemoved(ControlEventArgs& e) { controlRemoved.raise(this, e); }
    virtual void onKeyDown(event::KeyEventArgs& e) { keyDown.raise(this, e); }
    virtual void onKeyUp(event::KeyEventArgs& e) { keyUp.raise(this, e); }
    virtual void onKeyPress(event::KeyPressEventArgs& e) { keyPress.raise(this, e); }
    virtual void onMouseDown(event::MouseEventArgs& e) { mouseDown.raise(this, e); }
    virtual void onMouseUp(event::MouseEventArgs& e) { mouseUp.raise(this, e); }
    virtual void onMouseMove(event::MouseEventArgs& e) { mouseMove.raise(this, e); }
    virtual void onMouseEnter(event::MouseEventArgs& e) { mouseEnter.raise(this, e); }
    virtual void onMouseLeave(event::MouseEventArgs& e) { mouseLeave.raise(this, e); }
    virtual void onMouseHover(event::MouseEventArgs& e) { mouseHover.raise(this, e); }
    virtual void onMouseWheel(event::MouseEventArgs& e) { mouseWheel.raise(this, e); }
    virtual void onPaint(PaintEventArgs& e) { paint.raise(this, e); }
    virtual void onPaintBackground(PaintEventArgs& e);
    virtual void onHandleCreated(event::EventArgs& e);
    virtual void onHandleDestroyed(event::EventArgs& e) { handleDestroyed.raise(this, e); }
    virtual void onDisposed(event::EventArgs& e) { disposed.raise(this, e); }

    // Spare slots for subclasses: the library never calls them, and here
    // they do nothing (spareStop ends the program: no code may reach it).
    virtual void spareHookA(uintptr_t) {}
    virtual void spareHookB(uintptr_t) {}
    virtual void spareMessageHook(base::Message) {}
    [[noreturn]] virtual void spareStop();

protected:
    // The controls whose windows this one's window is made after (its
    // parent; a form adds its owner and its multiple-document parent).
    virtual void windowPrerequisites(std::vector<const Control*>& out) const;
    // Refuses with a FormsException a relation to `link` that would close a
    // ring: `link` is this control, or its window is made after this one's.
    void refuseCycleThrough(const Control* link) const;
    // Fills the create parameters and takes from them the caption (as the
    // kept text), the class style, the extended style and the style.
    void takeCreateParams(CreateParams& cp);
    // The clock of the dialog-code guard (GetTickCount); tests replace it.
    virtual uint32_t tickCount() const { return GetTickCount(); }
    void setOwnStyleBits(uint32_t set, uint32_t clear) { setStyle((style_ & ~clear) | set); }
    // The border bits of BorderStyle: none, WS_EX_CLIENTEDGE (3-D) or WS_BORDER (single).
    void applyBorderStyle(BorderStyle value);
    BorderStyle borderStyleFromBits() const;
    // The window is on its way out (its WM_DESTROY has come): destroying it
    // again from a handler of that end would send the end once more.
    bool windowEnding() const { return hwnd_ != nullptr && !has(CBits::HasWindow); }
    // The object's copy of the style only, the window left alone.
    void setStyleField(uint32_t s) { style_ = s; }
    // The client size kept for a window that does not exist yet.
    void setClientSizeFields(int width, int height) { clientSize_ = {width, height}; }
    // Subclasses with their own default size call this from their constructor.
    void applyDefaultSize() {
        Size d = defaultSize();
        setBoundsCore(0, 0, d.width, d.height, BoundsSpecified::Size);
    }

private:
    friend class ControlCollection;
    // What a step of wndProc did with a message: answered it, left it to the
    // default procedure, or did not take it (another step's message).
    enum class Dispatch { Handled, Default, NotMine };
    Dispatch dispatchLifecycle(base::Message& m);
    Dispatch dispatchPainting(base::Message& m);
    Dispatch dispatchReflected(base::Message& m);
    Dispatch dispatchInput(base::Message& m);
    Dispatch dispatchMouse(base::Message& m);
    void onGetDialogCode(base::Message& m);
    void onGetControlName(base::Message& m);
    void onPaintMessage(base::Message& m);
    void onEraseBackground(base::Message& m);
    void onWindowPosChanged(base::Message& m);
    void onMouseMoveMessage(base::Message& m);
    void onLeftButtonUp(base::Message& m);
    void reflectTo(HWND child, base::Message& m);
    void onContextMenuMessage(base::Message& m);
    void sendToChildren(const base::Message& m);
    void onSetCursor(base::Message& m);
    void layoutDocked(Control& child, Bounds& area);
    void layoutAnchored(Control& child);
    void rememberAnchorDistances();
    // The inherited values, compared before and after a move.
    struct Ambient {
        Color back, fore;
        drawing::Font* font;
        base::Cursor* cursor;
        RightToLeft rightToLeft;
    };
    Ambient ambient() const { return {backColor(), foreColor(), font(), cursor(), rightToLeft()}; }
    // After a move: raises each inherited value in which the new parent (the
    // control itself without one) differs from `before`, the old parent's.
    void raiseAmbientChanges(const Ambient& before);
    // Tells every descendant that inherits the value of `Get` and now shows
    // this control's value, through `Raise`.
    template <auto Get, auto HasOwn, auto Raise>
    void handDown();
    // The reading order reaches the window style of this control and of every
    // descendant that inherits it.
    void handDownRightToLeft();
    void applyReadingOrder();
    bool hasOwnRightToLeft() const { return ownRightToLeft_ != RightToLeft::Inherit; }
    // This control and its descendants, in tree order.
    std::vector<kit::Ref<Control>> subtree();
    // Destroys the window and its descendants' and keeps what they showed
    // (text, children, visibility), as a re-creation does.
    void destroyWindowKeepingState();
    // Holds a window whose control waits for a parent without a window.
    void park();
    void reparentWindow(HWND newParent);
    void applyRegion();

    HWND hwnd_ = nullptr;
    std::string name_ = "forms.control.Control";
    uint32_t dialogCodeClock_ = 0;  // runs ahead of the real clock by 50 ms per dialog-code query
    // Quiet: no query within the last second (the clock is not read);
    // Counting: the clock counts the queries; Tripped: one was swallowed.
    enum class DialogCodeGuard : uint8_t { Quiet, Counting, Tripped };
    DialogCodeGuard dialogCodeGuard_ = DialogCodeGuard::Quiet;
    DockStyle dock_ = DockStyle::None;
    Anchor anchor_ = Anchor::TopLeft;
    AnchorDistances anchorDistances_{};
    std::optional<Color> ownBackColor_, ownForeColor_;
    kit::Ref<drawing::Font> ownFont_;
    kit::Ref<menu::ContextMenu> contextMenu_;
    kit::Ref<base::Cursor> ownCursor_;
    kit::Ref<drawing::Region> region_;
    kit::Ref<kit::Object> reservedRef_;
    RightToLeft ownRightToLeft_ = RightToLeft::Inherit;
    std::unique_ptr<DropRegistration> dropRegistration_;
    Bounds bounds_{};
    Size clientSize_{};
    kit::WeakRef<Control> parent_;
    ControlCollection controls_{*this};
    std::string cachedText_;
    uint32_t ctrlStyle_ = static_cast<uint32_t>(ControlStyles::StandardClick | ControlStyles::StandardDoubleClick);
    // The brush painted with: the control's own (also held by ownBrush_, state
    // bit OwnBrush set) or a shared system brush; none while the parent's is
    // painted with.
    HBRUSH backBrush_ = nullptr;
    kit::internal::win32::UniqueBrush ownBrush_;
    // The bit says whether the control owns a brush, and an owned brush is
    // the one painted with.
    bool brushStateHolds() const;
    int layoutSuspendCount_ = 0;
    uint32_t style_ = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    uint32_t exStyle_ = 0;
    uint32_t classStyle_ = CS_DBLCLKS;
    uint32_t cbits_ = static_cast<uint32_t>(CBits::Visible | CBits::VisualStyles | CBits::Reserved);
};

template <typename Visitor>
bool Control::walkWindows(int& budget, bool nested, Visitor&& visit, HWND w) {
    for (; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (budget == 0) return false;
        --budget;
        auto s = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
        if ((s & WS_VISIBLE) && !(s & WS_DISABLED)) {
            if (!visit(w)) return false;
            if (nested && !walkWindows(budget, nested, visit, GetWindow(w, GW_CHILD))) return false;
        }
    }
    return true;
}

}  // namespace forms::control
