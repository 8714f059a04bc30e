// A text field cell editor, as an application would write one: Enter and
// Escape reach the editor through the field's key-release events.
#pragma once

#include "Elements.h"
#include "kit/KIT.h"
#include "kit/events/KeyEvent.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Text.h"
#include "kitx/ui/viewers/CellEditor.h"

namespace viewers_test {

class TextEditor : public kitx::ui::viewers::CellEditor {
public:
    // A key released in the field, as the field reports it.
    void key(char16_t character) {
        auto e = make<kit::widgets::Event>();
        e->character = character;
        text->notifyListeners(kit::KIT::KeyUp, e);
    }
    Ref<kit::widgets::Text> text;
    // What an editor does when one of its edit actions becomes (un)available.
    void enablementChanged(const std::string& actionId) { fireEnablementChanged(actionId); }

protected:
    Ref<kit::widgets::Control> createControl(kit::widgets::Composite* parent) override {
        text = kit::widgets::Text::create(parent, kit::KIT::SINGLE);
        text->addListener(kit::KIT::KeyUp, kit::widgets::Listener::dgListener([this](kit::widgets::Event* e) {
                                               keyReleaseOccured(kit::events::KeyEvent(e));
                                           }).get());
        return text;
    }
    Ref<Object> doGetValue() override { return el(text->getText()); }
    void doSetFocus() override { text->setFocus(); }
    void doSetValue(const Ref<Object>& value) override { text->setText(value ? value->toString() : ""); }
};

}  // namespace viewers_test
