// A property listener may drop the last reference to the store telling it;
// the listeners after it still get an event whose source they can ask.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kitx/ui/preference/PreferenceStore.h"
#include "support/PropertyListeners.h"

using namespace kitx::ui::preference;
using kit::kithelper::make;
using kit_test::PropertyListener;
using kitx::ui::util::PropertyChangeEvent;

// Runs five ways of announcing a change to key, each on a fresh store. The first listener nulls
// the test's Ref while the event is still being delivered. The second listener then reads the
// event's source as text. Each case must end with store null and that text naming PreferenceStore.
TEST(PreferenceStoreLifetime, AListenerThatDropsTheStoreLeavesItToTheOthersToTheEnd) {
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> change;
    };
    const Case cases[] = {
        {"text", [](PreferenceStore& s) { s.setValue("key", std::string("new")); }},
        {"flag", [](PreferenceStore& s) { s.setValue("key", true); }},
        {"number", [](PreferenceStore& s) { s.setValue("key", 7); }},
        {"back to the default", [](PreferenceStore& s) { s.setToDefault("key"); }},
        {"told by hand", [](PreferenceStore& s) { s.firePropertyChangeEvent("key", nullptr, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<PreferenceStore> store = make<PreferenceStore>();
        store->setDefault("key", std::string("default"));
        // A value unlike the default, so each case below has something to move key away from.
        store->setValue("key", std::string("old"));
        std::string sourceText;
        store->addPropertyChangeListener(make<PropertyListener>([&](const PropertyChangeEvent&) { store = nullptr; }));
        store->addPropertyChangeListener(
            make<PropertyListener>([&](const PropertyChangeEvent& e) { sourceText = e.getSource()->toString(); }));
        // The change is made through a raw pointer taken beforehand, because the first listener
        // resets store partway through the call.
        PreferenceStore* raw = store.get();
        c.change(*raw);
        EXPECT_EQ(store, nullptr);
        EXPECT_NE(sourceText.find("PreferenceStore"), std::string::npos) << sourceText;
    }
}
