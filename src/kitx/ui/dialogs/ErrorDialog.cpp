/*
 * Implements a dialog that shows an IStatus: a message and icon taken from the status, an OK
 * button, and a Details button when there is more to show. open shows the dialog only when the
 * status, or any of its children, matches the display mask. Otherwise it returns OK at once.
 * Details toggles a list, built on demand by populateList, that walks the status tree, nested
 * exceptions and core-exception statuses, indented by depth. The list's context menu copies a
 * parallel text walk, populateCopyBuffer, to a clipboard the dialog owns and disposes on close.
 * setStatus swaps the status and refills a visible list.
 */
#include "kitx/ui/dialogs/ErrorDialog.h"

#include "kit/KIT.h"
#include "kit/dnd/Clipboard.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/events/SelectionAdapter.h"
#include "kit/graphics/Font.h"
#include "kit/kithelper/utils.h"
#include "kit/layout/GridData.h"
#include "kit/layout/GridLayout.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Shell.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/core/runtime/CoreException.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::dialogs {

using kit::KIT;
using kit::kithelper::make;
using kit::layout::GridData;
using kit::layout::GridLayout;
using kit::widgets::Composite;
using kit::widgets::Control;
using kitx::core::runtime::Assert;
using kitx::core::runtime::CoreException;
using kitx::core::runtime::IStatus;
using kitx::ui::resource::UIResources;

namespace {

const std::string INDENT = "  ";

// Two spaces per level. For example, a nesting of 3 gives six spaces.
std::string indent(int nesting) {
    std::string s;
    for (int i = 0; i < nesting; ++i) s += INDENT;
    return s;
}

// Uses the exception's message. If the message is empty, the exception's own string form is used.
std::string exceptionText(const kit::kithelper::Exception& e) { return e.msg.empty() ? e.toString() : e.msg; }

}  // namespace

// The details list's "Copy": either kind of selection copies the details.
class ErrorDialog::CopyListener final : public kit::events::SelectionAdapter {
public:
    explicit CopyListener(ErrorDialog* dialog) : dialog_(dialog) {}
    void widgetSelected(kit::events::SelectionEvent*) override { dialog_->copyToClipboard(); }
    void widgetDefaultSelected(kit::events::SelectionEvent*) override { dialog_->copyToClipboard(); }

private:
    // A raw pointer, with no ownership.
    ErrorDialog* dialog_;  // the menu lives on the dialog's list, so no longer than the dialog
};

ErrorDialog::ErrorDialog(kit::widgets::Shell* parentShell, const std::optional<std::string>& title,
                         const std::optional<std::string>& message, Ref<IStatus> status, int displayMask)
    : IconAndMessageDialog(parentShell), displayMask_(displayMask), status_(std::move(status)) {
    Assert::isLegalWithMessage(status_ != nullptr, "an error dialog shows a status");
    // Without a title, a shared resource string is used. With a message, the status message is
    // formatted into it through the "Reason" pattern. Without one, the status message stands
    // alone.
    title_ = title ? *title : UIResources::getString("Problem_Occurred");
    message_ = message ? UIResources::format("Reason", {*message, status_->getMessage()}) : status_->getMessage();
}

// A status with children is judged only by its children, not by itself. A leaf is judged by its
// own match.
bool ErrorDialog::shouldDisplay(const IStatus& status, int mask) {
    auto children = status.getChildren();
    if (children.empty()) return status.matches(mask);
    for (const auto& child : children) {
        if (child->matches(mask)) return true;
    }
    return false;
}

int ErrorDialog::open() {
    if (shouldDisplay(*status_, displayMask_)) return IconAndMessageDialog::open();
    // A status that would show nothing skips the window completely and still reports OK to the
    // caller.
    setReturnCode(OK);
    return OK;
}

void ErrorDialog::configureShell(kit::widgets::Shell* shell) {
    IconAndMessageDialog::configureShell(shell);
    shell->setText(title_);
}

Ref<kit::graphics::Image> ErrorDialog::getImage() {
    if (status_) {
        // Warning and info severities get their own icons. Every other severity shows the error
        // image.
        if (status_->getSeverity() == IStatus::WARNING) return getWarningImage();
        if (status_->getSeverity() == IStatus::INFO) return getInfoImage();
    }
    return getErrorImage();
}

Ref<Control> ErrorDialog::createDialogArea(Composite* parent) {
    // The message area is created first, then a two-column composite that spans both columns and
    // does not take extra vertical space. That leaves the room to the details list.
    createMessageArea(parent);
    auto composite = Composite::create(parent, 0);
    auto layout = createMarginLayout();
    layout->numColumns = 2;
    composite->setLayout(layout);
    auto data = make<GridData>(GridData::FILL_BOTH);
    data->horizontalSpan = 2;
    data->grabExcessVerticalSpace = false;
    composite->setLayoutData(data);
    composite->setFont(parent->getFont().get());
    return composite;
}

void ErrorDialog::createDialogAndButtonArea(Composite* parent) {
    IconAndMessageDialog::createDialogAndButtonArea(parent);
    if (auto* area = dynamic_cast<Composite*>(dialogArea_.get())) {
        // If a subclass left the area empty, an empty label is added.
        if (area->getChildrenCount() == 0) kit::widgets::Label::create(area, 0);
    }
}

void ErrorDialog::createButtonsForButtonBar(Composite* parent) {
    // There is no Cancel button. The details button is added only when there is something to show.
    createButton(parent, IDialogConstants::OK_ID, IDialogConstants::OK_LABEL(), DefaultButton::yes);
    createDetailsButton(parent);
}

void ErrorDialog::createDetailsButton(Composite* parent) {
    if (shouldShowDetailsButton()) {
        detailsButton_ = createButton(parent, IDialogConstants::DETAILS_ID, IDialogConstants::SHOW_DETAILS_LABEL(),
                                      DefaultButton::no);
    }
}

// Details exist for a multi-status, or for any status that carries an exception.
bool ErrorDialog::shouldShowDetailsButton() { return status_->isMultiStatus() || status_->getException(); }

void ErrorDialog::buttonPressed(int id) {
    if (id == IDialogConstants::DETAILS_ID)
        toggleDetailsArea();
    else
        IconAndMessageDialog::buttonPressed(id);
}

// Each copy disposes of the previous clipboard first, so at most one is ever open. When the list
// is gone, nothing is copied and no clipboard remains.
void ErrorDialog::copyToClipboard() {
    if (clipboard_) clipboard_->dispose();
    clipboard_ = nullptr;
    if (!list_ || list_->isDisposed()) return;
    clipboard_ = make<kit::dnd::Clipboard>(Ref<kit::widgets::Display>(list_->getDisplay()));
    // The copied text comes from the full status walk, not from the list's lines.
    clipboard_->setContents({kit::kithelper::utils::boxString(detailsText())}, {kit::dnd::TextTransfer::getInstance()});
}

bool ErrorDialog::close() {
    if (clipboard_) clipboard_->dispose();
    clipboard_ = nullptr;
    // The clipboard is disposed before closing, even if the close is refused. List state is
    // cleared only on a successful close.
    bool closed = IconAndMessageDialog::close();
    if (closed) {
        list_ = nullptr;
        listCreated_ = false;
        detailsButton_ = nullptr;
    }
    return closed;
}

void ErrorDialog::toggleDetailsArea() {
    auto* shell = getShell();
    // The window keeps its width and changes height by the change in preferred height. For
    // example, window 250, preferred 200 before and 320 after: the new height is 370.
    auto windowSize = shell->getSize();
    auto oldSize = shell->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
    if (listCreated_) {
        list_->dispose();
        list_ = nullptr;
        listCreated_ = false;
        if (detailsButton_) detailsButton_->setText(IDialogConstants::SHOW_DETAILS_LABEL());
    } else {
        list_ = createDropDownList(dynamic_cast<Composite*>(getContents()));
        if (detailsButton_) detailsButton_->setText(IDialogConstants::HIDE_DETAILS_LABEL());
        // The shell is laid out again so that the new list is counted in the second computeSize.
        getContents()->getShell()->layout();
    }
    auto newSize = shell->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
    shell->setSize(windowSize.x, windowSize.y + (newSize.y - oldSize.y));
}

void ErrorDialog::showDetailsArea() {
    // Only opens the details, never closes them. It does nothing before the contents exist.
    if (listCreated_) return;
    auto* contents = getContents();
    if (contents && !contents->isDisposed()) toggleDetailsArea();
}

Ref<kit::widgets::List> ErrorDialog::createDropDownList(Composite* parent) {
    // Border, both scroll bars, several lines selectable.
    auto list = kit::widgets::List::create(parent, KIT::BORDER | KIT::H_SCROLL | KIT::V_SCROLL | KIT::MULTI);
    // The top-level status line is included only when includeTopLevelStatus_ is set.
    populateList(list.get(), *status_, 0, includeTopLevelStatus_);
    auto data = make<GridData>(GridData::FILL_BOTH);
    data->heightHint = list->getItemHeight() * 7;  // seven lines before it scrolls
    data->horizontalSpan = 2;
    list->setLayoutData(data);
    list->setFont(parent->getFont().get());
    auto menu = kit::widgets::Menu::create(list.get());
    auto copy = kit::widgets::MenuItem::create(menu.get(), KIT::PUSH);
    copy->setText(UIResources::getString("copy"));
    // The listener points back at this dialog and handles both kinds of selection.
    copy->addSelectionListener(make<CopyListener>(this).get());
    list->setMenu(menu.get());
    listCreated_ = true;
    return list;
}

void ErrorDialog::populateList(kit::widgets::List* list, const IStatus& status, int nesting, bool includeStatus) {
    // A status that does not match the mask drops its whole subtree.
    if (!status.matches(displayMask_)) return;
    bool added = false;
    if (includeStatus) {
        list->add(indent(nesting) + status.getMessage());
        added = true;
    }
    auto exception = status.getException();
    auto* core = dynamic_cast<const CoreException*>(exception.get());
    if (exception && !core) {
        list->add(indent(nesting) + exceptionText(*exception));
        added = true;
    }
    // Children go one level deeper only if this status added a line. Otherwise they take its place
    // in the indentation.
    if (added) ++nesting;
    if (core && core->getStatus()) {
        const std::string inner = core->getStatus()->getMessage();
        // A core exception's status is listed only when its message is not already part of the
        // dialog's message, so it is not shown twice.
        if (!message_ || message_->find(inner) == std::string::npos) {
            populateList(list, *core->getStatus(), nesting, true);
        }
    }
    for (const auto& child : status.getChildren()) populateList(list, *child, nesting, true);
}

void ErrorDialog::populateCopyBuffer(const IStatus& status, std::string& buffer, int nesting) const {
    // Unlike the list, this walk always writes the status's own line, always follows a core
    // exception's status, and indents children one level per step.
    if (!status.matches(displayMask_)) return;
    buffer += indent(nesting) + status.getMessage() + "\n";
    auto exception = status.getException();
    if (auto* core = dynamic_cast<const CoreException*>(exception.get())) {
        if (core->getStatus()) populateCopyBuffer(*core->getStatus(), buffer, nesting + 1);
    } else if (exception) {
        buffer += indent(nesting) + exceptionText(*exception) + "\n";
    }
    for (const auto& child : status.getChildren()) populateCopyBuffer(*child, buffer, nesting + 1);
}

std::string ErrorDialog::detailsText() const {
    std::string buffer;
    populateCopyBuffer(*status_, buffer, 0);
    return buffer;
}

void ErrorDialog::setStatus(Ref<IStatus> status) {
    Assert::isLegalWithMessage(status != nullptr, "an error dialog shows a status");
    status_ = std::move(status);
    // From here on, the list shows the new top-level status's own line as well.
    includeTopLevelStatus_ = true;
    // A list that is currently shown is emptied and refilled from the new status.
    if (listCreated_ && list_ && !list_->isDisposed()) {
        list_->removeAll();
        populateList(list_.get(), *status_, 0, includeTopLevelStatus_);
    }
}

}  // namespace kitx::ui::dialogs
