// What the tree and table viewer editors share: copying a cell editor's
// wishes into the control editor, and when an edit selects its row.
#pragma once

#include "kit/custom/ControlEditor.h"
#include "kitx/ui/viewers/CellEditor.h"
#include "kitx/ui/viewers/ColumnViewer.h"
#include "kitx/ui/viewers/ColumnViewerEditorActivationEvent.h"

namespace kitx::ui::viewers::placement {

inline void copyLayout(const CellEditor::LayoutData& data, kit::custom::ControlEditor* editor) {
    editor->grabHorizontal = data.grabHorizontal;
    editor->horizontalAlignment = data.horizontalAlignment;
    editor->minimumWidth = data.minimumWidth;
    editor->verticalAlignment = data.verticalAlignment;
    if (data.minimumHeight != -1) editor->minimumHeight = data.minimumHeight;  // -1: the control's own
}

// Only an edit the user did not start by clicking its row moves the selection.
inline bool selectsRow(const ColumnViewerEditorActivationEvent& event) {
    return event.eventType == ColumnViewerEditorActivationEvent::PROGRAMMATIC ||
           event.eventType == ColumnViewerEditorActivationEvent::TRAVERSAL;
}

// Whether the selected elements hold the element, by the element's own
// equality (as a list of the selection would answer).
inline bool selectionHolds(ColumnViewer* viewer, const Object* element) {
    auto selection = kit::kithelper::cast<IStructuredSelection>(viewer->getSelection());
    if (!selection) return false;
    for (const auto& e : selection->toList())
        if (elementsEqual(nullptr, element, e.get())) return true;
    return false;
}

}  // namespace kitx::ui::viewers::placement
