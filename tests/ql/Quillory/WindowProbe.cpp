// window-probe
// Says on one line what a user would see of the running Quillory, read from
// outside through window messages: which window is in front, which control
// has the keyboard, the tree's first level, its selected row and whether the
// pane shows a page. A test that presses real keys on the X display runs it
// between the keys; it shows no window and takes no activation, so asking
// changes nothing of what it reads.
//
//   main=X11WINDOW front=main|about|none|other rows=N selected=I open=0|1
//   about=0|1 focus=CLASS page=0|1
//
// X11WINDOW is the X window Wine shows the main window in (0 when none),
// I the selected row's place in the first level (-1: none, or a row below
// it), open whether that row is expanded. Exit code 0 when the main window
// was found, 1 when not.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr UINT kAnswerMs = 2000;  // a window that does not answer is not waited for

LRESULT send(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(w, msg, wp, lp, SMTO_ABORTIFHUNG, kAnswerMs, &result)) return 0;
    return static_cast<LRESULT>(result);
}

std::wstring textOf(HWND w) {
    const auto length = send(w, WM_GETTEXTLENGTH);
    if (length <= 0) return {};
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    const auto copied = send(w, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return buffer;
}

std::string classOf(HWND w) {
    char name[256] = {};
    if (!w || !GetClassNameA(w, name, sizeof name)) return "none";
    return name;
}

HWND childOfClass(HWND parent, const wchar_t* cls) {
    struct Search {
        const wchar_t* cls;
        HWND found;
    } search{cls, nullptr};
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            wchar_t name[256] = {};
            GetClassNameW(w, name, 256);
            if (lstrcmpiW(name, s->cls) != 0) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The visible top-level windows: the main window is titled "... by <site>"
// and holds the catalog tree; the About dialog is titled "About ...".
struct Windows {
    HWND main = nullptr;
    HWND about = nullptr;
};

Windows find() {
    Windows found;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* f = reinterpret_cast<Windows*>(p);
            if (!IsWindowVisible(w)) return TRUE;
            const std::wstring title = textOf(w);
            if (!f->main && title.find(L"    by ") != std::wstring::npos && childOfClass(w, WC_TREEVIEWW))
                f->main = w;
            else if (!f->about && title.rfind(L"About ", 0) == 0)
                f->about = w;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

HTREEITEM next(HWND tree, HTREEITEM item, UINT relation) {
    return reinterpret_cast<HTREEITEM>(send(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

int main() {
    const Windows w = find();
    HWND tree = w.main ? childOfClass(w.main, WC_TREEVIEWW) : nullptr;
    int rows = 0;
    int selected = -1;
    bool open = false;
    if (tree) {
        const HTREEITEM caret = next(tree, nullptr, TVGN_CARET);
        for (HTREEITEM row = next(tree, nullptr, TVGN_ROOT); row && rows < 100000; row = next(tree, row, TVGN_NEXT)) {
            if (row == caret) selected = rows;
            ++rows;
        }
        open = caret &&
               (send(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(caret), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    }
    HWND front = GetForegroundWindow();
    const char* inFront = !front ? "none" : front == w.main ? "main" : front == w.about ? "about" : "other";
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND focus = nullptr;
    if (front && GetGUIThreadInfo(GetWindowThreadProcessId(front, nullptr), &info)) focus = info.hwndFocus;
    HWND text = w.main ? childOfClass(w.main, L"Edit") : nullptr;
    const auto x = w.main ? reinterpret_cast<uintptr_t>(GetPropW(w.main, L"__wine_x11_whole_window")) : 0;
    std::printf("main=%llu front=%s rows=%d selected=%d open=%d about=%d focus=%s page=%d\n",
                static_cast<unsigned long long>(x), inFront, rows, selected, open ? 1 : 0, w.about ? 1 : 0,
                classOf(focus).c_str(), text && !textOf(text).empty() ? 1 : 0);
    return w.main ? 0 : 1;
}
