#include "kitx/ui/dialogs/SafeRunnableDialog.h"

#include <algorithm>
#include <mutex>

#include "kit/KIT.h"
#include "kit/events/SelectionAdapter.h"
#include "kit/kithelper/Runnable.h"
#include "kit/layout/GridData.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Shell.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::dialogs {

using kit::KIT;
using kit::kithelper::make;
using kit::widgets::Composite;
using kit::widgets::Control;
using kitx::core::runtime::IStatus;
using kitx::ui::resource::UIResources;

namespace {

class ListSelection : public kit::events::SelectionAdapter {
public:
    explicit ListSelection(std::function<void()> changed) : changed_(std::move(changed)) {}
    void widgetSelected(kit::events::SelectionEvent*) override { changed_(); }

private:
    std::function<void()> changed_;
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
    if (!statusList_) {
        setMessage(UIResources::getString("SafeRunnableDialog_MultipleErrorsMessage"));
        getShell()->setText(UIResources::getString("SafeRunnableDialog_MultipleErrorsTitle"));
        // Border, both scroll bars, one selection.
        statusList_ = kit::widgets::List::create(parent, KIT::BORDER | KIT::H_SCROLL | KIT::V_SCROLL | KIT::SINGLE);
        auto data = make<kit::layout::GridData>(kit::layout::GridData::FILL_BOTH);
        data->heightHint = convertHeightInCharsToPixels(10);  // ten errors before it scrolls
        data->horizontalSpan = 2;
        statusList_->setLayoutData(data);
        kit::kithelper::WeakRef<SafeRunnableDialog> self(this);
        statusList_->addSelectionListener(make<ListSelection>([self] {
            if (auto d = self.lock()) d->handleSelectionChange();
        }).get());
        applyDialogFont(parent);
        showDetailsArea();
    }
    refreshStatusList();
}

std::vector<Ref<IStatus>> SafeRunnableDialog::sortedStatuses() const {
    auto sorted = statuses_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Ref<IStatus>& a, const Ref<IStatus>& b) {
        const std::string ma = a->getMessage(), mb = b->getMessage();
        if (ma.empty() != mb.empty()) return mb.empty();  // empty messages go last
        return ma < mb;
    });
    return sorted;
}

void SafeRunnableDialog::refreshStatusList() {
    if (!statusList_ || statusList_->isDisposed()) return;
    statusList_->removeAll();
    for (const auto& status : sortedStatuses()) statusList_->add(status->getMessage());
    auto size = getShell()->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
    getShell()->setSize(size.x, size.y);
}

void SafeRunnableDialog::handleSelectionChange() {
    int index = statusList_ ? statusList_->getSelectionIndex() : -1;
    auto sorted = sortedStatuses();
    if (index >= 0 && index < static_cast<int>(sorted.size())) setStatus(sorted[static_cast<size_t>(index)]);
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

Ref<SafeRunnableDialog> SafeRunnableDialog::current() {
    std::lock_guard<std::mutex> lock(currentLock);
    auto dialog = currentDialog.lock();
    if (dialog && (!dialog->getShell() || dialog->getShell()->isDisposed())) return nullptr;
    return dialog;
}

void SafeRunnableDialog::show(Ref<IStatus> status) {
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
