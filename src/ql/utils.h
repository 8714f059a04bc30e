// The application's log and the functions that read the catalog tree's
// selection.
//
// The log has two levels: info writes to the console; error writes to the
// console and shows the text in the main window's status line. The status
// line and the tree are reached through hooks that the main window installs,
// so everything here also works (console only, nothing selected) without one.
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

// Installed by the main window; null (the default) removes the hook.
void setStatusLine(std::function<void(const std::string&)> sink);
// The main window's tree viewer, whose tree selection the selection functions
// read, and the tree's first selected item (the viewer hands out elements,
// not widgets). Non-owning; null removes the hook.
void setSelectionSource(kitx::ui::viewers::ISelectionProvider* viewer,
                        std::function<Ref<Object>()> firstSelectedItem = {});

void setStatusText(const std::string& text);

// "info: " + message on standard output; returns true.
bool info(const std::string& message);
// "error: " + message on standard output and in the status line; returns false.
bool error(const std::string& message);

// The first selected tree item, or null.
Ref<Object> getSelectedItem();
// The segments of the first path of the viewer's tree selection; nothing when
// the selection is not a tree selection or holds no path.
std::optional<std::vector<Ref<Object>>> getSelectedPath();
Ref<Object> getSelectedElement();
Ref<extends::GuiNode> getSelectedNode();
// The selected node when it has no children (a program), else null.
Ref<extends::GuiNode> getSelectedProgram();

}  // namespace ql::utils
