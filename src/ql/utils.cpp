#include "ql/utils.h"

#include <cstdio>

#include "ql/extends/TreeViewerSoftsContentProvider.h"

namespace ql::utils {

namespace {
std::function<void(const std::string&)>& statusSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
ISelectionSource*& selectionSource() {
    static ISelectionSource* source = nullptr;
    return source;
}
void writeLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

void setStatusLine(std::function<void(const std::string&)> sink) { statusSink() = std::move(sink); }

void setSelectionSource(ISelectionSource* source) { selectionSource() = source; }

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
    return selectionSource() ? selectionSource()->getSelectedItem() : nullptr;
}

std::optional<std::vector<Ref<Object>>> getSelectedPath() {
    if (!selectionSource()) return std::nullopt;
    return selectionSource()->getFirstSelectedPath();
}

Ref<Object> getSelectedElement() {
    auto path = getSelectedPath();
    if (!path || path->empty()) return nullptr;
    return path->back();
}

Ref<extends::GuiNode> getSelectedNode() {
    return kit::kithelper::cast<extends::GuiNode>(getSelectedElement());
}

Ref<extends::GuiNode> getSelectedProgram() {
    auto node = getSelectedNode();
    if (node && node->getChildCount() == 0) return node;
    return nullptr;
}

}  // namespace ql::utils
