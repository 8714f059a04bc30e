// A process-wide hook through which menus and actions ask an outside command
// system about key bindings. It only holds a callback; without one (the
// usual case) every question takes its no-callback branch.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/kithelper/values.h"
#include "kitx/ui/util/PropertyChangeEvent.h"

namespace kitx::ui::action {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class ExternalActionManager : public Object {
public:
    class ICallback : public virtual Object {
    public:
        virtual void addPropertyChangeListener(std::string_view commandId,
                                               const Ref<kitx::ui::util::IPropertyChangeListener>& listener) = 0;
        virtual Ref<kit::kithelper::Integer> getAccelerator(std::string_view commandId) = 0;
        virtual std::optional<std::string> getAcceleratorText(std::string_view commandId) = 0;
        virtual bool isAcceleratorInUse(int accelerator) = 0;
        virtual bool isActive(std::string_view commandId) = 0;
        virtual void removePropertyChangeListener(std::string_view commandId,
                                                  const Ref<kitx::ui::util::IPropertyChangeListener>& listener) = 0;
    };

    // The one instance, made on first call.
    static Ref<ExternalActionManager> getInstance();

    virtual Ref<ICallback> getCallback() const;
    // Null removes the callback.
    virtual void setCallback(Ref<ICallback> callback);

private:
    Ref<ICallback> callback_;
};

}  // namespace kitx::ui::action
