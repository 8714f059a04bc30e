#pragma once

#include <unordered_map>

#include "kitx/ui/bindings/keys/IKeyLookup.h"

namespace kitx::ui::bindings::keys {

// The lookup over the toolkit's codes. Its tables are filled once by the
// constructor and only read afterwards.
class KITKeyLookup : public IKeyLookup {
public:
    KITKeyLookup();

    int keyOfName(std::string_view name) const override;
    int boxedKeyOfName(std::string_view name) const override;
    int modifierOfName(std::string_view name) const override;
    std::string nameOfKey(int key) const override;
    int altMask() const override;
    int commandMask() const override;
    int ctrlMask() const override;
    int shiftMask() const override;
    bool isModifierKey(int key) const override;

private:
    std::unordered_map<std::string, int> modifierTable_;
    std::unordered_map<int, std::string> nameTable_;  // the first name of each code
    std::unordered_map<std::string, int> keyTable_;
};

// The one shared lookup, made on first use.
class KeyLookupFactory {
public:
    KeyLookupFactory() = delete;
    static const IKeyLookup& getDefault();
};

}  // namespace kitx::ui::bindings::keys
