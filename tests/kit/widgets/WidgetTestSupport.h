// Shared pieces of the widget tests: one display for the test thread, shells
// that are disposed at the end of each test, and a check that an operation
// raises a given toolkit error.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "kit/KIT.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/Exception.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Shell.h"
#include "support/KitErrors.h"

namespace kit::widgets::test {

using kit_test::expectError;

// Records the types of the events it receives and runs an optional action.
class Recorder : public Object, public Listener {
public:
    void handleEvent(Event* e) override {
        types.push_back(e->type);
        widgets.push_back(e->widget.get());
        if (action) action(e);
    }
    int count(EventType type) const {
        int n = 0;
        for (EventType t : types) n += t == type;
        return n;
    }
    std::vector<EventType> types;
    std::vector<Widget*> widgets;
    std::function<void(Event*)> action;
};

// The pixels of a rectangle of a window, frame and bars included (window
// coordinates), as the screen shows them; empty for an empty rectangle.
inline std::vector<uint32_t> windowPixels(HWND hwnd, const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    using namespace internal::win32;
    const WindowDC source = WindowDC::adopt(hwnd, GetWindowDC(hwnd));
    const MemoryDC memory(source.get());
    const UniqueBitmap bitmap(CreateCompatibleBitmap(source.get(), width, height));
    {
        const Selection selected(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, width, height, source.get(), area.left, area.top, SRCCOPY);
    }
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    return pixels;
}

// Handles all pending messages without waiting.
inline void pump(Display* display) {
    for (int i = 0; i < 1000 && display->readAndDispatch(); ++i) {
    }
}

// Moves the real pointer to a screen point, waits (two seconds at most) until
// it stays there, and makes it the thread's message position (GetMessagePos)
// as a real mouse message would. Wine's virtual desktop is another process:
// it handles the pointer crossings of windows made or destroyed earlier late,
// and each puts the pointer back where it was then, after our move.
[[nodiscard]] inline bool pointerTo(POINT screen) {
    // Taken back by this helper only, so no other queued message sets the position.
    static const UINT mark = RegisterWindowMessageW(L"QuilloryTestPointerMark");
    // Rounds in a row at the point, each after the desktop drained its queue.
    constexpr int steadyRounds = 5;
    const ULONGLONG deadline = GetTickCount64() + 2000;
    int steady = 0;
    while (GetTickCount64() < deadline) {
        // The desktop handles the crossings it holds before it answers.
        SendMessageTimeoutW(GetDesktopWindow(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, nullptr);
        POINT now{};
        GetCursorPos(&now);
        if (now.x != screen.x || now.y != screen.y) {
            SetCursorPos(screen.x, screen.y);
            steady = 0;
        } else if (++steady == steadyRounds) {
            PostThreadMessageW(GetCurrentThreadId(), mark, 0, 0);
            MSG msg{};
            PeekMessageW(&msg, reinterpret_cast<HWND>(-1), mark, mark, PM_REMOVE);
            const DWORD pos = GetMessagePos();
            if (static_cast<short>(LOWORD(pos)) == screen.x && static_cast<short>(HIWORD(pos)) == screen.y) return true;
            steady = 0;
        }
        Sleep(10);
    }
    return false;
}

// What a control answers the shell's drag helper ("ShellGetDragImage"),
// with the image's pixels (top row first); the bitmap is freed.
struct DragImage {
    LRESULT answer = 0;
    SIZE size{};
    POINT offset{};
    COLORREF key = CLR_INVALID;
    std::vector<COLORREF> pixels;  // 0x00BBGGRR as GetDIBits gives them, turned to COLORREF
    COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y * size.cx + x)]; }
};

inline DragImage requestDragImage(HWND window) {
    static const UINT message = RegisterWindowMessageW(L"ShellGetDragImage");
    struct Answer {
        SIZE sizeDragImage;
        POINT ptOffset;
        HBITMAP hbmpDragImage;
        COLORREF crColorKey;
    } answer{};
    DragImage image;
    image.answer = SendMessageW(window, message, 0, reinterpret_cast<LPARAM>(&answer));
    if (!answer.hbmpDragImage) return image;
    image.size = answer.sizeDragImage;
    image.offset = answer.ptOffset;
    image.key = answer.crColorKey;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.size.cx;
    info.bmiHeader.biHeight = -image.size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> raw(static_cast<size_t>(image.size.cx) * static_cast<size_t>(image.size.cy));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, answer.hbmpDragImage, 0, static_cast<UINT>(image.size.cy), raw.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(answer.hbmpDragImage);
    for (DWORD px : raw) image.pixels.push_back(((px & 0xFF) << 16) | (px & 0xFF00) | ((px >> 16) & 0xFF));
    return image;
}

struct WidgetFixture : ::testing::Test {
    void SetUp() override {
        display = Display::getDefault();
        shell = Shell::create(display.get(), KIT::SHELL_TRIM);
        shell->setBounds(10, 10, 400, 300);
    }
    void TearDown() override {
        if (shell && !shell->isDisposed()) shell->dispose();
        pump(display.get());
    }
    Ref<Display> display;
    Ref<Shell> shell;
};

}  // namespace kit::widgets::test
