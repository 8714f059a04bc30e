// The tallies the framework adds to the toolkit's (support/Lifetimes.h): the
// process-wide font, colour and image registries' listeners and entries and
// the display's resource manager's held descriptors.
#pragma once

#include <vector>

#include "kitx/ui/resource/AbstractResourceManager.h"
#include "kitx/ui/resource/ColorRegistry.h"
#include "kitx/ui/resource/FontRegistry.h"
#include "kitx/ui/resource/UIResources.h"
#include "support/LifetimesToolkit.h"

namespace qltest::lifetimes {

// Counts the registry's listeners; a null list from getListeners counts as 0 rather than being
// dereferenced.
inline long long listenersOf(const kitx::core::commands::common::EventManager& registry) {
    const auto list = registry.getListeners();
    return list ? static_cast<long long>(list->size()) : 0;
}

// Each lambda asks UIResources for its registry when the tally is read, not when it is built, so
// every reading counts the entries and listeners that exist at that moment.
inline std::vector<Tally> frameworkTallies(kit::widgets::Display* display) {
    using kitx::ui::resource::UIResources;
    // The toolkit's tallies come first and the framework's are appended after them.
    std::vector<Tally> tallies = toolkitTallies(display);
    tallies.push_back({"font registry listeners", [] { return listenersOf(*UIResources::getFontRegistry()); }});
    tallies.push_back({"font registry entries",
                       [] { return static_cast<long long>(UIResources::getFontRegistry()->getKeySet().size()); }});
    tallies.push_back({"colour registry listeners", [] { return listenersOf(*UIResources::getColorRegistry()); }});
    tallies.push_back({"colour registry entries",
                       [] { return static_cast<long long>(UIResources::getColorRegistry()->getKeySet().size()); }});
    // Captures `display` by value; a manager that is null or not an AbstractResourceManager fails
    // the dynamic_cast and counts as 0 held resources.
    tallies.push_back({"resource manager's resources", [display]() -> long long {
                           auto* m = dynamic_cast<kitx::ui::resource::AbstractResourceManager*>(
                               UIResources::getManager(display).get());
                           return m ? static_cast<long long>(m->heldCount()) : 0;
                       }});
    return tallies;
}

}  // namespace qltest::lifetimes
