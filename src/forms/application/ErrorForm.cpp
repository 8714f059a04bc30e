// The error form: shown by handleThreadException when nobody listens to the
// thread-exception event. It explains, shows the error's text read-only and
// waits for "&Continue" or "&Quit"; closing it any other way does nothing.
#include "forms/application/Application.h"

namespace forms::application {

namespace {

constexpr int ClientWidth = 340, ClientHeight = 150, ButtonHeight = 23;
constexpr int ContinueId = 1, QuitId = 2;

class ErrForm : public control::Control {
public:
    bool done = false;
    bool continueChosen = false;
    HWND continueButton = nullptr;
    HWND errorBox = nullptr;

    void wndProc(base::Message& m) override {
        switch (m.msg) {
        case WM_CLOSE:
            if (!done) return;  // only the buttons close the form
            break;
        case WM_COMMAND:
            if (HIWORD(m.wParam) == BN_CLICKED && (LOWORD(m.wParam) == ContinueId || LOWORD(m.wParam) == QuitId)) {
                done = true;
                continueChosen = LOWORD(m.wParam) == ContinueId;
                DestroyWindow(m.hWnd);
                return;
            }
            break;
        case WM_SYSCOMMAND:
            // The system keeps the low four bits of a system command for itself.
            if ((m.wParam & 0xFFF0) == SC_CLOSE && !done) return;
            break;
        }
        Control::wndProc(m);
    }

    std::string toString() const override { return errorBox ? internal::utf::getWindowText(errorBox) : std::string(); }
};

HWND child(HWND parent, const wchar_t* cls, const std::string& text, DWORD style, int x, int y, int w, int h, int id) {
    HWND c = CreateWindowExW(0, cls, internal::utf::wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                             parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                             nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return c;
}

}  // namespace

bool Application::showErrorForm(const kit::Object& error) {
    HINSTANCE instance = registerBaseClasses();
    kit::Ref<ErrForm> form = kit::make<ErrForm>();

    DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER | DS_MODALFRAME;
    RECT r{0, 0, ClientWidth, ClientHeight};
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;

    setCreatingControl(form.get());
    HWND hwnd = CreateWindowExW(WS_EX_DLGMODALFRAME, L"FORMS_Form", L"Error", style, x, y, w, h, nullptr, nullptr,
                                instance, nullptr);
    setCreatingControl(nullptr);
    if (!hwnd) return true;  // no form can be shown: going on is the safer choice

    child(hwnd, L"STATIC",
          "An application exception has occured. Click Continue to allow the application to ignore this error and "
          "attempt to continue.",
          0, 10, 10, ClientWidth - 20, 40, 0);
    form->errorBox = child(hwnd, L"EDIT", error.toString(), ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER, 10, 50,
                           ClientWidth - 20, 50, 0);
    int by = ClientHeight - 10 - ButtonHeight;
    form->continueButton = child(hwnd, L"BUTTON", "&Continue", BS_DEFPUSHBUTTON | WS_TABSTOP,
                                 ClientWidth - 10 - 100 - 10 - 100, by, 100, ButtonHeight, ContinueId);
    HWND quit = child(hwnd, L"BUTTON", "&Quit", BS_PUSHBUTTON | WS_TABSTOP, ClientWidth - 10 - 100, by, 100,
                      ButtonHeight, QuitId);

    ShowWindow(hwnd, SW_SHOW);
    SetFocus(form->continueButton);

    // Only the form's own windows are served while it is open.
    HWND windows[] = {hwnd, form->errorBox, form->continueButton, quit};
    while (IsWindow(hwnd)) {
        for (HWND wnd : windows) {
            MSG m{};
            while (IsWindow(hwnd) && PeekMessageW(&m, wnd, 0, 0, PM_REMOVE | PM_NOYIELD)) {
                if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN) {
                    // Enter presses the accept button.
                    SendMessageW(form->continueButton, BM_CLICK, 0, 0);
                    continue;
                }
                try {
                    dispatchOne(&m);
                } catch (...) {
                    // A failure inside the error form itself has nowhere to go.
                }
            }
        }
        if (IsWindow(hwnd)) WaitMessage();
    }
    return form->continueChosen;
}

}  // namespace forms::application
