// The library's top-level window: caption, border style, start position,
// owner, accept and cancel buttons, the keyboard filter, the closing and
// activation events, and modal dialogs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "forms/base/Interfaces.h"
#include "forms/control/ContainerControl.h"
#include "forms/drawing/Image.h"
#include "forms/event/EventArgs.h"
#include "forms/event/HandlerList.h"
#include "forms/form/MdiClient.h"
#include "forms/menu/MainMenu.h"
#include "kit/internal/win32/Handles.h"

namespace forms::form {

using control::Bounds;

// Where a form goes when its window is first created.
enum class FormStartPosition : uint8_t {
    CenterParent = 0,  // on the owner form when it is visible, kept inside the work area
    CenterScreen = 1,  // on the primary screen's work area
    Manual = 2,  // the form's own location
    DefaultBounds = 3,  // the system picks location and size
    DefaultLocation = 4,  // the system picks the location
};

enum class FormBorderStyle : uint8_t {
    None = 0,
    Fixed3D = 1,
    FixedSingle = 2,
    FixedDialog = 3,
    Sizable = 4,
    FixedToolWindow = 5,
    SizableToolWindow = 6,
};

enum class FormWindowState : uint8_t { Maximized = 0, Minimized = 1, Normal = 2 };

// How the document windows of a multiple-document form are arranged.
enum class MdiLayout : uint8_t { ArrangeIcons = 0, Cascade = 1, TileHorizontal = 2, TileVertical = 3 };

// A dialog's outcome; 0 means none.
enum DialogResult : int { None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

class Form;

// The form's keyboard behaviour: shortcuts, Enter and Escape, arrows and Tab,
// mnemonics, and the default button following clicks. Registered with the
// message loop while the form's window exists.
class FormMessageFilter : public base::IMessageFilter {
public:
    explicit FormMessageFilter(Form& f) : form_(f) {}
    bool preFilterMessage(base::Message& m) override;

private:
    bool tryMnemonic(HWND w, char32_t c);
    bool mnemonics(base::Message& m);
    Form& form_;
};

class Form : public control::ContainerControl, public base::IDialogResult {
public:
    Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    ~Form() override;

    template <typename Args>
    using Event = event::HandlerList<Form, Args>;
    Event<event::EventArgs> activated;
    Event<event::EventArgs> deactivated;
    Event<event::CancelEventArgs> closing;
    Event<event::EventArgs> closed;
    Event<event::EventArgs> loaded;

    // ----- creation and placement -----

    void createParams(control::CreateParams& cp) override;
    // Creates the window (once), placed by the start position.
    void createHandle() override;
    void destroyHandle() override;
    // Creates the window if needed and shows it.
    void show() { setVisible(true); }
    void setVisibleCore(bool b) override;

    FormStartPosition startPosition() const { return startPosition_; }
    void setStartPosition(FormStartPosition p) { startPosition_ = p; }

    void setBoundsCore(int x, int y, int width, int height, control::BoundsSpecified specified) override;
    void setClientSizeCore(int width, int height) override;
    control::Size defaultSize() const override { return {DefaultWidth, DefaultHeight}; }
    control::Color backColor() const override;

    FormBorderStyle formBorderStyle() const;
    void setFormBorderStyle(FormBorderStyle value);
    void setControlBox(bool on);
    void setMinimizeBox(bool on);
    void setMaximizeBox(bool on);
    void setShowInTaskbar(bool on);
    FormWindowState windowState() const;

    // The owning form: its window is this one's owner, and CenterParent
    // centres on it.
    Form* owner() const { return owner_.get(); }
    void setOwner(Form* f);
    // The forms this one owns, in the order they were given it.
    std::vector<Form*> ownedForms() const;
    // Leaves the owner's (or the MDI parent's) list.
    void removeFromOwner();

    // Multiple documents: the client area that holds them, made on request,
    // and the document forms that live in another form's client area.
    virtual kit::Ref<MdiClient> createMdiClient();
    MdiClient* mdiClient() const { return mdiClient_.get(); }
    void setMdiParent(Form* p);
    Form* mdiParent() const { return mdiParent_.get(); }
    std::vector<Form*> mdiChildren() const;
    // Arranges the document windows in the client area; nothing without one.
    void layoutMdi(MdiLayout value);

    // The menu bar.
    menu::MainMenu* menu() const { return menu_.get(); }
    void setMenu(kit::Ref<menu::MainMenu> m);

    // Layered-window opacity (1.0 opaque) and colour key, applied when the window is created.
    void setOpacity(double o) { opacity_ = o; }
    void setTransparencyKey(control::Color key) { transparencyKey_ = key; }
    // The caption's icon (the system's application icon by default); the
    // small one is a copy made from it.
    drawing::Icon* icon() const { return icon_.get(); }
    void setIcon(kit::Ref<drawing::Icon> i);
    // When set before the window is made, the keyboard filter stays out of
    // the message loop: no shortcuts, mnemonics, Enter, Escape or arrows.
    bool noMessageFilter() const { return noMessageFilter_; }
    void setNoMessageFilter(bool b) { noMessageFilter_ = b; }
    // Owner window of a modal dialog.
    HWND dialogOwnerWindow() const { return dialogOwnerWindow_; }
    void setDialogOwnerWindow(HWND w) { dialogOwnerWindow_ = w; }

    // ----- closing, buttons, sizes -----

    // A modal form hides (closing can cancel); any other raises closing and,
    // unless a handler cancels, is disposed of (closed follows).
    void close();

    // A button that is a control is named only while it lives.
    base::IButtonControl* acceptButton() const { return acceptButton_.get(); }
    void setAcceptButton(base::IButtonControl* b);
    base::IButtonControl* cancelButton() const { return cancelButton_.get(); }
    void setCancelButton(base::IButtonControl* b) { cancelButton_.reset(b); }

    int dialogResult() const override { return dialogResult_; }
    // A non-zero result closes a modal form.
    void setDialogResult(int r) override;

    // Enforced only when both values are non-zero.
    void setMinimumSize(SIZE s) { minimumSize_ = s; }
    void setMaximumSize(SIZE s) { maximumSize_ = s; }
    void setSizingGrip(bool on) { sizingGrip_ = on; }

    // Called on the key-down of the key data (virtual key | Shift, Ctrl, Alt bits).
    using ShortcutHandler = event::Handler<Form, event::FormShortcutEventArgs>;
    void addShortcut(uint32_t keyData, ShortcutHandler h) { shortcuts_[keyData] = h; }
    void removeShortcut(uint32_t keyData) { shortcuts_.erase(keyData); }

    // Where CenterParent and CenterScreen put a form of this size.
    POINT centerLocation() const;

    // ----- modal dialogs -----

    // Runs the form modally over its disabled owner window; its dialog result.
    int showDialogCore();
    bool modal() const { return modal_; }

    // ----- focus and the default button -----

    void focusControl(control::Control& c);
    void focusWindow(HWND w);
    void focusFirst();
    bool isOwnDescendant(HWND w) const;
    HWND lastFocusWindow() const { return lastFocusWindow_; }

    void wndProc(base::Message& m) override;
    void defWndProc(base::Message& m) override;
    void onVisibleChanged(event::EventArgs& e) override;
    void onHandleCreated(event::EventArgs& e) override;
    void onResize(event::EventArgs& e) override;
    void onPaint(control::PaintEventArgs& e) override;
    void onWindowDestroyed() override;
    uint32_t controlKind() const override { return (exStyle() & WS_EX_MDICHILD) ? 2 : 0; }

    static constexpr int DefaultWidth = 300;
    static constexpr int DefaultHeight = 300;

protected:
    virtual void raiseActivated(event::EventArgs& e) { activated.raise(this, e); }
    virtual void raiseDeactivated(event::EventArgs& e) { deactivated.raise(this, e); }
    virtual void raiseLoaded(event::EventArgs& e);
    virtual void raiseClosing(event::CancelEventArgs& e) { closing.raise(this, e); }
    virtual void raiseClosed(event::EventArgs& e) { closed.raise(this, e); }
    // Besides the parent: the owner and the multiple-document parent.
    void windowPrerequisites(std::vector<const control::Control*>& out) const override;

private:
    friend class FormMessageFilter;
    bool hasMenu() const { return menu_.get() != nullptr; }
    // Stops the menu bar redrawing this form's window, unless another form
    // has taken it since.
    void letGoOfMenuBar();
    void applyStyles();
    void updateSystemMenu();
    void refreshIcons();
    void applyLayering();
    void recomputeClientSize();
    bool clearDefaultButton();
    void setDefaultButton(control::Control& c, bool hadDefault);
    void endDefaultButton();
    void restoreFocus();
    bool gripShown() const;
    RECT gripRect() const;

    FormMessageFilter filter_{*this};
    bool filterRegistered_ = false;
    FormStartPosition startPosition_ = FormStartPosition::DefaultLocation;
    kit::Ref<Form> owner_;
    std::vector<kit::WeakRef<Form>> ownedForms_;  // the owned hold their owner, not the other way round
    std::vector<kit::WeakRef<Form>> mdiChildren_;
    kit::Ref<Form> mdiParent_;
    kit::Ref<MdiClient> mdiClient_;
    kit::Ref<menu::MainMenu> menu_;
    double opacity_ = 1.0;
    control::Color transparencyKey_;
    kit::Ref<drawing::Icon> icon_ = drawing::SystemIcons::application();
    kit::internal::win32::UniqueIcon smallIcon_;
    HWND dialogOwnerWindow_ = nullptr;
    HWND defaultButtonWindow_ = nullptr;
    HWND lastFocusWindow_ = nullptr;
    // A button the form names without owning it: one that is a counted
    // control is watched, and reads as none once it has ended; any other
    // lives as long as its owner keeps it.
    class ButtonSlot {
    public:
        base::IButtonControl* get() const;
        // A reference that keeps a watched button alive; none otherwise.
        kit::Ref<control::Control> hold() const;
        void reset(base::IButtonControl* b);

    private:
        base::IButtonControl* button_ = nullptr;
        kit::WeakRef<control::Control> watch_;
        bool watched_ = false;
    };
    ButtonSlot acceptButton_;
    ButtonSlot cancelButton_;
    int dialogResult_ = 0;
    bool modal_ = false;
    bool ownerDisabled_ = false;
    bool sizingGrip_ = false;
    bool noMessageFilter_ = false;
    SIZE minimumSize_{};
    SIZE maximumSize_{};
    std::map<uint32_t, ShortcutHandler> shortcuts_;
};

// The first index of `f` in a list of forms, or -1.
int indexOfForm(const std::vector<kit::WeakRef<Form>>& list, const Form* f);

}  // namespace forms::form
