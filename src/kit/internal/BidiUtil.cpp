/*
 * Answers right-to-left questions on the display thread and hooks windows for input-language
 * changes. isBidiPlatform caches one computed answer in isBidi, combining the installed keyboard
 * layouts, the installed language groups and the ANSI code page. Listener registration keeps two
 * process-wide maps keyed by window: the runnable, and the procedure replaced when the window was
 * subclassed. windowProc looks up both on every message and forwards to the saved procedure.
 * Removing a listener must erase its runnable before unsubclass runs, because unsubclass refuses
 * while one is still registered.
 */
#include "kit/internal/BidiUtil.h"

#include <unordered_map>

#include "kit/KIT.h"
#include "kit/kithelper/NativeGuard.h"

namespace kit::internal {

using win32::OS;

namespace {

// Per window: the language runnable, and the procedure it had before it was
// subclassed. Only the display's thread touches them.
std::unordered_map<HWND, Ref<kithelper::Runnable>>& languageListeners() {
    // A function-local static, built on first use.
    static std::unordered_map<HWND, Ref<kithelper::Runnable>> table;
    return table;
}

std::unordered_map<HWND, WNDPROC>& oldProcs() {
    static std::unordered_map<HWND, WNDPROC> table;
    return table;
}

constexpr LGRPID kHebrewGroup = 12;
constexpr LGRPID kArabicGroup = 13;

}  // namespace

bool BidiUtil::computeBidiPlatform(bool keyboardBidi, const std::function<bool()>& bidiLanguageGroup,
                                   UINT ansiCodePage) {
    // Without a right-to-left keyboard the answer is false, whatever the language groups or the
    // code page say.
    if (!keyboardBidi) return false;
    if (bidiLanguageGroup && bidiLanguageGroup()) return true;
    // Reached when the group check is absent or finds nothing; only these two code pages count.
    return ansiCodePage == 1256 || ansiCodePage == 1255;
}

BOOL CALLBACK BidiUtil::enumLanguageGroupsProc(LGRPID group, LPWSTR, LPWSTR, DWORD, LONG_PTR found) {
    // found carries the address of the caller's bool, which is set when a Hebrew or Arabic group
    // is installed.
    if (group == kHebrewGroup || group == kArabicGroup) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;  // found one: stop
    }
    return TRUE;
}

bool BidiUtil::isBidiPlatform() {
    // -1 means not yet computed; 0 and 1 are the cached answer.
    if (isBidi != -1) return isBidi == 1;
    // Set before computing, so a call made while the answer is being worked out reads false
    // instead of computing again.
    isBidi = 0;
    const bool bidi = computeBidiPlatform(
        isKeyboardBidi(),
        [] {
            bool found = false;
            // The entry point may be absent from the binding; then no group is found and the code
            // page decides.
            if (OS::EnumSystemLanguageGroupsW)
                OS::EnumSystemLanguageGroupsW(enumLanguageGroupsProc, LGRPID_INSTALLED,
                                              reinterpret_cast<LONG_PTR>(&found));
            return found;
        },
        GetACP());
    isBidi = bidi ? 1 : 0;
    return bidi;
}

// An empty optional resets the cache to -1; true and false store 1 and 0.
void BidiUtil::overrideBidiPlatform(std::optional<bool> bidi) { isBidi = bidi ? (*bidi ? 1 : 0) : -1; }

bool BidiUtil::isBidiLayout(HKL layout) {
    // The language identifier sits in the layout handle's low word, and only its primary language
    // decides, so any Arabic or Hebrew sublanguage counts.
    const int lang = OS::getPrimaryLangId(OS::getLowWord(reinterpret_cast<intptr_t>(layout)));
    return lang == LANG_ARABIC || lang == LANG_HEBREW;
}

int BidiUtil::getKeyboardLanguage() { return isBidiLayout(GetKeyboardLayout(0)) ? KEYBOARD_BIDI : KEYBOARD_NON_BIDI; }

std::vector<HKL> BidiUtil::getKeyboardLayoutList() {
    // Ask for the count first rather than assume a limit: a right-to-left
    // layout late in a long list still counts.
    const int count = GetKeyboardLayoutList(0, nullptr);
    if (count <= 0) return {};
    std::vector<HKL> layouts(static_cast<size_t>(count));
    const int n = GetKeyboardLayoutList(count, layouts.data());
    // The second call may return fewer layouts; a zero or negative result leaves an empty list.
    layouts.resize(static_cast<size_t>(n > 0 ? n : 0));
    return layouts;
}

bool BidiUtil::isKeyboardBidi() {
    for (HKL layout : getKeyboardLayoutList())
        if (isBidiLayout(layout)) return true;
    return false;
}

void BidiUtil::setKeyboardLanguage(int language) {
    if (language == getKeyboardLanguage()) return;
    // Any value other than KEYBOARD_BIDI asks for a layout that is not right-to-left.
    const bool wantBidi = language == KEYBOARD_BIDI;
    for (HKL layout : getKeyboardLayoutList()) {
        // The first layout of the wanted kind wins; when none is installed, nothing changes.
        if (isBidiLayout(layout) == wantBidi) {
            ActivateKeyboardLayout(layout, 0);
            return;
        }
    }
}

bool BidiUtil::setOrientationForWindow(HWND hwnd, int style) {
    // Windows older than version 4.10 get no change.
    if (OS::WIN32_VERSION < OS::makeVersion(4, 10)) return false;
    LONG_PTR bits = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    if (style & KIT::RIGHT_TO_LEFT)
        bits |= WS_EX_LAYOUTRTL;
    else
        bits &= ~static_cast<LONG_PTR>(WS_EX_LAYOUTRTL);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, bits);
    return true;
}

void BidiUtil::addLanguageListenerForWindow(HWND hwnd, Ref<kithelper::Runnable> runnable) {
    // Replaces any earlier runnable for the window; subclass does nothing when the window is
    // already hooked.
    languageListeners()[hwnd] = std::move(runnable);
    subclass(hwnd);
}

void BidiUtil::removeLanguageListenerForWindow(HWND hwnd) {
    languageListeners().erase(hwnd);
    unsubclass(hwnd);
}

void BidiUtil::subclass(HWND hwnd) {
    auto& procs = oldProcs();
    // Without this guard a second subclass would save windowProc itself as the old procedure, and
    // every message would loop back into it.
    if (procs.count(hwnd)) return;
    procs[hwnd] = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BidiUtil::windowProc));
}

void BidiUtil::unsubclass(HWND hwnd) {
    // The window is still listened to, so the hook stays.
    if (languageListeners().count(hwnd)) return;
    auto& procs = oldProcs();
    auto it = procs.find(hwnd);
    if (it == procs.end()) return;
    WNDPROC old = it->second;
    procs.erase(it);
    // A null saved procedure is not written back.
    if (old) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
}

LRESULT CALLBACK BidiUtil::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Read the previous procedure first: the runnable may remove the listener.
    auto& procs = oldProcs();
    auto it = procs.find(hwnd);
    WNDPROC old = it != procs.end() ? it->second : nullptr;

    if (msg == WM_INPUTLANGCHANGE) {
        auto& listeners = languageListeners();
        auto found = listeners.find(hwnd);
        if (found != listeners.end() && found->second) {
            Ref<kithelper::Runnable> runnable = found->second;  // kept alive while it runs
            kithelper::NativeGuard::run([&] { runnable->run(); });
        }
    }
    // Without a saved procedure, the default window procedure handles the message.
    return old ? CallWindowProcW(old, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace kit::internal
