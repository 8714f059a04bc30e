// The untyped record drag and drop sends through the event table; listeners
// answer by changing it (operation, data type, feedback, veto).
#pragma once

#include <vector>

#include "kit/graphics/Win32.h"  // before the image classes: no RGB macro
#include "kit/graphics/Image.h"
#include "kit/dnd/TransferData.h"
#include "kit/widgets/Event.h"

namespace kit::dnd {

class DNDEvent : public widgets::Event {
public:
    Ref<TransferData> dataType;  // offered first, chosen, dropped or requested
    std::vector<Ref<TransferData>> dataTypes;  // drop side: every acceptable offered type
    int operations = 0;  // drop side: operations both sides allow
    int feedback = 0;  // drop side: feedback bits a listener asks for
    Ref<graphics::Image> image;  // drag side: the drag image, or null for none
    // Drag side: the drag source's effect has prepared this record. It runs
    // once, before the first listener, whatever the number of listeners.
    bool effectDone = false;
};

}  // namespace kit::dnd
