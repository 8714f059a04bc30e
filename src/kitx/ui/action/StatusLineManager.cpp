/*
 * Keeps an ordered list of contribution items and at most one status line built from them. The
 * constructor adds three group markers. createControl makes the line once and fills it. update
 * disposes the controls that items made earlier and lets each visible item fill the line again,
 * tagging each new control with its item. Message and cancel calls reach the line only while it
 * exists, and the monitor falls back to one that reports nothing.
 */
#include "kitx/ui/action/StatusLineManager.h"

#include "kit/kithelper/Scopes.h"
#include "kitx/core/runtime/NullProgressMonitor.h"
#include "kitx/ui/action/GroupMarker.h"

namespace kitx::ui::action {

namespace {

using kit::kithelper::cast;
using kit::kithelper::make;

}  // namespace

StatusLineManager::StatusLineManager() {
    // The begin, middle and end markers are added in that order.
    for (std::string_view group : {BEGIN_GROUP, MIDDLE_GROUP, END_GROUP})
        add(Ref<IContributionItem>(make<GroupMarker>(std::string(group))));
}

StatusLineManager::~StatusLineManager() = default;

Ref<StatusLine> StatusLineManager::createControl(kit::widgets::Composite* parent, int style) {
    // The line is made only once; later calls, or a null parent, return the current line, which
    // may be null.
    if (!statusLineExist() && parent) {
        statusLine_ = StatusLine::create(parent, style);
        // update(false) fills the line only when the manager is dirty.
        update(false);
    }
    return statusLine_;
}

void StatusLineManager::dispose() {
    if (statusLineExist()) statusLine_->dispose();
    statusLine_ = nullptr;
    // The line is disposed and dropped before each item is disposed.
    for (const auto& item : getItems()) item->dispose();
}

Ref<kitx::core::runtime::IProgressMonitor> StatusLineManager::getProgressMonitorDelegate() const {
    return statusLine_ ? statusLine_->getProgressMonitor() : nullptr;
}

Ref<kitx::core::runtime::IProgressMonitor> StatusLineManager::getProgressMonitor() {
    if (auto delegate = getProgressMonitorDelegate()) return delegate;
    // Asked for before the control was made: there is nothing to report to.
    return make<kitx::core::runtime::NullProgressMonitor>();
}

bool StatusLineManager::isCancelEnabled() { return statusLineExist() && statusLine_->isCancelEnabled(); }

void StatusLineManager::setCancelEnabled(bool enabled) {
    if (statusLineExist()) statusLine_->setCancelEnabled(enabled);
}

void StatusLineManager::setErrorMessage(const std::optional<std::string>& message) {
    if (statusLineExist()) statusLine_->setErrorMessage(message);
}

void StatusLineManager::setErrorMessage(kit::graphics::Image* image, const std::optional<std::string>& message) {
    if (statusLineExist()) statusLine_->setErrorMessage(image, message);
}

void StatusLineManager::setMessage(const std::optional<std::string>& message) {
    if (statusLineExist()) statusLine_->setMessage(message);
}

void StatusLineManager::setMessage(kit::graphics::Image* image, const std::optional<std::string>& message) {
    if (statusLineExist()) statusLine_->setMessage(image, message);
}

void StatusLineManager::update(bool force) {
    // Does nothing when clean unless forced, or when there is no live line.
    if ((!isDirty() && !force) || !statusLineExist()) return;
    Ref<StatusLine> line = statusLine_;
    line->setRedraw(false);
    // Redraw comes back on also when a fill raises.
    kit::kithelper::OnExit redrawOn([line = line.get()] {
        if (!line->isDisposed()) line->setRedraw(true);
    });
    // The controls items made earlier carry their item; the line's own parts carry nothing.
    for (const auto& child : line->getChildren())
        if (cast<IContributionItem>(child->getData())) child->dispose();
    for (const auto& item : getItems()) {
        if (!item->isVisible()) continue;
        size_t before = line->getChildren().size();
        item->fill(line.get());
        std::vector<Ref<kit::widgets::Control>> children = line->getChildren();
        // New controls are appended after the existing children, so those past the old count
        // belong to this item. For example, with 3 parts and 2 new controls, indices 3 and 4 are
        // tagged.
        for (size_t i = before; i < children.size(); ++i) children[i]->setData(Ref<Object>(item));
    }
    setDirty(false);
    // The line is laid out again once all items have filled it and the manager is clean.
    line->layout();
}

}  // namespace kitx::ui::action
