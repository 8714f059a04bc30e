// What the styled text tells accessibility clients: its name and shortcut
// from the label before it, its role, state, value, caret and selection.
#include <string>
#include <utility>

#include "kit/KIT.h"
#include "kit/graphics/Win32.h"  // windows.h without its RGB macro, before the accessibility headers
#include "kit/accessibility/ACC.h"
#include "kit/accessibility/Accessible.h"
#include "kit/accessibility/AccessibleControlEvent.h"
#include "kit/accessibility/AccessibleControlListener.h"
#include "kit/accessibility/AccessibleEvent.h"
#include "kit/accessibility/AccessibleListener.h"
#include "kit/accessibility/AccessibleTextEvent.h"
#include "kit/accessibility/AccessibleTextListener.h"
#include "kit/custom/StyledText.h"
#include "kit/kithelper/strings.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Listener.h"

namespace kit::custom {

using accessibility::ACC;

namespace {

// Answers the queries for one widget, which it watches weakly.
class Answers final : public Object,
                      public accessibility::AccessibleAdapter,
                      public accessibility::AccessibleControlAdapter,
                      public accessibility::AccessibleTextAdapter {
public:
    // Every handler first locks text_ and, when that yields null, leaves the event as it came in;
    // only getName and getKeyboardShortcut clear the result instead.
    explicit Answers(StyledText* text) : text_(text) {}

    // The name is the text of the Label placed just before this widget among its parent's
    // children, with its mnemonic marker removed; with no such label the result is cleared rather
    // than left to the standard object.
    void getName(accessibility::AccessibleEvent* e) override {
        const Ref<StyledText> text = text_.lock();
        const Ref<widgets::Label> label = text ? text->getAssociatedLabel() : nullptr;
        if (label)
            e->result = StyledText::stripMnemonic(label->getText());
        else
            e->result = std::nullopt;
    }
    void getHelp(accessibility::AccessibleEvent* e) override {
        const Ref<StyledText> text = text_.lock();
        if (!text) return;
        // An empty tip is no tip: the standard object's answer stays.
        std::string tip = text->getToolTipText();
        if (!tip.empty()) e->result = std::move(tip);
    }
    // The result is cleared first, so every early return reports no shortcut. For a label "&Find",
    // findMnemonic returns the lowered first code point after the marker, 'f', and the answer
    // becomes "Alt+f"; a label with no marker leaves it cleared.
    void getKeyboardShortcut(accessibility::AccessibleEvent* e) override {
        e->result = std::nullopt;
        const Ref<StyledText> text = text_.lock();
        const Ref<widgets::Label> label = text ? text->getAssociatedLabel() : nullptr;
        if (!label) return;
        const std::string labelText = label->getText();
        if (labelText.empty()) return;
        if (const char32_t mnemonic = StyledText::findMnemonic(labelText); mnemonic != 0)
            e->result = "Alt+" + kithelper::utils::encodeCodePoint(mnemonic);
    }
    // The role is the same whatever state the widget is in.
    void getRole(accessibility::AccessibleControlEvent* e) override { e->detail = ACC::RoleTextArea; }
    // The state is built from zero, so a flag the widget no longer has is dropped; an enabled,
    // visible, editable widget without focus reports only StateFocusable.
    void getState(accessibility::AccessibleControlEvent* e) override {
        const Ref<StyledText> text = text_.lock();
        if (!text) return;
        int state = 0;
        if (text->isEnabled()) state |= ACC::StateFocusable;
        if (text->isFocusControl()) state |= ACC::StateFocused;
        if (!text->isVisible()) state |= ACC::StateInvisible;
        if (!text->getEditable()) state |= ACC::StateReadonly;
        e->detail = state;
    }
    void getValue(accessibility::AccessibleControlEvent* e) override {
        if (const Ref<StyledText> text = text_.lock()) e->result = text->getText();
    }
    void getCaretOffset(accessibility::AccessibleTextEvent* e) override {
        if (const Ref<StyledText> text = text_.lock()) e->offset = text->getCaretOffset();
    }
    // The point's x goes out as the offset and its y as the length.
    void getSelectionRange(accessibility::AccessibleTextEvent* e) override {
        const Ref<StyledText> text = text_.lock();
        if (!text) return;
        const graphics::Point range = text->getSelectionRange();
        e->offset = range.x;
        e->length = range.y;
    }

private:
    WeakRef<StyledText> text_;
};

}  // namespace

// One Answers object serves as all three listeners, so every query about this widget reaches the
// same object. The FocusIn listener captures the raw pointer and, on each focus gain, tells the
// accessible that the widget itself took focus.
void StyledText::initializeAccessible() {
    const Ref<accessibility::Accessible> accessible = getAccessible();
    auto answers = make<Answers>(this);
    accessible->addAccessibleListener(answers.get());
    accessible->addAccessibleControlListener(answers.get());
    accessible->addAccessibleTextListener(answers.get());
    StyledText* self = this;
    addListener(KIT::FocusIn, widgets::Listener::dgListener([self](widgets::Event*) {
                                  self->getAccessible()->setFocus(ACC::ChildIdSelf);
                              }).get());
}

// Only the sibling directly before this widget counts, so the loop starts at 1: the first child
// has no predecessor. Children [Label, StyledText] give the label; [StyledText, Label] or a
// non-Label predecessor give null, since cast yields null there.
Ref<widgets::Label> StyledText::getAssociatedLabel() {
    widgets::Composite* parent = getParent();
    if (!parent) return nullptr;
    const std::vector<Ref<widgets::Control>> siblings = parent->getChildren();
    for (size_t i = 1; i < siblings.size(); ++i) {
        if (siblings[i].get() != this) continue;
        return cast<widgets::Label>(siblings[i - 1]);
    }
    return nullptr;
}

// Only the first lone '&' is removed; "&&" pairs are skipped but left doubled. For "Save && &Quit"
// the pair at 5 is skipped, the '&' at 8 goes, giving "Save && Quit". A text without a marker, or
// ending in a single '&', comes back unchanged.
std::string StyledText::stripMnemonic(const std::string& text) {
    size_t index = 0;
    while (true) {
        index = text.find('&', index);
        if (index == std::string::npos || index + 1 >= text.size()) return text;
        if (text[index + 1] != '&') return text.substr(0, index) + text.substr(index + 1);
        index += 2;  // "&&" is a literal ampersand
    }
}

// Scans like stripMnemonic and returns 0 when there is no marker or the '&' is the last character.
char32_t StyledText::findMnemonic(const std::string& text) {
    size_t index = 0;
    while (true) {
        index = text.find('&', index);
        if (index == std::string::npos || index + 1 >= text.size()) return 0;
        if (text[index + 1] != '&')
            return kithelper::utils::getFirstCodePointLower(std::string_view(text).substr(index + 1));
        index += 2;
    }
}

// An empty replacement is a pure deletion of [start, end); equal start and end is a pure
// insertion; any other change is sent as a deletion followed by an insertion at the same start.
// For start 4, end 7 and text "ab": delete 4 length 3, then insert 4 length 2. Lengths are byte
// counts of the string.
void StyledText::sendAccessibleTextChanged(widgets::Event* event) {
    const Ref<accessibility::Accessible> accessible = getAccessible();
    const int length = static_cast<int>(event->text.size());
    if (length == 0) {
        accessible->textChanged(ACC::TextDelete, event->start, event->end - event->start);
    } else if (event->start == event->end) {
        accessible->textChanged(ACC::TextInsert, event->start, length);
    } else {
        accessible->textChanged(ACC::TextDelete, event->start, event->end - event->start);
        accessible->textChanged(ACC::TextInsert, event->start, length);
    }
    // The accessible is told first, then the event is sent on to Modify listeners.
    sendEventRecord(KIT::Modify, Ref<widgets::Event>(event));
}

}  // namespace kit::custom
