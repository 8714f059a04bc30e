// The error dialog of failed safe runnables: not modal, and it collects every
// further failure reported while it is open. From the second status on it
// shows the list of all of them; selecting one shows its details.
#pragma once

#include <vector>

#include "kitx/ui/dialogs/ErrorDialog.h"
#include "kitx/ui/util/Policy.h"

namespace kitx::ui::viewers {
class ColumnLabelProvider;
class IStructuredContentProvider;
class TableViewer;
class ViewerComparator;
}  // namespace kitx::ui::viewers

namespace kitx::ui::dialogs {

class SafeRunnableDialog : public ErrorDialog {
public:
    // A null status raises IllegalArgumentException.
    explicit SafeRunnableDialog(Ref<kitx::core::runtime::IStatus> status);

    virtual void addStatus(Ref<kitx::core::runtime::IStatus> status);
    const std::vector<Ref<kitx::core::runtime::IStatus>>& getStatuses() const { return statuses_; }
    // The collected statuses as listed: by message, empty messages last;
    // null until a second status arrives.
    viewers::TableViewer* getStatusListViewer() const { return statusListViewer_.get(); }
    void setMessage(const std::string& text);
    // The selected status becomes the one whose details are shown.
    virtual void handleSelectionChange();
    // Shows a status: in the open dialog when there is one, else in a new one.
    // Runs on the user-interface thread (moved there when called elsewhere).
    static void show(Ref<kitx::core::runtime::IStatus> status);
    // The dialog show() keeps while it is open, or null.
    static Ref<SafeRunnableDialog> current();
    // A status handler that shows statuses through show(); the framework's
    // policy takes it where failures may open windows.
    static Ref<util::StatusHandler> statusHandler();

protected:
    void initialize() override;
    Ref<kit::widgets::Control> createDialogArea(kit::widgets::Composite* parent) override;
    bool shouldShowDetailsButton() override { return true; }
    virtual void refresh();
    virtual void refreshStatusList();

private:
    void createStatusList(kit::widgets::Composite* parent);
    void createStatusListArea(kit::widgets::Composite* parent);
    // The status list's parts: each status's message, the dialog's statuses
    // whatever the input, and by message with empty messages last.
    Ref<viewers::ColumnLabelProvider> getStatusListLabelProvider();
    Ref<viewers::IStructuredContentProvider> getStatusContentProvider();
    Ref<viewers::ViewerComparator> getViewerComparator();
    void updateEnablements();

    Ref<viewers::TableViewer> statusListViewer_;
    std::vector<Ref<kitx::core::runtime::IStatus>> statuses_;
};

}  // namespace kitx::ui::dialogs
