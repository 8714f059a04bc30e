// The cell editor base over a real text field: shown on activation, Enter
// applies and hides, Escape cancels, values checked by a validator.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TextCellEditor.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/viewers/CellEditor.h"

namespace viewers_test {
namespace {

using kit::KIT;
using kit::widgets::Event;
using kit::widgets::Text;
using kit::widgets::test::pump;
using kitx::ui::viewers::CellEditor;
using kitx::ui::viewers::ICellEditorListener;
using kitx::ui::viewers::ICellEditorValidator;

// Records each listener call in order; "changed" encodes the old and new validity as digits, so
// (false, true) becomes "changed 01".
class EditorLog : public ICellEditorListener {
public:
    void applyEditorValue() override { calls.push_back("apply"); }
    void cancelEditor() override { calls.push_back("cancel"); }
    void editorValueChanged(bool was, bool is) override {
        calls.push_back(std::string("changed ") + (was ? "1" : "0") + (is ? "1" : "0"));
    }
    std::vector<std::string> calls;
};

class NoDigits : public ICellEditorValidator {
public:
    // Any digit in the value's text makes it invalid; nullopt means valid. The value is read
    // without a null check.
    std::optional<std::string> isValid(const Ref<Object>& value) override {
        for (char c : value->toString())
            if (c >= '0' && c <= '9') return std::string("digits are not allowed");
        return std::nullopt;
    }
};

struct CellEditorTest : kit::widgets::test::WidgetFixture {
    // The editor is created once here, which is why a second create in a test must be refused.
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
        editor->create(shell.get());
        editor->addListener(log);
    }
    void key(char16_t character) { editor->key(character); }
    Ref<TextEditor> editor = make<TextEditor>();
    Ref<EditorLog> log = make<EditorLog>();
};

TEST_F(CellEditorTest, OpensOnActivationEnterCommitsEscapeCancels) {
    EXPECT_FALSE(editor->isActivated());  // created hidden
    // A second create on an already created editor raises the assertion.
    EXPECT_THROW(editor->create(shell.get()), kitx::core::runtime::AssertionFailedException);
    editor->setValue(el("name"));
    editor->getControl()->setVisible(true);
    EXPECT_TRUE(editor->isActivated());
    // Escape cancels; the plain letter that follows makes no listener call, so the count stays at
    // 1.
    key(u'\x1b');
    EXPECT_EQ(log->calls, (std::vector<std::string>{"cancel"}));
    key(u'a');
    EXPECT_EQ(log->calls.size(), 1u);
    // Enter applies and also hides the control, which is what isActivated reports on.
    key(u'\r');
    EXPECT_EQ(log->calls.back(), "apply");
    EXPECT_FALSE(editor->isActivated());  // Enter hides the control
    // With the control already hidden, losing focus applies nothing, so the log keeps its two
    // entries.
    editor->focusLost();  // hidden: nothing more to apply
    EXPECT_EQ(log->calls.size(), 2u);
    EXPECT_EQ(editor->getValue()->toString(), "name");
    // While the control lives, the minimum width is the control's own preferred width; after
    // disposal it falls back to 50.
    EXPECT_EQ(editor->getLayoutData().minimumWidth, editor->getControl()->computeSize(-1, -1, true).x);
    editor->dispose();
    editor->deactivate();  // a disposed control: nothing
    EXPECT_FALSE(editor->getControl());
    EXPECT_EQ(editor->getLayoutData().minimumWidth, 50);
}

TEST_F(CellEditorTest, ValidatorRejectsButTheValueIsShown) {
    struct Case {
        std::string value;
        bool valid;
        std::string error;
    };
    editor->setValidator(make<NoDigits>());
    for (const Case& c : {Case{"abc", true, ""}, Case{"a1", false, "digits are not allowed"}}) {
        // Even an invalid value reaches the text field; only getValue turns null, and setValue
        // never marks the editor dirty.
        editor->setValue(el(c.value));
        EXPECT_EQ(editor->text->getText(), c.value);
        EXPECT_EQ(editor->isValueValid(), c.valid) << c.value;
        EXPECT_EQ(editor->getErrorMessage().value_or(""), c.error) << c.value;
        EXPECT_EQ(editor->getValue() != nullptr, c.valid) << c.value;
        EXPECT_FALSE(editor->isDirty());
    }
    // A change from invalid to valid marks the editor dirty and reaches the listener once, as
    // "changed 01".
    editor->valueChanged(false, true);
    EXPECT_TRUE(editor->isDirty());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"changed 01"}));
}

TEST_F(CellEditorTest, EditActionsAreOffAndEnablementChangesReachEveryListener) {
    // All eight edit actions of the base editor report off.
    EXPECT_FALSE(editor->isCopyEnabled() || editor->isCutEnabled() || editor->isDeleteEnabled() ||
                 editor->isFindEnabled() || editor->isPasteEnabled() || editor->isRedoEnabled() ||
                 editor->isSelectAllEnabled() || editor->isUndoEnabled());
    class Throws : public kitx::ui::util::IPropertyChangeListener {
        void propertyChange(const kitx::ui::util::PropertyChangeEvent&) override {
            throw std::runtime_error("listener fault");
        }
    };
    class Seen : public kitx::ui::util::IPropertyChangeListener {
    public:
        void propertyChange(const kitx::ui::util::PropertyChangeEvent& e) override {
            seen.push_back(e.getProperty() + (e.getOldValue() || e.getNewValue() ? " with values" : ""));
            source = e.getSource();
        }
        std::vector<std::string> seen;
        Object* source = nullptr;
    };
    auto seen = make<Seen>();
    // The throwing listener is added first, to show that its failure doesn't stop the listener
    // after it.
    editor->addPropertyChangeListener(make<Throws>());
    editor->addPropertyChangeListener(seen);
    // The output is captured only to keep the logged failure out of the test output, and is thrown
    // away.
    testing::internal::CaptureStdout();  // the failing listener is logged
    editor->enablementChanged("copy");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(seen->seen, std::vector<std::string>{"copy"});
    EXPECT_EQ(seen->source, static_cast<Object*>(editor.get()));
    // Once removed, the listener misses "paste", so its log keeps one entry.
    editor->removePropertyChangeListener(seen);
    editor->enablementChanged("paste");
    EXPECT_EQ(seen->seen.size(), 1u);
    // An id the event refuses is reported per listener, not raised to the caller.
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(editor->enablementChanged(""));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Exception occurred"), std::string::npos);
}

}  // namespace
}  // namespace viewers_test
