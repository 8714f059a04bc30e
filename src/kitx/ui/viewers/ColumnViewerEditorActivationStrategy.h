// Decides which user actions open a cell editor: by default a single click
// on the one selected row, a programmatic request or a traversal; keyboard
// activation can be switched on.
#pragma once

#include "kit/widgets/Listener.h"
#include "kitx/ui/viewers/ColumnViewerEditorActivationEvent.h"

namespace kitx::ui::viewers {

class ColumnViewer;

class ColumnViewerEditorActivationStrategy : public Object {
public:
    explicit ColumnViewerEditorActivationStrategy(ColumnViewer* viewer);
    ColumnViewerEditorActivationStrategy(const ColumnViewerEditorActivationStrategy&) = delete;
    ColumnViewerEditorActivationStrategy& operator=(const ColumnViewerEditorActivationStrategy&) = delete;
    // Takes its key listener off a control that outlives it (the viewer
    // ended, or its editor was replaced).
    ~ColumnViewerEditorActivationStrategy() override;

    virtual bool isEditorActivationEvent(const ColumnViewerEditorActivationEvent& event);
    ColumnViewer* getViewer() const { return viewer_; }
    // A key press then opens an editor on the focus cell (when there is one).
    virtual void setEnableEditorActivationWithKeyboard(bool enable);

private:
    ColumnViewer* viewer_;  // non-owning: the viewer owns its editor, which owns the strategy
    Ref<Object> keyboardActivationListener_;
    kit::kithelper::WeakRef<Object> keyboardControl_;  // the control the key listener is on
};

}  // namespace kitx::ui::viewers
