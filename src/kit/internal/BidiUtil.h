// Right-to-left text support: whether the system can show and type
// right-to-left text, switching the keyboard between a right-to-left (Arabic
// or Hebrew) layout and another, mirroring a window, and reporting a window's
// input-language changes to a runnable. All of it runs on the display's
// thread.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Runnable.h"

namespace kit::internal {

class BidiUtil : public Object {
public:
    BidiUtil() = delete;

    static constexpr int KEYBOARD_NON_BIDI = 0;
    static constexpr int KEYBOARD_BIDI = 1;

    // Computed once per process: a right-to-left keyboard is installed, and
    // so is the Arabic or Hebrew language group (or the ANSI code page is
    // 1255 or 1256).
    static bool isBidiPlatform();
    // Makes isBidiPlatform answer `bidi` from now on, or compute its answer
    // again for none. For tests: the test machine has no right-to-left keyboard.
    static void overrideBidiPlatform(std::optional<bool> bidi);
    // The decision itself, from its three facts. `bidiLanguageGroup` is only
    // asked when a right-to-left keyboard is installed.
    static bool computeBidiPlatform(bool keyboardBidi, const std::function<bool()>& bidiLanguageGroup,
                                    UINT ansiCodePage);

    static bool isBidiLayout(HKL layout);
    static int getKeyboardLanguage();
    // Activates the first installed layout that is (KEYBOARD_BIDI) or is not
    // right-to-left, unless the active one already matches.
    static void setKeyboardLanguage(int language);
    static std::vector<HKL> getKeyboardLayoutList();
    static bool isKeyboardBidi();

    // Sets or clears the window's right-to-left layout from the RIGHT_TO_LEFT
    // style bit. False (and nothing done) where Windows cannot mirror windows.
    static bool setOrientationForWindow(HWND hwnd, int style);
    template <typename ControlT>
    static bool setOrientation(ControlT* control, int style) {
        return setOrientationForWindow(control->handle, style);
    }

    // Runs `runnable` whenever the window's input language changes
    // (WM_INPUTLANGCHANGE); one runnable per window, a later one replaces it.
    // The window is subclassed until its listener is removed, which must
    // happen before the window is destroyed.
    static void addLanguageListenerForWindow(HWND hwnd, Ref<kithelper::Runnable> runnable);
    static void removeLanguageListenerForWindow(HWND hwnd);
    template <typename ControlT>
    static void addLanguageListener(ControlT* control, Ref<kithelper::Runnable> runnable) {
        addLanguageListenerForWindow(control->handle, std::move(runnable));
    }
    template <typename ControlT>
    static void removeLanguageListener(ControlT* control) {
        removeLanguageListenerForWindow(control->handle);
    }

private:
    static void subclass(HWND hwnd);
    static void unsubclass(HWND hwnd);
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static BOOL CALLBACK enumLanguageGroupsProc(LGRPID group, LPWSTR, LPWSTR, DWORD, LONG_PTR found);

    static inline int isBidi = -1;
};

}  // namespace kit::internal
