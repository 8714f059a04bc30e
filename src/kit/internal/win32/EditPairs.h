// Characters of two UTF-16 units in an EDIT control, which moves the caret
// and deletes one unit at a time (Wine's does): the text field of the
// toolkit and the forms library's text box ask here whether a step would
// split such a character.
#pragma once

#include <algorithm>
#include <vector>

#include "kit/internal/win32/OS.h"

namespace kit::internal::win32::edit {

// Whether the units at `offset` and `offset` + 1 of `edit` are the two halves
// of one character on one line. EM_GETLINE takes the room of its buffer in
// 16 bits: a pair further than that into one line reads as no pair.
inline bool pairAt(HWND edit, LRESULT offset) {
    if (!edit || offset < 0) return false;
    const LRESULT line = SendMessageW(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(offset), 0);
    const LRESULT lineStart = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    const LRESULT lineLength = SendMessageW(edit, EM_LINELENGTH, static_cast<WPARAM>(lineStart), 0);
    const LRESULT at = offset - lineStart;
    if (at < 0 || at + 1 >= lineLength) return false;
    std::vector<wchar_t> buffer(static_cast<size_t>(std::min<LRESULT>(at + 2, 0xFFFF)) + 1);
    buffer[0] = static_cast<wchar_t>(buffer.size() - 1);
    const LRESULT got =
        SendMessageW(edit, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer.data()));
    if (at + 1 >= got) return false;
    const wchar_t high = buffer[static_cast<size_t>(at)], low = buffer[static_cast<size_t>(at + 1)];
    return high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF;
}

// Before the control deletes without a selection (Backspace `backward`,
// Delete forward): a pair beside the caret is selected, so the deletion
// takes it whole.
inline void selectPairToDelete(HWND edit, bool backward) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != end) return;
    const LRESULT caret = static_cast<LRESULT>(start);
    if (backward && pairAt(edit, caret - 2))
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(caret - 2), caret);
    else if (!backward && pairAt(edit, caret))
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(caret), caret + 2);
}

// After the control moved the caret from `before` by one unit: a caret left
// between two halves steps on over the second (either reading order).
inline void stepOverHalf(HWND edit, DWORD before) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != end || start == before || !pairAt(edit, static_cast<LRESULT>(start) - 1)) return;
    const DWORD next = start > before ? start + 1 : start - 1;
    SendMessageW(edit, EM_SETSEL, next, static_cast<LPARAM>(next));
}

}  // namespace kit::internal::win32::edit
