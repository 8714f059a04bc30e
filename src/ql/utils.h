// The application's log and the functions that read the catalog tree's
// selection.
//
// The log has two levels: info writes to the console; error writes to the
// console and shows the text in the main window's status line, through a
// hook the main window installs, so the log also works (console only)
// without one. The selection functions read the source they are given.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/kithelper/Object.h"
#include "kitx/ui/viewers/ISelection.h"

namespace ql::extends {
class GuiNode;
}

namespace ql::utils {

using kit::kithelper::Object;
using kit::kithelper::Ref;

// Where the log's errors are also shown: the main window's status line.
// This is the one hook the application keeps process-wide: the log is
// written from every part, the catalog's own code and functions that have
// no window at hand included, and a sink handed down would have to pass
// through all of them. Installed by the main window while it lives; null
// (the default) removes it.
void setStatusLine(std::function<void(const std::string&)> sink);

// Where the selection functions read the catalog tree's selection: the tree
// viewer, whose tree selection gives paths, and the tree's first selected
// item (the viewer hands out elements, not widgets). Made by the main window
// with its tree; empty, nothing is selected. The viewer is not owned: the
// source must not be read once the viewer is gone.
struct SelectionSource {
    kitx::ui::viewers::ISelectionProvider* viewer = nullptr;
    std::function<Ref<Object>()> firstSelectedItem;
};

void setStatusText(const std::string& text);

// "info: " + message on standard output; returns true.
bool info(const std::string& message);
// "error: " + message on standard output and in the status line; returns false.
bool error(const std::string& message);

// The first selected tree item, or null.
Ref<Object> getSelectedItem(const SelectionSource& source);
// The segments of the first path of the viewer's tree selection; nothing when
// the selection is not a tree selection or holds no path.
std::optional<std::vector<Ref<Object>>> getSelectedPath(const SelectionSource& source);
Ref<Object> getSelectedElement(const SelectionSource& source);
Ref<extends::GuiNode> getSelectedNode(const SelectionSource& source);
// The selected node when it has no children (a program), else null.
Ref<extends::GuiNode> getSelectedProgram(const SelectionSource& source);

}  // namespace ql::utils
