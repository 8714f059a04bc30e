// Code of a dialog's subclass, its listeners and its tray that misbehaves
// while the dialog is in the middle of making itself, pressing a button,
// closing or opening a tray: it throws, closes the dialog, or answers no
// control. Whatever escapes reaches the caller; the dialog is either still
// open and working, or closed with nothing of it left, and opens again whole
// once its code behaves.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "../window/WindowTestSupport.h"
#include "kit/events/ShellAdapter.h"
#include "kit/events/ShellEvent.h"
#include "kit/kithelper/exceptions.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Monitor.h"
#include "kit/widgets/Shell.h"
#include "kitx/ui/dialogs/IDialogSettings.h"
#include "kitx/ui/dialogs/TitleAreaDialog.h"

namespace kitx::ui::dialogs {
namespace {

using kit::kithelper::make;
using kit::widgets::test::pump;
using kit::widgets::test::WidgetFixture;

// A type of its own, so runs can tell the hook's failure from framework exceptions and from any
// other error.
class HookFailure : public std::runtime_error {
public:
    HookFailure() : std::runtime_error("hook failed") {}
};

// The places a Misbehaving dialog can fail; each row of the main test picks one of them.
enum class Hook {
    ConfigureShell,
    CreateDialogArea,
    CreateButtonsForButtonBar,
    GetInitialSize,
    ButtonPressed,
    OkPressed,
    HandleShellCloseEvent,
    ShellListener,
    TrayContents,
};
// Throws raises HookFailure, Closes closes the dialog from inside the hook and lets it carry on,
// and AnswersNull makes a hook that returns a control return null.
enum class Misbehaviour { Throws, Closes, AnswersNull };

// Labels for rows, used only in failure messages.
const char* nameOf(Hook h) {
    switch (h) {
    case Hook::ConfigureShell: return "configureShell";
    case Hook::CreateDialogArea: return "createDialogArea";
    case Hook::CreateButtonsForButtonBar: return "createButtonsForButtonBar";
    case Hook::GetInitialSize: return "getInitialSize";
    case Hook::ButtonPressed: return "buttonPressed";
    case Hook::OkPressed: return "okPressed";
    case Hook::HandleShellCloseEvent: return "handleShellCloseEvent";
    case Hook::ShellListener: return "a shell listener's shellClosed";
    case Hook::TrayContents: return "the tray's createContents";
    }
    return "";
}
const char* nameOf(Misbehaviour m) {
    switch (m) {
    case Misbehaviour::Throws: return "throws";
    case Misbehaviour::Closes: return "closes the dialog";
    case Misbehaviour::AnswersNull: return "answers no control";
    }
    return "";
}

// Counts what a dialog saves of its bounds.
class CountingSettings : public IDialogSettings {
public:
    // get answers nothing and getInt throws NumberFormatException, so no saved bounds are ever
    // read; only writes are counted.
    std::optional<std::string> get(std::string_view) override { return std::nullopt; }
    int getInt(std::string_view) override { throw kit::kithelper::NumberFormatException("nothing saved"); }
    void put(std::string_view, int) override { ++saved; }
    void put(std::string_view, const std::string&) override { ++saved; }
    int saved = 0;
};

// A title area dialog (a tray dialog, a dialog, a window) whose hook `bad`
// misbehaves as `how` while `armed`, and otherwise does what its base does.
class Misbehaving : public TitleAreaDialog {
public:
    // Starts armed; a test disarms it to get a dialog that behaves.
    Misbehaving(kit::widgets::Shell* parent, Hook bad, Misbehaviour how)
        : TitleAreaDialog(parent), bad_(bad), how_(how) {}
    bool armed = true;
    // Handed out as the dialog's bounds settings, so a test can see whether any bounds were
    // written.
    const Ref<CountingSettings> settings = make<CountingSettings>();

    // Misbehaves when `hook` is the bad one; true when the caller is to
    // answer null.
    bool misbehave(Hook hook) {
        // A disarmed dialog, or any hook other than the bad one, behaves as the base does.
        if (!armed || hook != bad_) return false;
        switch (how_) {
        case Misbehaviour::Throws: throw HookFailure();
        // The hook carries on after closing, so its base behaviour still runs on a dialog that is
        // already closing.
        case Misbehaviour::Closes: (void)close(); return false;
        case Misbehaviour::AnswersNull: return true;
        }
        return false;
    }

protected:
    Ref<IDialogSettings> getDialogBoundsSettings() override { return settings; }
    void configureShell(kit::widgets::Shell* shell) override {
        TitleAreaDialog::configureShell(shell);
        // The listener holds only a weak reference, so once the dialog is gone it does nothing.
        kit::kithelper::WeakRef<Misbehaving> self(this);
        // The second callback is the one nameOf labels shellClosed; the other slots are left
        // empty.
        listener_ = make<kit::events::ShellDelegator>(
            nullptr,
            [self](kit::events::ShellEvent*) {
                if (auto d = self.lock()) d->misbehave(Hook::ShellListener);
            },
            nullptr, nullptr, nullptr);
        // The shell is given a plain pointer; listener_ keeps the delegator alive as long as the
        // dialog.
        shell->addShellListener(listener_.get());
        // Misbehaves only after the base has configured the shell and the listener is in place.
        misbehave(Hook::ConfigureShell);
    }
    Ref<kit::widgets::Control> createDialogArea(kit::widgets::Composite* parent) override {
        // The base area is built first, so under AnswersNull its control exists in the shell but
        // is not handed back.
        auto area = TitleAreaDialog::createDialogArea(parent);
        return misbehave(Hook::CreateDialogArea) ? nullptr : area;
    }
    void createButtonsForButtonBar(kit::widgets::Composite* parent) override {
        TitleAreaDialog::createButtonsForButtonBar(parent);
        misbehave(Hook::CreateButtonsForButtonBar);
    }
    kit::graphics::Point getInitialSize() override {
        // Misbehaves before the base computes the size, so a throw leaves no size.
        misbehave(Hook::GetInitialSize);
        return TitleAreaDialog::getInitialSize();
    }
    void buttonPressed(int id) override {
        // Here and in the next two hooks the misbehaviour comes before the base call, so a throw
        // skips the base behaviour.
        misbehave(Hook::ButtonPressed);
        TitleAreaDialog::buttonPressed(id);
    }
    void okPressed() override {
        misbehave(Hook::OkPressed);
        TitleAreaDialog::okPressed();
    }
    void handleShellCloseEvent() override {
        misbehave(Hook::HandleShellCloseEvent);
        TitleAreaDialog::handleShellCloseEvent();
    }

private:
    Hook bad_;
    Misbehaviour how_;
    Ref<kit::events::ShellAdapter> listener_;
};

class Tray : public DialogTray {
public:
    // Holds the dialog as a plain pointer; each tray here is used only while its dialog exists.
    explicit Tray(Misbehaving* dialog) : dialog_(dialog) {}
    Ref<kit::widgets::Control> createContents(kit::widgets::Composite* parent) override {
        // Under AnswersNull the tray answers no control and builds nothing.
        if (dialog_->misbehave(Hook::TrayContents)) return nullptr;
        auto label = kit::widgets::Label::create(parent, 0);
        label->setText("tray");
        return label;
    }

private:
    Misbehaving* dialog_;
};

struct DialogCallbacks : WidgetFixture {
    // Runs `step`; anything it raises is the hook's failure or a toolkit or
    // framework error, never something else.
    void runs(const std::function<void()>& step, const std::string& row) {
        // HookFailure and framework exceptions are expected and swallowed, any other
        // std::exception fails the row, and the dialog's state is checked afterwards either way.
        try {
            step();
        } catch (const HookFailure&) {
        } catch (const kit::kithelper::Exception&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << row << ": raised " << e.what();
        }
    }
};

TEST_F(DialogCallbacks, AMisbehavingHookLeavesTheDialogOpenAndWorkingOrClosed) {
    using M = Misbehaviour;
    using Step = std::function<void(Misbehaving*)>;
    const Step opens = [](Misbehaving* d) { d->open(); };
    const Step pressesOk = [](Misbehaving* d) { d->getOKButton()->click(); };
    const Step closesTheShell = [](Misbehaving* d) { d->getShell()->close(); };
    const Step opensATray = [](Misbehaving* d) { d->openTray(make<Tray>(d)); };
    struct Case {
        Hook hook;
        std::vector<Misbehaviour> ways;
        Step step;  // after a behaving open; none: the open itself
    };
    // Hooks on the open path fail inside open itself; the others need an open dialog and the step
    // that reaches them: a click on OK, closing the shell, or opening a tray.
    const Case cases[] = {
        {Hook::ConfigureShell, {M::Throws, M::Closes}, nullptr},
        {Hook::CreateDialogArea, {M::Throws, M::Closes, M::AnswersNull}, nullptr},
        {Hook::CreateButtonsForButtonBar, {M::Throws, M::Closes}, nullptr},
        {Hook::GetInitialSize, {M::Throws, M::Closes}, nullptr},
        {Hook::ButtonPressed, {M::Throws, M::Closes}, pressesOk},
        {Hook::OkPressed, {M::Throws, M::Closes}, pressesOk},
        {Hook::HandleShellCloseEvent, {M::Throws, M::Closes}, closesTheShell},
        {Hook::ShellListener, {M::Throws, M::Closes}, closesTheShell},
        {Hook::TrayContents, {M::Throws, M::Closes, M::AnswersNull}, opensATray},
    };
    for (const Case& c : cases) {
        for (Misbehaviour how : c.ways) {
            const std::string row = std::string(nameOf(c.hook)) + " " + nameOf(how);
            // A fresh dialog for each row, with the fixture's shell as parent.
            auto dialog = kitx::ui::window::Window::construct<Misbehaving>(shell.get(), c.hook, how);
            // Not blocking, so open returns at once and the test drives events with pump.
            dialog->setBlockOnOpen(false);
            // The shell count before the row, to find any shell the row leaves behind.
            const size_t shells = display->getShells().size();
            size_t children = 0;
            int width = 0;
            if (c.step) {
                // Rows with a step first open a behaving dialog and record its child count and
                // width, which a failed step must leave as they were.
                dialog->armed = false;
                dialog->open();
                pump(display.get());
                children = dialog->getShell()->getChildren().size();
                width = dialog->getShell()->getSize().x;
                dialog->armed = true;
            }
            // What a listener raises surfaces where the event is dispatched.
            runs(
                [&] {
                    (c.step ? c.step : opens)(dialog.get());
                    pump(display.get());
                },
                row);
            // Disarmed for the checks and the reopen below.
            dialog->armed = false;
            // Open and whole (without a half-made tray), or closed with nothing left.
            if (kit::widgets::Shell* own = dialog->getShell()) {
                ASSERT_FALSE(own->isDisposed()) << row;
                EXPECT_TRUE(own->isVisible()) << row;
                EXPECT_NE(dialog->getOKButton(), nullptr) << row;
                // A failed tray must not stay as the dialog's tray, not even half-made.
                EXPECT_EQ(dialog->getTray(), nullptr) << row;
                if (c.step) {
                    EXPECT_EQ(own->getChildren().size(), children) << row;
                    EXPECT_EQ(own->getSize().x, width) << row;
                }
            } else {
                EXPECT_EQ(dialog->getTray(), nullptr) << row;
                EXPECT_EQ(dialog->getOKButton(), nullptr) << row;
                EXPECT_EQ(dialog->getContents(), nullptr) << row;
                EXPECT_EQ(display->getShells().size(), shells) << row << ": no half-made shell left";
                // Only when the open itself threw: the counting store must have received no write.
                if (how == M::Throws && !c.step) {
                    EXPECT_EQ(dialog->settings->saved, 0) << row << ": no half-made bounds saved";
                }
            }
            // close succeeds whichever state the row left, and clears the shell.
            EXPECT_TRUE(dialog->close()) << row;
            EXPECT_EQ(dialog->getShell(), nullptr) << row;
            // Behaving now, it opens whole, takes a tray and answers its button.
            dialog->open();
            ASSERT_NE(dialog->getShell(), nullptr) << row;
            ASSERT_NE(dialog->getOKButton(), nullptr) << row;
            dialog->openTray(make<Tray>(dialog.get()));
            EXPECT_NE(dialog->getTray(), nullptr) << row;
            dialog->getOKButton()->click();
            pump(display.get());
            EXPECT_EQ(dialog->getShell(), nullptr) << row;
            // Clicking OK closes the dialog with the OK return code.
            EXPECT_EQ(dialog->getReturnCode(), kitx::ui::window::Window::OK) << row;
        }
    }
}

// A store of bounds that fails, or answers numbers no screen has, as a
// damaged or unwritable settings file does.
class OddSettings : public IDialogSettings {
public:
    // Each way fails or answers oddly only while armed; disarmed, getInt throws
    // NumberFormatException as when nothing is saved.
    enum class Way { GetFails, GetIntFails, AnswersHuge, AnswersTiny, PutFails };
    explicit OddSettings(Way w) : way(w) {}
    std::optional<std::string> get(std::string_view) override {
        if (armed && way == Way::GetFails) throw HookFailure();
        return std::nullopt;
    }
    int getInt(std::string_view) override {
        if (armed && way == Way::GetIntFails) throw HookFailure();
        // Every key read through getInt gets the same extreme value, so position and size are all
        // out of range at once.
        if (armed && way == Way::AnswersHuge) return INT_MAX;
        if (armed && way == Way::AnswersTiny) return INT_MIN;
        throw kit::kithelper::NumberFormatException("nothing saved");
    }
    void put(std::string_view, int) override {
        if (armed && way == Way::PutFails) throw HookFailure();
    }
    void put(std::string_view, const std::string&) override {
        if (armed && way == Way::PutFails) throw HookFailure();
    }
    Way way;
    bool armed = true;
};

class Stored : public TitleAreaDialog {
public:
    Stored(kit::widgets::Shell* parent, Ref<OddSettings> settings)
        : TitleAreaDialog(parent), settings_(std::move(settings)) {}

protected:
    bool isResizable() override { return true; }
    Ref<IDialogSettings> getDialogBoundsSettings() override { return settings_; }

private:
    Ref<OddSettings> settings_;
};

TEST_F(DialogCallbacks, AStoreOfBoundsThatFailsOrAnswersAnyNumberNeitherStopsNorStrandsTheDialog) {
    using Way = OddSettings::Way;
    enum class Step { Open, Close, CloseBox };
    const struct {
        const char* name;
        Way way;
        Step step;
    } cases[] = {
        {"get fails on open", Way::GetFails, Step::Open},
        {"getInt fails on open", Way::GetIntFails, Step::Open},
        {"answers the largest int", Way::AnswersHuge, Step::Open},
        {"answers the smallest int", Way::AnswersTiny, Step::Open},
        {"put fails on close", Way::PutFails, Step::Close},
        {"put fails on the close box", Way::PutFails, Step::CloseBox},
    };
    // The client area of the primary monitor, which the bounds of an opened dialog must stay
    // within.
    const kit::graphics::Rectangle area = display->getPrimaryMonitor()->getClientArea();
    for (const auto& c : cases) {
        auto settings = make<OddSettings>(c.way);
        auto dialog = kitx::ui::window::Window::construct<Stored>(shell.get(), settings);
        dialog->setBlockOnOpen(false);
        const size_t shells = display->getShells().size();
        // The store misbehaves during open only for open rows; for close rows it behaves, so the
        // dialog opens normally first.
        settings->armed = c.step == Step::Open;
        runs([&] { dialog->open(); }, c.name);
        // Armed again, so close rows fail on put while closing.
        settings->armed = true;
        if (kit::widgets::Shell* own = dialog->getShell()) {
            // On the screen, whatever the store said.
            const kit::graphics::Rectangle b = own->getBounds();
            EXPECT_GE(b.x, area.x) << c.name;
            EXPECT_GE(b.y, area.y) << c.name;
            EXPECT_LE(b.x + b.width, area.x + area.width) << c.name;
            EXPECT_LE(b.y + b.height, area.y + area.height) << c.name;
        }
        runs(
            [&] {
                // The close-box row closes through the shell and its close event; the others close
                // the dialog directly.
                if (c.step == Step::CloseBox && dialog->getShell())
                    dialog->getShell()->close();
                else
                    dialog->close();
                pump(display.get());
            },
            c.name);
        // Closed: a store that cannot keep the bounds does not keep the dialog open.
        EXPECT_EQ(dialog->getShell(), nullptr) << c.name;
        EXPECT_EQ(display->getShells().size(), shells) << c.name;
        // And it opens again once the store behaves.
        settings->armed = false;
        dialog->open();
        ASSERT_NE(dialog->getOKButton(), nullptr) << c.name;
        // close succeeds once the store behaves.
        EXPECT_TRUE(dialog->close()) << c.name;
    }
}

// A tray whose own code opens another tray while it is made: the one that
// got in first stays, whole; the other is refused with nothing of it left.
TEST_F(DialogCallbacks, ATrayThatOpensAnotherWhileItIsMadeLeavesOneWholeTray) {
    auto dialog =
        kitx::ui::window::Window::construct<Misbehaving>(shell.get(), Hook::TrayContents, Misbehaviour::Throws);
    // Disarmed: the inner Tray behaves and builds its label.
    dialog->armed = false;
    dialog->setBlockOnOpen(false);
    dialog->open();
    pump(display.get());
    kit::widgets::Shell* own = dialog->getShell();
    // The shell's child count and width before any tray, to check that closing the tray restores
    // both.
    const size_t children = own->getChildren().size();
    const int width = own->getSize().x;
    class Nesting : public DialogTray {
    public:
        explicit Nesting(Misbehaving* dialog) : dialog_(dialog) {}
        Ref<kit::widgets::Control> createContents(kit::widgets::Composite* parent) override {
            // Opens the inner tray while the outer one is still being made, so the inner one
            // completes first.
            dialog_->openTray(make<Tray>(dialog_));
            return kit::widgets::Label::create(parent, 0);
        }

    private:
        Misbehaving* dialog_;
    };
    auto outer = make<Nesting>(dialog.get());
    // The outer openTray then finds a tray already open and throws IllegalStateException.
    EXPECT_THROW(dialog->openTray(outer), kit::kithelper::IllegalStateException);
    ASSERT_NE(dialog->getTray(), nullptr);
    EXPECT_NE(dialog->getTray(), outer.get()) << "the inner tray got in first";
    EXPECT_EQ(own->getChildren().size(), children + 4) << "one tray: two separators, a sash and its contents";
    // Closing the one tray left removes all of its widgets and restores the width.
    dialog->closeTray();
    EXPECT_EQ(dialog->getTray(), nullptr);
    EXPECT_EQ(own->getChildren().size(), children) << "nothing of either tray left";
    EXPECT_EQ(own->getSize().x, width);
    EXPECT_TRUE(dialog->close());
}

}  // namespace
}  // namespace kitx::ui::dialogs
