/*
 * Builds dialogs whose button bar can begin with a help control, and whose shell can widen to show
 * a side panel supplied by a DialogTray. The shell's grid has five columns with no spacing.
 * openTray fills the last four with a separator, a sash, a separator and the tray's control, grows
 * the shell by their widths, and keeps all four in fields. closeTray later disposes them and
 * subtracts the same widths. Help controls pass a selection to helpPressed through a weakly held
 * dialog, and helpPressed sends Help up the focus chain. close tears down any open tray before the
 * base dialog closes.
 */
#include "kitx/ui/dialogs/TrayDialog.h"

#include <atomic>
#include <initializer_list>

#include "kit/KIT.h"
#include "kit/events/SelectionAdapter.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/kithelper/exceptions.h"
#include "kit/layout/GridData.h"
#include "kit/layout/GridLayout.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::dialogs {

using kit::KIT;
using kit::kithelper::make;
using kit::layout::GridData;
using kit::layout::GridLayout;
using kit::widgets::Composite;
using kit::widgets::Control;

namespace {
// The first column holds the dialog's own contents and openTray fills the other four;
// isCompatibleLayout refuses a tray unless the shell's grid has exactly this many columns.
constexpr int TRAY_COLUMNS = 5;  // contents, separator, sash, separator, tray
// Sash selection events with this detail arrive while the sash is still moving; the tray's width
// listener skips them and resizes only on the final event.
constexpr int DRAG = 1;  // a selection detail while the sash is dragged
constexpr int HAND_CURSOR = 21;  // the system's pointing hand
}  // namespace

// A function-local static, so every TrayDialog reads and writes one shared default; the
// constructor copies it, so a later change leaves dialogs already built as they were.
bool& TrayDialog::dialogHelpAvailable() {
    static bool available = false;
    return available;
}

TrayDialog::TrayDialog(kit::widgets::Shell* parentShell) : Dialog(parentShell), helpAvailable_(dialogHelpAvailable()) {}

// Takes the base dialog's grid and sets five columns with no horizontal gap, which is part of what
// isCompatibleLayout checks before a tray may open.
Ref<kit::widgets::Layout> TrayDialog::getLayout() {
    auto layout = Dialog::getLayout();
    auto* grid = dynamic_cast<GridLayout*>(layout.get());
    grid->numColumns = TRAY_COLUMNS;
    grid->horizontalSpacing = 0;
    return layout;
}

// A layout qualifies only if it is a GridLayout with five unequal-width columns and zero spacing
// and margins; a null layout or any other kind of layout gives false.
bool TrayDialog::isCompatibleLayout(kit::widgets::Layout* layout) const {
    auto* grid = dynamic_cast<GridLayout*>(layout);
    return grid && grid->numColumns == TRAY_COLUMNS && !grid->makeColumnsEqualWidth && grid->horizontalSpacing == 0 &&
           grid->marginWidth == 0 && grid->marginHeight == 0;
}

Ref<Control> TrayDialog::createButtonBar(Composite* parent) {
    auto composite = Composite::create(parent, 0);
    auto layout = make<GridLayout>();
    layout->marginWidth = 0;
    layout->marginHeight = 0;
    layout->horizontalSpacing = 0;
    composite->setLayout(layout);
    composite->setLayoutData(
        make<GridData>(GridData::FILL, GridData::CENTER, GridData::Grab::none, GridData::Grab::none));
    composite->setFont(parent->getFont().get());
    // The help control is made before the base button bar, so it takes the left column and the
    // button section sits to its right; indenting it by the dialog margin, converted to pixels,
    // keeps it off the edge.
    if (isHelpAvailable()) {
        auto help = createHelpControl(composite.get());
        if (auto* data = dynamic_cast<GridData*>(help->getLayoutData().get())) {
            data->horizontalIndent = convertHorizontalDLUsToPixels(IDialogConstants::HORIZONTAL_MARGIN);
        }
    }
    auto section = Dialog::createButtonBar(composite.get());
    // The button section grabs the spare width, which leaves the help control at its natural size
    // on the left.
    if (auto* data = dynamic_cast<GridData*>(section->getLayoutData().get())) data->grabExcessHorizontalSpace = true;
    return composite;
}

auto TrayDialog::pressHelp() {
    // The help control holds this listener and the dialog's shell holds the control: watch weakly.
    kit::kithelper::WeakRef<TrayDialog> self(this);
    // Once the dialog is gone the weak reference yields nothing, and a selection does nothing.
    return kit::widgets::Listener::dgListener([self](kit::widgets::Event*) {
        if (auto d = self.lock()) d->helpPressed();
    });
}

Ref<Control> TrayDialog::createHelpControl(Composite* parent) {
    // An image registered under this key gives a tool bar button; without one, the help control is
    // a text link.
    if (auto image = kitx::ui::resource::UIResources::getImage("dialog_help_image")) {
        return createHelpImageButton(parent, image.get());
    }
    return createHelpLink(parent);
}

// A help control takes one more column of its parent's grid, when the
// parent is laid out by one.
void TrayDialog::addHelpColumn(Composite* parent) {
    // Only a GridLayout is widened; any other layout is left as it is.
    if (auto* grid = dynamic_cast<GridLayout*>(parent->getLayout().get())) grid->numColumns++;
}

Ref<Control> TrayDialog::createHelpImageButton(Composite* parent, kit::graphics::Image* image) {
    auto bar = kit::widgets::ToolBar::create(parent, KIT::FLAT | KIT::NO_FOCUS);
    addHelpColumn(parent);
    bar->setLayoutData(make<GridData>(GridData::HORIZONTAL_ALIGN_CENTER));
    // The dispose listener captures this reference, so the cursor lives until the bar is disposed
    // and is then disposed with it.
    Ref<kit::graphics::Cursor> cursor = kit::graphics::Cursor::create(parent->getDisplay(), HAND_CURSOR);
    bar->setCursor(cursor.get());
    bar->addListener(KIT::Dispose, kit::widgets::Listener::dgListener([cursor](kit::widgets::Event*) {
                                       if (!cursor->isDisposed()) cursor->dispose();
                                   }).get());
    auto item = kit::widgets::ToolItem::create(bar.get(), 0);
    item->setImage(Ref<kit::graphics::Image>(image));
    item->setToolTipText(kitx::ui::resource::UIResources::getString("helpToolTip"));
    item->addListener(KIT::Selection, pressHelp().get());
    return bar;
}

Ref<Control> TrayDialog::createHelpLink(Composite* parent) {
    // Takes no focus, so that the help goes to the control that has it.
    auto link = kit::widgets::Link::create(parent, KIT::WRAP | KIT::NO_FOCUS);
    addHelpColumn(parent);
    // The anchor tags make the whole label the link's one clickable span.
    link->setText("<a>" + IDialogConstants::HELP_LABEL() + "</a>");
    link->setToolTipText(IDialogConstants::HELP_LABEL());
    link->setLayoutData(make<GridData>(GridData::HORIZONTAL_ALIGN_CENTER));
    link->addListener(KIT::Selection, pressHelp().get());
    return link;
}

void TrayDialog::helpPressed() {
    if (!getShell()) return;
    // Walks from the focused control up through its parents. The first control that listens for
    // Help gets a fresh event and the walk stops; if none listens, or nothing has focus, the press
    // does nothing.
    for (Control* c = getShell()->getDisplay()->getFocusControl(); c; c = c->getParent()) {
        if (c->isListening(KIT::Help)) {
            c->notifyListeners(KIT::Help, make<kit::widgets::Event>());
            return;
        }
    }
}

void TrayDialog::openTray(Ref<DialogTray> tray) {
    if (!tray) throw kit::kithelper::NullPointerException("Tray was null");
    if (tray_) throw kit::kithelper::IllegalStateException("Tray was already open");
    // Held: the tray's code may close the dialog, which lets go of its shell.
    const Ref<kit::widgets::Shell> shell(getShell());
    // Before the dialog is made, and after it closed, there is no shell to widen.
    if (!shell || shell->isDisposed()) throw kit::kithelper::IllegalStateException("Tray needs the dialog's shell");
    if (!isCompatibleLayout(shell->getLayout().get())) {
        throw kit::kithelper::UnsupportedOperationException("Trays not supported with custom layouts");
    }
    const int vertical = KIT::SEPARATOR | KIT::VERTICAL;
    // The tray's own code may fail, answer no control or close the dialog:
    // then the dialog is left as it was (or closed), with no part of a tray.
    Ref<kit::widgets::Label> left, right;
    Ref<kit::widgets::Sash> sash;
    Ref<Control> contents;
    try {
        left = kit::widgets::Label::create(shell.get(), vertical);
        left->setLayoutData(make<GridData>(GridData::FILL_VERTICAL));
        sash = kit::widgets::Sash::create(shell.get(), KIT::VERTICAL);
        sash->setLayoutData(make<GridData>(GridData::FILL_VERTICAL));
        right = kit::widgets::Label::create(shell.get(), vertical);
        right->setLayoutData(make<GridData>(GridData::FILL_VERTICAL));
        // The separators and sash are made before the tray's contents, so in the shell's grid they
        // take the columns after the dialog area and the contents land in the last one.
        contents = tray->createContents(shell.get());
        if (!contents) throw kit::kithelper::NullPointerException("Tray contents were null");
        // The tray's code opened another tray meanwhile: that one stays.
        if (tray_) throw kit::kithelper::IllegalStateException("Tray was already open");
        if (shell->isDisposed() || contents->isDisposed()) {
            throw kit::kithelper::IllegalStateException("Tray needs the dialog's shell");
        }
    } catch (...) {
        // The contents go first, then whichever of the separators and sash were created; ones
        // already disposed are skipped, and the exception is rethrown. No field has been set yet,
        // so the dialog still has no tray.
        for (Control* c : std::initializer_list<Control*>{contents.get(), left.get(), sash.get(), right.get()}) {
            if (c && !c->isDisposed()) c->dispose();
        }
        throw;
    }
    leftSeparator_ = left;
    sash_ = sash;
    rightSeparator_ = right;
    trayControl_ = contents;
    int h = shell->getClientArea().height;
    auto data = make<GridData>(GridData::FILL_VERTICAL);
    // The tray's preferred width at the shell's current client height becomes its width hint. The
    // shell is then widened by that hint plus the natural widths of both separators and the sash.
    data->widthHint = trayControl_->computeSize(KIT::DEFAULT, h, true).x;
    trayControl_->setLayoutData(data);
    int trayWidth = leftSeparator_->computeSize(KIT::DEFAULT, h, true).x + sash_->computeSize(KIT::DEFAULT, h, true).x +
                    rightSeparator_->computeSize(KIT::DEFAULT, h, true).x + data->widthHint;
    auto bounds = shell->getBounds();
    shell->setBounds(bounds.x, bounds.y, bounds.width + trayWidth, bounds.height);
    // The sash holds this listener and the dialog holds the sash: watch weakly.
    kit::kithelper::WeakRef<TrayDialog> self(this);
    sash_->addListener(KIT::Selection, kit::widgets::Listener::dgListener([self, data](kit::widgets::Event* e) {
                                           auto d = self.lock();
                                           if (!d || e->detail == DRAG || !d->getShell()) return;
                                           // The width left to the right of the sash: with a
                                           // client width of 800, a drop at x 500, a sash 5 wide
                                           // and a separator 2 wide, the result is 293. The
                                           // GridData captured above takes this value, and the
                                           // shell lays out again only when the value changed.
                                           int newWidth = d->getShell()->getClientArea().width - e->x -
                                                          (d->sash_->getSize().x + d->rightSeparator_->getSize().x);
                                           if (newWidth != data->widthHint) {
                                               data->widthHint = newWidth;
                                               d->getShell()->layout();
                                           }
                                       }).get());
    // Set last, so tray_ is non-null only when all four controls are in place, which closeTray
    // relies on when it reads them without checks.
    tray_ = std::move(tray);
}

void TrayDialog::closeTray() {
    if (!tray_) throw kit::kithelper::IllegalStateException("Tray was not open");
    // A control disposed under the open tray (a shell disposed takes them
    // all) has no width left to give back.
    int trayWidth = 0;
    // Widths are summed before anything is disposed: a 200-wide tray, two 2-wide separators and a
    // 5-wide sash give back 209.
    for (Control* c : std::initializer_list<Control*>{trayControl_.get(), leftSeparator_.get(), sash_.get(),
                                                      rightSeparator_.get()}) {
        if (!c->isDisposed()) trayWidth += c->getSize().x;
    }
    trayControl_->dispose();
    trayControl_ = nullptr;
    tray_ = nullptr;
    leftSeparator_->dispose();
    leftSeparator_ = nullptr;
    rightSeparator_->dispose();
    rightSeparator_ = nullptr;
    sash_->dispose();
    sash_ = nullptr;
    auto* shell = getShell();
    // With the shell gone there is nothing to shrink, but every tray field is already cleared.
    if (!shell || shell->isDisposed()) return;
    auto bounds = shell->getBounds();
    shell->setBounds(bounds.x, bounds.y, bounds.width - trayWidth, bounds.height);
}

bool TrayDialog::close() {
    // The tray's controls are disposed and the shell narrowed before the base dialog closes,
    // leaving tray_ null.
    if (tray_) closeTray();
    return Dialog::close();
}

TrayDialog::~TrayDialog() = default;

}  // namespace kitx::ui::dialogs
