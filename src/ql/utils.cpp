/*
 * Writes log lines to standard output and reads the catalog tree's selection. Errors also go to
 * the status line through a sink kept in one function-local static, which setStatusLine replaces
 * and setStatusText calls only when one is installed. The selection functions build on one
 * another: getSelectedPath gives a path's segments, getSelectedElement its last one,
 * getSelectedNode that element as a GuiNode, and getSelectedProgram that node only when it is a
 * program.
 */
#include "ql/utils.h"

#include <cstdio>

#include "kitx/ui/viewers/TreePath.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"

namespace ql::utils {

namespace {
// A function-local static is built on its first call, so the sink is there, empty, for any log
// written before setStatusLine.
std::function<void(const std::string&)>& statusSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
// Flushed after each line so a message reaches the console at once, even if the process ends right
// after it.
void writeLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

void setStatusLine(std::function<void(const std::string&)> sink) { statusSink() = std::move(sink); }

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
    // The same "error: " text goes to the status line; without a sink the error reaches the
    // console only.
    setStatusText(text);
    return false;
}

Ref<Object> getSelectedItem(const SelectionSource& source) {
    return source.firstSelectedItem ? source.firstSelectedItem() : nullptr;
}

std::optional<std::vector<Ref<Object>>> getSelectedPath(const SelectionSource& source) {
    auto* viewer = source.viewer;
    if (!viewer) return std::nullopt;
    auto selection = kit::kithelper::cast<kitx::ui::viewers::ITreeSelection>(viewer->getSelection());
    if (!selection) return std::nullopt;
    auto paths = selection->getPaths();
    if (paths.empty()) return std::nullopt;
    return paths.front()->getSegments();
}

Ref<Object> getSelectedElement(const SelectionSource& source) {
    auto path = getSelectedPath(source);
    if (!path || path->empty()) return nullptr;
    // The path's last segment is taken as the selected element.
    return path->back();
}

Ref<extends::GuiNode> getSelectedNode(const SelectionSource& source) {
    return kit::kithelper::cast<extends::GuiNode>(getSelectedElement(source));
}

Ref<extends::GuiNode> getSelectedProgram(const SelectionSource& source) {
    auto node = getSelectedNode(source);
    // A node whose children are still unknown (catalog locked or being read) has no children yet
    // but is not a program, the same test showSelectionOnce makes.
    if (node && node->getChildCount() == 0 && !node->childrenUnknown()) return node;
    return nullptr;
}

}  // namespace ql::utils
