// Shows a status: an icon that follows its severity, the caller's message
// with the status's reason, an OK button and, for a multi-status or a status
// with an exception, a details button that opens the status tree as a list,
// whose pop-up menu copies the tree to the clipboard.
#pragma once

#include <optional>
#include <string>

#include "kit/dnd/Clipboard.h"
#include "kitx/core/runtime/IStatus.h"
#include "kitx/ui/dialogs/IconAndMessageDialog.h"

namespace kit::widgets {
class List;
}

namespace kitx::ui::dialogs {

class ErrorDialog : public IconAndMessageDialog {
public:
    // A null title gives "Problem Occurred"; a null message shows the
    // status's message alone. A null status raises IllegalArgumentException.
    ErrorDialog(kit::widgets::Shell* parentShell, const std::optional<std::string>& title,
                const std::optional<std::string>& message, Ref<kitx::core::runtime::IStatus> status, int displayMask);

    // Shows nothing and answers OK when no status of the mask is there.
    int open() override;
    bool close() override;
    virtual void setStatus(Ref<kitx::core::runtime::IStatus> status);
    Ref<kitx::core::runtime::IStatus> getStatus() const { return status_; }
    // Opens the details list unless it is open or the dialog is gone.
    virtual void showDetailsArea();
    kit::widgets::List* getDetailsList() const { return listCreated_ ? list_.get() : nullptr; }
    // The status tree as the copy command puts it on the clipboard.
    std::string detailsText() const;
    // Puts the details on the clipboard (the details list's "Copy").
    virtual void copyToClipboard();

    static bool shouldDisplay(const kitx::core::runtime::IStatus& status, int mask);

protected:
    void configureShell(kit::widgets::Shell* shell) override;
    void buttonPressed(int id) override;
    void createButtonsForButtonBar(kit::widgets::Composite* parent) override;
    Ref<kit::widgets::Control> createDialogArea(kit::widgets::Composite* parent) override;
    bool isResizable() override { return true; }
    Ref<kit::graphics::Image> getImage() override;
    void createDialogAndButtonArea(kit::widgets::Composite* parent) override;
    virtual void createDetailsButton(kit::widgets::Composite* parent);
    virtual Ref<kit::widgets::List> createDropDownList(kit::widgets::Composite* parent);
    virtual bool shouldShowDetailsButton();

    Ref<kit::widgets::Button> detailsButton_;
    std::string title_;

private:
    void toggleDetailsArea();
    void populateList(kit::widgets::List* list, const kitx::core::runtime::IStatus& status, int nesting,
                      bool includeStatus);
    void populateCopyBuffer(const kitx::core::runtime::IStatus& status, std::string& buffer, int nesting) const;

    class CopyListener;
    Ref<kit::widgets::List> list_;
    Ref<kit::dnd::Clipboard> clipboard_;  // of the last copy, until the next or the close
    bool listCreated_ = false;
    int displayMask_;
    Ref<kitx::core::runtime::IStatus> status_;
    bool includeTopLevelStatus_ = false;
};

}  // namespace kitx::ui::dialogs
