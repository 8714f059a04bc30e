#include "ql/utils.h"

#include <cstdio>

#include "kitx/ui/viewers/TreePath.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"

namespace ql::utils {

namespace {
std::function<void(const std::string&)>& statusSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
struct SelectionSource {
    kitx::ui::viewers::ISelectionProvider* viewer = nullptr;  // non-owning: the main window's
    std::function<Ref<Object>()> firstSelectedItem;
};
SelectionSource& selectionSource() {
    static SelectionSource source;
    return source;
}
void writeLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

void setStatusLine(std::function<void(const std::string&)> sink) { statusSink() = std::move(sink); }

void setSelectionSource(kitx::ui::viewers::ISelectionProvider* viewer, std::function<Ref<Object>()> firstSelectedItem) {
    selectionSource() = {viewer, viewer ? std::move(firstSelectedItem) : nullptr};
}

void setStatusText(const std::string& text) {
    if (statusSink()) statusSink()(text);
}

bool info(const std::string& message) {
    writeLine("info: " + message);
    return true;
}

bool error(const std::string& message) {
    std::string text = "error: " + message;
    writeLine(text);
    setStatusText(text);
    return false;
}

Ref<Object> getSelectedItem() {
    const auto& hook = selectionSource().firstSelectedItem;
    return hook ? hook() : nullptr;
}

std::optional<std::vector<Ref<Object>>> getSelectedPath() {
    auto* viewer = selectionSource().viewer;
    if (!viewer) return std::nullopt;
    auto selection = kit::kithelper::cast<kitx::ui::viewers::ITreeSelection>(viewer->getSelection());
    if (!selection) return std::nullopt;
    auto paths = selection->getPaths();
    if (paths.empty()) return std::nullopt;
    return paths.front()->getSegments();
}

Ref<Object> getSelectedElement() {
    auto path = getSelectedPath();
    if (!path || path->empty()) return nullptr;
    return path->back();
}

Ref<extends::GuiNode> getSelectedNode() { return kit::kithelper::cast<extends::GuiNode>(getSelectedElement()); }

Ref<extends::GuiNode> getSelectedProgram() {
    auto node = getSelectedNode();
    if (node && node->getChildCount() == 0 && !node->childrenUnknown()) return node;
    return nullptr;
}

}  // namespace ql::utils
