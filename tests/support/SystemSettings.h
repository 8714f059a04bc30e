// System settings changed for the length of a test, as a user changes them
// in the control panel, and the messages Windows sends the program after
// such a change. The settings are the Wine prefix's: a test that changes
// them takes the display's lock, so no other test of its seat runs meanwhile,
// and every change is undone when its object ends.
#pragma once

#include <windows.h>

#include <cwchar>
#include <functional>
#include <utility>
#include <vector>

#include "kit/widgets/Display.h"

namespace kit_test {

// The message font (the system font of the toolkit), changed by `change`.
// Windows are not told: announceSettings does what Windows does then.
class MessageFontChange {
public:
    explicit MessageFontChange(const std::function<void(LOGFONTW&)>& change) {
        saved_.cbSize = sizeof saved_;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof saved_, &saved_, 0);
        NONCLIENTMETRICSW changed = saved_;
        change(changed.lfMessageFont);
        applied_ = SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof changed, &changed, 0) != 0;
    }
    ~MessageFontChange() { SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof saved_, &saved_, 0); }
    MessageFontChange(const MessageFontChange&) = delete;
    MessageFontChange& operator=(const MessageFontChange&) = delete;
    bool applied() const { return applied_; }
    // The message font as the system now reports it.
    static LOGFONTW current() {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        return metrics.lfMessageFont;
    }

private:
    NONCLIENTMETRICSW saved_{};
    bool applied_ = false;
};

inline void setFace(LOGFONTW& font, const wchar_t* face) { wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1); }

// Scheme colours set by index, the old ones put back at the end.
class SystemColourChange {
public:
    SystemColourChange(std::vector<int> indices, std::vector<COLORREF> colours) : indices_(std::move(indices)) {
        for (int index : indices_) saved_.push_back(GetSysColor(index));
        applied_ = SetSysColors(static_cast<int>(indices_.size()), indices_.data(), colours.data()) != 0;
    }
    ~SystemColourChange() { SetSysColors(static_cast<int>(indices_.size()), indices_.data(), saved_.data()); }
    SystemColourChange(const SystemColourChange&) = delete;
    SystemColourChange& operator=(const SystemColourChange&) = delete;
    bool applied() const { return applied_; }

private:
    std::vector<int> indices_;
    std::vector<COLORREF> saved_;
    bool applied_ = false;
};

// What Windows sends the program's top-level windows (the display's hidden
// window among them) after a change of settings; then, when that started the
// hidden window's settings timer, the timer's message at once instead of
// two seconds later. True when the timer ran.
inline bool announceSettings(kit::widgets::Display* display, const std::vector<HWND>& windows, UINT message,
                             WPARAM wParam = 0, LPARAM lParam = 0) {
    SendMessageW(display->hwndMessage, message, wParam, lParam);
    for (HWND window : windows)
        if (IsWindow(window)) SendMessageW(window, message, wParam, lParam);
    if (!KillTimer(display->hwndMessage, kit::widgets::Display::SETTINGS_ID)) return false;
    SendMessageW(display->hwndMessage, WM_TIMER, kit::widgets::Display::SETTINGS_ID, 0);
    return true;
}

}  // namespace kit_test
