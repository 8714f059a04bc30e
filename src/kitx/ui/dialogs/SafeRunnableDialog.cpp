#include "kitx/ui/dialogs/SafeRunnableDialog.h"

#include <algorithm>
#include <mutex>

#include "kit/KIT.h"
#include "kit/kithelper/Runnable.h"
#include "kit/layout/GridData.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Table.h"
#include "kitx/ui/resource/UIResources.h"
#include "kitx/ui/viewers/CellLabelProvider.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/ViewerComparator.h"

namespace kitx::ui::dialogs {

using kit::KIT;
using kit::kithelper::make;
using kit::widgets::Composite;
using kit::widgets::Control;
using kitx::core::runtime::IStatus;
using kitx::ui::resource::UIResources;

namespace {

// The list's elements are the dialog's statuses, whatever the input.
class StatusContent : public viewers::IStructuredContentProvider {
public:
    explicit StatusContent(kit::kithelper::WeakRef<SafeRunnableDialog> dialog) : dialog_(std::move(dialog)) {}
    void dispose() override {}
    void inputChanged(viewers::Viewer*, const Ref<Object>&, const Ref<Object>&) override {}
    std::vector<Ref<Object>> getElements(const Ref<Object>&) override {
        std::vector<Ref<Object>> out;
        if (auto d = dialog_.lock())
            for (const auto& s : d->getStatuses()) out.push_back(s);
        return out;
    }

private:
    kit::kithelper::WeakRef<SafeRunnableDialog> dialog_;
};

class StatusMessages : public viewers::ColumnLabelProvider {
public:
    std::string getText(const Object* element) override { return static_cast<const IStatus*>(element)->getMessage(); }
};

// By message, a status without one after any other.
class ByMessage : public viewers::ViewerComparator {
public:
    int compare(viewers::Viewer*, const Object* a, const Object* b) override {
        const std::string ma = static_cast<const IStatus*>(a)->getMessage();
        const std::string mb = static_cast<const IStatus*>(b)->getMessage();
        if (ma.empty() != mb.empty()) return ma.empty() ? 1 : -1;
        return util::Policy::getDefaultComparator()(ma, mb);
    }
};

class StatusSelection : public viewers::ISelectionChangedListener {
public:
    explicit StatusSelection(kit::kithelper::WeakRef<SafeRunnableDialog> dialog) : dialog_(std::move(dialog)) {}
    void selectionChanged(const viewers::SelectionChangedEvent&) override;

private:
    kit::kithelper::WeakRef<SafeRunnableDialog> dialog_;
};

class DialogHandler : public util::StatusHandler {
public:
    void show(const Ref<IStatus>& status, const std::string&) override { SafeRunnableDialog::show(status); }
};

// Only errors are shown (the severity of IStatus::ERROR; the name clashes with a system macro).
constexpr int ERROR_MASK = 4;

// The dialog show() feeds; weak, so a closed dialog simply goes.
std::mutex currentLock;
kit::kithelper::WeakRef<SafeRunnableDialog> currentDialog;

std::string reasonOf(const IStatus& status) {
    auto e = status.getException();
    if (!e) return UIResources::getString("SafeRunnableDialog_checkDetailsMessage");
    return e->msg.empty() ? e->toString() : e->msg;
}

}  // namespace

SafeRunnableDialog::SafeRunnableDialog(Ref<IStatus> status)
    : ErrorDialog(nullptr, UIResources::getString("error"), status ? std::optional(status->getMessage()) : std::nullopt,
                  status, ERROR_MASK) {
    setStatus(status);
    statuses_.push_back(status);
    message_ = UIResources::format("SafeRunnableDialog_reason", {status->getMessage(), reasonOf(*status)});
}

void SafeRunnableDialog::initialize() {
    ErrorDialog::initialize();
    // Border, maximize, minimize, close, title and resizable border: a free
    // window that does not run a loop of its own.
    setShellStyle(getDefaultStyle() | 0xCF0);
    setBlockOnOpen(false);
}

Ref<Control> SafeRunnableDialog::createDialogArea(Composite* parent) {
    auto area = ErrorDialog::createDialogArea(parent);
    createStatusList(dynamic_cast<Composite*>(area.get()));
    return area;
}

void SafeRunnableDialog::addStatus(Ref<IStatus> status) {
    statuses_.push_back(std::move(status));
    refresh();
}

void SafeRunnableDialog::refresh() {
    if (auto* area = dynamic_cast<Composite*>(getDialogArea())) createStatusList(area);
    updateEnablements();
}

void SafeRunnableDialog::createStatusList(Composite* parent) {
    if (statuses_.size() <= 1 || !parent || parent->isDisposed()) return;
    if (!statusListViewer_) {
        setMessage(UIResources::getString("SafeRunnableDialog_MultipleErrorsMessage"));
        getShell()->setText(UIResources::getString("SafeRunnableDialog_MultipleErrorsTitle"));
        createStatusListArea(parent);
        showDetailsArea();
    }
    refreshStatusList();
}

void SafeRunnableDialog::createStatusListArea(Composite* parent) {
    // Border, both scroll bars, one selection.
    statusListViewer_ = viewers::TableViewer::create(parent, KIT::BORDER | KIT::H_SCROLL | KIT::V_SCROLL | KIT::SINGLE);
    statusListViewer_->setComparator(getViewerComparator());
    auto data = make<kit::layout::GridData>(kit::layout::GridData::FILL_BOTH);
    data->heightHint = convertHeightInCharsToPixels(10);  // ten errors before it scrolls
    data->horizontalSpan = 2;
    statusListViewer_->getControl()->setLayoutData(data);
    statusListViewer_->setContentProvider(getStatusContentProvider());
    statusListViewer_->setLabelProvider(getStatusListLabelProvider());
    // The viewer holds its listener and the dialog holds the viewer: it watches the dialog weakly.
    statusListViewer_->addSelectionChangedListener(
        make<StatusSelection>(kit::kithelper::WeakRef<SafeRunnableDialog>(this)));
    applyDialogFont(parent);
    statusListViewer_->setInput(Ref<Object>(this));
}

Ref<viewers::ColumnLabelProvider> SafeRunnableDialog::getStatusListLabelProvider() { return make<StatusMessages>(); }

Ref<viewers::IStructuredContentProvider> SafeRunnableDialog::getStatusContentProvider() {
    // The viewer holds its providers and the dialog holds the viewer: the provider watches the dialog weakly.
    return make<StatusContent>(kit::kithelper::WeakRef<SafeRunnableDialog>(this));
}

Ref<viewers::ViewerComparator> SafeRunnableDialog::getViewerComparator() { return make<ByMessage>(); }

void SafeRunnableDialog::refreshStatusList() {
    if (!statusListViewer_ || statusListViewer_->getControl()->isDisposed()) return;
    statusListViewer_->refresh();
    auto size = getShell()->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
    getShell()->setSize(size.x, size.y);
}

void SafeRunnableDialog::handleSelectionChange() {
    // The error dialog always shows a status: without exactly one selected,
    // it keeps the one it shows.
    auto selection = statusListViewer_
                         ? kit::kithelper::cast<viewers::IStructuredSelection>(statusListViewer_->getSelection())
                         : nullptr;
    if (selection && selection->size() == 1)
        if (auto status = kit::kithelper::cast<IStatus>(selection->getFirstElement())) setStatus(status);
    updateEnablements();
    showDetailsArea();
}

void SafeRunnableDialog::updateEnablements() {
    if (auto* details = getButton(IDialogConstants::DETAILS_ID)) details->setEnabled(true);
}

void SafeRunnableDialog::setMessage(const std::string& text) {
    message_ = text;
    if (messageLabel_ && !messageLabel_->isDisposed()) messageLabel_->setText(text);
}

void StatusSelection::selectionChanged(const viewers::SelectionChangedEvent&) {
    if (auto d = dialog_.lock()) d->handleSelectionChange();
}

Ref<util::StatusHandler> SafeRunnableDialog::statusHandler() { return make<DialogHandler>(); }

Ref<SafeRunnableDialog> SafeRunnableDialog::current() {
    Ref<SafeRunnableDialog> dialog;
    {
        std::lock_guard<std::mutex> lock(currentLock);
        dialog = currentDialog.lock();
    }
    // Asked and let go outside the lock: a dialog's code may show a status.
    if (dialog && (!dialog->getShell() || dialog->getShell()->isDisposed())) return nullptr;
    return dialog;
}

void SafeRunnableDialog::show(Ref<IStatus> status) {
    // Refused here: a dialog made later, from the event loop, would fail there.
    if (!status) kit::KIT::error(kit::KIT::ERROR_ARGUMENT_NULL);
    auto display = kit::widgets::Display::getCurrent();
    if (!display) {
        kit::widgets::Display::getDefault()->asyncExec(
            kit::kithelper::Runnable::fromDelegate([status] { show(status); }));
        return;
    }
    if (auto dialog = current()) {
        dialog->addStatus(status);
        return;
    }
    auto dialog = Window::construct<SafeRunnableDialog>(status);
    {
        std::lock_guard<std::mutex> lock(currentLock);
        currentDialog = kit::kithelper::WeakRef<SafeRunnableDialog>(dialog);
    }
    dialog->create();
    // The open dialog keeps itself alive through its shell until it is closed.
    dialog->getShell()->setData(Ref<kit::kithelper::Object>(dialog));
    dialog->open();
}

}  // namespace kitx::ui::dialogs
