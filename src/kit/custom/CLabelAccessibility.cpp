// What the custom label tells accessibility clients: its text, tool tip and
// mnemonic, and that it is a read-only label without children.
#include "kit/KIT.h"
#include "kit/graphics/Win32.h"  // windows.h without its RGB macro, before the accessibility headers
#include "kit/accessibility/ACC.h"
#include "kit/accessibility/Accessible.h"
#include "kit/accessibility/AccessibleControlEvent.h"
#include "kit/accessibility/AccessibleControlListener.h"
#include "kit/accessibility/AccessibleEvent.h"
#include "kit/accessibility/AccessibleListener.h"
#include "kit/custom/CLabel.h"
#include "kit/kithelper/strings.h"
#include "kit/widgets/Display.h"

namespace kit::custom {

using accessibility::ACC;

namespace {

// Answers the queries for one label, which it watches weakly.
class LabelAnswers final : public Object,
                           public accessibility::AccessibleAdapter,
                           public accessibility::AccessibleControlAdapter {
public:
    // The label is held only weakly, so these answers do not keep it alive; each query locks it
    // first and leaves the event unchanged once the label is gone.
    explicit LabelAnswers(CLabel* label) : label_(label) {}

    void getName(accessibility::AccessibleEvent* e) override {
        if (const Ref<CLabel> label = label_.lock()) e->result = label->getText();
    }
    void getHelp(accessibility::AccessibleEvent* e) override {
        if (const Ref<CLabel> label = label_.lock()) e->result = label->getToolTipText();
    }
    // The shortcut is "Alt+" followed by the mnemonic's encoded code point, and findMnemonic
    // lower-cases it, so a text of "&Save" answers "Alt+s". A text without a mnemonic leaves the
    // result as it was.
    void getKeyboardShortcut(accessibility::AccessibleEvent* e) override {
        const Ref<CLabel> label = label_.lock();
        if (!label) return;
        if (const char32_t mnemonic = label->findMnemonic(label->getText()); mnemonic != 0)
            e->result = "Alt+" + kithelper::utils::encodeCodePoint(mnemonic);
    }
    // A label has no children, so every point inside it names the label itself.
    void getChildAtPoint(accessibility::AccessibleControlEvent* e) override { e->childID = ACC::ChildIdSelf; }
    void getLocation(accessibility::AccessibleControlEvent* e) override {
        const Ref<CLabel> label = label_.lock();
        if (!label) return;
        // getBounds is relative to the parent; mapping from the parent to no control gives display
        // coordinates. For example, bounds at (10, 20) in a parent whose client origin lies at
        // (100, 200) on screen report (110, 220).
        const graphics::Rectangle bounds = label->getBounds();
        const graphics::Rectangle onScreen = label->getDisplay()->mapRectangle(label->getParent(), nullptr, &bounds);
        e->x = onScreen.x;
        e->y = onScreen.y;
        e->width = onScreen.width;
        e->height = onScreen.height;
    }
    void getChildCount(accessibility::AccessibleControlEvent* e) override { e->detail = 0; }
    void getRole(accessibility::AccessibleControlEvent* e) override { e->detail = ACC::RoleLabel; }
    // The only state reported is read-only; focus and selection are never set.
    void getState(accessibility::AccessibleControlEvent* e) override { e->detail = ACC::StateReadonly; }

private:
    WeakRef<CLabel> label_;
};

}  // namespace

// One answering object serves both listener interfaces, so the text queries and the control
// queries share the same weak hold on the label.
void CLabel::initAccessible() {
    const Ref<accessibility::Accessible> accessible = getAccessible();
    auto answers = make<LabelAnswers>(this);
    accessible->addAccessibleListener(answers.get());
    accessible->addAccessibleControlListener(answers.get());
}

}  // namespace kit::custom
