// The live framework objects the disposed-and-null tests of the framework's
// layers take as arguments (see DisposedCalls.h): an image descriptor (the
// missing image's) and a property listener that hears nothing.
#pragma once

#include "kitx/ui/resource/ImageDescriptor.h"
#include "kitx/ui/util/PropertyChangeEvent.h"
#include "support/DisposedWidgets.h"

namespace api_calls {
template <>
struct Live<kitx::ui::resource::ImageDescriptor> {
    static kitx::ui::resource::ImageDescriptor* get(Fixture& f) {
        return kept(f, kitx::ui::resource::ImageDescriptor::getMissingImageDescriptor());
    }
};
template <>
struct Live<kitx::ui::util::IPropertyChangeListener> {
    struct Deaf : kitx::ui::util::IPropertyChangeListener {
        void propertyChange(const kitx::ui::util::PropertyChangeEvent&) override {}
    };
    static kitx::ui::util::IPropertyChangeListener* get(Fixture& f) { return kept(f, kit::make<Deaf>()); }
};
}  // namespace api_calls
