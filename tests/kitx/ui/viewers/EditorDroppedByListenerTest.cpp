// A cell editor's listener may drop the last reference to the editor while
// it applies the value (Enter, or the focus lost); the editor then hides its
// control and goes afterwards. Every object freed in this program is
// overwritten first, so an editor that went on freed stops the program.
#include <gtest/gtest.h>

#include <functional>

#include "TextCellEditor.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/ui/viewers/CellEditor.h"
#include "support/FreedMemoryPoison.h"

namespace viewers_test {
namespace {

using kit::widgets::test::pump;
using kitx::ui::viewers::ICellEditorListener;

class DropOnApply : public ICellEditorListener {
public:
    explicit DropOnApply(std::function<void()> drop) : drop_(std::move(drop)) {}
    void applyEditorValue() override { drop_(); }
    void cancelEditor() override {}
    void editorValueChanged(bool, bool) override {}

private:
    std::function<void()> drop_;
};

using EditorLifetime = kit::widgets::test::WidgetFixture;

TEST_F(EditorLifetime, AnApplyListenerThatDropsTheEditorLeavesItToHideItsControl) {
    shell->open();
    pump(display.get());
    struct Case {
        const char* name;
        std::function<void(TextEditor&)> apply;
    };
    const Case cases[] = {
        {"Enter", [](TextEditor& e) { e.key(u'\r'); }},
        {"focus lost", [](TextEditor& e) { e.focusLost(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<TextEditor> editor = make<TextEditor>();
        editor->create(shell.get());
        editor->getControl()->setVisible(true);
        Ref<kit::widgets::Text> field = editor->text;
        editor->addListener(make<DropOnApply>([&] { editor = nullptr; }));
        TextEditor* raw = editor.get();
        c.apply(*raw);
        EXPECT_EQ(editor, nullptr);
        EXPECT_FALSE(field->getVisible());  // hidden by the editor on its way out
        field->dispose();
    }
}

}  // namespace
}  // namespace viewers_test
