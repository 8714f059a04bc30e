// A property-change listener that runs a function, for tests.
#pragma once

#include <functional>
#include <utility>

#include "kitx/ui/util/PropertyChangeEvent.h"

namespace kit_test {

class PropertyListener : public kitx::ui::util::IPropertyChangeListener {
public:
    explicit PropertyListener(std::function<void(const kitx::ui::util::PropertyChangeEvent&)> f) : f_(std::move(f)) {}
    void propertyChange(const kitx::ui::util::PropertyChangeEvent& event) override { f_(event); }

private:
    std::function<void(const kitx::ui::util::PropertyChangeEvent&)> f_;
};

}  // namespace kit_test
