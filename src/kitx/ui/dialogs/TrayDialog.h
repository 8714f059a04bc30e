// A dialog that can show a help control left of its buttons and open a side
// panel, the tray, at its right edge (the shell grows by the tray's width).
#pragma once

#include "kitx/ui/dialogs/Dialog.h"

namespace kit::graphics {
class Image;
}
namespace kit::widgets {
class Label;
class Sash;
}  // namespace kit::widgets

namespace kitx::ui::dialogs {

// Supplies the contents of a tray.
class DialogTray : public kit::kithelper::Object {
public:
    virtual Ref<kit::widgets::Control> createContents(kit::widgets::Composite* parent) = 0;
};

class TrayDialog : public Dialog {
public:
    ~TrayDialog() override;
    // Raises IllegalStateException "Tray was not open" without a tray.
    virtual void closeTray();
    virtual bool isHelpAvailable() const { return helpAvailable_; }
    virtual DialogTray* getTray() const { return tray_.get(); }
    // Null: NullPointerException; a tray already open, or no shell (before
    // create, after close): IllegalStateException; a shell layout other than
    // the dialog's: UnsupportedOperationException.
    virtual void openTray(Ref<DialogTray> tray);
    virtual void setHelpAvailable(bool available) { helpAvailable_ = available; }
    bool close() override;
    kit::widgets::Control* getTrayControl() const { return trayControl_.get(); }

    // The default every new tray dialog copies.
    static void setDialogHelpAvailable(bool available) { dialogHelpAvailable() = available; }

protected:
    explicit TrayDialog(kit::widgets::Shell* parentShell);
    Ref<kit::widgets::Layout> getLayout() override;
    Ref<kit::widgets::Control> createButtonBar(kit::widgets::Composite* parent) override;
    virtual Ref<kit::widgets::Control> createHelpControl(kit::widgets::Composite* parent);
    // Sends Help to the nearest control above the focus that listens for it.
    void helpPressed();
    // A flat tool bar with one image item (pointing-hand cursor, "Help" tip).
    Ref<kit::widgets::Control> createHelpImageButton(kit::widgets::Composite* parent, kit::graphics::Image* image);
    // A link reading the help label.
    Ref<kit::widgets::Control> createHelpLink(kit::widgets::Composite* parent);

private:
    static bool& dialogHelpAvailable();
    // Selecting a help control calls helpPressed (the dialog is held weakly).
    auto pressHelp();
    bool isCompatibleLayout(kit::widgets::Layout* layout) const;
    static void addHelpColumn(kit::widgets::Composite* parent);

    Ref<DialogTray> tray_;
    Ref<kit::widgets::Control> trayControl_;
    Ref<kit::widgets::Label> leftSeparator_;
    Ref<kit::widgets::Label> rightSeparator_;
    Ref<kit::widgets::Sash> sash_;
    bool helpAvailable_;
};

}  // namespace kitx::ui::dialogs
