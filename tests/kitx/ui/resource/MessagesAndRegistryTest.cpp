// The framework's message table, and the listener side of the registries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/kithelper/exceptions.h"
#include "kitx/ui/resource/ResourceRegistry.h"
#include "kitx/ui/resource/UIResources.h"

using kit::kithelper::Object;
using kit::kithelper::Ref;
using kitx::ui::resource::ResourceRegistry;
using kitx::ui::resource::UIResources;
using kitx::ui::util::IPropertyChangeListener;
using kitx::ui::util::PropertyChangeEvent;

// Each pair is a key and the exact text expected. Ampersands mark mnemonics and stay in the
// returned text.
TEST(UIResourcesMessages, AnswersTheTextsTheFrameworkAsksFor) {
    const std::pair<const char*, const char*> texts[] = {
        {"ok", "OK"},
        {"cancel", "Cancel"},
        {"yes", "&Yes"},
        {"notoall", "No &To All"},
        {"showDetails", "&Details >>"},
        {"hideDetails", "<< &Details"},
        {"backButton", "< &Back"},
        {"nextButton", "&Next >"},
        {"close", "&Close"},
        {"finish", "&Finish"},
        {"help", "&Help"},
        {"helpToolTip", "Help"},
        {"PreferenceStore.changeError", "Error notifying a preference change listener. Check the log for details."},
        {"Cancel_Current_Operation", "Cancel Current Operation"},
        {"SafeRunnable.errorMessage", "An error has occurred. See error log for more details."},
        {"<empty_selection>", "<empty selection>"},
        {"SafeRunnableDialog_MultipleErrorsTitle", "Multiple Errors have Occurred"},
        {"Problem_Occurred", "Problem Occurred"},
        {"Reason", "{0}\n\nReason:\n {1}"},
        {"copy", "&Copy"},
        {"question", "Question"},
        {"Arrow_Up", "Arrow Up"},
        {"Page_Down", "Page Down"},
        {"Ctrl", "Ctrl"},
        {"F12", "F12"},
    };
    // The key is streamed on failure so the message names the entry that differed.
    for (const auto& [key, text] : texts) EXPECT_EQ(UIResources::getString(key), text) << key;
    // An unknown key comes back as the key itself, not as an empty string.
    EXPECT_EQ(UIResources::getString("no.such.key"), "no.such.key");
}

// The list is every key the table is expected to hold. A key that is missing or blank fails here.
TEST(UIResourcesMessages, EveryStoredKeyHasAText) {
    const char* keys[] = {
        "ok",
        "cancel",
        "yes",
        "yestoall",
        "skip",
        "stop",
        "abort",
        "retry",
        "ignore",
        "proceed",
        "open",
        "close",
        "showDetails",
        "hideDetails",
        "backButton",
        "nextButton",
        "finish",
        "help",
        "helpToolTip",
        "no",
        "notoall",
        "defaults",
        "apply",
        "openBrowse",
        "openChange",
        "copy",
        "error",
        "warning",
        "info",
        "question",
        "WizardClosingDialog.title",
        "WizardClosingDialog.message",
        "WizardDialog.missingSetControl",
        "ProgressMonitorDialog.title",
        "ProgressMonitorDialog.message",
        "PreferenceDialog.title",
        "PreferenceDialog.saveErrorTitle",
        "PreferenceDialog.saveErrorMessage",
        "PreferenceStore.changeError",
        "FontRegistry.changeError",
        "AbortPageFlippingDialog.title",
        "AbortPageFlippingDialog.message",
        "StringFieldEditor.errorMessage",
        "IntegerFieldEditor.errorMessage",
        "IntegerFieldEditor.errorMessageRange",
        "FileFieldEditor.errorMessage",
        "FileFieldEditor.errorMessage2",
        "DirectoryFieldEditor.errorMessage",
        "ListEditor.add",
        "ListEditor.remove",
        "ListEditor.up",
        "ListEditor.down",
        "TextViewer.invalidRangeArg",
        "TextViewer.invalidVisibleRegionArg",
        "Cancel_Current_Operation",
        "Set_SubTask",
        "Toolbar_Tooltip_Accelerator",
        "Problem_Occurred",
        "Reason",
        "MessageDialogWithToggle.defaultToggleMessage",
        "PopupDialog.resize",
        "PopupDialog.move",
        "PopupDialog.persistBounds",
        "PopupDialog.menuTooltip",
        "Image_not_found",
        "<empty_selection>",
        "BoldItalicFont",
        "BoldFont",
        "ItalicFont",
        "RegularFont",
        "SafeRunnable.errorMessage",
        "ColorSelector.Name",
        "Sorting",
        "LocalSelectionTransfer.errorMessage",
        "FieldDecorationRegistry.errorMessage",
        "FieldDecorationRegistry.contentAssistMessage",
        "FieldDecorationRegistry.requiredFieldMessage",
        "FieldDecorationRegistry.errorQuickFixMessage",
        "SafeRunnableDialog_reason",
        "SafeRunnableDialog_checkDetailsMessage",
        "SafeRunnableDialog_MultipleErrorsTitle",
        "SafeRunnableDialog_MultipleErrorsMessage",
    };
    // getString returns the key when it is absent, so a text differing from its key shows the
    // table holds an entry.
    for (const char* key : keys) {
        std::string text = UIResources::getString(key);
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_NE(text, key) << key;  // the table holds it (a missing key comes back unchanged)
    }
    // The key names of accelerator texts read as the key with blanks for "_".
    const char* keyNames[] = {
        "Ctrl", "Command", "Alt",    "Shift",    "Backspace",  "Tab",        "Return",      "Enter",   "Escape",
        "Esc",  "Delete",  "Space",  "Arrow_Up", "Arrow_Down", "Arrow_Left", "Arrow_Right", "Page_Up", "Page_Down",
        "Home", "End",     "Insert", "F1",       "F2",         "F3",         "F4",          "F5",      "F6",
        "F7",   "F8",      "F9",     "F10",      "F11",        "F12"};
    // key is taken by value as a string so it can be copied into expected and edited there.
    for (std::string key : keyNames) {
        std::string expected = key;
        // For example, "Page_Down" becomes "Page Down", while "F12" has no underscore and is
        // expected back unchanged.
        std::replace(expected.begin(), expected.end(), '_', ' ');
        EXPECT_EQ(UIResources::getString(key), expected);
    }
}

// format looks up the key and fills {0}, {1} and so on from the arguments in order.
TEST(UIResourcesMessages, FormatFillsThePlaceholders) {
    EXPECT_EQ(UIResources::format("Toolbar_Tooltip_Accelerator", {"Open", "Ctrl+O"}), "Open (Ctrl+O)");
    EXPECT_EQ(UIResources::format("Reason", {"It failed", "disk full"}), "It failed\n\nReason:\n disk full");
    // A placeholder without an argument stays; a missing key is its own pattern.
    EXPECT_EQ(UIResources::format("Set_SubTask", {"only"}), "only {1}");
    // "{0} of {1}" is not a key, so it is used as its own pattern and filled as usual.
    EXPECT_EQ(UIResources::format("{0} of {1}", {"1", "2"}), "1 of 2");
}

namespace {

// A registry with no keys and nothing cached, so only ResourceRegistry's listener handling is
// exercised.
class Registry : public ResourceRegistry {
public:
    void clearCaches() override {}
    std::set<std::string> getKeySet() const override { return {}; }
    bool hasValueFor(const std::string&) const override { return false; }
};

// The listener records each property name and the event source. It can be told to throw after
// recording.
class Recorder : public IPropertyChangeListener {
public:
    explicit Recorder(bool failing) : fail(failing) {}
    void propertyChange(const PropertyChangeEvent& event) override {
        seen.push_back(event.getProperty());
        source = event.getSource();
        // The throw comes after the recording, so the test can see that a failing listener was
        // still called.
        if (fail) throw kit::kithelper::IllegalStateException("listener failed");
    }
    bool fail;
    std::vector<std::string> seen;
    Object* source = nullptr;
};

}  // namespace

// The failing listener is added first, so the next one is only reached if the registry goes on
// after the throw.
TEST(ResourceRegistry, AFailingListenerDoesNotKeepTheNextFromHearing) {
    auto registry = kit::make<Registry>();
    auto failing = kit::make<Recorder>(true);
    auto next = kit::make<Recorder>(false);
    registry->addListener(failing);
    registry->addListener(next);
    // One change fired to both listeners. The old and new values are null because only the
    // property name is checked.
    registry->fireMappingChanged("name", nullptr, nullptr);
    EXPECT_EQ(failing->seen, std::vector<std::string>{"name"});
    EXPECT_EQ(next->seen, std::vector<std::string>{"name"});
    // The event's source is the registry that fired it.
    EXPECT_EQ(next->source, registry.get());

    // After removal, only next hears the following change.
    registry->removeListener(failing);
    registry->notifyChange("other", nullptr, nullptr);
    // failing still has its one entry from before, so it heard nothing after removal.
    EXPECT_EQ(failing->seen.size(), 1u);
    // notifyChange reaches listeners just as fireMappingChanged does, raising next's count from 1
    // to 2.
    EXPECT_EQ(next->seen.size(), 2u);
}
