// Shows how the system draws a picture on a menu item, with nothing of
// Quillory's in between: a pop-up menu of two items ("&Lumisto" with a 16 by
// 16 picture of 32-bit pixels with alpha, "&Tessivo" without), made and
// shown with the plain calls (CreatePopupMenu, SetMenuItemInfoW with
// MIIM_BITMAP, SetMenuInfo, TrackPopupMenu). The picture is a green square
// in a transparent border. The menu is read back from the screen while it
// is open and the program reports, for the menu style the toolkit uses
// (pictures share the check column) and for the other one:
//   - whether the transparent border was drawn in the menu's colour;
//   - whether the picture ends before the text begins.
// Exit code 0 when both hold in both styles, 2 when the system failed one.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSide = 16;  // picture size
constexpr int kBorder = 5;  // transparent pixels around the green square
constexpr UINT kShot = 1;  // timer that reads the open menu

struct Finding {
    bool measured = false;
    bool transparent = false;
    bool beside = false;
    COLORREF border = 0;
    COLORREF menu = 0;
    int pictureRight = 0;
    int textLeft = 0;
};

Finding finding;

HBITMAP makePicture() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = -kSide;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    auto* pixels = static_cast<DWORD*>(bits);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool inside = x >= kBorder && x < kSide - kBorder && y >= kBorder && y < kSide - kBorder;
            // Premultiplied BGRA: opaque green inside, all zero (transparent) outside.
            pixels[y * kSide + x] = inside ? 0xFF00FF00u : 0u;
        }
    }
    return bitmap;
}

bool isGreen(COLORREF c) { return GetRValue(c) < 60 && GetGValue(c) > 200 && GetBValue(c) < 60; }
bool isDark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 200; }

// Reads the open menu from the screen: the picture's place and border in the
// first item; where the text of the second item (the same text column)
// starts, below the picture.
void measure() {
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    RECT frame{};
    if (!menuWindow || !GetWindowRect(menuWindow, &frame)) return;
    const int left = frame.left, top = frame.top;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    if (width <= 0 || height <= 0) return;
    // Copied from the screen: what a user sees.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP copy = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, copy);
    BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> bgra(static_cast<size_t>(width) * static_cast<size_t>(height));
    const bool read = GetDIBits(memory, copy, 0, static_cast<UINT>(height), bgra.data(), &info, DIB_RGB_COLORS) != 0;
    DeleteObject(copy);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!read) return;
    std::vector<COLORREF> shot;
    shot.reserve(bgra.size());
    for (DWORD p : bgra) shot.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    auto at = [&](int x, int y) { return shot[static_cast<size_t>(y * width + x)]; };

    constexpr int kFrame = 3;  // the menu's own frame is left out
    int greenLeft = -1, greenRight = -1, greenTop = -1, greenBottom = -1;
    for (int y = kFrame; y < height - kFrame; ++y) {
        for (int x = kFrame; x < width - kFrame; ++x) {
            if (!isGreen(at(x, y))) continue;
            if (greenLeft < 0 || x < greenLeft) greenLeft = x;
            if (x > greenRight) greenRight = x;
            if (greenTop < 0) greenTop = y;
            greenBottom = y;
        }
    }
    if (greenLeft < 0) return;
    int textLeft = -1;
    for (int y = greenBottom + kBorder + 2; y < height - kFrame; ++y)
        for (int x = kFrame; x < width - kFrame; ++x)
            if (isDark(at(x, y)) && (textLeft < 0 || x < textLeft)) textLeft = x;
    if (textLeft < 0) return;
    finding.measured = true;
    finding.menu = GetSysColor(COLOR_MENU);
    // A pixel of the transparent border, left of the green square, mid-height.
    finding.border = at(greenLeft - kBorder / 2 - 1, greenTop + 1);
    finding.transparent = finding.border == finding.menu;
    finding.pictureRight = greenRight + kBorder;
    finding.textLeft = textLeft;
    finding.beside = finding.pictureRight < textLeft;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kShot) {
        KillTimer(hwnd, kShot);
        measure();
        EndMenu();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

Finding probe(HWND owner, bool shareCheckColumn) {
    finding = {};
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"&Lumisto");
    AppendMenuW(menu, MF_STRING, 2, L"&Tessivo");
    HBITMAP picture = makePicture();
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_BITMAP;
    item.hbmpItem = picture;
    SetMenuItemInfoW(menu, 1, FALSE, &item);
    MENUINFO style{};
    style.cbSize = sizeof(style);
    style.fMask = MIM_STYLE;
    style.dwStyle = shareCheckColumn ? MNS_CHECKORBMP : 0;
    SetMenuInfo(menu, &style);
    SetTimer(owner, kShot, 1000, nullptr);
    TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, 200, 200, 0, owner, nullptr);
    KillTimer(owner, kShot);
    DestroyMenu(menu);
    if (picture) DeleteObject(picture);
    return finding;
}

void report(const char* name, const Finding& f) {
    if (!f.measured) {
        std::printf("%s: the open menu could not be read from the screen\n", name);
        return;
    }
    std::printf("%s: transparent pixels drawn as %02x%02x%02x, menu colour %02x%02x%02x: %s\n", name,
                GetRValue(f.border), GetGValue(f.border), GetBValue(f.border), GetRValue(f.menu), GetGValue(f.menu),
                GetBValue(f.menu), f.transparent ? "transparent" : "OPAQUE");
    std::printf("%s: picture ends at x=%d, text starts at x=%d: %s\n", name, f.pictureRight, f.textLeft,
                f.beside ? "beside the text" : "OVER THE TEXT");
}

}  // namespace

int main() {
    WNDCLASSW cls{};
    cls.lpfnWndProc = windowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"MenuPictureProbe";
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (!RegisterClassW(&cls)) return 1;
    HWND owner = CreateWindowExW(0, cls.lpszClassName, L"Menu picture probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 100, 300, 200, nullptr, nullptr, cls.hInstance, nullptr);
    if (!owner) return 1;
    SetForegroundWindow(owner);
    bool sound = true;
    for (bool share : {true, false}) {
        const Finding f = probe(owner, share);
        report(share ? "pictures in the check column (MNS_CHECKORBMP)" : "pictures in a column of their own", f);
        sound = sound && f.measured && f.transparent && f.beside;
    }
    DestroyWindow(owner);
    return sound ? 0 : 2;
}
