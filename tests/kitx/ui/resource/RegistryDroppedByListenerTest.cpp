// A listener of a registry may drop the last reference to it; the listeners
// after it still get an event whose source they can ask.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kitx/ui/resource/ResourceRegistry.h"
#include "support/PropertyListeners.h"

using kit_test::PropertyListener;
using kitx::ui::resource::ResourceRegistry;
using kitx::ui::util::PropertyChangeEvent;

namespace {

class EmptyRegistry : public ResourceRegistry {
public:
    void clearCaches() override {}
    std::set<std::string> getKeySet() const override { return {}; }
    bool hasValueFor(const std::string&) const override { return false; }
};

}  // namespace

TEST(ResourceRegistryLifetime, AListenerThatDropsTheRegistryLeavesItToTheOthersToTheEnd) {
    kit::Ref<ResourceRegistry> registry = kit::make<EmptyRegistry>();
    std::string sourceText;
    registry->addListener(kit::make<PropertyListener>([&](const PropertyChangeEvent&) { registry = nullptr; }));
    registry->addListener(
        kit::make<PropertyListener>([&](const PropertyChangeEvent& e) { sourceText = e.getSource()->toString(); }));
    ResourceRegistry* raw = registry.get();
    raw->notifyChange("name", nullptr, nullptr);
    EXPECT_EQ(registry, nullptr);
    EXPECT_NE(sourceText.find("Registry"), std::string::npos) << sourceText;
}
