// Formal key and modifier names (the upper-case words of "CTRL+SHIFT+F4")
// and the toolkit's key codes and modifier bits.
#pragma once

#include <string>
#include <string_view>

#include "kit/kithelper/Object.h"

namespace kitx::ui::bindings::keys {

class IKeyLookup : public kit::kithelper::Object {
public:
    // Exact lookup (callers upper-case first). An unknown name, the empty
    // one included, raises IllegalArgumentException "Unrecognized formal key name: ".
    virtual int keyOfName(std::string_view name) const = 0;
    // An unknown name gives the code of its first byte; the empty name gives 0.
    virtual int boxedKeyOfName(std::string_view name) const = 0;
    // 0 for a name that is no modifier.
    virtual int modifierOfName(std::string_view name) const = 0;
    // The formal name, else the code as one code point in UTF-8.
    virtual std::string nameOfKey(int key) const = 0;
    virtual int altMask() const = 0;
    virtual int commandMask() const = 0;
    virtual int ctrlMask() const = 0;
    virtual int shiftMask() const = 0;
    // Any of the four modifier bits set, whatever else is.
    virtual bool isModifierKey(int key) const = 0;
};

}  // namespace kitx::ui::bindings::keys
