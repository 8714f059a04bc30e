/*
 * Implements the base modal dialog. createContents builds a zero-margin composite, applies the
 * dialog font, reads the font metrics, then asks subclasses for the dialog area and the button
 * bar. Buttons are created into a grid whose columns grow one per button. Each button is stored by
 * id, and a weakly held listener routes its selection to buttonPressed, which maps OK and Cancel
 * to a return code and close. The font metrics in fontMetrics_ drive every conversion from dialog
 * units and characters to pixels. When a settings store is given, the initial size and location
 * are read from it, and close writes the bounds back before the window closes.
 */
#include "kitx/ui/dialogs/Dialog.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <exception>
#include <optional>

#include "kit/KIT.h"
#include "kit/events/SelectionAdapter.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontData.h"
#include "kit/graphics/GC.h"
#include "kit/kithelper/Saturating.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/values.h"
#include "kit/layout/FormData.h"
#include "kit/layout/GridData.h"
#include "kit/layout/GridLayout.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Shell.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/FontRegistry.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::dialogs {

using kit::KIT;
using kit::layout::GridData;
using kit::layout::GridLayout;
using kit::widgets::Button;
using kit::widgets::Composite;
using kit::widgets::Control;
using kitx::core::runtime::Assert;
using kitx::ui::resource::UIResources;

namespace {

// Selection of a dialog button reports its id to the dialog.
class ButtonListener : public kit::events::SelectionAdapter {
public:
    // Keeps the callback and the id it was created with. Each selection reports that same id.
    ButtonListener(std::function<void(int)> pressed, int id) : pressed_(std::move(pressed)), id_(id) {}
    void widgetSelected(kit::events::SelectionEvent*) override { pressed_(id_); }

private:
    std::function<void(int)> pressed_;
    int id_;
};

// Same length and, pair by pair, the same pointer or opEquals. Two nulls match, but a null never
// matches a non-null. Lists of different lengths are unequal.
bool sameFontData(const std::vector<Ref<kit::graphics::FontData>>& a,
                  const std::vector<Ref<kit::graphics::FontData>>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x == y || (x && y && x->opEquals(y.get())); });
}

// The font data a control of this class shows with no font set. Read once per
// class (by setting no font for a moment) and kept in the font registry.
std::vector<Ref<kit::graphics::FontData>> classDefaultFontData(Control* control) {
    // The first call for a class briefly clears the control's font to read its default, then
    // caches that data under "DEFAULT_FONT_" plus the class name. Later controls of the class read
    // the cache and never touch their fonts.
    auto registry = UIResources::getFontRegistry();
    const std::string key = "DEFAULT_FONT_" + control->className();
    if (registry->contains(key)) {
        if (auto font = registry->get(key)) return font->getFontData();
    }
    auto current = control->getFont();
    // Setting no font makes getFont return the class default. The current font is put back at
    // once, so the control's look is unchanged.
    control->setFont(nullptr);
    auto byDefault = control->getFont()->getFontData();
    control->setFont(current.get());
    registry->put(key, byDefault);
    return byDefault;
}

// Whether the control shows its class's default font.
bool hasDefaultFont(Control* control) {
    return sameFontData(control->getFont()->getFontData(), classDefaultFontData(control));
}

// Walks the whole control tree. Only controls still showing their class default get the new font,
// so a font a subclass set on purpose is kept. Children of a control that kept its font are still
// visited.
void applyFont(Control* control, kit::graphics::Font* font) {
    if (hasDefaultFont(control)) control->setFont(font);
    if (auto* composite = dynamic_cast<Composite*>(control)) {
        for (const auto& child : composite->getChildren()) applyFont(child.get(), font);
    }
}

}  // namespace

Dialog::Dialog(kit::widgets::Shell* parentShell) : Window(parentShell) {}

void Dialog::initialize() {
    Window::initialize();
    // The shell style is fixed here, so isResizable must give its answer before the shell is
    // created.
    setShellStyle((isResizable() ? RESIZABLE_DIALOG_STYLE : DIALOG_STYLE) | getDefaultStyle());
    setBlockOnOpen(true);
}

void Dialog::create() {
    Window::create();
    // A subclass's code may have closed the dialog while it was made.
    if (buttonBar_ && !buttonBar_->isDisposed()) applyDialogFont(buttonBar_.get());
}

Ref<Control> Dialog::createContents(Composite* parent) {
    // No margins or spacing here: the dialog area and the button bar each bring their own from
    // createMarginLayout.
    auto composite = Composite::create(parent, 0);
    auto layout = kit::kithelper::make<GridLayout>();
    layout->marginHeight = 0;
    layout->marginWidth = 0;
    layout->verticalSpacing = 0;
    composite->setLayout(layout);
    composite->setLayoutData(kit::kithelper::make<GridData>(GridData::FILL_BOTH));
    // The font is applied and the metrics are read before the area and the bar are created. Both
    // use createMarginLayout, which converts dialog units, and any conversion before
    // initializeDialogUnits gives 0.
    applyDialogFont(composite.get());
    initializeDialogUnits(composite.get());
    dialogArea_ = createDialogArea(composite.get());
    buttonBar_ = createButtonBar(composite.get());
    return composite;
}

Ref<GridLayout> Dialog::createMarginLayout() {
    // Every value is 0 if this runs before initializeDialogUnits has set fontMetrics_.
    auto layout = kit::kithelper::make<GridLayout>();
    layout->marginHeight = convertVerticalDLUsToPixels(IDialogConstants::VERTICAL_MARGIN);
    layout->marginWidth = convertHorizontalDLUsToPixels(IDialogConstants::HORIZONTAL_MARGIN);
    layout->verticalSpacing = convertVerticalDLUsToPixels(IDialogConstants::VERTICAL_SPACING);
    layout->horizontalSpacing = convertHorizontalDLUsToPixels(IDialogConstants::HORIZONTAL_SPACING);
    return layout;
}

Ref<Control> Dialog::createDialogArea(Composite* parent) {
    auto composite = Composite::create(parent, 0);
    auto layout = createMarginLayout();
    composite->setLayout(layout);
    composite->setLayoutData(kit::kithelper::make<GridData>(GridData::FILL_BOTH));
    applyDialogFont(composite.get());
    return composite;
}

Ref<Control> Dialog::createButtonBar(Composite* parent) {
    auto composite = Composite::create(parent, 0);
    auto layout = createMarginLayout();
    // Starts at zero columns. Each createButton call adds one, so the bar is exactly as wide as
    // its number of buttons.
    layout->numColumns = 0;  // each button adds its column
    layout->makeColumnsEqualWidth = true;
    composite->setLayout(layout);
    composite->setLayoutData(
        kit::kithelper::make<GridData>(GridData::HORIZONTAL_ALIGN_END | GridData::VERTICAL_ALIGN_CENTER));
    // The bar takes the parent's font. create later applies the dialog font to it, after
    // subclasses have added their buttons.
    composite->setFont(parent->getFont().get());
    createButtonsForButtonBar(composite.get());
    return composite;
}

void Dialog::createButtonsForButtonBar(Composite* parent) {
    // OK before Cancel: the order of this platform.
    createButton(parent, IDialogConstants::OK_ID, IDialogConstants::OK_LABEL(), DefaultButton::yes);
    createButton(parent, IDialogConstants::CANCEL_ID, IDialogConstants::CANCEL_LABEL(), DefaultButton::no);
}

Ref<Button> Dialog::createButton(Composite* parent, int id, const std::string& label, DefaultButton isDefault) {
    // A null parent, or a parent whose layout is not a GridLayout, raises IllegalArgumentException
    // through Assert, before anything is created.
    Assert::isLegalWithMessage(parent != nullptr, "a button needs a parent");
    auto* layout = dynamic_cast<GridLayout*>(parent->getLayout().get());
    Assert::isLegalWithMessage(layout != nullptr, "the button bar has a grid layout");
    layout->numColumns++;
    auto button = Button::create(parent, KIT::PUSH);
    button->setText(label);
    button->setFont(UIResources::getDialogFont().get());
    // The id is also stored on the widget as its data.
    button->setData(kit::kithelper::make<kit::kithelper::Integer>(id));
    // The button holds this listener and the dialog holds the button: watch weakly.
    kit::kithelper::WeakRef<Dialog> self(this);
    auto listener = kit::kithelper::make<ButtonListener>(
        [self](int pressed) {
            if (auto dialog = self.lock()) dialog->buttonPressed(pressed);
        },
        id);
    button->addSelectionListener(listener.get());
    if (isDefault == DefaultButton::yes) {
        if (auto* shell = parent->getShell()) shell->setDefaultButton(button.get());
    }
    // A second button with the same id replaces the first in the map, so getButton returns only
    // the newest one.
    buttons_[id] = button;
    // Runs after setText, because the width depends on the label's preferred size.
    setButtonLayoutData(button.get());
    return button;
}

// Returns null for an id that was never created, and for any id after a successful close.
Button* Dialog::getButton(int id) {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second.get();
}

void Dialog::buttonPressed(int id) {
    // Any other id is ignored here. Subclasses handle their own ids and then delegate.
    if (id == IDialogConstants::OK_ID)
        okPressed();
    else if (id == IDialogConstants::CANCEL_ID)
        cancelPressed();
}

void Dialog::okPressed() {
    // The return code is set before close, so whoever waits on open sees it.
    setReturnCode(OK);
    (void)close();
}

void Dialog::cancelPressed() {
    setReturnCode(CANCEL);
    (void)close();
}

namespace {

// The text form of the dialog font's first font data; nullopt without one.
std::optional<std::string> dialogFontText() {
    // The same text is saved next to the size and compared again at the next opening.
    auto font = UIResources::getFont(std::string(UIResources::DIALOG_FONT));
    if (!font) return std::nullopt;
    auto data = font->getFontData();
    if (data.empty() || !data.front()) return std::nullopt;
    return data.front()->toString();
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Strings of different length are never equal. Comparison is per byte through tolower on
    // unsigned char, so only single-byte letters fold case.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// A saved place is any int: added to the parent's, it stays an int.
int addClamped(int a, int b) {
    // Adds in 64 bits and then clamps. For example, INT_MAX plus 10 gives INT_MAX instead of
    // wrapping to a negative value.
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(a) + b, INT_MIN, INT_MAX));
}

// The parent shell's location, to keep a dialog's place relative to it.
kit::graphics::Point parentOrigin(kit::widgets::Shell* shell) {
    // A shell with no parent measures from (0, 0), so its saved place is absolute.
    kit::widgets::Composite* parent = shell->getParent();
    return parent ? parent->getLocation() : kit::graphics::Point(0, 0);
}

}  // namespace

kit::graphics::Point Dialog::getInitialSize() {
    kit::graphics::Point result = Window::getInitialSize();
    auto settings = getDialogBoundsSettings();
    // With no store, or without the size bit in the strategy, the computed size is used as it is.
    if (!settings || !(getDialogBoundsStrategy() & DIALOG_PERSISTSIZE)) return result;
    // A size saved under another dialog font would not fit this one's texts.
    auto savedFont = settings->get(DIALOG_FONT_DATA);
    // The font check applies only when a font text was saved and a dialog font exists now. A match
    // ignores case.
    if (savedFont && !savedFont->empty()) {
        auto current = dialogFontText();
        if (current && !equalsIgnoringCase(*current, *savedFont)) return result;
    }
    try {
        // Width and height are read one at a time. If the height fails to parse, an already-read
        // width is kept. A stored -1 keeps the computed value for that axis.
        const int width = settings->getInt(DIALOG_WIDTH);
        if (width != DIALOG_DEFAULT_BOUNDS) result.x = width;
        const int height = settings->getInt(DIALOG_HEIGHT);
        if (height != DIALOG_DEFAULT_BOUNDS) result.y = height;
    } catch (const kit::kithelper::NumberFormatException&) {
        // Nothing usable saved: the computed size stands (for what was not read).
    }
    return result;
}

kit::graphics::Point Dialog::getInitialLocation(const kit::graphics::Point& initialSize) {
    kit::graphics::Point result = Window::getInitialLocation(initialSize);
    auto settings = getDialogBoundsSettings();
    if (!settings || !(getDialogBoundsStrategy() & DIALOG_PERSISTLOCATION)) return result;
    try {
        // Both coordinates are read before the result changes, so one bad value leaves the whole
        // location as computed.
        const int x = settings->getInt(DIALOG_ORIGIN_X);
        const int y = settings->getInt(DIALOG_ORIGIN_Y);
        const kit::graphics::Point origin = parentOrigin(getShell());
        // The stored place is relative to the parent. If the parent is at (100, 50) and the stored
        // place is (20, 30), the dialog opens at (120, 80).
        result = kit::graphics::Point(addClamped(x, origin.x), addClamped(y, origin.y));
    } catch (const kit::kithelper::NumberFormatException&) {
        // Nothing usable saved: the computed location stands.
    }
    return result;
}

void Dialog::saveDialogBounds(kit::widgets::Shell* shell) {
    auto settings = getDialogBoundsSettings();
    if (!settings) return;
    const int strategy = getDialogBoundsStrategy();
    kit::graphics::Point location = shell->getLocation();
    const kit::graphics::Point origin = parentOrigin(shell);
    if (strategy & DIALOG_PERSISTLOCATION) {
        // Stored relative to the parent's location, which is the inverse of getInitialLocation.
        settings->put(DIALOG_ORIGIN_X, location.x - origin.x);
        settings->put(DIALOG_ORIGIN_Y, location.y - origin.y);
    }
    if (strategy & DIALOG_PERSISTSIZE) {
        kit::graphics::Point size = shell->getSize();
        settings->put(DIALOG_WIDTH, size.x);
        settings->put(DIALOG_HEIGHT, size.y);
        // The current dialog font text is saved with the size, and getInitialSize checks it before
        // reusing that size.
        if (auto font = dialogFontText()) settings->put(DIALOG_FONT_DATA, *font);
    }
}

bool Dialog::close() {
    // A store that cannot keep the bounds does not keep the dialog open: it
    // closes, and the store's failure is raised after.
    std::exception_ptr failure;
    // The bounds are read only from a live shell, before Window::close can dispose of it.
    if (auto* shell = getShell(); shell && !shell->isDisposed()) {
        try {
            saveDialogBounds(shell);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // References are dropped only after a successful close. If close is refused, the dialog keeps
    // its buttons, bar and area.
    bool closed = Window::close();
    if (closed) {
        buttons_.clear();
        buttonBar_ = nullptr;
        dialogArea_ = nullptr;
    }
    // If the store failed, that exception is raised even though the dialog has closed, and it
    // replaces the return value.
    if (failure) std::rethrow_exception(failure);
    return closed;
}

void Dialog::initializeDialogUnits(Control* control) {
    // A temporary GC measures the dialog font and is disposed at once. Only the metrics are kept.
    auto gc = kit::graphics::GC::create(control);
    gc->setFont(UIResources::getDialogFont().get());
    fontMetrics_ = gc->getFontMetrics();
    gc->dispose();
}

int Dialog::buttonWidth(Button* button) {
    const int minimum = convertHorizontalDLUsToPixels(IDialogConstants::BUTTON_WIDTH);
    // For example, with a 75-pixel minimum and a label needing 90 pixels, the button is 90 pixels
    // wide.
    return std::max(minimum, button->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).x);
}

void Dialog::setButtonLayoutData(Button* button) {
    auto data = kit::kithelper::make<GridData>(GridData::HORIZONTAL_ALIGN_FILL);
    data->widthHint = buttonWidth(button);
    button->setLayoutData(data);
}

void Dialog::setButtonLayoutFormData(Button* button) {
    auto data = kit::kithelper::make<kit::layout::FormData>();
    data->width = buttonWidth(button);
    button->setLayoutData(data);
}

// The conversions work in 64 bits: a count of units past what the pixels of
// an int hold answers the end of int.
int Dialog::convertHorizontalDLUsToPixels(const kit::graphics::FontMetrics& metrics, int dlus) {
    // A horizontal dialog unit is a quarter of the average character width, rounded.
    return kit::kithelper::clampToInt((int64_t{metrics.getAverageCharWidth()} * dlus + 2) / 4);
}

// With a height of 15 and 7 units: (105 + 4) / 8 = 13. Adding half the divisor before dividing
// rounds to nearest.
int Dialog::convertVerticalDLUsToPixels(const kit::graphics::FontMetrics& metrics, int dlus) {
    // A vertical dialog unit is an eighth of the font height, rounded.
    return kit::kithelper::clampToInt((int64_t{metrics.getHeight()} * dlus + 4) / 8);
}

// For example, with an average width of 7 and 50 units: (350 + 2) / 4 = 88.
int Dialog::convertHorizontalDLUsToPixels(int dlus) {
    return fontMetrics_ ? convertHorizontalDLUsToPixels(*fontMetrics_, dlus) : 0;
}

int Dialog::convertVerticalDLUsToPixels(int dlus) {
    return fontMetrics_ ? convertVerticalDLUsToPixels(*fontMetrics_, dlus) : 0;
}

int Dialog::convertHeightInCharsToPixels(int chars) {
    // Whole characters, with no rounding. The 64-bit product is clamped to int.
    return fontMetrics_ ? kit::kithelper::clampToInt(int64_t{fontMetrics_->getHeight()} * chars) : 0;
}

int Dialog::convertWidthInCharsToPixels(int chars) {
    return fontMetrics_ ? kit::kithelper::clampToInt(int64_t{fontMetrics_->getAverageCharWidth()} * chars) : 0;
}

// A null control does nothing. If the dialog font equals the registry's default font, the tree is
// left untouched, so the class-default checks are skipped.
void Dialog::applyDialogFont(Control* control) {
    if (!control) return;
    auto registry = UIResources::getFontRegistry();
    if (sameFontData(registry->getFontData(std::string(UIResources::DIALOG_FONT)),
                     registry->getFontData(std::string(kitx::ui::resource::FontRegistry::DEFAULT_FONT)))) {
        return;
    }
    applyFont(control, UIResources::getDialogFont().get());
}

Dialog::~Dialog() = default;

}  // namespace kitx::ui::dialogs
