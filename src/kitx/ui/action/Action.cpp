/*
 * Implements the concrete action, keeping its style and checked state together in one field,
 * value_, which is compared by identity with shared static markers. Each setter compares the new
 * value with the stored one and fires a property change only when it differs, with old and new
 * values boxed as objects and absent strings as null. storeText also reads an accelerator suffix
 * out of the text. getStyle, isChecked and getMenuCreator decode value_, and setChecked and
 * setMenuCreator move it between markers of the same kind.
 */
#include "kitx/ui/action/Action.h"

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Menu.h"
#include "kitx/ui/action/LegacyActionTools.h"
#include "kitx/ui/resource/ImageDescriptor.h"

namespace kitx::ui::action {

namespace {

using kit::kithelper::Boolean;
using kit::kithelper::Integer;
using kit::kithelper::make;

// The markers are compared by identity: another boxed true is no toggle-on.
const Ref<Object>& toggleOn() {
    // A function-local static is made once, on the first call, and shared by every Action, so
    // comparing a value_ with it by == tests identity.
    static const Ref<Object> m = make<Boolean>(true);
    return m;
}
const Ref<Object>& toggleOff() {
    static const Ref<Object> m = make<Boolean>(false);
    return m;
}
const Ref<Object>& radioOn() {
    static const Ref<Object> m = make<Integer>(1);
    return m;
}
const Ref<Object>& radioOff() {
    static const Ref<Object> m = make<Integer>(0);
    return m;
}

// Stands for a drop-down action with no creator set. Being an IMenuCreator makes getStyle report a
// drop-down, and getMenuCreator hides it by returning null.
class DropDownMarker : public IMenuCreator {
public:
    void dispose() override {}
    Ref<kit::widgets::Menu> getMenuForControl(kit::widgets::Control*) override { return nullptr; }
    Ref<kit::widgets::Menu> getMenuForMenu(kit::widgets::Menu*) override { return nullptr; }
};

const Ref<Object>& dropDown() {
    static const Ref<Object> m = make<DropDownMarker>();
    return m;
}

// Identity tests only: a value_ holding some other boxed Boolean or Integer counts as neither
// toggle nor radio.
bool isToggle(const Ref<Object>& v) { return v == toggleOn() || v == toggleOff(); }
bool isRadio(const Ref<Object>& v) { return v == radioOn() || v == radioOff(); }

// An absent string becomes null, so listeners see null as the old or new value.
Ref<Object> box(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    return kit::kithelper::utils::boxString(*text);
}

}  // namespace

// storeText fires TEXT, but a new action has no listeners yet, so only the text and any
// accelerator parsed from its suffix are stored.
Action::Action(std::optional<std::string> text) { storeText(std::move(text)); }

Action::Action(std::optional<std::string> text, Ref<ImageDescriptor> image) : Action(std::move(text)) {
    image_ = std::move(image);
}

// Each style installs its marker. For example, STYLE_CHECK_BOX stores toggleOff, so isChecked is
// false and getStyle reports a check box. The push style stores a boxed string that matches no
// marker and is no creator, so getStyle falls through to push.
Action::Action(std::optional<std::string> text, int style) : Action(std::move(text)) {
    switch (style) {
    case STYLE_PUSH_BUTTON: value_ = kit::kithelper::utils::boxString("PUSH_BTN"); break;
    case STYLE_CHECK_BOX: value_ = toggleOff(); break;
    case STYLE_DROP_DOWN_MENU: value_ = dropDown(); break;
    case STYLE_RADIO_BUTTON: value_ = radioOff(); break;
    default: throw kit::kithelper::IllegalArgumentException("Action: unknown style " + std::to_string(style));
    }
}

// An absent description falls back to the tool tip, which may itself be absent.
std::optional<std::string> Action::getDescription() const {
    if (description_) return description_;
    return getToolTipText();
}

// The drop-down marker is never handed out; a real creator stored by setMenuCreator is returned
// through the cast.
Ref<IMenuCreator> Action::getMenuCreator() const {
    if (value_ == dropDown()) return nullptr;
    return kit::kithelper::cast<IMenuCreator>(value_);
}

// Order matters: null means push, then the four markers, then any menu creator (including the
// drop-down marker), and any other object, such as the push string, means push.
int Action::getStyle() const {
    if (!value_) return STYLE_PUSH_BUTTON;
    if (isToggle(value_)) return STYLE_CHECK_BOX;
    if (isRadio(value_)) return STYLE_RADIO_BUTTON;
    if (dynamic_cast<IMenuCreator*>(value_.get())) return STYLE_DROP_DOWN_MENU;
    return STYLE_PUSH_BUTTON;
}

// Only the two "on" markers count as checked; drop-down and push values are never checked.
bool Action::isChecked() const { return value_ == toggleOn() || value_ == radioOn(); }

void Action::runWithEvent(kit::widgets::Event*) { run(); }

// A null value_ is treated like a toggle, so the first setChecked on an action built without a
// style turns it into a check box. Drop-down and push-marker actions return here unchanged and
// fire nothing.
void Action::setChecked(bool checked) {
    Ref<Object> next;
    if (!value_ || isToggle(value_))
        next = checked ? toggleOn() : toggleOff();
    else if (isRadio(value_))
        next = checked ? radioOn() : radioOff();
    else
        return;
    // Setting the state it already has fires nothing, because the same shared marker would be
    // stored.
    if (next == value_) return;
    value_ = next;
    // The old value is derived as the negation of the new one, not read from the replaced marker.
    firePropertyChange(CHECKED, Boolean::valueOf(!checked), Boolean::valueOf(checked));
}

// Optional equality treats two absent values as equal, so clearing an absent description fires
// nothing.
void Action::setDescription(std::optional<std::string> text) {
    if (text == description_) return;
    auto old = std::exchange(description_, std::move(text));
    firePropertyChange(DESCRIPTION, box(old), box(description_));
}

void Action::setToolTipText(std::optional<std::string> text) {
    if (text == toolTipText_) return;
    auto old = std::exchange(toolTipText_, std::move(text));
    firePropertyChange(TOOL_TIP_TEXT, box(old), box(toolTipText_));
}

// Shared by all three image setters. Every slot fires under the one IMAGE name, so a listener
// cannot tell which image changed. Descriptors are compared as references.
void Action::storeImage(Ref<ImageDescriptor>& field, Ref<ImageDescriptor> image) {
    if (field == image) return;
    Ref<ImageDescriptor> old = std::exchange(field, std::move(image));
    firePropertyChange(IMAGE, old, field);
}

void Action::setDisabledImageDescriptor(Ref<ImageDescriptor> image) { storeImage(disabledImage_, std::move(image)); }
void Action::setHoverImageDescriptor(Ref<ImageDescriptor> image) { storeImage(hoverImage_, std::move(image)); }
void Action::setImageDescriptor(Ref<ImageDescriptor> image) { storeImage(image_, std::move(image)); }

void Action::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    firePropertyChange(ENABLED, Boolean::valueOf(!enabled), Boolean::valueOf(enabled));
}

// A creator is taken only when value_ is null or already holds a creator. On a drop-down, a null
// creator restores the marker so the style stays drop-down. Toggle, radio and push-marker actions
// ignore the call. No property change is fired.
void Action::setMenuCreator(Ref<IMenuCreator> creator) {
    if (!value_) {
        value_ = creator;
    } else if (dynamic_cast<IMenuCreator*>(value_.get())) {
        value_ = creator ? Ref<Object>(creator) : dropDown();
    }
}

void Action::setText(std::optional<std::string> text) { storeText(std::move(text)); }

// The old text and accelerator are saved first, so a change to either one can be detected after
// parsing. A text with a suffix, as in "E&xit@Alt+F4", sets the accelerator through the virtual
// setAccelerator. A text without a suffix leaves the previous accelerator in place.
void Action::storeText(std::optional<std::string> text) {
    std::optional<std::string> old = text_;
    int oldAccelerator = accelerator_;
    text_ = std::move(text);
    if (auto suffix = LegacyActionTools::extractAcceleratorText(text_)) {
        int code = LegacyActionTools::convertAccelerator(*suffix);
        // A suffix that is no accelerator leaves the one set before.
        if (code > 0) setAccelerator(code);
    }
    // A change of the accelerator alone still fires TEXT, because menu items rebuild their
    // accelerator label under that name.
    if (accelerator_ == oldAccelerator && old == text_) return;
    firePropertyChange(TEXT, box(old), box(text_));
}

// These static helpers forward unchanged to LegacyActionTools.
std::string Action::convertAccelerator(int keycode) { return LegacyActionTools::convertAcceleratorCode(keycode); }
std::string Action::removeAcceleratorText(std::string_view text) {
    return LegacyActionTools::removeAcceleratorText(text);
}
std::string Action::removeMnemonics(std::string_view text) { return LegacyActionTools::removeMnemonics(text); }

}  // namespace kitx::ui::action
