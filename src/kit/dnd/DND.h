// The vocabulary shared by the clipboard, drag sources and drop targets:
// operation, feedback and clipboard-selector bits, the control data keys and
// the data-transfer error codes with their one raiser.
#pragma once

#include <cstdint>

#include "kit/KIT.h"

namespace kit::dnd {

class DND {
public:
    DND() = delete;

    // What a drop does to the data (a set; one drop carries one of them).
    static constexpr int OperationNone = 0;
    static constexpr int OperationCopy = 1;
    static constexpr int OperationMove = 2;
    static constexpr int OperationLink = 4;
    // The drop side completed the move itself (reported to the drag source only).
    static constexpr int OperationTargetMove = 8;
    // No modifier key chose the operation: the drop target decides.
    static constexpr int OperationDefault = 0x10;

    // What a drop target shows under the pointer.
    static constexpr int FeedbackNone = 0;
    static constexpr int FeedbackSelect = 1;
    static constexpr int FeedbackInsertBefore = 2;
    static constexpr int FeedbackInsertAfter = 4;
    static constexpr int FeedbackScroll = 8;
    static constexpr int FeedbackExpand = 0x10;

    // Clipboard selectors; only the system clipboard exists on Windows.
    static constexpr int SystemClipboard = 1;
    static constexpr int SelectionClipboard = 2;

    // Keys under which a control keeps its drag source and drop target.
    static constexpr const char* DragSourceKey = "DragSource";
    static constexpr const char* DropTargetKey = "DropTarget";

    // Event types of drag and drop.
    static constexpr EventType DragEnd = EventType::DragEnd;
    static constexpr EventType DragSetData = EventType::DragSetData;
    static constexpr EventType DragEnter = EventType::DragEnter;
    static constexpr EventType DragLeave = EventType::DragLeave;
    static constexpr EventType DragOver = EventType::DragOver;
    static constexpr EventType DragOperationChanged = EventType::DragOperationChanged;
    static constexpr EventType Drop = EventType::Drop;
    static constexpr EventType DropAccept = EventType::DropAccept;
    static constexpr EventType DragStart = EventType::DragStart;

    static constexpr ErrorCode ErrorCannotInitDrag{2000};
    static constexpr ErrorCode ErrorCannotInitDrop{2001};
    static constexpr ErrorCode ErrorCannotSetClipboard{2002};
    static constexpr ErrorCode ErrorInvalidData{2003};

    // The OLE drop effects of copy, move and link have the same bit values;
    // every other bit is dropped in both directions.
    static constexpr int BasicOperations = OperationCopy | OperationMove | OperationLink;
    [[nodiscard]] static constexpr uint32_t toDropEffect(int operations) {
        return static_cast<uint32_t>(operations & BasicOperations);
    }
    [[nodiscard]] static constexpr int fromDropEffect(uint32_t effect) {
        return static_cast<int>(effect & static_cast<uint32_t>(BasicOperations));
    }

    // Codes 2000-2003 raise their own exception and message; any other code
    // goes to KIT::error.
    [[noreturn]] static void error(ErrorCode code, KIT::Where where = KIT::Where::current());
    // As error; a non-zero result is appended as " result = <signed decimal>".
    [[noreturn]] static void errorWithResult(ErrorCode code, int32_t result, KIT::Where where = KIT::Where::current());
};

}  // namespace kit::dnd
