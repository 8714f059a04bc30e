// Turns key codes, strokes and sequences into text for people.
#pragma once

#include <string>

#include "kit/kithelper/Object.h"

namespace kitx::ui::bindings::keys {
class KeyStroke;
class KeySequence;
}  // namespace kitx::ui::bindings::keys

namespace kitx::ui::bindings::keys::formatting {

class IKeyFormatter : public kit::kithelper::Object {
public:
    virtual std::string formatKey(int key) const = 0;
    virtual std::string formatSequence(const KeySequence& sequence) const = 0;
    virtual std::string formatStroke(const KeyStroke& stroke) const = 0;
};

}  // namespace kitx::ui::bindings::keys::formatting
