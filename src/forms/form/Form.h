// The library's top-level window: caption, border style, start position,
// owner, accept and cancel buttons, and the closing and activation events.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "forms/base/Interfaces.h"
#include "forms/control/Control.h"
#include "forms/event/EventArgs.h"
#include "forms/event/HandlerList.h"

namespace forms::form {

// Where a form goes when its window is first created.
enum class FormStartPosition : uint8_t {
    CenterParent = 0,     // on the owner form when it is visible, kept inside the work area
    CenterScreen = 1,     // on the primary screen's work area
    Manual = 2,           // the form's own location
    DefaultBounds = 3,    // the system picks location and size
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

struct Bounds {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

class Form : public control::Control, public base::IDialogResult {
public:
    // The window keeps its form alive, so a form ends only after its window.
    Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    template <typename Args>
    using Event = event::HandlerList<Form, Args>;
    Event<event::EventArgs> activated;
    Event<event::EventArgs> deactivated;
    Event<event::CancelEventArgs> closing;
    Event<event::EventArgs> closed;

    // ----- creation and placement -----

    // Creates the window (once), placed by the start position; hidden.
    void createHandle();
    // Creates the window if needed and shows it.
    void show();

    std::string text() const;
    void setText(const std::string& value);

    FormStartPosition startPosition() const { return startPosition_; }
    void setStartPosition(FormStartPosition p) { startPosition_ = p; }

    // Without a window these are kept and applied at creation; with one they
    // move the window.
    Bounds bounds() const;
    void setBounds(int x, int y, int width, int height);
    void setClientSize(int width, int height);

    FormBorderStyle formBorderStyle() const;
    void setFormBorderStyle(FormBorderStyle value);
    void setMinimizeBox(bool on);
    void setMaximizeBox(bool on);
    FormWindowState windowState() const;

    uint32_t style() const { return style_; }
    uint32_t exStyle() const { return exStyle_; }

    // The owning form: its window is this one's owner, and CenterParent
    // centres on it.
    Form* owner() const { return owner_.get(); }
    void setOwner(Form* f) { owner_ = kit::Ref<Form>(f); }

    // ----- closing, buttons, sizes -----

    // Raises closing; unless a handler cancels, destroys the window, which
    // raises closed.
    void close();

    base::IButtonControl* acceptButton() const { return acceptButton_; }
    void setAcceptButton(base::IButtonControl* b) { acceptButton_ = b; }
    base::IButtonControl* cancelButton() const { return cancelButton_; }
    void setCancelButton(base::IButtonControl* b) { cancelButton_ = b; }

    int dialogResult() const override { return dialogResult_; }
    void setDialogResult(int r) override { dialogResult_ = r; }

    // Enforced only when both values are non-zero.
    void setMinimumSize(SIZE s) { minimumSize_ = s; }
    void setMaximumSize(SIZE s) { maximumSize_ = s; }

    // Where CenterParent and CenterScreen put a form of this size.
    POINT centerLocation() const;

    void wndProc(base::Message& m) override;
    void defWndProc(base::Message& m) override;

    static constexpr int DefaultWidth = 300;
    static constexpr int DefaultHeight = 300;

protected:
    virtual void raiseActivated(event::EventArgs& e) { activated.raise(this, e); }
    virtual void raiseDeactivated(event::EventArgs& e) { deactivated.raise(this, e); }
    virtual void raiseClosing(event::CancelEventArgs& e) { closing.raise(this, e); }
    virtual void raiseClosed(event::EventArgs& e) { closed.raise(this, e); }

private:
    bool hasMenu() const { return false; }  // main menus are not attached yet
    void applyStyles();
    void updateSystemMenu();
    void recomputeClientSize();

    uint32_t style_;
    uint32_t exStyle_;
    Bounds bounds_{0, 0, DefaultWidth, DefaultHeight};
    SIZE clientSize_{};
    std::string cachedText_;
    FormStartPosition startPosition_ = FormStartPosition::DefaultLocation;
    kit::Ref<Form> owner_;
    base::IButtonControl* acceptButton_ = nullptr;
    base::IButtonControl* cancelButton_ = nullptr;
    int dialogResult_ = 0;
    SIZE minimumSize_{};
    SIZE maximumSize_{};
};

}  // namespace forms::form
