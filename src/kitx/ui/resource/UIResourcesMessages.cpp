// The framework's message texts: the property text stored in the program and
// the lookups over it.
#include <mutex>

#include "kit/kithelper/ResourceBundle.h"
#include "kit/kithelper/exceptions.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::resource {

namespace {

// "kitx.ui.messages.properties". "close", "finish" and "help" are written
// once per section that uses them, always with the same text.
constexpr std::string_view kMessages = R"(# Message texts of the user-interface framework.
# One key=value per line; {0}, {1} ... are filled in by the caller;
# "&" marks the mnemonic letter of a label.

#################################################################
# Dialog button labels
#################################################################
ok=OK
cancel=Cancel
yes=&Yes
yestoall=Yes To &All
skip=S&kip
stop=&Stop
abort=&Abort
retry=&Retry
ignore=&Ignore
proceed=&Proceed
open=&Open
close=&Close
showDetails=&Details >>
hideDetails=<< &Details
backButton=< &Back
nextButton=&Next >
finish=&Finish
help=&Help
helpToolTip=Help
no=&No
notoall=No &To All
defaults=Restore &Defaults
apply=&Apply
openBrowse=&Browse...
openChange=&Change...
copy=&Copy

#################################################################
# Dialog titles
#################################################################
error=Error
warning=Warning
info=Info
question=Question

#################################################################
# Wizards, progress and preferences
#################################################################
WizardClosingDialog.title=Wizard Closing
WizardClosingDialog.message=The wizard cannot be closed while an operation is running.
WizardDialog.missingSetControl=The page {0} did not create its control.
close=&Close
finish=&Finish
help=&Help
ProgressMonitorDialog.title=Progress Information
ProgressMonitorDialog.message=Operation in progress...
PreferenceDialog.title=Preferences
PreferenceDialog.saveErrorTitle=Problem Saving Preferences
PreferenceDialog.saveErrorMessage=The preferences could not be saved:\n{0}
PreferenceStore.changeError=Error notifying a preference change listener. Check the log for details.
FontRegistry.changeError=Error notifying a font change listener. Check the log for details.
AbortPageFlippingDialog.title=Could Not Change Page
AbortPageFlippingDialog.message=The page could not be changed: {0}

#################################################################
# Field editors
#################################################################
StringFieldEditor.errorMessage=The text field must not be empty.
IntegerFieldEditor.errorMessage=The value must be a whole number.
IntegerFieldEditor.errorMessageRange=The value must be a whole number between {0} and {1}.
FileFieldEditor.errorMessage=The file does not exist.
FileFieldEditor.errorMessage2=The path must be absolute.
DirectoryFieldEditor.errorMessage=The folder does not exist.
ListEditor.add=Ne&w...
ListEditor.remove=&Remove
ListEditor.up=&Up
ListEditor.down=Dow&n

#################################################################
# Text viewer
#################################################################
TextViewer.invalidRangeArg=The range lies outside the document.
TextViewer.invalidVisibleRegionArg=The visible region lies outside the document.

#################################################################
# Status line and tool bars
#################################################################
Cancel_Current_Operation=Cancel Current Operation
Set_SubTask={0} {1}
Toolbar_Tooltip_Accelerator={0} ({1})
help=&Help

#################################################################
# Error dialog
#################################################################
Problem_Occurred=Problem Occurred
Reason={0}\n\nReason:\n {1}
MessageDialogWithToggle.defaultToggleMessage=&Remember my decision

#################################################################
# Pop-up dialogs
#################################################################
PopupDialog.resize=&Resize
PopupDialog.move=&Move
PopupDialog.persistBounds=Remember &Size and Location
PopupDialog.menuTooltip=Menu

#################################################################
# Viewers and fonts
#################################################################
Image_not_found=The image could not be found.
<empty_selection>=<empty selection>
BoldItalicFont=Bold Italic
BoldFont=Bold
ItalicFont=Italic
RegularFont=Regular

#################################################################
# Key names of accelerator texts
#################################################################
Ctrl=Ctrl
Command=Command
Alt=Alt
Shift=Shift
Backspace=Backspace
Tab=Tab
Return=Return
Enter=Enter
Escape=Escape
Esc=Esc
Delete=Delete
Space=Space
Arrow_Up=Arrow Up
Arrow_Down=Arrow Down
Arrow_Left=Arrow Left
Arrow_Right=Arrow Right
Page_Up=Page Up
Page_Down=Page Down
Home=Home
End=End
Insert=Insert
F1=F1
F2=F2
F3=F3
F4=F4
F5=F5
F6=F6
F7=F7
F8=F8
F9=F9
F10=F10
F11=F11
F12=F12

#################################################################
# Safe running, selectors, sorting, transfers, field decorations
#################################################################
SafeRunnable.errorMessage=An error has occurred. See error log for more details.
ColorSelector.Name=Color Selector
Sorting=Sorting...
LocalSelectionTransfer.errorMessage=The local selection could not be transferred.
FieldDecorationRegistry.errorMessage=Invalid input
FieldDecorationRegistry.contentAssistMessage=Content assist available
FieldDecorationRegistry.requiredFieldMessage=Required field
FieldDecorationRegistry.errorQuickFixMessage=Quick fix available
SafeRunnableDialog_reason=Reason
SafeRunnableDialog_checkDetailsMessage=Check the details
SafeRunnableDialog_MultipleErrorsTitle=Multiple Errors have Occurred
SafeRunnableDialog_MultipleErrorsMessage=Multiple operations have reported errors. Select an error to view its details.
)";

// Guards the lazy creation of bundle, so concurrent first calls parse the text only once.
std::mutex bundleLock;
Ref<kit::kithelper::ResourceBundle> bundle;

// The returned reference stays valid after the lock is released, because nothing assigns bundle
// again once it is set.
const kit::kithelper::ResourceBundle& messages() {
    std::lock_guard<std::mutex> g(bundleLock);
    // Parsed from the embedded kMessages text under the given bundle name, on the first call only.
    if (!bundle) bundle = kit::kithelper::ResourceBundle::createFromText(kMessages, "kitx.ui.messages.properties");
    return *bundle;
}

}  // namespace

std::string UIResources::getString(std::string_view key) {
    try {
        return messages().getString(key);
    } catch (const kit::kithelper::MissingResourceException&) {
        // A missing key comes back as the text itself: getString("Foo") with no Foo entry gives
        // "Foo", so the user interface shows the key instead of failing.
        return std::string(key);
    }
}

// The looked-up text is the pattern, so an unknown key is formatted too, with any placeholders in
// it filled.
std::string UIResources::format(std::string_view key, const std::vector<std::string>& arguments) {
    return formatText(getString(key), arguments);
}

// Copies the pattern one character at a time, except where a brace opens a placeholder of one to
// nine digits whose number indexes an argument; that argument then replaces the whole "{n}".
// Example: "{0} ({1})" with the arguments "Save" and "Ctrl+S" gives "Save (Ctrl+S)".
std::string UIResources::formatText(std::string_view pattern, const std::vector<std::string>& arguments) {
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        // Only a "{" looks for a closing brace, the first one after it. For any other character
        // close stays npos and the character is copied at the bottom.
        size_t close = pattern[i] == '{' ? pattern.find('}', i + 1) : std::string::npos;
        // close > i + 1 rejects "{}". Allowing at most nine characters between the braces keeps
        // std::stoul in range, since 999999999 fits in unsigned long; a longer body such as
        // "{1234567890}" is copied literally.
        if (close != std::string::npos && close > i + 1 && close - i - 1 <= 9) {
            std::string_view digits(pattern.data() + i + 1, close - i - 1);
            // Any non-digit, as in "{a}" or "{-1}", makes the braces literal.
            bool numeric = digits.find_first_not_of("0123456789") == std::string_view::npos;
            // A non-numeric body gets arguments.size(), so the bounds test below fails and the
            // brace is copied. Leading zeros are accepted: "{01}" is argument 1.
            size_t n = numeric ? std::stoul(std::string(digits)) : arguments.size();
            // An index past the end leaves the placeholder as written: "{2}" with two arguments
            // stays "{2}".
            if (n < arguments.size()) {
                out += arguments[n];
                // Moves past the closing brace so the placeholder text is not copied as well.
                i = close + 1;
                continue;
            }
        }
        // The literal path copies only the current character, so the text after a brace that was
        // not a placeholder is scanned again. In "{a{0}" the inner "{0}" is still replaced.
        out += pattern[i++];
    }
    // An empty pattern gives an empty string.
    return out;
}

}  // namespace kitx::ui::resource
