// Hooks a styled text's typed listener into an event table: builds the typed
// event from the StyledTextEvent record, calls the listener and copies its
// answers back into the record for the sender (and the next listener).
#pragma once

#include "kit/widgets/TypedListener.h"

namespace kit::custom {

class StyledTextListener : public widgets::TypedListener {
public:
    explicit StyledTextListener(internal::KITEventListener* listener) : TypedListener(listener) {}
    // Types outside ExtendedModify .. WordPrevious, records that are not
    // StyledTextEvents and listeners of another interface are ignored.
    void handleEvent(widgets::Event* event) override;
};

}  // namespace kit::custom
