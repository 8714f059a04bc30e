// The base of modal dialogs: a dialog area above a right-aligned button bar,
// buttons keyed by integer ids, the OK / Cancel protocol (OK is the default
// button, so Return presses it; Escape and the close box cancel), the dialog
// font and conversions from dialog units to pixels.
#pragma once

#include <map>
#include <string>

#include "kit/graphics/FontMetrics.h"
#include "kitx/ui/dialogs/IDialogSettings.h"
#include "kitx/ui/dialogs/IDialogConstants.h"
#include "kitx/ui/operation/IDialogBlockedHandler.h"
#include "kitx/ui/window/Window.h"

namespace kit::widgets {
class Button;
}
namespace kit::layout {
class GridLayout;
}

namespace kitx::ui::dialogs {

using kit::kithelper::Ref;
using kitx::ui::operation::IDialogBlockedHandler;

class Dialog : public kitx::ui::window::Window {
public:
    ~Dialog() override;
    enum class DefaultButton { no, yes };

    // Application modal, with title and close box; resizable dialogs add a
    // resizable border and a maximize box.
    static constexpr int DIALOG_STYLE = 0x10860;
    static constexpr int RESIZABLE_DIALOG_STYLE = 0x10C70;

    // A stored width or height of this value means "not stored".
    static constexpr int DIALOG_DEFAULT_BOUNDS = -1;
    // Which bounds getDialogBoundsStrategy keeps (bits).
    static constexpr int DIALOG_PERSISTLOCATION = 1;
    static constexpr int DIALOG_PERSISTSIZE = 2;
    // Keys of the saved bounds in the settings store.
    static constexpr std::string_view DIALOG_ORIGIN_X = "DIALOG_X_ORIGIN";
    static constexpr std::string_view DIALOG_ORIGIN_Y = "DIALOG_Y_ORIGIN";
    static constexpr std::string_view DIALOG_WIDTH = "DIALOG_WIDTH";
    static constexpr std::string_view DIALOG_HEIGHT = "DIALOG_HEIGHT";
    static constexpr std::string_view DIALOG_FONT_DATA = "DIALOG_FONT_NAME";

    // Whom the progress monitors tell that an operation is blocked.
    static IDialogBlockedHandler& getBlockedHandler() { return operation::processBlockedHandler(); }

    virtual kit::widgets::Button* getButton(int id);
    kit::widgets::Button* getOKButton() { return getButton(IDialogConstants::OK_ID); }
    kit::widgets::Button* getCancelButton() { return getButton(IDialogConstants::CANCEL_ID); }
    virtual kit::widgets::Control* getButtonBar() { return buttonBar_.get(); }
    virtual kit::widgets::Control* getDialogArea() { return dialogArea_.get(); }

    // Pixels for dialog units and characters of the dialog font; 0 before the
    // dialog units are initialised.
    virtual int convertHeightInCharsToPixels(int chars);
    virtual int convertWidthInCharsToPixels(int chars);
    virtual int convertHorizontalDLUsToPixels(int dlus);
    virtual int convertVerticalDLUsToPixels(int dlus);
    static int convertHorizontalDLUsToPixels(const kit::graphics::FontMetrics& metrics, int dlus);
    static int convertVerticalDLUsToPixels(const kit::graphics::FontMetrics& metrics, int dlus);

    // Gives the dialog font to every control of the tree that shows its
    // class's default font; nothing when the dialog font is the default font.
    static void applyDialogFont(kit::widgets::Control* control);

    // Saves the bounds first when the dialog keeps them.
    bool close() override;
    void create() override;

protected:
    explicit Dialog(kit::widgets::Shell* parentShell);
    template <typename P>
    explicit Dialog(const Ref<P>& provider) : Window(provider) {}

    void initialize() override;
    Ref<kit::widgets::Control> createContents(kit::widgets::Composite* parent) override;

    // OK and Cancel; other ids do nothing here.
    virtual void buttonPressed(int id);
    virtual void cancelPressed();
    virtual void okPressed();
    // Any id keys its button; a null parent raises IllegalArgumentException.
    // The parent must have a grid layout (one column is added per button).
    virtual Ref<kit::widgets::Button> createButton(kit::widgets::Composite* parent, int id, const std::string& label,
                                                   DefaultButton isDefault);
    virtual Ref<kit::widgets::Control> createButtonBar(kit::widgets::Composite* parent);
    virtual void createButtonsForButtonBar(kit::widgets::Composite* parent);
    virtual Ref<kit::widgets::Control> createDialogArea(kit::widgets::Composite* parent);
    virtual void initializeDialogUnits(kit::widgets::Control* control);
    virtual void setButtonLayoutData(kit::widgets::Button* button);
    // The same width, for a button in a form layout.
    virtual void setButtonLayoutFormData(kit::widgets::Button* button);
    virtual bool isResizable() { return false; }
    // The store the dialog keeps its bounds in between openings; null (the
    // default) keeps nothing.
    virtual Ref<IDialogSettings> getDialogBoundsSettings() { return nullptr; }
    // Which bounds are kept: location and size unless a subclass says less.
    virtual int getDialogBoundsStrategy() { return DIALOG_PERSISTLOCATION | DIALOG_PERSISTSIZE; }
    // The computed size or location, replaced by the stored one when kept.
    kit::graphics::Point getInitialSize() override;
    kit::graphics::Point getInitialLocation(const kit::graphics::Point& initialSize) override;
    // A grid with the dialog's margins (7 dialog units) and spacing (4).
    Ref<kit::layout::GridLayout> createMarginLayout();

    Ref<kit::widgets::Control> dialogArea_;
    Ref<kit::widgets::Control> buttonBar_;

private:
    void saveDialogBounds(kit::widgets::Shell* shell);
    // At least the minimum button width, and wide enough for the label.
    int buttonWidth(kit::widgets::Button* button);

    std::map<int, Ref<kit::widgets::Button>> buttons_;
    Ref<kit::graphics::FontMetrics> fontMetrics_;
};

}  // namespace kitx::ui::dialogs
