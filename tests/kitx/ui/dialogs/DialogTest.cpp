/*
 * Tests the dialog classes on real windows: dialog-unit conversion, the standard button labels,
 * the button bar, saved bounds, the return codes of buttons and keys, the error dialog's details,
 * copy and accessible icon names, the dialog that collects repeated failures, and the dialog font.
 * TestDialog, MemorySettings and KeepingDialog open protected members, hold settings in a map and
 * choose the bounds store, so tests can look inside. The fixture's openWith runs a step inside the
 * modal loop of open(). Some tests touch process-wide state (the policy's status handler,
 * SafeRunnableDialog::current, the font registry, the clipboard) and put it back or close the
 * dialog before they end.
 */
#include <gtest/gtest.h>

#include <optional>

#include <ole2.h>
#include <oleacc.h>

// Before the system headers, whose ERROR macro would hide the severity.
#include "kitx/core/runtime/MultiStatus.h"
#include "kitx/core/runtime/Status.h"
#include "../window/WindowTestSupport.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontData.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/kithelper/strings.h"
#include "kit/accessibility/Accessible.h"
#include "kit/layout/FormData.h"
#include "kit/layout/GridLayout.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kitx/ui/dialogs/Dialog.h"
#include "kitx/ui/dialogs/IDialogSettings.h"
#include "kitx/ui/dialogs/ErrorDialog.h"
#include "kitx/ui/dialogs/SafeRunnableDialog.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kitx/core/runtime/OperationCanceledException.h"
#include "kitx/ui/resource/FontRegistry.h"
#include "kitx/ui/resource/UIResources.h"
#include "kitx/ui/util/Policy.h"
#include "kitx/ui/util/SafeRunnable.h"
#include "kitx/ui/viewers/TableViewer.h"

namespace kitx::ui::dialogs {
namespace {

using kit::widgets::test::WidgetFixture;
using kitx::core::runtime::IStatus;
using kitx::core::runtime::MultiStatus;
using kitx::core::runtime::Status;
using kitx::ui::window::test::after;
using kitx::ui::window::test::watchdog;

// Used both as a status severity and as a bit of the error dialog's mask, combined with other
// severities by `|`.
constexpr int ERROR_SEVERITY = 4;  // IStatus's error; the name clashes with a system macro

// Makes createButton and setButtonLayoutFormData public for the tests and records each button id
// passed to buttonPressed.
class TestDialog : public Dialog {
public:
    explicit TestDialog(kit::widgets::Shell* parent) : Dialog(parent) {}
    using Dialog::createButton;
    using Dialog::setButtonLayoutFormData;
    std::vector<int> pressed;

protected:
    // The id is recorded first, then the base class still handles the press, so return codes and
    // closing work as in a plain Dialog.
    void buttonPressed(int id) override {
        pressed.push_back(id);
        Dialog::buttonPressed(id);
    }
};

// Settings kept in memory, as texts.
class MemorySettings : public IDialogSettings {
public:
    // The transparent comparator std::less<> lets find take a string_view key without building a
    // std::string.
    std::map<std::string, std::string, std::less<>> values;
    // A missing key gives nullopt rather than an empty text, so a stored empty value stays
    // distinct from an absent one.
    std::optional<std::string> get(std::string_view key) override {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // A missing key throws the same exception type as a bad number, so the dialog can treat both
    // alike; a text that is no number is left to parseChecked.
    int getInt(std::string_view key) override {
        auto it = values.find(key);
        if (it == values.end()) throw kit::kithelper::NumberFormatException("no number stored");
        return kit::kithelper::Integer::parseChecked(it->second);
    }
    // Numbers are stored as decimal text, which is why the bounds test compares stored values such
    // as "100" as strings.
    void put(std::string_view key, int value) override { values[std::string(key)] = std::to_string(value); }
    void put(std::string_view key, const std::string& value) override { values[std::string(key)] = value; }
};

// A dialog that keeps its bounds in a given store.
class KeepingDialog : public Dialog {
public:
    // A resizable dialog whose bounds store and strategy bits come from the test; a null store is
    // used to get the bounds the dialog computes itself.
    KeepingDialog(kit::widgets::Shell* parent, Ref<IDialogSettings> settings, int strategy)
        : Dialog(parent), settings_(std::move(settings)), strategy_(strategy) {}

protected:
    bool isResizable() override { return true; }
    Ref<IDialogSettings> getDialogBoundsSettings() override { return settings_; }
    int getDialogBoundsStrategy() override { return strategy_; }

private:
    Ref<IDialogSettings> settings_;
    int strategy_;
};

// Uses the display and shell that WidgetFixture provides; watchdogFired is handed to the watchdog,
// and every opening test expects it to stay false.
struct DialogTest : WidgetFixture {
    bool watchdogFired = false;
    // Opens the dialog; `step` runs once it shows.
    int openWith(kitx::ui::window::Window* dialog, std::function<void()> step) {
        // The watchdog and the delayed step must be set up before open(), because open() does not
        // return until the dialog closes.
        watchdog(display.get(), dialog, &watchdogFired);
        after(display.get(), 100, std::move(step));
        // Returns the dialog's return code; the step must close the dialog, or open() keeps
        // waiting in its modal loop.
        return dialog->open();
    }
    // Posts rather than sends, so the keys go through the running message loop in order; the
    // key-up lParam sets the previous-state and transition bits with a repeat count of 1, as
    // WM_KEYUP expects.
    static void key(kit::widgets::Control* target, WPARAM vk) {
        PostMessageW(target->getHandle(), WM_KEYDOWN, vk, 1);
        PostMessageW(target->getHandle(), WM_KEYUP, vk, 0xC0000001);
    }
};

// A horizontal dialog unit is a quarter of the average character width and a vertical one an
// eighth of the height; adding half the divisor before integer division rounds to the nearest
// pixel, e.g. 7 vertical units: 7*13 = 91, (91+4)/8 = 11.
TEST(DialogUnits, ConvertWithTheRoundingOfDialogUnits) {
    // Only the average width (6) and the height (13) matter to the conversion; the rest of the
    // metric stays zero.
    TEXTMETRICW tm{};
    tm.tmAveCharWidth = 6;
    tm.tmHeight = 13;
    auto metrics = kit::graphics::FontMetrics::createFromTextMetric(tm);
    EXPECT_EQ(Dialog::convertHorizontalDLUsToPixels(*metrics, 7), 11);  // (42 + 2) / 4
    EXPECT_EQ(Dialog::convertVerticalDLUsToPixels(*metrics, 7), 11);  // (91 + 4) / 8
    EXPECT_EQ(Dialog::convertHorizontalDLUsToPixels(*metrics, 61), 92);  // (366 + 2) / 4
    EXPECT_EQ(Dialog::convertVerticalDLUsToPixels(*metrics, 4), 7);  // (52 + 4) / 8
    EXPECT_EQ(Dialog::convertHorizontalDLUsToPixels(*metrics, 1), 2);  // (6 + 2) / 4
}

// Each label is a function returning text, so it is compared exactly, with its & mnemonic and its
// arrows.
TEST(DialogConstants, EveryStandardButtonLabelComesFromTheMessageTable) {
    using D = IDialogConstants;
    struct Case {
        std::string (*label)();
        const char* text;
    };
    const Case cases[] = {
        {&D::OK_LABEL, "OK"},
        {&D::CANCEL_LABEL, "Cancel"},
        {&D::YES_LABEL, "&Yes"},
        {&D::NO_LABEL, "&No"},
        {&D::NO_TO_ALL_LABEL, "No &To All"},
        {&D::YES_TO_ALL_LABEL, "Yes To &All"},
        {&D::SKIP_LABEL, "S&kip"},
        {&D::STOP_LABEL, "&Stop"},
        {&D::ABORT_LABEL, "&Abort"},
        {&D::RETRY_LABEL, "&Retry"},
        {&D::IGNORE_LABEL, "&Ignore"},
        {&D::PROCEED_LABEL, "&Proceed"},
        {&D::OPEN_LABEL, "&Open"},
        {&D::CLOSE_LABEL, "&Close"},
        {&D::SHOW_DETAILS_LABEL, "&Details >>"},
        {&D::HIDE_DETAILS_LABEL, "<< &Details"},
        {&D::BACK_LABEL, "< &Back"},
        {&D::NEXT_LABEL, "&Next >"},
        {&D::FINISH_LABEL, "&Finish"},
        {&D::HELP_LABEL, "&Help"},
    };
    for (const Case& k : cases) EXPECT_EQ(k.label(), k.text);
}

// Builds the dialog with create() rather than open(), so its widgets can be checked without
// entering the modal loop.
TEST_F(DialogTest, ButtonBarHoldsOkThenCancelWithOkAsDefault) {
    auto dialog = kitx::ui::window::Window::construct<TestDialog>(shell.get());
    dialog->create();
    auto* ok = dialog->getOKButton();
    auto* cancel = dialog->getCancelButton();
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->getText(), "OK");
    EXPECT_EQ(cancel->getText(), "Cancel");
    EXPECT_LT(ok->getBounds().x, cancel->getBounds().x) << "OK comes first on this platform";
    EXPECT_EQ(dialog->getShell()->getDefaultButton(), ok);
    EXPECT_EQ(ok->getBounds().width, cancel->getBounds().width) << "equal columns";
    // The standard width is given in dialog units and converted with the dialog's own font, so it
    // depends on the system font.
    EXPECT_GE(ok->getBounds().width, dialog->convertHorizontalDLUsToPixels(IDialogConstants::BUTTON_WIDTH));
    EXPECT_NE(dialog->getShell()->getStyle() & 0x10000, 0) << "application modal";
    auto inForm = kit::widgets::Button::create(dialog->getShell(), kit::KIT::PUSH);
    inForm->setText("A");
    // The label "A" is narrower than the minimum, so the FormData width must be exactly the
    // converted BUTTON_WIDTH.
    dialog->setButtonLayoutFormData(inForm.get());
    auto formData = kit::kithelper::cast<kit::layout::FormData>(inForm->getLayoutData());
    ASSERT_TRUE(formData);
    EXPECT_EQ(formData->width, dialog->convertHorizontalDLUsToPixels(IDialogConstants::BUTTON_WIDTH))
        << "a short label gets the minimum width";
    auto* bar = dynamic_cast<kit::widgets::Composite*>(dialog->getButtonBar());
    // A negative id is accepted; getButton finds buttons by whatever id they were created with.
    auto extra = dialog->createButton(bar, -1, "x", Dialog::DefaultButton::no);
    EXPECT_EQ(dialog->getButton(-1), extra.get()) << "any id keys its button";
    // A null parent throws IllegalArgumentException.
    EXPECT_THROW(dialog->createButton(nullptr, 5, "x", Dialog::DefaultButton::no),
                 kit::kithelper::IllegalArgumentException);
    // close() returns true and drops the dialog's references to its buttons.
    EXPECT_TRUE(dialog->close());
    EXPECT_EQ(dialog->getOKButton(), nullptr) << "closing forgets the buttons";
}

TEST_F(DialogTest, DialogKeepsItsBoundsRelativeToItsParent) {
    using kit::graphics::Point;
    // The parent's origin (40, 30) is what the kept bounds are measured from.
    shell->setBounds(40, 30, 500, 400);
    auto settings = kit::kithelper::make<MemorySettings>();
    const int both = Dialog::DIALOG_PERSISTLOCATION | Dialog::DIALOG_PERSISTSIZE;
    auto first = kitx::ui::window::Window::construct<KeepingDialog>(shell.get(), settings, both);
    first->create();
    // Dialog at (140, 90) under the parent at (40, 30) is stored as the offset (100, 60) when the
    // dialog closes.
    first->getShell()->setBounds(140, 90, 333, 222);
    ASSERT_TRUE(first->close());
    EXPECT_EQ(settings->values["DIALOG_X_ORIGIN"], "100");  // relative to the parent shell
    EXPECT_EQ(settings->values["DIALOG_Y_ORIGIN"], "60");
    EXPECT_EQ(settings->values["DIALOG_WIDTH"], "333");
    EXPECT_EQ(settings->values["DIALOG_HEIGHT"], "222");
    EXPECT_FALSE(settings->values["DIALOG_FONT_NAME"].empty());

    // New parent origin (10, 20) plus the kept offset (100, 60) gives the expected (110, 80).
    shell->setLocation(10, 20);  // the parent moved: the dialog follows it
    auto second = kitx::ui::window::Window::construct<KeepingDialog>(shell.get(), settings, both);
    second->create();
    EXPECT_EQ(second->getShell()->getLocation(), Point(110, 80));
    EXPECT_EQ(second->getShell()->getSize(), Point(333, 222));
    second->close();

    // What cannot be used leaves the computed bounds: another dialog font,
    // a text that is no number, or a strategy without the bit.
    auto computed = kitx::ui::window::Window::construct<KeepingDialog>(shell.get(), nullptr, both);
    // With no store the dialog keeps nothing, so this size is the one computed for its contents;
    // the cases below compare against it.
    computed->create();
    const Point computedSize = computed->getShell()->getSize();
    computed->close();
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> stored;
        int strategy;
        bool sizeKept, placeKept;
    };
    // Each case starts from a copy of what the first dialog saved and changes at most one entry.
    const std::map<std::string, std::string, std::less<>> saved = settings->values;
    // Returns a changed copy, so saved itself stays the same for every case.
    auto with = [&](std::string key, std::string value) {
        auto values = saved;
        values[key] = value;
        return values;
    };
    const Case cases[] = {
        {"another font", with("DIALOG_FONT_NAME", "1|Other Face|30|1|"), both, false, true},
        {"font name in other case",
         with("DIALOG_FONT_NAME", kit::kithelper::utils::toUpperCase(saved.at("DIALOG_FONT_NAME"))), both, true, true},
        {"width not a number", with("DIALOG_WIDTH", "wide"), both, false, true},
        {"x not a number", with("DIALOG_X_ORIGIN", "left"), both, true, false},
        {"size only", saved, Dialog::DIALOG_PERSISTSIZE, true, false},
        {"location only", saved, Dialog::DIALOG_PERSISTLOCATION, false, true},
    };
    // Each case gets its own store, so what a dialog writes back when it closes cannot reach the
    // next case.
    for (const auto& c : cases) {
        auto store = kit::kithelper::make<MemorySettings>();
        store->values = c.stored;
        auto dialog = kitx::ui::window::Window::construct<KeepingDialog>(shell.get(), store, c.strategy);
        dialog->create();
        EXPECT_EQ(dialog->getShell()->getSize(), c.sizeKept ? Point(333, 222) : computedSize) << c.name;
        // The computed place depends on the size, so only "not the kept one" is certain.
        if (c.placeKept)
            EXPECT_EQ(dialog->getShell()->getLocation(), Point(110, 80)) << c.name;
        else
            EXPECT_NE(dialog->getShell()->getLocation(), Point(110, 80)) << c.name;
        dialog->close();
    }
}

// Each case opens a fresh dialog and performs its action from inside the modal loop.
TEST_F(DialogTest, ButtonsAndKeysAnswerTheirCodes) {
    struct Case {
        const char* name;
        std::function<void(TestDialog*)> act;
        int code;
    };
    const Case cases[] = {
        {"OK button", [](TestDialog* d) { d->getOKButton()->click(); }, Dialog::OK},
        {"Cancel button", [](TestDialog* d) { d->getCancelButton()->click(); }, Dialog::CANCEL},
        {"Return on the focused Cancel button presses it: the default follows the focus",
         [](TestDialog* d) {
             // Focus moves to Cancel first, so Return goes to the focused button instead of the OK
             // default.
             d->getCancelButton()->setFocus();
             key(d->getCancelButton(), VK_RETURN);
         },
         Dialog::CANCEL},
        {"Escape cancels", [](TestDialog* d) { key(d->getOKButton(), VK_ESCAPE); }, Dialog::CANCEL},
        {"close box cancels", [](TestDialog* d) { d->getShell()->close(); }, Dialog::CANCEL},
    };
    for (const auto& c : cases) {
        auto dialog = kitx::ui::window::Window::construct<TestDialog>(shell.get());
        // The step captures c and dialog by reference; this is fine because it runs while open()
        // is still on the stack.
        int code = openWith(dialog.get(), [&] { c.act(dialog.get()); });
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_FALSE(watchdogFired) << c.name;
        // Every way of ending also disposes of the shell, so getShell() is null afterwards.
        EXPECT_EQ(dialog->getShell(), nullptr) << c.name;
    }
}

TEST_F(DialogTest, ErrorDialogShowsTheReasonAndOpensItsDetails) {
    // A multi-status with an error and a warning child; the mask below covers both, so both appear
    // in the details.
    auto status = kit::kithelper::make<MultiStatus>("kitx.ui", 0, "Disk full", nullptr);
    status->add(kit::kithelper::make<Status>(ERROR_SEVERITY, "kitx.ui", "first"));
    status->add(kit::kithelper::make<Status>(IStatus::WARNING, "kitx.ui", "second"));
    auto dialog = kitx::ui::window::Window::construct<ErrorDialog>(shell.get(), std::nullopt, "Save failed", status,
                                                                   ERROR_SEVERITY | IStatus::WARNING);
    std::string message, title;
    std::vector<std::string> listed, relisted;
    int heightClosed = 0, heightOpen = 0;
    // Everything is read inside the step, while the shell still exists; after open() returns only
    // the dialog object remains.
    int code = openWith(dialog.get(), [&] {
        message = dialog->getMessageLabel()->getText();
        title = dialog->getShell()->getText();
        heightClosed = dialog->getShell()->getSize().y;
        auto* details = dialog->getButton(IDialogConstants::DETAILS_ID);
        ASSERT_NE(details, nullptr);
        details->click();
        // Lets the shell lay out and resize after the click before its height is read.
        kit::widgets::test::pump(display.get());
        EXPECT_EQ(details->getText(), "<< &Details");
        heightOpen = dialog->getShell()->getSize().y;
        ASSERT_NE(dialog->getDetailsList(), nullptr);
        listed = dialog->getDetailsList()->getItems();
        // Setting the status again while the details are open rebuilds the list; the rebuilt list
        // holds the top-level message with its children indented by two spaces, the same lines
        // detailsText gives.
        dialog->setStatus(status);
        relisted = dialog->getDetailsList()->getItems();
        dialog->getOKButton()->click();
    });
    EXPECT_EQ(code, Dialog::OK);
    // With no title passed, the title is the dialog's default and the message joins the given text
    // with the status's own message.
    EXPECT_EQ(message, "Save failed\n\nReason:\n Disk full");
    EXPECT_EQ(title, "Problem Occurred");
    EXPECT_GT(heightOpen, heightClosed) << "the list made the shell taller";
    EXPECT_EQ(listed, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(relisted, (std::vector<std::string>{"Disk full", "  first", "  second"}));
    EXPECT_EQ(dialog->detailsText(), "Disk full\n  first\n  second\n");
}

// The clipboard's plain text as another program reads it; line ends as "\n".
std::string clipboardText() {
    std::string text;
    // A marker text instead of an empty one, so a failed expectation shows that the clipboard
    // could not be opened.
    if (!OpenClipboard(nullptr)) return "<clipboard busy>";
    // CF_UNICODETEXT is read as UTF-16; GlobalLock yields the text's pointer until GlobalUnlock.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Dropping each '\r' turns Windows line ends into "\n".
            for (const wchar_t* c = wide; *c; ++c)
                if (*c != L'\r') text += static_cast<char>(*c);  // the texts here are ASCII
            GlobalUnlock(data);
        }
    }
    // Reached on every path once OpenClipboard succeeded, so the clipboard never stays open.
    CloseClipboard();
    return text;
}

// The mask holds only the error severity, so the INFO child is kept out of both the list and the
// copied text.
TEST_F(DialogTest, ErrorDialogCopiesItsDetailsFromTheListsMenu) {
    auto status = kit::kithelper::make<MultiStatus>("kitx.ui", 0, "Disk full", nullptr);
    status->add(kit::kithelper::make<Status>(ERROR_SEVERITY, "kitx.ui", "first"));
    status->add(kit::kithelper::make<Status>(IStatus::INFO, "kitx.ui", "hidden by the mask"));
    auto dialog = kitx::ui::window::Window::construct<ErrorDialog>(shell.get(), std::nullopt, "Save failed", status,
                                                                   ERROR_SEVERITY);
    dialog->create();
    dialog->getShell()->open();
    // Shows the details area directly, without clicking the Details button, so no modal loop is
    // needed.
    dialog->showDetailsArea();
    auto* list = dialog->getDetailsList();
    ASSERT_TRUE(list && list->getMenu());
    // The list's context menu has exactly one item, the copy command.
    ASSERT_EQ(list->getMenu()->getItemCount(), 1);
    kit::widgets::MenuItem* copy = list->getMenu()->getItem(0);
    EXPECT_EQ(copy->getText(), "&Copy");
    EXPECT_EQ(list->getItems(), (std::vector<std::string>{"first"}));

    // The clipboard is emptied before each round, so the text read back can only come from this
    // copy; the loop value only labels the failures.
    for (const char* before : {"something else", "again"}) {  // a second copy replaces the first
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        // Posting the item's id as WM_COMMAND to the shell acts as choosing the menu item; the
        // pump delivers it.
        PostMessageW(dialog->getShell()->getHandle(), WM_COMMAND, static_cast<WPARAM>(copy->getId()), 0);
        kit::widgets::test::pump(display.get());
        // The copy keeps the top-level message the list leaves out, and what the mask hides stays out.
        EXPECT_EQ(clipboardText(), "Disk full\n  first\n") << before;
    }
    EXPECT_TRUE(dialog->close());
}

TEST_F(DialogTest, ErrorDialogOutsideTheMaskShowsNothing) {
    // An INFO status without children, shown once outside and once inside the mask.
    auto status = kit::kithelper::make<Status>(IStatus::INFO, "kitx.ui", "note");
    auto dialog =
        kitx::ui::window::Window::construct<ErrorDialog>(shell.get(), "t", std::nullopt, status, ERROR_SEVERITY);
    // A status outside the mask opens no window and still answers OK.
    EXPECT_EQ(dialog->open(), Dialog::OK);
    EXPECT_EQ(dialog->getShell(), nullptr);
    auto plain =
        kitx::ui::window::Window::construct<ErrorDialog>(shell.get(), "t", std::nullopt, status, IStatus::INFO);
    plain->create();
    EXPECT_EQ(plain->getButton(IDialogConstants::DETAILS_ID), nullptr) << "no exception, no children: no details";
    // With no message passed, the label shows the status's own message alone.
    EXPECT_EQ(plain->getMessageLabel()->getText(), "note");
    EXPECT_TRUE(plain->close());
}

// What an accessibility client hears as the name of a control.
std::optional<std::string> accessibleName(kit::widgets::Control* control) {
    // CHILDID_SELF asks for the control itself rather than one of its children.
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    // Any result other than S_OK, or a null name, gives nullopt, so the test sees a missing name
    // instead of an empty one.
    if (control->getAccessible()->accessibleFace()->get_accName(self, &name) != S_OK || !name) return std::nullopt;
    std::wstring wide(name, SysStringLen(name));
    // The caller owns the BSTR that get_accName returns and must free it.
    SysFreeString(name);
    return std::string(wide.begin(), wide.end());  // the texts here are ASCII
}

TEST_F(DialogTest, ScreenReadersNameTheDialogsIconByItsMeaning) {
    // The accessibility interface is COM, so OLE is started for the test and stopped at its end.
    OleInitialize(nullptr);
    struct Case {
        int severity;
        const char* name;
    };
    // A CANCEL status is named "Error" as well.
    for (const Case& c : {Case{IStatus::WARNING, "Warning"}, Case{IStatus::INFO, "Info"}, Case{ERROR_SEVERITY, "Error"},
                          Case{IStatus::CANCEL, "Error"}}) {
        auto status = kit::kithelper::make<Status>(c.severity, "kitx.ui", "note");
        auto dialog = kitx::ui::window::Window::construct<ErrorDialog>(shell.get(), "t", std::nullopt, status, 0xF);
        dialog->create();
        ASSERT_NE(dialog->getImageLabel(), nullptr);
        EXPECT_EQ(accessibleName(dialog->getImageLabel()), c.name) << c.severity;
        EXPECT_TRUE(dialog->close());
    }
    OleUninitialize();
}

// SafeRunnableDialog keeps one process-wide dialog reached through current(); the test closes it
// at the end, so later tests start without one.
TEST_F(DialogTest, SecondFailureTurnsTheDialogIntoAListOfErrors) {
    SafeRunnableDialog::show(kit::kithelper::make<Status>(ERROR_SEVERITY, "kitx.ui", "first failure"));
    auto dialog = SafeRunnableDialog::current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getShell()->getText(), "Error");
    // A single failure shows no list of statuses.
    EXPECT_EQ(dialog->getStatusListViewer(), nullptr);
    // An empty message is accepted and listed as an empty row.
    SafeRunnableDialog::show(kit::kithelper::make<Status>(ERROR_SEVERITY, "kitx.ui", ""));
    SafeRunnableDialog::show(kit::kithelper::make<Status>(ERROR_SEVERITY, "kitx.ui", "another failure"));
    EXPECT_EQ(SafeRunnableDialog::current(), dialog) << "one dialog collects them";
    EXPECT_EQ(dialog->getShell()->getText(), "Multiple Errors have Occurred");
    ASSERT_NE(dialog->getStatusListViewer(), nullptr);
    kit::widgets::Table* list = dialog->getStatusListViewer()->getTable();
    std::vector<std::string> listed;
    for (auto& item : list->getItems()) listed.push_back(item->getText());
    // The rows come in the order the dialog gives them, which the test fixes as shown.
    EXPECT_EQ(listed, (std::vector<std::string>{"another failure", "first failure", ""}));
    // The second failure opens the details by itself.
    EXPECT_NE(dialog->getDetailsList(), nullptr) << "the details opened";
    EXPECT_TRUE(dialog->getButton(IDialogConstants::DETAILS_ID)->getEnabled());
    list->setSelectionIndex(1);
    // The test fires the Selection listeners itself; row 1 is "first failure", so the dialog
    // switches to that status.
    list->notifyListeners(kit::KIT::Selection, kit::kithelper::make<kit::widgets::Event>());
    EXPECT_EQ(dialog->getStatus()->getMessage(), "first failure");
    // With no row selected the handler writes nothing to stdout and the dialog keeps its last
    // status.
    list->deselectAll();  // nothing selected: the dialog keeps showing a status, and nothing fails
    testing::internal::CaptureStdout();
    list->notifyListeners(kit::KIT::Selection, kit::kithelper::make<kit::widgets::Event>());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(dialog->getStatus()->getMessage(), "first failure");
    EXPECT_TRUE(dialog->close());
    // Closing clears current(), so the next failure would create a new dialog.
    EXPECT_EQ(SafeRunnableDialog::current(), nullptr);
}

// Failing callbacks run safely, with the dialog as the policy's status
// handler: logged on the console, collected in one dialog; a cancellation is
// shown but not logged.
TEST_F(DialogTest, SafeRunnableFailuresAreLoggedAndCollectedInTheDialog) {
    // Sets a process-wide handler; it is set back to the dummy handler before the dialog closes,
    // so later tests do not open dialogs.
    util::Policy::setStatusHandler(SafeRunnableDialog::statusHandler());
    const std::string message = "An error has occurred. See error log for more details.";
    testing::internal::CaptureStdout();
    // run catches the exception, logs it to stdout and passes a status to the handler, which opens
    // or fills the dialog.
    util::SafeRunnable::run(message, [] { throw kit::kithelper::Exception("listener failed"); });
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 tests only for a prefix, since the rest of the log line varies.
    EXPECT_EQ(out.rfind("Exception occurred\nException of type kit.kithelper.Exception in ", 0), 0u) << out;
    auto dialog = SafeRunnableDialog::current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getStatuses().size(), 1u);
    // The status carries the message given to run, not the exception's own text.
    EXPECT_EQ(dialog->getStatuses()[0]->getMessage(), message);

    testing::internal::CaptureStdout();
    // A cancellation writes nothing, yet the dialog still receives its status: the count goes to 2
    // and the list appears.
    util::SafeRunnable::run(message, [] { throw kitx::core::runtime::OperationCanceledException(); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(SafeRunnableDialog::current(), dialog);
    EXPECT_EQ(dialog->getStatuses().size(), 2u);
    EXPECT_NE(dialog->getStatusListViewer(), nullptr);
    util::Policy::setStatusHandler(util::Policy::getDummyStatusHandler());
    EXPECT_TRUE(dialog->close());
}

TEST_F(DialogTest, DialogFontGoesToEveryControlThatShowsItsClassDefault) {
    auto registry = kitx::ui::resource::UIResources::getFontRegistry();
    const std::string dialogFont(kitx::ui::resource::UIResources::DIALOG_FONT);
    const auto before = registry->getFontData(dialogFont);
    // Its destructor puts the registry's original dialog font back however the test ends, as the
    // registry is shared by later tests.
    struct Restore {
        Ref<kitx::ui::resource::FontRegistry> registry;
        std::string name;
        kitx::ui::resource::FontList data;
        ~Restore() { registry->put(name, data); }
    } restore{registry, dialogFont, before};

    auto area = kit::widgets::Composite::create(shell.get(), 0);
    auto plain = kit::widgets::Button::create(area.get(), kit::KIT::PUSH);
    auto inner = kit::widgets::Composite::create(area.get(), 0);
    auto nested = kit::widgets::Label::create(inner.get(), 0);
    // A font set by the program, to check that applyDialogFont leaves it alone.
    auto chosen = kit::graphics::Font::create(display.get(), "Times New Roman", 14, 1);
    auto custom = kit::widgets::Label::create(area.get(), 0);
    custom->setFont(chosen.get());

    // Replacing the registry entry changes which font getDialogFont returns; wanted is read after
    // the change.
    registry->put(dialogFont, {kit::kithelper::make<kit::graphics::FontData>("Courier New", 15, 1)});
    auto wanted = kitx::ui::resource::UIResources::getDialogFont();
    // Walks the composite and its nested composites, setting the dialog font on controls that
    // still show their class default.
    Dialog::applyDialogFont(area.get());
    EXPECT_EQ(plain->getFont().get(), wanted.get());
    EXPECT_EQ(nested->getFont().get(), wanted.get()) << "children of children too";
    EXPECT_EQ(custom->getFont().get(), chosen.get()) << "a font the program chose stays";
    // The registry holds an entry per control class under DEFAULT_FONT_ plus the class name,
    // filled as the defaults are read.
    EXPECT_TRUE(registry->contains("DEFAULT_FONT_" + plain->className())) << "each class's default is read once";
    EXPECT_TRUE(registry->contains("DEFAULT_FONT_" + nested->className()));
}

}  // namespace
}  // namespace kitx::ui::dialogs
