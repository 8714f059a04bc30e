// Quillory itself under Wine, on a small catalog of its own, driven from this
// process through window messages and synthetic keys: the tree, the buttons,
// the menus' accelerators, the About dialog and Exit. What reached the browser
// is read from the browser stand-in's window, what reached the default browser
// from the recorder Wine's browser launcher is pointed at, and the log from
// the program's standard output. Every wait is bounded.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SmallCatalog.h"
#include "StandIn.h"
#include "ql/Fixture.h"
#include "ql/config/AppData.h"
#include "ql/config/Config.h"
#include "ql/texts/HiddenTexts.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "support/FileLinks.h"
#include "support/HotJournal.h"
#include "support/TimeScale.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ql::config::Config;

const int kWaitMs = qltest::scaledMs(20000);  // for anything the program does in response
// How long after a program's selection its page replaces its home address.
constexpr int kHomeVisitMs = 1000;
// How long a program must stay selected before the program shows anything of it.
constexpr int kRestMs = 300;
// A window that does not answer fails the test instead of hanging it.
const int kSendTimeoutMs = qltest::scaledMs(5000);

bool waitUntil(const std::function<bool()>& done, int ms = kWaitMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (done()) return true;
        Sleep(50);
    }
    return done();
}

LRESULT send(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(w, msg, wp, lp, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
    return static_cast<LRESULT>(result);
}

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// WM_GETTEXT crosses processes with its buffer.
std::string textOf(HWND w) {
    const auto length = send(w, WM_GETTEXTLENGTH);
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    const auto copied = send(w, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<size_t>(copied));
    return utf8(buffer);
}

std::string classOf(HWND w) {
    wchar_t name[256] = {};
    GetClassNameW(w, name, 256);
    return utf8(name);
}

std::vector<HWND> topWindowsOf(DWORD pid) {
    struct Search {
        DWORD pid;
        std::vector<HWND> found;
    } search{pid, {}};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == s->pid && IsWindowVisible(w)) s->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND topWindowTitled(DWORD pid, const std::function<bool(const std::string&)>& match) {
    for (HWND w : topWindowsOf(pid))
        if (match(textOf(w))) return w;
    return nullptr;
}

// The first descendant of that class (any case) and, when given, that text.
HWND findChild(HWND parent, const std::string& cls, const std::string& text = {}) {
    struct Search {
        std::string cls, text;
        HWND found = nullptr;
    } search{cls, text};
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (lstrcmpiA(classOf(w).c_str(), s->cls.c_str()) == 0 && (s->text.empty() || textOf(w) == s->text)) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The browser's text box in the window's pane, once the browser is there:
// the window shows first and the browser's process starts after.
HWND browserIn(HWND main) {
    HWND found = nullptr;
    waitUntil([&] { return (found = findChild(main, "Edit")) != nullptr; });
    return found;
}

// What the browser in the pane is at, as the stand-in tells it: the address
// of its document (its window's title) on the first line, then the text it
// shows. The stand-in changes both in one step.
std::string shownIn(HWND text) { return textOf(GetParent(text)) + "\n" + textOf(text); }

// The text of such a view, without the address.
std::string pageOf(const std::string& shown) {
    const size_t line = shown.find('\n');
    return line == std::string::npos ? shown : shown.substr(line + 1);
}

std::wstring wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program, started with its standard output going to a file.
class Program {
public:
    Program() : outPath_(fs::temp_directory_path() / ("ql-program-" + std::to_string(GetCurrentProcessId()) + ".out")) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        out_ = CreateFileW(outPath_.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // It inherits its output and no other handle of the test's.
        const std::wstring command = L"\"" + qltest::fromUnix(QL_PROGRAM_PATH) + L"\"";
        started_ = qltest::startWithOnly(command, nullptr, out_, out_, pi_);
    }
    ~Program() {
        if (started_) {
            // Ended from outside when a test stopped early, and gone before the next test starts.
            if (WaitForSingleObject(pi_.hProcess, 0) != WAIT_OBJECT_0 && TerminateProcess(pi_.hProcess, 9))
                WaitForSingleObject(pi_.hProcess, 10000);
            CloseHandle(pi_.hThread);
            CloseHandle(pi_.hProcess);
        }
        if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
        std::error_code ec;
        fs::remove(outPath_, ec);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return started_; }
    DWORD pid() const { return pi_.dwProcessId; }
    // The exit code, or -1 when the program is still running after `ms`.
    int waitForExit(int ms) {
        if (WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return static_cast<int>(code);
    }
    std::string output() const { return readFile(outPath_); }

private:
    fs::path outPath_;
    HANDLE out_ = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

// The program's main window, titled "...    by <site>", once it shows.
HWND mainWindowOf(const Program& program) {
    const std::string site = ql::texts::siteAddress();
    HWND main = nullptr;
    waitUntil([&] {
        main = topWindowTitled(program.pid(), [&](const std::string& t) { return t.ends_with("    by " + site); });
        return main != nullptr;
    });
    return main;
}

// ---- The catalog tree, read and driven from outside ----

HTREEITEM treeNext(HWND tree, HTREEITEM item, UINT relation) {
    return reinterpret_cast<HTREEITEM>(send(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

std::vector<HTREEITEM> treeChildren(HWND tree, HTREEITEM parent) {
    std::vector<HTREEITEM> items;
    for (HTREEITEM i = parent ? treeNext(tree, parent, TVGN_CHILD) : treeNext(tree, nullptr, TVGN_ROOT); i;
         i = treeNext(tree, i, TVGN_NEXT))
        items.push_back(i);
    return items;
}

bool isExpanded(HWND tree, HTREEITEM item) {
    return (send(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

// Where a visible item's label is, in the tree's client coordinates: past the
// expander and the icon, on the first letters of the label.
POINT labelPoint(HWND tree, HTREEITEM item) {
    int level = 0;
    for (HTREEITEM p = treeNext(tree, item, TVGN_PARENT); p; p = treeNext(tree, p, TVGN_PARENT)) ++level;
    const int indent = static_cast<int>(send(tree, TVM_GETINDENT));
    int row = 0;
    for (HTREEITEM i = treeNext(tree, nullptr, TVGN_FIRSTVISIBLE); i && i != item;
         i = treeNext(tree, i, TVGN_NEXTVISIBLE))
        ++row;
    const int height = static_cast<int>(send(tree, TVM_GETITEMHEIGHT));
    return {48 + level * indent, row * height + height / 2};
}

HTREEITEM selectedIn(HWND tree) { return treeNext(tree, nullptr, TVGN_CARET); }

// Double-clicks the label of a visible item, as a user does.
void doubleClick(HWND tree, HTREEITEM item) {
    const POINT at = labelPoint(tree, item);
    const LPARAM client = MAKELPARAM(at.x, at.y);
    PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, client);
    PostMessageW(tree, WM_LBUTTONUP, 0, client);
    PostMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, client);
    PostMessageW(tree, WM_LBUTTONUP, 0, client);
}

void select(HWND tree, HTREEITEM item) { send(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }

void keys(std::initializer_list<WORD> held, WORD key) {
    std::vector<INPUT> input;
    auto push = [&](WORD vk, DWORD flags) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.dwFlags = flags;
        input.push_back(i);
    };
    for (WORD h : held) push(h, 0);
    push(key, 0);
    push(key, KEYEVENTF_KEYUP);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) push(*it, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

// Brings window `window` of another process to the front for keys pressed
// next, and answers once it holds there: in front and the active window of
// its own thread, and still so a moment later. The display's front changes at
// once, the window's thread takes the activation only when it next reads its
// messages, and a window destroyed just before (the test's own) can hand the
// front on once more meanwhile; a key pressed then goes to whatever held the
// front, or nowhere.
bool bringForward(HWND window) {
    SetForegroundWindow(window);
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    const int settleMs = qltest::scaledMs(250);
    DWORD since = 0;
    bool held = false;
    return waitUntil([&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        const HWND front = GetForegroundWindow();
        if (front != window || !GetGUIThreadInfo(thread, &info) || info.hwndActive != window) {
            held = false;
            // Taken by another window since: asked for again.
            if (front != nullptr && front != window) SetForegroundWindow(window);
            return false;
        }
        if (!held) since = GetTickCount(), held = true;
        return GetTickCount() - since >= static_cast<DWORD>(settleMs);
    });
}

// Whether the thread of window `main` tracks a menu and shows a drop-down of
// it (the letters typed then choose its items).
bool dropDownShown(HWND main) {
    const DWORD thread = GetWindowThreadProcessId(main, nullptr);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread, &info) || !(info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE))) return false;
    bool shown = false;
    EnumThreadWindows(
        thread,
        [](HWND w, LPARAM found) {
            wchar_t name[16] = {};
            if (!GetClassNameW(w, name, 16) || std::wstring(name) != L"#32768" || !IsWindowVisible(w)) return TRUE;
            *reinterpret_cast<bool*>(found) = true;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&shown));
    return shown;
}

// The process ids of the browser stand-in's servers running now; nothing
// when the system cannot say.
std::optional<std::vector<DWORD>> standinServers() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::vector<DWORD> found;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (lstrcmpiW(entry.szExeFile, L"ie-standin.exe") == 0) found.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

// The browser stand-in's server of an earlier test ends a few seconds after
// its last browser; a program started meanwhile could reach it as it stops.
bool standinServerEnded() {
    return waitUntil([] {
        const auto servers = standinServers();
        return servers && servers->empty();
    });
}

// Ends what an earlier test of this program left running on its seat: the
// programs it started (this process's children) and, once those are gone,
// a browser stand-in that did not end by itself. A test that stopped early
// leaves its program to `~Program`, which ends it from outside; the next test
// starts only once nothing of it runs, so one failure fails no other test.
void endLeftovers() {
    const auto end = [](DWORD pid) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (!process) return;
        TerminateProcess(process, 9);
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    };
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            if (entry.th32ParentProcessID == GetCurrentProcessId() &&
                lstrcmpiW(entry.szExeFile, L"quillory.exe") == 0) {
                std::printf("(ending a program an earlier test left running)\n");
                end(entry.th32ProcessID);
            }
        CloseHandle(snapshot);
    }
    // The stand-in ends a few seconds after its last client has gone.
    if (standinServerEnded()) return;
    if (const auto servers = standinServers()) {
        for (DWORD pid : *servers) {
            std::printf("(ending a browser stand-in an earlier test left running)\n");
            end(pid);
        }
    }
}

// Ends the browser stand-in's one server from outside, as a user's task
// manager does; false when there was not exactly one or it did not end.
bool killStandinServer() {
    const auto servers = standinServers();
    if (!servers || servers->size() != 1) return false;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, servers->front());
    if (!process) return false;
    const bool ended = TerminateProcess(process, 9) && WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// ---- What the screen shows ----

// The screen's own pixels in the rectangle (screen coordinates), as 0xRRGGBB,
// row by row: what a user sees, whichever process drew it.
std::vector<uint32_t> screenPixels(const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint32_t> pixels;
    if (w <= 0 || h <= 0) return pixels;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (!GetDIBits(mem, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS)) pixels.clear();
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    for (auto& p : pixels) p &= 0xFFFFFF;  // BGRA in memory reads as 0x00RRGGBB
    return pixels;
}

// Where pixels of exactly that colour are on the screen inside `r`: their
// bounding box and how many there are.
struct Found {
    int count = 0;
    RECT box{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
};
Found findColor(const RECT& r, uint32_t rgb) {
    Found f;
    const auto pixels = screenPixels(r);
    const int w = r.right - r.left;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] != rgb) continue;
        const LONG x = r.left + static_cast<LONG>(i % static_cast<size_t>(w));
        const LONG y = r.top + static_cast<LONG>(i / static_cast<size_t>(w));
        ++f.count;
        f.box = {std::min(f.box.left, x), std::min(f.box.top, y), std::max(f.box.right, x + 1),
                 std::max(f.box.bottom, y + 1)};
    }
    return f;
}

RECT clientOnScreen(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A real click: the pointer is moved there and settles first.
bool clickAt(POINT p) {
    if (!kit::widgets::test::pointerTo(p)) return false;
    INPUT in[2] = {};
    for (auto& i : in) i.type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(2, in, sizeof(INPUT)) == 2;
}

// The page template's heading colour and the browser's link colour.
constexpr uint32_t kHeadingColor = 0x1a4f8b;
constexpr uint32_t kLinkColor = 0x0000ee;
// A 14pt bold heading of a few letters has far more solid pixels than this.
constexpr int kHeadingPixels = 15;

struct ProgramTest : ::testing::Test {
    static void SetUpTestSuite() {
        ASSERT_EQ(qltest::registerStandin(), 0);
        // Wine's browser launcher runs the recorder instead of a host browser.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::wstring recorder = wide(QL_RECORDER_PATH);
        RegSetValueExW(key, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(recorder.c_str()),
                       static_cast<DWORD>((recorder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    static void TearDownTestSuite() {
        qltest::endStandin();
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, L"Browsers");
            RegCloseKey(key);
        }
    }
    void SetUp() override {
        endLeftovers();
        ql::config::setAppDataOverride("");  // the program's own folder, as it finds it
        std::error_code ec;
        fs::remove_all(fs::u8path(Config::getDataFolder()), ec);
        fs::remove(opened(), ec);
    }
    static fs::path opened() { return fs::path(qltest::fromUnix(QL_RECORDER_PATH)).parent_path() / "opened.txt"; }
    // The addresses handed to the default browser so far.
    static std::string openedAddresses() { return readFile(opened()); }
};

TEST_F(ProgramTest, BrowsesTheCatalogAndSavesItsConfigurationOnExit) {
    qltest::writeCatalogSql(qltest::kSmallCatalog);
    const fs::path config = fs::u8path(Config::getConfigPath());
    ASSERT_FALSE(fs::exists(config));

    Program program;
    ASSERT_TRUE(program.started());
    const std::string site = ql::texts::siteAddress();
    HWND main = mainWindowOf(program);
    ASSERT_NE(main, nullptr) << program.output();
    const std::string title = textOf(main).substr(0, textOf(main).size() - ("    by " + site).size());

    // The frame: 800 by 600, no resize border, no maximize box.
    RECT frame{};
    GetWindowRect(main, &frame);
    EXPECT_EQ(frame.right - frame.left, 800);
    EXPECT_EQ(frame.bottom - frame.top, 600);
    const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(fs::exists(config)) << "the configuration is written at start-up";

    HWND tree = findChild(main, "SysTreeView32");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitUntil([&] { return treeChildren(tree, nullptr).size() == 3; }));
    HWND home = findChild(main, "Button", " &Home ");
    HWND download = findChild(main, "Button", " &Download Now ");
    HWND buy = findChild(main, "Button", " &Buy Now! ");
    ASSERT_TRUE(home && download && buy);
    EXPECT_TRUE(IsWindowVisible(home));
    EXPECT_FALSE(IsWindowVisible(download));
    EXPECT_FALSE(IsWindowVisible(buy));

    // The browser stand-in sits in the pane and shows the start page.
    HWND browser = browserIn(main);
    ASSERT_NE(browser, nullptr) << "the browser window is placed into the pane\n" << program.output();
    ASSERT_TRUE(waitUntil([&] { return !textOf(browser).empty(); })) << "the start page";

    // Mouse and keys go to the foreground window, as a user's do.
    ASSERT_TRUE(bringForward(main));
    auto top = treeChildren(tree, nullptr);
    HTREEITEM audio = top[0], video = top[1];
    // The first category opens from the keyboard as a new user opens it:
    // Home, then Right; Left closes it again.
    for (WORD key : {VK_HOME, VK_RIGHT}) {
        PostMessageW(tree, WM_KEYDOWN, key, 0);
        PostMessageW(tree, WM_KEYUP, key, 0);
    }
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, audio); })) << program.output();
    EXPECT_EQ(treeChildren(tree, audio).size(), 2u);
    PostMessageW(tree, WM_KEYDOWN, VK_LEFT, 0);
    PostMessageW(tree, WM_KEYUP, VK_LEFT, 0);
    ASSERT_TRUE(waitUntil([&] { return !isExpanded(tree, audio); }));

    // Double clicks open a category like an accordion: top level first, then
    // the second level, where only the siblings close.
    doubleClick(tree, audio);
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, audio); })) << program.output();
    doubleClick(tree, video);
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, video) && !isExpanded(tree, audio); }));
    doubleClick(tree, audio);
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, audio) && !isExpanded(tree, video); }));
    auto second = treeChildren(tree, audio);
    ASSERT_EQ(second.size(), 2u);
    HTREEITEM players = second[0], editors = second[1];
    doubleClick(tree, players);
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, players); }));
    doubleClick(tree, editors);
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, editors) && !isExpanded(tree, players); }));
    EXPECT_TRUE(isExpanded(tree, audio)) << "the second level closes siblings only";
    doubleClick(tree, editors);
    ASSERT_TRUE(waitUntil([&] { return !isExpanded(tree, editors); }));
    EXPECT_FALSE(isExpanded(tree, players)) << "collapsing leaves the others as they are";

    // A program shows both buttons, each enabled by its address; a category
    // hides them and leaves the page.
    doubleClick(tree, editors);
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, editors); }));
    HTREEITEM mixer = treeChildren(tree, editors).at(0);
    select(tree, mixer);
    ASSERT_TRUE(waitUntil([&] { return textOf(browser).find("Mixes tracks.") != std::string::npos; }))
        << textOf(browser);
    EXPECT_TRUE(IsWindowVisible(download));
    EXPECT_TRUE(IsWindowVisible(buy));
    EXPECT_FALSE(IsWindowEnabled(download)) << "no download address";
    EXPECT_FALSE(IsWindowEnabled(buy)) << "an address of 10 characters";
    select(tree, video);
    ASSERT_TRUE(waitUntil([&] { return !IsWindowVisible(download) && !IsWindowVisible(buy); }));
    EXPECT_NE(textOf(browser).find("Mixes tracks."), std::string::npos) << "a category keeps the last page";

    HTREEITEM tuner = treeChildren(tree, players).at(0);
    select(tree, tuner);
    ASSERT_TRUE(waitUntil([&] { return textOf(browser).find("Tunes every radio.") != std::string::npos; }))
        << textOf(browser);
    EXPECT_NE(textOf(browser).find("Tuner"), std::string::npos);
    EXPECT_TRUE(IsWindowEnabled(download));
    EXPECT_TRUE(IsWindowEnabled(buy));

    // Download navigates the pane away from the page; Buy and Home go to the
    // default browser.
    PostMessageW(download, BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return textOf(browser).find("Tunes every radio.") == std::string::npos; }));
    PostMessageW(buy, BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil([&] {
        return openedAddresses().find("http://buy.example.com/tuner\n") != std::string::npos;
    })) << openedAddresses();
    PostMessageW(home, BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return openedAddresses().find("&mainwindow&button\n") != std::string::npos; }))
        << openedAddresses();
    EXPECT_NE(openedAddresses().find("\n" + site + "?"), std::string::npos) << "the site with the tracking query";

    // F1 runs Home; Ctrl+A opens About (450 wide, not resizable); Alt+F4 exits.
    PostMessageW(tree, WM_KEYDOWN, VK_F1, 0);
    PostMessageW(tree, WM_KEYUP, VK_F1, 0);
    ASSERT_TRUE(waitUntil([&] { return openedAddresses().find("&HomeAction\n") != std::string::npos; }))
        << openedAddresses();

    SetForegroundWindow(main);
    SetFocus(tree);
    ASSERT_TRUE(bringForward(main));
    keys({VK_CONTROL}, 'A');
    HWND about = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        about = topWindowTitled(program.pid(), [&](const std::string& t) { return t == "About " + title; });
        return about != nullptr;
    }));
    RECT box{};
    GetWindowRect(about, &box);
    EXPECT_EQ(box.right - box.left, 450);
    EXPECT_FALSE(GetWindowLongPtrW(about, GWL_STYLE) & WS_THICKFRAME);
    PostMessageW(about, WM_CLOSE, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(about); }));

    // The user closes the browser: that is told at once, before anything
    // else is selected, and the window still closes.
    HWND standin = GetParent(browser);
    PostMessageW(standin, WM_CLOSE, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(standin); }));
    const std::string ended = "error: the browser has ended; pages cannot be shown";
    ASSERT_TRUE(waitUntil([&] { return program.output().find(ended) != std::string::npos; })) << program.output();
    select(tree, mixer);

    std::error_code ec;
    fs::remove(config, ec);  // written again when the program ends
    ASSERT_TRUE(bringForward(main));
    keys({VK_MENU}, VK_F4);
    EXPECT_EQ(program.waitForExit(kWaitMs), 0) << program.output();
    EXPECT_EQ(qltest::standinObjectsLeft(), 0) << "the program ended and left its browser in the stand-in";
    EXPECT_TRUE(fs::exists(config)) << "saved on exit";
    const std::string log = program.output();
    EXPECT_EQ(log.find("error: "), log.find(ended)) << "nothing else went wrong:\n" << log;
}

// A user who starts the program and, without a click, presses keys once the
// start page shows moves the tree: the browser's start leaves the keyboard
// focus where the window put it.
TEST_F(ProgramTest, KeysPressedAfterTheStartPageShowsReachTheTree) {
    qltest::writeCatalogSql(qltest::kSmallCatalog);
    ASSERT_TRUE(standinServerEnded());
    Program program;
    ASSERT_TRUE(program.started());
    HWND main = mainWindowOf(program);
    ASSERT_NE(main, nullptr) << program.output();
    HWND tree = findChild(main, "SysTreeView32");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitUntil([&] { return treeChildren(tree, nullptr).size() == 3; }));
    HWND text = browserIn(main);
    ASSERT_NE(text, nullptr) << program.output();
    ASSERT_TRUE(waitUntil([&] { return !textOf(text).empty(); })) << "the start page";
    const std::string startPage = textOf(text);
    // The window came to the front when it showed; nothing here activates it
    // or clicks into it.
    const auto focused = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) ? info.hwndFocus : nullptr;
    };
    const auto selected = [&] { return treeNext(tree, nullptr, TVGN_CARET); };
    HTREEITEM audio = treeChildren(tree, nullptr).at(0);
    ASSERT_EQ(selected(), audio) << "the first category is selected at start";

    // Right opens the selected category, Down goes to its first sub-category,
    // Right opens that and Down selects its first program.
    keys({}, VK_RIGHT);
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, audio); }))
        << "the key did not reach the tree; in front: " << classOf(GetForegroundWindow())
        << ", the keyboard is on: " << classOf(focused());
    EXPECT_EQ(GetForegroundWindow(), main);
    HTREEITEM players = treeChildren(tree, audio).at(0);
    keys({}, VK_DOWN);
    ASSERT_TRUE(waitUntil([&] { return selected() == players; }));
    keys({}, VK_RIGHT);
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, players); }));
    keys({}, VK_DOWN);
    ASSERT_TRUE(waitUntil([&] { return selected() == treeChildren(tree, players).at(0); }));
    ASSERT_TRUE(waitUntil([&] { return textOf(text).find("Tunes every radio.") != std::string::npos; }))
        << "the pane still shows: " << textOf(text) << "\n"
        << program.output();
    EXPECT_NE(textOf(text), startPage);

    keys({VK_MENU}, VK_F4);
    EXPECT_EQ(program.waitForExit(kWaitMs), 0) << program.output();
}

// The browser's start leaves the front where it is: a window of another
// program brought forward while the browser starts stays in front.
TEST_F(ProgramTest, AWindowOfAnotherProgramBroughtForwardDuringTheStartStaysInFront) {
    qltest::writeCatalogSql(qltest::kSmallCatalog);
    ASSERT_TRUE(standinServerEnded());
    Program program;
    ASSERT_TRUE(program.started());
    HWND main = mainWindowOf(program);
    ASSERT_NE(main, nullptr) << program.output();
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 200, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    const auto pump = [] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    };
    ASSERT_TRUE(waitUntil([&] {
        pump();
        return GetForegroundWindow() == other;
    }));
    ASSERT_EQ(findChild(main, "Edit"), nullptr) << "the browser was in the pane before the other window came forward";
    HWND text = browserIn(main);
    ASSERT_NE(text, nullptr) << program.output();
    ASSERT_TRUE(waitUntil([&] {
        pump();
        return !textOf(text).empty();
    })) << "the start page";
    pump();
    EXPECT_EQ(GetForegroundWindow(), other) << "in front: " << classOf(GetForegroundWindow());
    DestroyWindow(other);
    ASSERT_TRUE(bringForward(main));
    keys({VK_MENU}, VK_F4);
    const int status = program.waitForExit(kWaitMs);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info);
    EXPECT_EQ(status, 0) << "in front: " << classOf(GetForegroundWindow()) << "; the window's thread: active "
                         << classOf(info.hwndActive) << ", keyboard on " << classOf(info.hwndFocus) << "\n"
                         << program.output();
}

// Whether the browser stand-in serves nothing that an ended program left:
// asked of the server that answers first, until it says so. What a program
// left stays counted until that server ends (a few seconds after its last
// client), and a server started anew meanwhile could not tell.
bool nothingLeftInStandin() {
    DWORD first = 0;
    if (qltest::standinObjectsLeft(&first) == 0) return true;
    return waitUntil([&] {
        DWORD pid = 0;
        const int left = qltest::standinObjectsLeft(&pid);
        return pid == first && left == 0;
    });
}

// A window closed while its browser is still starting (the browser's process
// takes a second or two) ends quietly, as any close does: status 0, nothing
// reported, no browser left running.
TEST_F(ProgramTest, AWindowClosedWhileItsBrowserStartsEndsQuietly) {
    qltest::writeCatalogSql(qltest::kSmallCatalog);
    for (int delayMs : {0, 100, 400}) {
        SCOPED_TRACE("closed " + std::to_string(delayMs) + " ms after the window showed");
        ASSERT_TRUE(standinServerEnded());
        Program program;
        ASSERT_TRUE(program.started());
        HWND main = mainWindowOf(program);
        ASSERT_NE(main, nullptr) << program.output();
        Sleep(static_cast<DWORD>(delayMs));
        keys({VK_MENU}, VK_F4);
        EXPECT_EQ(program.waitForExit(kWaitMs), 0) << program.output();
        EXPECT_EQ(program.output().find("error: "), std::string::npos) << program.output();
        EXPECT_TRUE(nothingLeftInStandin()) << "the program ended and left its browser in the stand-in";
    }
}

// A program ended from outside (a task manager, a crash; a test that stops
// early ends its program so) releases nothing: its browser stand-in ends all
// the same, a few seconds later, and the next program gets a browser.
TEST_F(ProgramTest, AProgramEndedFromOutsideLeavesNoBrowserRunning) {
    qltest::writeCatalogSql(qltest::kSmallCatalog);
    std::optional<Program> program(std::in_place);
    ASSERT_TRUE(program->started());
    HWND main = mainWindowOf(*program);
    ASSERT_NE(main, nullptr) << program->output();
    HWND text = browserIn(main);
    ASSERT_NE(text, nullptr) << program->output();
    ASSERT_TRUE(waitUntil([&] { return !textOf(text).empty(); })) << "the start page";
    const auto servers = standinServers();
    ASSERT_TRUE(servers && servers->size() == 1u);
    program.reset();  // ended from outside
    EXPECT_TRUE(standinServerEnded()) << "the browser stand-in still ran " << kWaitMs / 1000
                                      << " s after its program was ended";

    Program next;
    ASSERT_TRUE(next.started());
    main = mainWindowOf(next);
    ASSERT_NE(main, nullptr) << next.output();
    text = browserIn(main);
    ASSERT_NE(text, nullptr) << "no browser in the pane\n" << next.output();
    EXPECT_TRUE(waitUntil([&] { return textOf(text).find("Welcome to Quillory") != std::string::npos; }))
        << textOf(text);
    ASSERT_TRUE(bringForward(main));
    keys({VK_MENU}, VK_F4);
    EXPECT_EQ(next.waitForExit(kWaitMs), 0) << next.output();
}

// The browser's window sits in the pane, but Wine paints no window of another
// process there: the stand-in draws the page over it, where the screen shows
// it, and the program keeps the focus.
TEST_F(ProgramTest, ThePageIsDrawnOverThePaneAndFollowsTheWindow) {
    qltest::writeCatalogSql(qltest::kSmallCatalog);
    ASSERT_TRUE(standinServerEnded());
    Program program;
    ASSERT_TRUE(program.started());
    HWND main = mainWindowOf(program);
    ASSERT_NE(main, nullptr) << program.output();
    HWND tree = findChild(main, "SysTreeView32");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitUntil([&] { return treeChildren(tree, nullptr).size() == 3; }));
    HWND text = browserIn(main);
    ASSERT_NE(text, nullptr) << program.output();
    HWND standin = GetParent(text);
    HWND pane = GetAncestor(standin, GA_PARENT);
    ASSERT_NE(pane, nullptr);

    SetForegroundWindow(main);
    ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == main; }));
    // The start page's heading is drawn already (the page is drawn whole, in
    // one copy to the screen).
    Found welcome;
    ASSERT_TRUE(waitUntil([&] {
        welcome = findColor(clientOnScreen(pane), kHeadingColor);
        return welcome.count >= kHeadingPixels;
    })) << "the start page is not on the screen";

    HTREEITEM audio = treeChildren(tree, nullptr).at(0);
    doubleClick(tree, audio);
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, audio); }));
    HTREEITEM players = treeChildren(tree, audio).at(0);
    doubleClick(tree, players);
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, players); }));
    select(tree, treeChildren(tree, players).at(0));
    ASSERT_TRUE(waitUntil([&] { return textOf(text).find("Tunes every radio.") != std::string::npos; }));

    // The program's heading, in the style sheet's colour, inside the pane.
    // The page's text is there before the stand-in draws it: until then the
    // screen still shows the start page's heading, in the same colour.
    Found heading;
    ASSERT_TRUE(waitUntil([&] {
        heading = findColor(clientOnScreen(pane), kHeadingColor);
        return heading.count >= kHeadingPixels &&
               (heading.count != welcome.count || !EqualRect(&heading.box, &welcome.box));
    })) << "no heading of the program's page on the screen";
    const RECT paneBefore = clientOnScreen(pane);
    EXPECT_GE(heading.box.left, paneBefore.left);
    EXPECT_LE(heading.box.right, paneBefore.right);
    EXPECT_EQ(GetForegroundWindow(), main) << "the page took the focus";

    // The main window moves: the page moves with it.
    RECT frame{};
    GetWindowRect(main, &frame);
    constexpr int dx = 70, dy = 45;
    SetWindowPos(main, nullptr, frame.left + dx, frame.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Found moved;
    ASSERT_TRUE(waitUntil([&] {
        moved = findColor(clientOnScreen(pane), kHeadingColor);
        return moved.count == heading.count && moved.box.left == heading.box.left + dx &&
               moved.box.top == heading.box.top + dy;
    })) << "the heading stayed at "
        << moved.box.left << "," << moved.box.top << " instead of " << heading.box.left + dx << ","
        << heading.box.top + dy << " (" << moved.count << " of its " << heading.count << " pixels; the pane from "
        << paneBefore.left << "," << paneBefore.top << " to " << clientOnScreen(pane).left << ","
        << clientOnScreen(pane).top << ")";
    EXPECT_EQ(GetForegroundWindow(), main);

    // A window of someone else's over the pane hides the page there.
    HWND cover = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_BORDER, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(cover, nullptr);
    const RECT paneNow = clientOnScreen(pane);
    SetWindowPos(cover, HWND_TOP, paneNow.left, paneNow.top, paneNow.right - paneNow.left, paneNow.bottom - paneNow.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_TRUE(waitUntil([&] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        return findColor(paneNow, kHeadingColor).count == 0;
    })) << "the page is drawn above a window that covers the program";
    DestroyWindow(cover);
    EXPECT_TRUE(waitUntil([&] { return findColor(paneNow, kHeadingColor).count == moved.count; }))
        << "uncovered, the page shows again";

    // A click on a link of the page opens it in the default browser and
    // leaves the program active.
    const Found links = findColor(paneNow, kLinkColor);
    ASSERT_GT(links.count, 0) << "no link on the screen";
    // The first link from the top is the download address's.
    const RECT linkRow{paneNow.left, links.box.top, paneNow.right, links.box.top + 1};
    const Found firstRow = findColor(linkRow, kLinkColor);
    ASSERT_TRUE(clickAt({firstRow.box.left, firstRow.box.top})) << "the pointer did not settle";
    EXPECT_TRUE(waitUntil([&] {
        return openedAddresses().find("http://dl.example.com/tuner.zip\n") != std::string::npos;
    })) << openedAddresses();
    EXPECT_EQ(GetForegroundWindow(), main) << "the click took the focus";

    // Minimised, the page goes with the window; restored, it is back.
    ShowWindow(main, SW_MINIMIZE);
    EXPECT_TRUE(waitUntil([&] { return findColor(paneNow, kHeadingColor).count == 0; }));
    ShowWindow(main, SW_RESTORE);
    SetForegroundWindow(main);
    EXPECT_TRUE(waitUntil([&] { return findColor(clientOnScreen(pane), kHeadingColor).count == moved.count; }));

    // The program ends and releases the browser: the page is gone.
    ASSERT_TRUE(bringForward(main));
    keys({VK_MENU}, VK_F4);
    EXPECT_EQ(program.waitForExit(kWaitMs), 0) << program.output();
    EXPECT_TRUE(waitUntil([&] { return findColor(paneNow, kHeadingColor).count == 0; }))
        << "the page outlived the program";
}

// A reseller download address of an unknown form (as the sample catalog's
// "Broken Link Trial" has) is reported; the program's page is shown without
// a download, and the program goes on.
TEST_F(ProgramTest, AnUnknownResellerTrialAddressLeavesTheProgramRunning) {
    qltest::writeCatalogSql(qltest::kSmallCatalog);
    qltest::writeCatalogSql(
        "INSERT INTO Quillory_softs (name, keyword, homeUrl, buyUrl, downloadUrl, home, affiliate, vendorID, productID,"
        " attribute, belongto, total) VALUES ('Broken Link Trial', 'broken', '', '',"
        " 'http://dl.example.net/regnow/unknown-form.exe', 'Tries **links**.', 'regnow', '31', '31-7', 'publish',"
        " 'Games | Broken Link Trial', '1');");
    ASSERT_TRUE(standinServerEnded());
    Program program;
    ASSERT_TRUE(program.started());
    HWND main = mainWindowOf(program);
    ASSERT_NE(main, nullptr) << program.output();
    HWND tree = findChild(main, "SysTreeView32");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitUntil([&] { return treeChildren(tree, nullptr).size() == 3; }));
    HWND browser = browserIn(main);
    HWND download = findChild(main, "Button", " &Download Now ");
    HWND buy = findChild(main, "Button", " &Buy Now! ");
    ASSERT_TRUE(browser && download && buy) << program.output();

    HTREEITEM games = treeChildren(tree, nullptr).at(2);
    doubleClick(tree, games);
    ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, games) && treeChildren(tree, games).size() == 6; }));
    select(tree, treeChildren(tree, games).back());
    ASSERT_TRUE(waitUntil([&] { return textOf(browser).find("Tries links.") != std::string::npos; }))
        << textOf(browser) << "\n"
        << program.output();
    EXPECT_NE(textOf(browser).find("Broken Link Trial"), std::string::npos);
    const std::string reported =
        "error: http://dl.example.net/regnow/unknown-form.exe regnowTrialUrl encounter wrong downloadUrl";
    EXPECT_NE(program.output().find(reported), std::string::npos) << program.output();
    EXPECT_EQ(program.waitForExit(1500), -1) << "the program ended\n" << program.output();
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_TRUE(IsWindowVisible(download));
    EXPECT_FALSE(IsWindowEnabled(download)) << "no trial address";
    EXPECT_TRUE(IsWindowEnabled(buy)) << "the reseller's order address";

    ASSERT_TRUE(bringForward(main));
    keys({VK_MENU}, VK_F4);
    EXPECT_EQ(program.waitForExit(kWaitMs), 0) << program.output();
    const std::string log = program.output();
    EXPECT_EQ(log.find("error: "), log.rfind("error: ")) << "nothing else went wrong:\n" << log;
}

// A catalog whose categories are an endless view: the query is stopped, the
// user is told which step could not be read, and the window answers and closes.
TEST_F(ProgramTest, AnEndlessCatalogViewLeavesTheWindowResponsive) {
    qltest::writeCatalogSql(
        "CREATE VIEW Quillory_categories AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"
        " SELECT 'Games' || i AS keyword, '01' AS sequence, 'Games' || i AS belongto FROM n;"
        "CREATE TABLE Quillory_softs (name TEXT, keyword TEXT, homeUrl TEXT, buyUrl TEXT, downloadUrl TEXT,"
        " screenUrl TEXT, home TEXT, review TEXT, howto TEXT, faq TEXT, license TEXT, affiliate TEXT,"
        " vendorID TEXT, productID TEXT, vendorRank TEXT, attribute TEXT, earn TEXT, ad TEXT, belongto TEXT,"
        " created TEXT, modified TEXT, download TEXT, buy TEXT, pr TEXT, linkme TEXT, total TEXT);");
    Program program;
    ASSERT_TRUE(program.started());
    HWND main = mainWindowOf(program);
    ASSERT_NE(main, nullptr) << program.output();
    const std::string told = "error: The catalog " + qltest::catalogPath() +
                             " cannot be read (its tables): \"Quillory_categories\" is a view, not a stored table";
    ASSERT_TRUE(waitUntil([&] { return program.output().find(told) != std::string::npos; })) << program.output();
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result), 0)
        << "the window answers";
    HWND tree = findChild(main, "SysTreeView32");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(treeChildren(tree, nullptr).empty());
    // The start page does not point at categories that are not there.
    HWND text = browserIn(main);
    ASSERT_NE(text, nullptr) << program.output();
    ASSERT_TRUE(waitUntil([&] { return textOf(text).find("Welcome to Quillory") != std::string::npos; }));
    EXPECT_EQ(textOf(text).find("accordion"), std::string::npos) << textOf(text);
    EXPECT_NE(textOf(text).find("The catalog could not be read"), std::string::npos) << textOf(text);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kWaitMs), 0) << program.output();
}

// Catalogs made to make the program touch another file or to hold it up:
// each is refused with the reason in the status line, and the window answers
// and closes. A journal that names another file leaves that file where it is.
TEST_F(ProgramTest, AHostileCatalogIsToldAndTheWindowAnswers) {
    const auto note = [] { return fs::u8path(Config::getDataFolder()) / "note.txt"; };
    struct Case {
        const char* name;
        std::function<void()> make;  // the catalog and what lies beside it
        std::function<void(HWND tree)> then;  // what the user and another program do once the tree shows
        std::string told;  // the end of what the status line is told
    };
    const std::vector<Case> cases = {
        {"a hot journal that names another file",
         [&] {
             qltest::writeHalfWritten(qltest::catalogPath(), qltest::kSmallCatalog,
                                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                                      " INSERT INTO Quillory_softs (name, attribute, belongto)"
                                      " SELECT 'P' || i, 'publish', 'Games | P' || i FROM n;");
             std::ofstream(note(), std::ios::binary) << "call the bank\n";
             auto u8note = note().u8string();
             qltest::nameSuperJournal(qltest::catalogPath(), std::string(u8note.begin(), u8note.end()));
         },
         nullptr,
         "it was left half-written by a program that stopped while writing it, and its journal " +
             qltest::catalogPath() + "-journal is not rolled back here"},
        {"a total of 8 MB",
         [] {
             qltest::writeCatalogSql(std::string(qltest::kSmallCatalog) +
                                     "UPDATE Quillory_softs SET total=printf('%.*c', 8000000, '9') WHERE name='Go';");
         },
         nullptr, "a value in it is longer than any catalog needs (string or blob too big)"},
        {"a total made a computed column while the program runs",
         [] { qltest::writeCatalogSql(qltest::kSmallCatalog); },
         [](HWND tree) {
             // The table rewritten in place: its total is computed from now on,
             // one step of seconds a row.
             qltest::writeCatalogSql(
                 "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql=replace(sql, 'total TEXT)', 'total TEXT AS"
                 " (CAST(instr(printf(''%.*c'', 400000, ''a'') || ''b'', printf(''%.*c'', 200000, ''a'') || ''b'')"
                 " AS TEXT)))') WHERE name='Quillory_softs'; PRAGMA writable_schema=OFF; PRAGMA schema_version=1000;");
             HTREEITEM games = treeChildren(tree, nullptr).at(2);
             doubleClick(tree, games);
             ASSERT_TRUE(waitUntil([&] { return isExpanded(tree, games); }));
             select(tree, treeChildren(tree, games).at(0));
         },
         "the column total of \"Quillory_softs\" is computed, not stored"},
    };
    for (const auto& c : cases) {
        SetUp();
        fs::create_directories(fs::u8path(Config::getDataFolder()));
        c.make();
        Program program;
        ASSERT_TRUE(program.started()) << c.name;
        HWND main = mainWindowOf(program);
        ASSERT_NE(main, nullptr) << c.name << "\n" << program.output();
        HWND tree = findChild(main, "SysTreeView32");
        ASSERT_NE(tree, nullptr) << c.name;
        if (c.then) {
            ASSERT_TRUE(waitUntil([&] { return treeChildren(tree, nullptr).size() == 3; })) << c.name;
            c.then(tree);
        }
        const std::string told = "error: The catalog " + qltest::catalogPath() + " cannot be read (";
        EXPECT_TRUE(waitUntil([&] {
            const std::string out = program.output();
            const size_t at = out.find(told);
            return at != std::string::npos && out.find("): " + c.told, at) != std::string::npos;
        })) << c.name
            << "\n"
            << program.output();
        DWORD_PTR result = 0;
        EXPECT_NE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result), 0)
            << c.name << ": the window answers";
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.waitForExit(kWaitMs), 0) << c.name << "\n" << program.output();
        if (std::string(c.name) == "a hot journal that names another file") {
            EXPECT_EQ(readFile(note()), "call the bank\n") << "the file the journal names is gone or changed";
        }
    }
}

// A catalog whose programs table is damaged past its first rows: the first
// level shows, and the categories whose programs could not be read are
// offered as categories (a plus sign), not as programs.
TEST_F(ProgramTest, ADamagedCatalogShowsItsUnreadCategoriesAsCategories) {
    qltest::writeCatalogSql(qltest::kSmallCatalog);
    // Rows of half a page each, so the programs take many pages and the
    // file's last page holds the last of them.
    qltest::writeCatalogSql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)"
        " INSERT INTO Quillory_softs (name, home, attribute, belongto, total)"
        " SELECT 'Filler' || i, replace(hex(zeroblob(1000)), '0', 'x'), 'publish', 'Games | Filler' || i, '1'"
        " FROM n;");
    int64_t pages = 0, size = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(qltest::catalogPath().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM pragma_page_count, pragma_page_size;", -1, &query, nullptr);
        ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
        pages = sqlite3_column_int64(query, 0);
        size = sqlite3_column_int64(query, 1);
        sqlite3_finalize(query);
        sqlite3_close(db);
    }
    ASSERT_GT(pages, 4);
    {
        // The last page zeroed: no page type SQLite knows. The check of the
        // tables reads only the first row, which is intact.
        std::fstream file(fs::u8path(qltest::catalogPath()), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp((pages - 1) * size);
        const std::string zeros(static_cast<size_t>(size), '\0');
        file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        ASSERT_TRUE(file.good());
    }
    ASSERT_TRUE(standinServerEnded());
    Program program;
    ASSERT_TRUE(program.started());
    HWND main = mainWindowOf(program);
    ASSERT_NE(main, nullptr) << program.output();
    HWND tree = findChild(main, "SysTreeView32");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitUntil([&] { return treeChildren(tree, nullptr).size() == 3; })) << program.output();
    const std::string told = "error: The catalog " + qltest::catalogPath() + " cannot be read (";
    ASSERT_TRUE(waitUntil([&] { return program.output().find(told) != std::string::npos; })) << program.output();
    EXPECT_NE(program.output().find("database disk image is malformed"), std::string::npos) << program.output();
    const auto top = treeChildren(tree, nullptr);
    // Video and Games hold programs only, which could not be read.
    for (HTREEITEM category : {top[1], top[2]})
        EXPECT_TRUE(waitUntil([&] { return treeNext(tree, category, TVGN_CHILD) != nullptr; })) << "no plus sign";
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kWaitMs), 0) << program.output();
}

TEST_F(ProgramTest, ACatalogThatCannotBeOpenedIsExplainedInAMessageBox) {
    // A folder where the catalog file belongs: it is not opened, and is named.
    fs::create_directories(fs::u8path(qltest::catalogPath()));
    Program program;
    ASSERT_TRUE(program.started());
    HWND box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        box = topWindowTitled(program.pid(), [](const std::string& t) { return t == "Quillory"; });
        return box != nullptr;
    })) << program.output();
    std::string text;
    EnumChildWindows(
        box,
        [](HWND w, LPARAM p) -> BOOL {
            *reinterpret_cast<std::string*>(p) += textOf(w) + "\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    EXPECT_NE(text.find(qltest::catalogPath()), std::string::npos) << text;
    EXPECT_NE(text.find(qltest::catalogPath() + " is a folder, not a file"), std::string::npos) << text;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.waitForExit(kWaitMs), 1) << "start-up still ends";
    EXPECT_NE(program.output().find(" is a folder, not a file"), std::string::npos) << program.output();
}

// ---- The page's pop-up acts as a part of its window ----

// The program on the small catalog with the Tuner's page drawn in the pane,
// its window in front.
struct TunerPage {
    std::optional<Program> started;  // after the earlier browser server has ended
    HWND main = nullptr, tree = nullptr, text = nullptr, pane = nullptr;
    Found heading;  // the page's heading as drawn

    // False (with the reason in `failure`) when the page did not come.
    bool open(std::string& failure) {
        qltest::writeCatalogSql(qltest::kSmallCatalog);
        if (!standinServerEnded()) return failure = "an earlier browser server still runs", false;
        Program& program = started.emplace();
        if (!program.started() || !(main = mainWindowOf(program)))
            return failure = "no window\n" + program.output(), false;
        tree = findChild(main, "SysTreeView32");
        if (!tree || !waitUntil([&] { return treeChildren(tree, nullptr).size() == 3; }))
            return failure = "no tree", false;
        text = browserIn(main);
        if (!text) return failure = "no browser in the pane\n" + program.output(), false;
        pane = GetAncestor(GetParent(text), GA_PARENT);
        if (!bringForward(main)) return failure = "the window is not in front", false;
        // The start page's heading, in the same colour as the program's: see
        // ThePageIsDrawnOverThePaneAndFollowsTheWindow.
        Found welcome;
        if (!waitUntil([&] {
                welcome = findColor(clientOnScreen(pane), kHeadingColor);
                return welcome.count >= kHeadingPixels;
            }))
            return failure = "the start page is not on the screen", false;
        HTREEITEM audio = treeChildren(tree, nullptr).at(0);
        doubleClick(tree, audio);
        // Once more if the first did not open it: a page set-up, not a test of
        // the double click (the tree's own tests hold that).
        if (!waitUntil([&] { return isExpanded(tree, audio); })) doubleClick(tree, audio);
        if (!waitUntil([&] { return isExpanded(tree, audio); })) return failure = "no category opened", false;
        HTREEITEM players = treeChildren(tree, audio).at(0);
        doubleClick(tree, players);
        if (!waitUntil([&] { return isExpanded(tree, players); })) return failure = "no sub-category opened", false;
        select(tree, treeChildren(tree, players).at(0));
        if (!waitUntil([&] { return textOf(text).find("Tunes every radio.") != std::string::npos; }))
            return failure = "the page did not come: " + textOf(text) + "\n" + started->output(), false;
        if (!waitUntil([&] {
                heading = findColor(clientOnScreen(pane), kHeadingColor);
                return heading.count >= kHeadingPixels &&
                       (heading.count != welcome.count || !EqualRect(&heading.box, &welcome.box));
            }))
            return failure = "the page is not on the screen", false;
        return true;
    }
    // The first link from the top: the download address's.
    POINT firstLink() const {
        const RECT p = clientOnScreen(pane);
        const Found links = findColor(p, kLinkColor);
        const RECT row{p.left, links.box.top, p.right, links.box.top + 1};
        const Found first = findColor(row, kLinkColor);
        return {first.box.left, first.box.top};
    }
    void exit() {
        bringForward(main);
        keys({VK_MENU}, VK_F4);
        EXPECT_EQ(started->waitForExit(kWaitMs), 0) << started->output();
    }
    // Opens About (Ctrl+A), which disables the window; null when it did not.
    HWND openAbout() const {
        keys({VK_CONTROL}, 'A');
        HWND about = nullptr;
        const bool open = waitUntil([&] {
            about = topWindowTitled(started->pid(), [](const std::string& t) { return t.starts_with("About "); });
            return about != nullptr && !IsWindowEnabled(main);
        });
        return open ? about : nullptr;
    }
    // Closes About and brings the window, enabled again, to the front.
    bool closeAbout(HWND about) const {
        PostMessageW(about, WM_CLOSE, 0, 0);
        if (!waitUntil([&] { return !IsWindow(about) && IsWindowEnabled(main); })) return false;
        return bringForward(main);
    }
};

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// While a modal dialog disables the window, a click on the page's link opens
// nothing; once the dialog is closed it does.
TEST_F(ProgramTest, ThePageTakesNoInputWhileItsWindowIsDisabled) {
    TunerPage page;
    std::string failure;
    ASSERT_TRUE(page.open(failure)) << failure;
    const POINT link = page.firstLink();
    const std::string download = "http://dl.example.com/tuner.zip\n";

    HWND about = page.openAbout();
    ASSERT_NE(about, nullptr) << "About did not open over a disabled window";
    // The dialog goes to the desktop's bottom right, off the link.
    RECT box{};
    GetWindowRect(about, &box);
    const int deskRight = GetSystemMetrics(SM_CXSCREEN), deskBottom = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(about, nullptr, deskRight - (box.right - box.left), deskBottom - (box.bottom - box.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(waitUntil([&] {
        GetWindowRect(about, &box);
        return !PtInRect(&box, link);
    })) << "the dialog covers the link";
    ASSERT_TRUE(clickAt(link)) << "the pointer did not settle";
    ASSERT_TRUE(clickAt(link));

    ASSERT_TRUE(page.closeAbout(about));
    ASSERT_TRUE(clickAt(link));
    ASSERT_TRUE(waitUntil([&] { return openedAddresses().find(download) != std::string::npos; })) << openedAddresses();
    // The browser launcher is slow: whatever the clicks under the dialog had
    // opened would have arrived by now, before the one made after it.
    Sleep(1000);
    EXPECT_EQ(occurrences(openedAddresses(), download), 1u)
        << "the clicks made while the dialog was open opened the link:\n"
        << openedAddresses();
    page.exit();
}

// The program's window comes forward before the page's pop-up follows it
// (another process, on a loaded machine later still): a click made then
// lands on the browser's own window in the pane, below the pop-up, and acts
// on the page as the pop-up would. It opens the link, takes the keyboard from
// no one, and while a dialog disables the window opens nothing.
TEST_F(ProgramTest, AClickThatReachesTheBrowsersWindowInThePaneActsOnThePage) {
    TunerPage page;
    std::string failure;
    ASSERT_TRUE(page.open(failure)) << failure;
    const std::string download = "http://dl.example.com/tuner.zip\n";
    // As the system hands on a click there: to the window under the pointer.
    POINT at = page.firstLink();
    ScreenToClient(page.text, &at);
    // Sent, not posted: the stand-in has handled the click when this returns
    // (a click made under the dialog is judged before the dialog closes).
    const auto clickInPane = [&] {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(page.text, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y), SMTO_ABORTIFHUNG,
                                   kSendTimeoutMs, &result) &&
               SendMessageTimeoutW(page.text, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y), SMTO_ABORTIFHUNG, kSendTimeoutMs,
                                   &result);
    };
    const auto focused = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(page.main, nullptr), &info) ? info.hwndFocus : nullptr;
    };
    ASSERT_EQ(focused(), page.tree);

    HWND about = page.openAbout();
    ASSERT_NE(about, nullptr) << "About did not open over a disabled window";
    ASSERT_TRUE(clickInPane()) << "the browser's window did not take the click";
    ASSERT_TRUE(page.closeAbout(about));
    ASSERT_TRUE(clickInPane()) << "the browser's window did not take the click";
    EXPECT_TRUE(waitUntil([&] { return openedAddresses().find(download) != std::string::npos; }))
        << "the click opened nothing: " << openedAddresses();
    // Whatever the click under the dialog had opened would have arrived by now.
    Sleep(1000);
    EXPECT_LE(occurrences(openedAddresses(), download), 1u)
        << "the click made while the dialog was open opened the link:\n"
        << openedAddresses();
    EXPECT_EQ(focused(), page.tree) << "the keyboard went to " << classOf(focused());
    page.exit();
}

// Another program's window in front covers the page as it covers the program,
// and stays above it; a click on the part of the page that can be seen brings
// the program forward, page and all.
TEST_F(ProgramTest, ACoveringWindowStaysAboveThePageAndAClickOnThePageBringsItForward) {
    TunerPage page;
    std::string failure;
    ASSERT_TRUE(page.open(failure)) << failure;
    const RECT pane = clientOnScreen(page.pane);
    // The heading is at the page's top left: the cover takes the pane's left
    // two thirds.
    const RECT covered{pane.left, pane.top, pane.left + (pane.right - pane.left) * 2 / 3, pane.bottom};
    ASSERT_LT(page.heading.box.left, covered.right);
    HWND cover = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_BORDER, covered.left, covered.top,
                                 covered.right - covered.left, covered.bottom - covered.top, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(cover, nullptr);
    auto pump = [] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    };
    // Longer than any of the pop-up's rounds: it never comes above the cover,
    // whether that is shown in front or also activated.
    auto staysCovered = [&] {
        for (int i = 0; i < 30; ++i) {
            pump();
            if (findColor(covered, kHeadingColor).count != 0) return false;
            Sleep(50);
        }
        return true;
    };
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ASSERT_TRUE(waitUntil([&] {
        pump();
        return findColor(covered, kHeadingColor).count == 0;
    })) << "the page is drawn above a window that covers the program";
    EXPECT_TRUE(staysCovered()) << "the page came above the window that covers it";
    SetForegroundWindow(cover);
    ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == cover; }));
    EXPECT_TRUE(staysCovered()) << "the page came above the active window that covers it";

    // The blank middle of the page's right third.
    const POINT blank{pane.right - 30, pane.top + (pane.bottom - pane.top) * 3 / 4};
    ASSERT_TRUE(clickAt(blank)) << "the pointer did not settle";
    EXPECT_TRUE(waitUntil([&] { return GetForegroundWindow() == page.main; })) << "the click left the program behind";
    EXPECT_TRUE(waitUntil([&] {
        pump();
        return findColor(pane, kHeadingColor).count == page.heading.count;
    })) << "the program came forward without its page";
    DestroyWindow(cover);
    page.exit();
}

// No window of the browser shows before it is in the pane: at start-up, nor
// when the program gives it back on closing.
TEST_F(ProgramTest, NoBrowserWindowShowsOutsideThePane) {
    qltest::writeCatalogSql(qltest::kSmallCatalog);
    ASSERT_TRUE(standinServerEnded());
    Program program;
    ASSERT_TRUE(program.started());
    const std::string site = ql::texts::siteAddress();
    struct Seen {
        std::string site;
        HWND main = nullptr;
        int browserWindows = 0;  // looks that found the browser's own window on the desktop
        std::string first;  // what the first such look saw, to tell how it came there
        Clock::time_point start = Clock::now();
    } seen{site};
    auto look = [&seen] {
        EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                auto* s = reinterpret_cast<Seen*>(p);
                if (!IsWindowVisible(w)) return TRUE;
                wchar_t name[64] = {}, title[256] = {};
                GetClassNameW(w, name, 64);
                // EnumWindows lists the windows that were top-level when it
                // began: the browser's may have been placed into the pane (and
                // shown there) since, which is no showing outside it. Asked
                // after its visibility, so a window seen shown was shown where
                // this finds it.
                const bool topLevel = GetAncestor(w, GA_PARENT) == GetDesktopWindow();
                if (std::wstring(name) == L"QuilloryIEStandIn" && topLevel && s->browserWindows++ == 0) {
                    RECT r{};
                    GetWindowRect(w, &r);
                    char text[256];
                    std::snprintf(
                        text, sizeof text, "at %lld ms: style %08lx, extended %08lx, owner %p, at (%ld,%ld)-(%ld,%ld)",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s->start).count()),
                        static_cast<unsigned long>(GetWindowLongPtrW(w, GWL_STYLE)),
                        static_cast<unsigned long>(GetWindowLongPtrW(w, GWL_EXSTYLE)),
                        static_cast<void*>(GetWindow(w, GW_OWNER)), r.left, r.top, r.right, r.bottom);
                    s->first = text;
                }
                GetWindowTextW(w, title, 256);
                if (!s->main && utf8(title).ends_with("    by " + s->site)) s->main = w;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&seen));
    };
    // Looked at every millisecond or so from the start until a second after
    // the browser is in the window's pane (it starts after the window shows).
    const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
    auto shown = end;
    while (Clock::now() < std::min(end, shown + std::chrono::seconds(1))) {
        look();
        if (seen.main && shown == end && findChild(seen.main, "Edit")) shown = Clock::now();
        Sleep(1);
    }
    ASSERT_NE(seen.main, nullptr) << program.output();
    HWND text = browserIn(seen.main);
    ASSERT_NE(text, nullptr) << "the browser is in the pane";
    const auto placedMs = std::chrono::duration_cast<std::chrono::milliseconds>(shown - seen.start).count();
    EXPECT_EQ(seen.browserWindows, 0) << "the browser's window showed on the desktop at start-up, first " << seen.first
                                      << "; the browser was in the pane at " << placedMs << " ms";
    const int atStart = seen.browserWindows;

    ASSERT_TRUE(bringForward(seen.main));
    keys({VK_MENU}, VK_F4);
    while (program.waitForExit(1) == -1 && Clock::now() < end + std::chrono::milliseconds(kWaitMs)) look();
    EXPECT_EQ(program.waitForExit(kWaitMs), 0) << program.output();
    EXPECT_EQ(seen.browserWindows - atStart, 0)
        << "the browser's window showed on the desktop on closing, first " << seen.first;
}

// "Download Now" sends the pane to the download address, which the stand-in
// cannot load: it shows a page that names the address and says why.
TEST_F(ProgramTest, AnAddressTheBrowserCannotShowGetsAPageThatSaysWhy) {
    TunerPage page;
    std::string failure;
    ASSERT_TRUE(page.open(failure)) << failure;
    HWND download = findChild(page.main, "Button", " &Download Now ");
    ASSERT_NE(download, nullptr);
    PostMessageW(download, BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil([&] {
        const std::string now = textOf(page.text);
        return now.find("dl.example.com/tuner.zip") != std::string::npos &&
               now.find("was not opened") != std::string::npos;
    })) << textOf(page.text);
    const std::string shown = textOf(page.text);
    EXPECT_NE(shown.find("http://dl.example.com/tuner.zip"), std::string::npos) << shown;
    EXPECT_NE(shown.find("no download was performed"), std::string::npos) << shown;
    // On the screen: the program's page is gone and the text is drawn.
    const RECT pane = clientOnScreen(page.pane);
    EXPECT_TRUE(waitUntil([&] {
        return findColor(pane, kHeadingColor).count == 0 && findColor(pane, 0x000000).count >= kHeadingPixels;
    })) << "the pane does not show the page";
    page.exit();
}

// Wine's browser launcher pointed at a program that is not there, as on a
// machine without a browser, while this lives: the launcher then ends with a
// failure, having started nothing. The tests' own setting comes back after.
struct NoBrowser {
    NoBrowser() { set(L"ql-no-such-browser"); }
    ~NoBrowser() { set(wide(QL_RECORDER_PATH)); }
    NoBrowser(const NoBrowser&) = delete;
    NoBrowser& operator=(const NoBrowser&) = delete;
    static void set(const std::wstring& browsers) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return;
        RegSetValueExW(key, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(browsers.c_str()),
                       static_cast<DWORD>((browsers.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
};

// With no browser to start, every address handed to the user's browser says
// in the status line that it was not opened: Buy Now!, Home, F1 and a
// Products item. (The program learns it from Wine's launcher, which ends
// with a failure; a host program the launcher starts that fails after is
// not seen.)
TEST_F(ProgramTest, AnAddressNoBrowserTookIsToldInTheStatusLine) {
    TunerPage page;
    std::string failure;
    ASSERT_TRUE(page.open(failure)) << failure;
    const NoBrowser none;
    const std::string site = ql::texts::siteAddress();
    const std::string why = "; the system's browser launcher could not find a suitable app to open it";
    struct Case {
        const char* what;
        std::function<void()> press;
        std::string told;  // the start of the line, up to the address's query
    };
    const std::vector<Case> cases = {
        {"Buy Now!", [&] { PostMessageW(findChild(page.main, "Button", " &Buy Now! "), BM_CLICK, 0, 0); },
         "error: not opened: http://buy.example.com/tuner" + why},
        {"Home", [&] { PostMessageW(findChild(page.main, "Button", " &Home "), BM_CLICK, 0, 0); },
         "error: not opened: " + site + "?"},
        {"F1",
         [&] {
             PostMessageW(page.tree, WM_KEYDOWN, VK_F1, 0);
             PostMessageW(page.tree, WM_KEYUP, VK_F1, 0);
         },
         "error: not opened: " + site + "?"},
        {"Products > Lumisto",
         [&] {
             ASSERT_TRUE(bringForward(page.main)) << "the window is not in front";
             keys({VK_MENU}, 'P');
             // Until the drop-down shows, a letter goes elsewhere (the tree).
             ASSERT_TRUE(waitUntil([&] { return dropDownShown(page.main); })) << "the Products menu did not open";
             keys({}, 'L');
         },
         "error: not opened: " + ql::texts::lumistoAddress()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = page.started->output().size();
        c.press();
        std::string line;
        EXPECT_TRUE(waitUntil([&] {
            const std::string said = page.started->output().substr(std::min(before, page.started->output().size()));
            const size_t at = said.find(c.told);
            if (at == std::string::npos) return false;
            line = said.substr(at, said.find('\n', at) - at);
            return true;
        })) << "said: "
            << page.started->output().substr(before);
        if (!line.empty()) {
            EXPECT_NE(line.find(why), std::string::npos) << line;
        }
    }
    EXPECT_EQ(openedAddresses(), "");
    page.exit();
}

// ---- The pane shows the page of the user's last step, and the keys stay ----

// The small catalog and a category "Internet | Browsers" of 16 programs P01 ..
// P16, listed in that order, each with a home address (http://pNN.example.com/)
// and the description "About PNN.".
std::string browsersCatalog() {
    return std::string(qltest::kSmallCatalog) +
           "INSERT INTO Quillory_categories VALUES ('Internet', '04', 'Internet'),"
           " ('Browsers', '041', 'Internet | Browsers');"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 16)"
           " INSERT INTO Quillory_softs (name, keyword, homeUrl, home, attribute, belongto, total)"
           " SELECT printf('P%02d', i), printf('p%02d', i), printf('http://p%02d.example.com/', i),"
           " printf('About P%02d.', i), 'publish', printf('Internet | Browsers | P%02d', i), 100 - i FROM n;";
}

// The program of the browsers catalog the pane is at (shownIn): the one whose
// home address it visits, or the one its built page is about; 0 for any
// other page.
int programOn(const std::string& shown) {
    const auto number = [&](size_t at) {
        return at + 2 <= shown.size() && std::isdigit(static_cast<unsigned char>(shown[at])) &&
                       std::isdigit(static_cast<unsigned char>(shown[at + 1]))
                   ? std::atoi(shown.substr(at, 2).c_str())
                   : 0;
    };
    if (shown.starts_with("http://p"))
        if (const int visited = number(std::strlen("http://p"))) return visited;
    const size_t about = shown.find("About P");
    return about == std::string::npos ? 0 : number(about + std::strlen("About P"));
}

// The program started on a catalog, its start page shown and its window in front.
struct Started {
    std::optional<Program> program;
    HWND main = nullptr, tree = nullptr, text = nullptr, pane = nullptr;

    bool open(const std::string& catalogSql, size_t topRows, std::string& failure) {
        qltest::writeCatalogSql(catalogSql);
        if (!standinServerEnded()) return failure = "an earlier browser server still runs", false;
        program.emplace();
        if (!program->started() || !(main = mainWindowOf(*program)))
            return failure = "no window\n" + program->output(), false;
        tree = findChild(main, "SysTreeView32");
        if (!tree || !waitUntil([&] { return treeChildren(tree, nullptr).size() == topRows; }))
            return failure = "no tree", false;
        text = browserIn(main);
        if (!text || !waitUntil([&] { return textOf(text).find("Welcome to Quillory") != std::string::npos; }))
            return failure = "no start page in the pane\n" + program->output(), false;
        pane = GetAncestor(GetParent(text), GA_PARENT);
        if (!bringForward(main)) return failure = "the window is not in front", false;
        return true;
    }
    // Opens a category from the keyboard, the tree's selection on it.
    bool openSelected(HTREEITEM category) {
        return waitUntil([&] { return selectedIn(tree) == category; }) && (keys({}, VK_RIGHT), true) &&
               waitUntil([&] { return isExpanded(tree, category) && !treeChildren(tree, category).empty(); });
    }
    // Opens "Internet" (the fourth top category) and "Browsers" in it from
    // the keyboard: its programs P01 .. P16, none when they did not show.
    std::vector<HTREEITEM> openBrowsers() {
        HTREEITEM internet = treeChildren(tree, nullptr).at(3);
        keys({}, VK_END);
        if (!openSelected(internet)) return {};
        HTREEITEM browsers = treeChildren(tree, internet).at(0);
        keys({}, VK_DOWN);
        if (!openSelected(browsers) || !waitUntil([&] { return treeChildren(tree, browsers).size() == 16; })) return {};
        return treeChildren(tree, browsers);
    }
    void exit() {
        bringForward(main);
        keys({VK_MENU}, VK_F4);
        EXPECT_EQ(program->waitForExit(kWaitMs), 0) << program->output();
    }
};

// The number of a program of the browsers catalog from its row (P01 is 1),
// 0 for a row of no program.
int programNumber(const std::vector<HTREEITEM>& programs, HTREEITEM item) {
    const auto at = std::find(programs.begin(), programs.end(), item);
    return at == programs.end() ? 0 : static_cast<int>(at - programs.begin()) + 1;
}

// What the pane shows, polled as a user sees it: each change of the page's
// text or of the address the browser is at (shownIn), with the row selected
// at that look and at the look before.
struct PaneWatch {
    struct Change {
        std::string text;
        // The row selected when the page was seen, and the row selected
        // before that one (null when there was none).
        HTREEITEM selected, selectedBefore;
    };
    HWND text, tree;
    std::string last;
    std::vector<HTREEITEM> selections;  // each row selected in turn
    std::vector<Change> changes;

    PaneWatch(HWND t, HWND tr) : text(t), tree(tr), last(settledText()), selections{selectedIn(tr)} {}
    // The text, read until two reads agree: a page that changes between the
    // length and the text would be read cut short.
    std::string settledText() const {
        std::string now = shownIn(text);
        for (int i = 0; i < 10; ++i) {
            std::string again = shownIn(text);
            if (again == now) break;
            now = std::move(again);
        }
        return now;
    }
    // The selection is read before the page: a page seen after it may
    // answer that selection or an earlier one, never a later one.
    void poll() {
        const HTREEITEM selected = selectedIn(tree);
        if (selected != selections.back()) selections.push_back(selected);
        const std::string now = settledText();
        const HTREEITEM before = selections.size() > 1 ? selections[selections.size() - 2] : nullptr;
        if (now != last) changes.push_back({now, selected, before});
        last = now;
    }
    void pollFor(int ms) {
        for (const auto end = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < end; Sleep(5)) poll();
    }
    // Each page shown, on a line, cut short.
    std::string seen() const {
        std::string all;
        for (const auto& c : changes) {
            std::string line = c.text.substr(0, 100);
            std::replace(line.begin(), line.end(), '\n', ' ');
            all += "[" + line + "]\n";
        }
        return all;
    }
};

// A real press of the left button at a screen point, `count` times in a row.
bool clicksAt(POINT p, int count) {
    if (!kit::widgets::test::pointerTo(p)) return false;
    std::vector<INPUT> in(static_cast<size_t>(2 * count));
    for (size_t i = 0; i < in.size(); ++i) {
        in[i].type = INPUT_MOUSE;
        in[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    }
    return SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT)) == in.size();
}

POINT onScreen(HWND w, POINT client) {
    ClientToScreen(w, &client);
    return client;
}

// Quick Down presses through a category of programs with home addresses:
// the pane never shows the page, or the home address, of a program the
// selection left before the last one, never goes back to an earlier program,
// never goes blank, and ends on the last one's page. The page of the program
// the selection has just left may still come: the stand-in draws in a
// process of its own, and on a loaded machine it draws a request the window
// made before the last key after the watcher has seen that key's selection.
TEST_F(ProgramTest, QuickDownPressesShowOnlyPagesOfTheProgramSelectedThen) {
    Started s;
    std::string failure;
    ASSERT_TRUE(s.open(browsersCatalog(), 4, failure)) << failure;
    const auto programs = s.openBrowsers();
    ASSERT_EQ(programs.size(), 16u);
    const auto numberOf = [&](HTREEITEM item) { return programNumber(programs, item); };

    PaneWatch watch(s.text, s.tree);
    for (int press = 0; press < 15; ++press) {
        keys({}, VK_DOWN);
        watch.pollFor(30);
    }
    ASSERT_TRUE(waitUntil([&] { return selectedIn(s.tree) == programs[14]; })) << "the keys did not all arrive";
    for (const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
         Clock::now() < end && watch.last.find("About P15.") == std::string::npos;)
        watch.pollFor(50);
    watch.pollFor(1500);  // whatever an older request would still show
    std::string wrong;
    int shownLast = 0;
    for (const auto& change : watch.changes) {
        const int about = programOn(change.text);
        if (pageOf(change.text).empty()) wrong += "the pane went blank\n";
        // Down moves one row at a time, so the program just left is the one
        // above the selection, whether or not a poll saw it selected.
        else if (about != 0 && about != numberOf(change.selected) && about != numberOf(change.selected) - 1 &&
                 about != numberOf(change.selectedBefore))
            wrong += "P" + std::to_string(about) + " showed while P" + std::to_string(numberOf(change.selected)) +
                     " was selected\n";
        else if (about != 0 && about < shownLast)
            wrong += "P" + std::to_string(about) + " showed after P" + std::to_string(shownLast) + "\n";
        if (about != 0) shownLast = std::max(shownLast, about);
    }
    EXPECT_EQ(wrong, "") << watch.seen();
    EXPECT_NE(watch.last.find("About P15."), std::string::npos) << watch.seen();
    s.exit();
}

// One change of the selection builds one page: a click on a program shows its
// home address and then its page, a double click the same, and a click on the
// row already selected changes nothing.
TEST_F(ProgramTest, AClickOrADoubleClickOnAProgramBuildsItsPageOnce) {
    Started s;
    std::string failure;
    ASSERT_TRUE(s.open(qltest::kSmallCatalog, 3, failure)) << failure;
    HTREEITEM games = treeChildren(s.tree, nullptr).at(2);
    keys({}, VK_END);
    ASSERT_TRUE(s.openSelected(games));
    ASSERT_TRUE(waitUntil([&] { return treeChildren(s.tree, games).size() == 5; }));
    const auto programs = treeChildren(s.tree, games);  // Go, Draughts, ...
    struct Case {
        const char* what;
        size_t row;
        int clicks;
        std::vector<std::string> shown;  // a part of each page the pane shows in turn
    };
    const std::vector<Case> cases = {
        {"a click", 0, 1, {"http://go.example.com/", "Plays go."}},
        {"a double click", 1, 2, {"http://draughts.example.com/", "Plays draughts."}},
        {"a click on the row already selected", 1, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PaneWatch watch(s.text, s.tree);
        ASSERT_TRUE(clicksAt(onScreen(s.tree, labelPoint(s.tree, programs[c.row])), c.clicks));
        watch.pollFor(kHomeVisitMs + 2000);
        EXPECT_EQ(selectedIn(s.tree), programs[c.row]);
        EXPECT_EQ(watch.changes.size(), c.shown.size()) << watch.seen();
        for (size_t i = 0; i < std::min(c.shown.size(), watch.changes.size()); ++i)
            EXPECT_NE(watch.changes[i].text.find(c.shown[i]), std::string::npos) << watch.seen();
    }
    s.exit();
}

// Keys pressed from the moment the window shows, while the browser starts and
// while the catalog is still being read: the first level (200,000 top
// categories after the small catalog's three) and the programs (200,000 more)
// come seconds later. Each key acts as the user meant it: those pressed
// before the first level wait for it, the first category then having the
// caret as at any start, and those after Right on a category whose programs
// are not read yet wait for them. Meanwhile the browser's window, placed into
// the pane, takes neither the front nor the keyboard.
TEST_F(ProgramTest, KeysPressedWhileTheBrowserStartsReachTheTree) {
    qltest::writeCatalogSql(std::string(qltest::kSmallCatalog) +
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000)"
                            " INSERT INTO Quillory_categories SELECT 'C' || i, '99', 'C' || i FROM n;"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000)"
                            " INSERT INTO Quillory_softs (name, attribute, belongto, total)"
                            " SELECT 'P' || i, 'publish', 'C1 | P' || i, i FROM n;");
    ASSERT_TRUE(standinServerEnded());
    Program program;
    ASSERT_TRUE(program.started());
    HWND main = mainWindowOf(program);
    ASSERT_NE(main, nullptr) << program.output();
    HWND tree = findChild(main, "SysTreeView32");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == main; }));
    ASSERT_EQ(findChild(main, "Edit"), nullptr) << "the browser was there before the keys";
    // Right opens audio software, Down goes to Players, Right opens it, Down
    // selects Tuner and Down Editors: one key lost, or taken on rows not
    // there yet, and the tree ends elsewhere.
    const std::pair<int, WORD> presses[] = {
        {0, VK_RIGHT}, {300, VK_DOWN}, {600, VK_RIGHT}, {1000, VK_DOWN}, {1500, VK_DOWN}};
    std::string elsewhere;  // what was in front, or had the keyboard, instead
    const auto start = Clock::now();
    const auto look = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        HWND front = GetForegroundWindow();
        // Activated before it is shown, the window has the keyboard itself
        // until it shows: nothing sees it yet, and keys wait in its queue.
        if (front != main)
            elsewhere += "in front: " + classOf(front) + "\n";
        else if (IsWindowVisible(main) && GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) &&
                 info.hwndFocus != tree)
            elsewhere +=
                "keyboard on: " + classOf(info.hwndFocus) + (info.hwndFocus == main ? " (the window)" : "") + " at " +
                std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()) +
                " ms\n";
    };
    const bool rowsBeforeKeys = treeNext(tree, nullptr, TVGN_ROOT) != nullptr;
    for (const auto& [ms, key] : presses) {
        for (; Clock::now() < start + std::chrono::milliseconds(ms); Sleep(5)) look();
        keys({}, key);
    }
    HWND text = browserIn(main);
    ASSERT_NE(text, nullptr) << program.output();
    ASSERT_TRUE(waitUntil([&] { return !textOf(text).empty(); })) << "the start page";
    for (const auto end = Clock::now() + std::chrono::milliseconds(1000); Clock::now() < end; Sleep(5)) look();
    EXPECT_FALSE(rowsBeforeKeys) << "the first level was there before the keys: they did not wait for it";
    // Read on a thread of the program's: on a loaded machine it comes after
    // the start page, and the keys wait for it.
    HTREEITEM audio = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (audio = treeNext(tree, nullptr, TVGN_ROOT)) != nullptr; })) << "no first level";
    EXPECT_TRUE(waitUntil([&] { return isExpanded(tree, audio); })) << "Right at 0 s was lost";
    HTREEITEM players = treeNext(tree, audio, TVGN_CHILD);
    ASSERT_NE(players, nullptr);
    HTREEITEM editors = treeNext(tree, players, TVGN_NEXT);
    const auto shown = [&] {
        const HTREEITEM now = selectedIn(tree);
        if (!now) return std::string("no row");
        if (now == audio) return std::string("audio software");
        if (now == players) return std::string("Players");
        if (treeNext(tree, now, TVGN_PARENT) == players) return std::string("a program of Players");
        return std::string("a row past Players");
    };
    EXPECT_TRUE(waitUntil([&] { return isExpanded(tree, players) && selectedIn(tree) == editors; }))
        << "Players " << (isExpanded(tree, players) ? "open" : "closed") << ", the selection on " << shown();
    EXPECT_EQ(elsewhere, "");
    keys({VK_MENU}, VK_F4);
    EXPECT_EQ(program.waitForExit(kWaitMs), 0) << program.output();
}

// A window in front of the program closes: the activation comes back to the
// program's window (never to its page's pop-up) and the keys to the tree.
TEST_F(ProgramTest, AWindowInFrontThatClosesGivesTheKeysBackToTheTree) {
    TunerPage page;
    std::string failure;
    ASSERT_TRUE(page.open(failure)) << failure;
    HTREEITEM tuner = selectedIn(page.tree);
    ASSERT_TRUE(clicksAt(onScreen(page.tree, labelPoint(page.tree, tuner)), 1));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring command = L"notepad.exe";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    const auto inFront = [&] {
        DWORD pid = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &pid);
        return pid;
    };
    EXPECT_TRUE(waitUntil([&] { return inFront() == pi.dwProcessId; })) << "notepad did not come to the front";
    keys({VK_MENU}, VK_F4);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, static_cast<DWORD>(kWaitMs)), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_TRUE(waitUntil([&] { return GetForegroundWindow() == page.main; }, 3000))
        << "in front: " << classOf(GetForegroundWindow());
    const auto focused = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(page.main, nullptr), &info) ? info.hwndFocus : nullptr;
    };
    EXPECT_TRUE(waitUntil([&] { return focused() == page.tree; }, 3000))
        << "the keyboard is on: " << classOf(focused());
    keys({}, VK_UP);
    EXPECT_TRUE(waitUntil([&] { return selectedIn(page.tree) != tuner; }, 3000)) << "Up did not reach the tree";
    page.exit();
}

// Download Now pressed while the browser visits the selected program's home
// address: the download page is the newest request and stays.
TEST_F(ProgramTest, DownloadNowDuringTheHomeAddressVisitKeepsTheDownloadPage) {
    TunerPage page;
    std::string failure;
    ASSERT_TRUE(page.open(failure)) << failure;
    HTREEITEM tuner = selectedIn(page.tree);
    keys({}, VK_UP);
    ASSERT_TRUE(waitUntil([&] { return selectedIn(page.tree) != tuner; }));
    keys({}, VK_DOWN);
    ASSERT_TRUE(waitUntil([&] { return shownIn(page.text).starts_with("http://tuner.example.com/\n"); }))
        << shownIn(page.text);
    Sleep(100);  // well inside the visit, which ends a second after the selection
    keys({VK_MENU}, 'D');
    ASSERT_TRUE(waitUntil([&] { return textOf(page.text).find("dl.example.com/tuner.zip") != std::string::npos; }))
        << textOf(page.text);
    PaneWatch watch(page.text, page.tree);
    watch.pollFor(kHomeVisitMs + 1000);
    EXPECT_TRUE(watch.changes.empty()) << "the download page was replaced:\n" << watch.seen();
    page.exit();
}

// Moving to a category while the browser visits a program's home address
// drops that program's page: the browser goes back to the page it showed
// before.
TEST_F(ProgramTest, ACategorySelectedDuringAVisitShowsTheEarlierPageAgain) {
    Started s;
    std::string failure;
    ASSERT_TRUE(s.open(qltest::kSmallCatalog, 3, failure)) << failure;
    HTREEITEM games = treeChildren(s.tree, nullptr).at(2);
    keys({}, VK_END);
    ASSERT_TRUE(s.openSelected(games));
    HTREEITEM go = treeChildren(s.tree, games).at(0);
    ASSERT_TRUE(clicksAt(onScreen(s.tree, labelPoint(s.tree, go)), 1));
    ASSERT_TRUE(waitUntil([&] { return shownIn(s.text).starts_with("http://go.example.com/\n"); })) << shownIn(s.text);
    Sleep(100);  // well inside the visit, which ends a second after the selection
    keys({}, VK_HOME);
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::string shown = shownIn(s.text);
            return !shown.starts_with("http://go.example.com/") &&
                   shown.find("Welcome to Quillory") != std::string::npos;
        },
        3000))
        << "the pane shows: " << shownIn(s.text);
    PaneWatch watch(s.text, s.tree);
    watch.pollFor(kHomeVisitMs + 500);
    EXPECT_TRUE(watch.changes.empty()) << watch.seen();
    EXPECT_NE(watch.last.find("Welcome to Quillory"), std::string::npos) << watch.last;
    s.exit();
}

// A program's page comes after the browser's visit of its home address, an
// address the stand-in cannot open. From the key to the page the pane keeps
// what it showed, the start page: nothing on screen says an address was not
// opened, the program did not ask the user for it. The browser did go to the
// address. An address the user asks for, Download Now's, still gets the
// page that says it was not opened.
TEST_F(ProgramTest, AHomeAddressVisitChangesNothingOnScreenUntilThePage) {
    Started s;
    std::string failure;
    ASSERT_TRUE(s.open(qltest::kSmallCatalog, 3, failure)) << failure;
    HTREEITEM audio = treeChildren(s.tree, nullptr).at(0);
    ASSERT_TRUE(s.openSelected(audio));
    HTREEITEM players = treeChildren(s.tree, audio).at(0);
    keys({}, VK_DOWN);
    ASSERT_TRUE(s.openSelected(players));
    const std::string start = pageOf(shownIn(s.text));
    ASSERT_NE(start.find("Welcome to Quillory"), std::string::npos) << start;

    PaneWatch watch(s.text, s.tree);
    keys({}, VK_DOWN);  // Tuner, whose home address is http://tuner.example.com/
    for (const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
         Clock::now() < end && watch.last.find("Tunes every radio.") == std::string::npos;)
        watch.pollFor(50);
    ASSERT_NE(watch.last.find("Tunes every radio."), std::string::npos) << "the page did not come:\n" << watch.seen();
    std::string visited, wrong;
    for (const auto& change : watch.changes) {
        if (change.text.find("http://tuner.example.com/") != std::string::npos) visited = change.text;
        if (change.text.find("Tunes every radio.") != std::string::npos) break;  // the page
        if (pageOf(change.text) != start) wrong += "[" + change.text + "]\n";
    }
    EXPECT_EQ(wrong, "") << "the pane showed, between the key and the page:\n" << watch.seen();
    EXPECT_NE(visited, "") << "the browser did not visit the home address:\n" << watch.seen();

    HWND download = findChild(s.main, "Button", " &Download Now ");
    ASSERT_NE(download, nullptr);
    PostMessageW(download, BM_CLICK, 0, 0);
    EXPECT_TRUE(waitUntil([&] {
        const std::string shown = pageOf(shownIn(s.text));
        return shown.find("The address http://dl.example.com/tuner.zip was not opened.") != std::string::npos;
    })) << shownIn(s.text);
    s.exit();
}

// The sash moved either way: the browser's window takes the pane's new width.
TEST_F(ProgramTest, MovingTheSashGivesThePageThePanesWidth) {
    TunerPage page;
    std::string failure;
    ASSERT_TRUE(page.open(failure)) << failure;
    HWND browser = GetParent(page.text);
    RECT tree{}, right{};
    GetWindowRect(page.tree, &tree);
    GetWindowRect(GetParent(page.pane), &right);
    POINT sash{(tree.right + right.left) / 2, (tree.top + tree.bottom) / 2};
    const auto widths = [&] {
        RECT b{};
        GetWindowRect(browser, &b);
        const RECT p = clientOnScreen(page.pane);
        return std::to_string(b.right - b.left) + " in a pane of " + std::to_string(p.right - p.left);
    };
    for (int to : {150, 420}) {
        SCOPED_TRACE("sash dragged to " + std::to_string(to));
        ASSERT_TRUE(kit::widgets::test::pointerTo(sash));
        INPUT press{};
        press.type = INPUT_MOUSE;
        press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        SendInput(1, &press, sizeof press);
        const POINT target{tree.left + to, sash.y};
        for (int step = 1; step <= 5; ++step) {
            Sleep(30);
            SetCursorPos(sash.x + (target.x - sash.x) * step / 5, sash.y);
        }
        ASSERT_TRUE(kit::widgets::test::pointerTo(target));
        press.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(1, &press, sizeof press);
        EXPECT_TRUE(waitUntil([&] {
            RECT b{};
            GetWindowRect(browser, &b);
            const RECT p = clientOnScreen(page.pane);
            return p.right - p.left > 0 && b.right - b.left == p.right - p.left && b.left == p.left;
        })) << widths();
        GetWindowRect(page.tree, &tree);
        GetWindowRect(GetParent(page.pane), &right);
        sash = {(tree.right + right.left) / 2, sash.y};
    }
    page.exit();
}

// ---- The browser ended from outside, a second program, a damaged configuration ----

// How far right the text in the rectangle reaches: the last column of its
// dark pixels, or the rectangle's left edge when there is no text.
LONG textEnd(const RECT& r) {
    const auto pixels = screenPixels(r);
    const LONG width = r.right - r.left;
    LONG end = r.left;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        if ((p >> 16 & 0xFF) < 0x40 && (p >> 8 & 0xFF) < 0x40 && (p & 0xFF) < 0x40)
            end = std::max(end, r.left + static_cast<LONG>(i % static_cast<size_t>(width)) + 1);
    }
    return end;
}

// The status line on the screen: the widest of the window's controls below
// the tree.
RECT statusLineOf(HWND main, HWND tree) {
    struct Search {
        LONG below;
        RECT found{};
    } search{};
    RECT t{};
    GetWindowRect(tree, &t);
    search.below = t.bottom;
    EnumChildWindows(
        main,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            RECT r{};
            GetWindowRect(w, &r);
            if (IsWindowVisible(w) && r.top > s->below && r.right - r.left > s->found.right - s->found.left)
                s->found = r;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The small catalog and a fourth top category "Cards & Dice" of four programs
// without home addresses, "Dice & Cups" first: names a status line shows.
std::string cardsCatalog() {
    return std::string(qltest::kSmallCatalog) +
           "INSERT INTO Quillory_categories VALUES ('Cards & Dice', '04', 'Cards & Dice');"
           "INSERT INTO Quillory_softs (name, keyword, downloadUrl, home, attribute, belongto, total) VALUES"
           " ('Dice & Cups', 'dice', 'http://dl.example.com/dice.zip', 'Rolls dice.', 'publish',"
           " 'Cards & Dice | Dice & Cups', '9'),"
           " ('Rummy', 'rummy', 'http://dl.example.com/rummy.zip', 'Plays rummy.', 'publish',"
           " 'Cards & Dice | Rummy', '8'),"
           " ('Whist', 'whist', 'http://dl.example.com/whist.zip', 'Plays whist.', 'publish',"
           " 'Cards & Dice | Whist', '7'),"
           " ('Snap', 'snap', 'http://dl.example.com/snap.zip', 'Plays snap.', 'publish', 'Cards & Dice | Snap', '6');";
}

// The browser's process killed from outside: once the program has found it
// gone, each later selection's status line says so after the path, whatever
// the path holds (here '&'), and so does Download Now.
TEST_F(ProgramTest, SelectionsAfterTheBrowserIsKilledSayItHasEnded) {
    Started s;
    std::string failure;
    ASSERT_TRUE(s.open(cardsCatalog(), 4, failure)) << failure;
    HTREEITEM cards = treeChildren(s.tree, nullptr).at(3);
    keys({}, VK_END);
    ASSERT_TRUE(s.openSelected(cards));
    const auto programs = treeChildren(s.tree, cards);
    ASSERT_EQ(programs.size(), 4u);
    keys({}, VK_DOWN);
    ASSERT_TRUE(waitUntil([&] { return textOf(s.text).find("Rolls dice.") != std::string::npos; })) << textOf(s.text);
    const RECT status = statusLineOf(s.main, s.tree);
    const LONG pathEnd = textEnd(status);  // "Cards & Dice | Dice & Cups"
    ASSERT_GT(pathEnd, status.left) << "no text in the status line";

    ASSERT_TRUE(killStandinServer());
    const std::string ended = "error: the browser has ended; pages cannot be shown";
    ASSERT_TRUE(waitUntil([&] { return s.program->output().find(ended) != std::string::npos; })) << s.program->output();
    // The suffix " - error: the browser has ended; ..." takes far more than
    // the difference between two of these paths.
    const LONG toldEnd = pathEnd + 150;
    ASSERT_LT(toldEnd, status.right);
    for (size_t row = 1; row < programs.size(); ++row) {
        SCOPED_TRACE("Down to program " + std::to_string(row + 1));
        keys({}, VK_DOWN);
        ASSERT_TRUE(waitUntil([&] { return selectedIn(s.tree) == programs[row]; }));
        EXPECT_TRUE(waitUntil([&] { return textEnd(status) > toldEnd; }, 3000))
            << "the status line shows the path alone: its text ends at " << textEnd(status) - status.left
            << " px, the path's at " << pathEnd - status.left;
    }
    keys({VK_MENU}, 'D');
    EXPECT_TRUE(waitUntil([&] { return occurrences(s.program->output(), ended) == 2; }, 3000))
        << "Download Now said nothing:\n"
        << s.program->output();
    s.exit();
}

// A program started after the browser's process was killed (the Wine
// session going on: this test runs in it) gets a browser and its start page.
TEST_F(ProgramTest, AProgramStartedAfterTheBrowserWasKilledGetsABrowser) {
    {
        Started s;
        std::string failure;
        ASSERT_TRUE(s.open(qltest::kSmallCatalog, 3, failure)) << failure;
        ASSERT_TRUE(killStandinServer());
        s.exit();
    }
    Program program;
    ASSERT_TRUE(program.started());
    HWND main = mainWindowOf(program);
    ASSERT_NE(main, nullptr) << program.output();
    HWND text = browserIn(main);
    ASSERT_NE(text, nullptr) << "no browser in the pane\n" << program.output();
    EXPECT_TRUE(waitUntil([&] { return textOf(text).find("Welcome to Quillory") != std::string::npos; }))
        << textOf(text);
    EXPECT_EQ(program.output().find("error: "), std::string::npos) << program.output();
    ASSERT_TRUE(bringForward(main));
    keys({VK_MENU}, VK_F4);
    EXPECT_EQ(program.waitForExit(kWaitMs), 0) << program.output();
}

// A host program run with its standard output going to a file, and that
// output; empty when it could not be run.
std::string hostOutput(const std::string& command) {
    // In the prefix's own temporary folder: a process id is unique only among
    // the processes of one seat's server.
    const fs::path file = fs::temp_directory_path() / ("ql-host-" + std::to_string(GetCurrentProcessId()) + ".out");
    const std::string onHost = qltest::hostPath(file);
    if (onHost.empty() || !qltest::runHostProgram({"/bin/sh", "-c", command + " > '" + onHost + "' 2>/dev/null"}))
        return {};
    std::string out = readFile(file);
    std::error_code ec;
    fs::remove(file, ec);
    return out;
}

// Real keys of the X display, as a user's keyboard gives them.
bool xKeys(const std::string& keysym) { return qltest::runHostProgram({"/usr/bin/xdotool", "key", keysym}); }

// The X window that has the X display's keyboard focus, as a number.
unsigned long xFocus() { return std::strtoul(hostOutput("/usr/bin/xdotool getwindowfocus").c_str(), nullptr, 10); }

// The X window Wine shows a top-level window in.
unsigned long xWindowOf(HWND w) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(GetPropW(w, L"__wine_x11_whole_window")));
}

// A second program started while the first runs, and the user used the
// first (so the X display's keyboard focus was on its window): the second,
// in front, takes the user's keys, and Alt+F4 closes it.
TEST_F(ProgramTest, ASecondProgramStartedWhileTheFirstRunsTakesTheKeys) {
    Started first;
    std::string failure;
    ASSERT_TRUE(first.open(qltest::kSmallCatalog, 3, failure)) << failure;
    const auto top = treeChildren(first.tree, nullptr);
    ASSERT_EQ(selectedIn(first.tree), top[0]);
    // The X display's keyboard focus on the first window, as the user's
    // work in it leaves it.
    const unsigned long firstWindow = xWindowOf(first.main);
    ASSERT_NE(firstWindow, 0u);
    ASSERT_TRUE(qltest::runHostProgram({"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(firstWindow)}));
    ASSERT_TRUE(waitUntil([&] { return xFocus() == firstWindow; }, 5000))
        << "the X display's keyboard focus is not on the first window: " << xFocus();

    Program second;
    ASSERT_TRUE(second.started());
    HWND main = mainWindowOf(second);
    ASSERT_NE(main, nullptr) << second.output();
    HWND tree = findChild(main, "SysTreeView32");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitUntil([&] { return treeChildren(tree, nullptr).size() == 3; }));
    HWND text = browserIn(main);
    ASSERT_NE(text, nullptr) << second.output();
    ASSERT_TRUE(waitUntil([&] { return !textOf(text).empty(); })) << "the start page";
    ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == main; })) << "the second window is not in front";
    const auto rows = treeChildren(tree, nullptr);
    ASSERT_EQ(selectedIn(tree), rows[0]);

    ASSERT_TRUE(xKeys("Down"));
    EXPECT_TRUE(waitUntil([&] { return selectedIn(tree) == rows[1]; }, 3000))
        << "Down did not reach the window in front; the X keyboard focus is on "
        << (xFocus() == firstWindow ? std::string("the first window") : std::to_string(xFocus()));
    EXPECT_EQ(selectedIn(first.tree), top[0]) << "Down reached the first window";
    ASSERT_TRUE(xKeys("alt+F4"));
    EXPECT_EQ(second.waitForExit(kWaitMs), 0) << "Alt+F4 did not close the window in front\n" << second.output();
    if (second.waitForExit(0) == -1) PostMessageW(main, WM_CLOSE, 0, 0);
    first.exit();
}

// Quick Down presses pass programs without visiting them: nothing of a
// program shows until it has stayed selected for kRestMs (the stand-in
// never gets the home address of one passed). A burst that runs past the
// last program onto a category keeps the page shown before it.
TEST_F(ProgramTest, QuickDownPressesVisitNoProgramThatIsPassed) {
    Started s;
    std::string failure;
    ASSERT_TRUE(s.open(browsersCatalog() +
                           "INSERT INTO Quillory_categories VALUES ('Mail', '042', 'Internet | Mail');"
                           "INSERT INTO Quillory_softs (name, keyword, homeUrl, home, attribute, belongto, total)"
                           " VALUES ('Post', 'post', 'http://post.example.com/', 'Sends mail.', 'publish',"
                           " 'Internet | Mail | Post', '1');",
                       4, failure))
        << failure;
    const auto programs = s.openBrowsers();
    ASSERT_EQ(programs.size(), 16u);
    const auto numberOf = [&](HTREEITEM item) { return programNumber(programs, item); };
    // Each look: when, the row selected, the page's text.
    struct Look {
        Clock::time_point at;
        HTREEITEM selected;
        std::string text;
    };
    std::vector<Look> looks;
    const auto look = [&] {
        const HTREEITEM selected = selectedIn(s.tree);
        looks.push_back({Clock::now(), selected, shownIn(s.text)});
    };
    const auto lookFor = [&](int ms) {
        for (const auto end = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < end; Sleep(10)) look();
    };
    // What showed of a program that was not selected for at least half the
    // rest (the looks can be late, not that late), and went blank.
    const auto passedShown = [&](size_t from, int last) {
        std::string wrong;
        std::string before = looks[from].text;
        for (size_t i = from + 1; i < looks.size(); ++i) {
            if (looks[i].text == before) continue;
            before = looks[i].text;
            if (pageOf(before).empty()) wrong += "the pane went blank\n";
            const int shown = programOn(before);
            if (shown == 0 || shown == last) continue;
            // How long the looks saw that program selected, at the longest.
            std::chrono::milliseconds longest{0};
            for (size_t j = 0; j < looks.size();) {
                size_t k = j;
                while (k < looks.size() && numberOf(looks[k].selected) == shown) ++k;
                if (k > j) {
                    const auto until = k < looks.size() ? looks[k].at : looks.back().at;
                    longest =
                        std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(until - looks[j].at));
                    j = k;
                } else {
                    ++j;
                }
            }
            if (longest < std::chrono::milliseconds(kRestMs / 2))
                wrong += "P" + std::to_string(shown) + " showed, selected for " + std::to_string(longest.count()) +
                         " ms: " + before.substr(0, 60) + "\n";
        }
        return wrong;
    };

    look();
    for (int press = 0; press < 15; ++press) {
        keys({}, VK_DOWN);
        lookFor(30);
    }
    ASSERT_TRUE(waitUntil([&] { return selectedIn(s.tree) == programs[14]; })) << "the keys did not all arrive";
    for (const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
         Clock::now() < end && looks.back().text.find("About P15.") == std::string::npos;)
        lookFor(50);
    lookFor(1500);  // whatever a passed program would still bring
    EXPECT_EQ(passedShown(0, 15), "");
    ASSERT_NE(looks.back().text.find("About P15."), std::string::npos) << looks.back().text;

    // Down, Down: P16 passed, then the category Mail.
    const size_t burst = looks.size() - 1;
    keys({}, VK_DOWN);
    lookFor(30);
    keys({}, VK_DOWN);
    ASSERT_TRUE(waitUntil([&] { return numberOf(selectedIn(s.tree)) == 0 && selectedIn(s.tree) != programs[15]; }))
        << "the keys did not arrive";
    lookFor(kRestMs + kHomeVisitMs + 500);
    EXPECT_EQ(passedShown(burst, 15), "");
    EXPECT_NE(looks.back().text.find("About P15."), std::string::npos)
        << "the last page shown is gone: " << looks.back().text;
    s.exit();
}

// A configuration file of random bytes: the program says so once, uses
// none of it, and leaves it as it was when it ends.
TEST_F(ProgramTest, ADamagedConfigurationIsToldOnceAndKeptAsItIs) {
    qltest::writeCatalogSql(qltest::kSmallCatalog);
    std::string junk(1708, '\0');
    uint32_t seed = 80;
    for (char& c : junk) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    const fs::path config = fs::u8path(Config::getConfigPath());
    fs::create_directories(config.parent_path());
    std::ofstream(config, std::ios::binary) << junk;
    ASSERT_TRUE(standinServerEnded());
    Program program;
    ASSERT_TRUE(program.started());
    HWND main = mainWindowOf(program);
    ASSERT_NE(main, nullptr) << program.output();
    ASSERT_NE(browserIn(main), nullptr) << program.output();
    ASSERT_TRUE(bringForward(main));
    keys({VK_MENU}, VK_F4);
    EXPECT_EQ(program.waitForExit(kWaitMs), 0) << program.output();
    const std::string log = program.output();
    EXPECT_EQ(occurrences(log, "error: the configuration file " + Config::getConfigPath() + " is damaged"), 1u) << log;
    EXPECT_EQ(log.find("Properties put"), std::string::npos) << log;
    EXPECT_EQ(log.find("error: "), log.rfind("error: ")) << "told more than once:\n" << log;
    const std::string after = readFile(config);
    EXPECT_TRUE(after == junk) << "the file was written over: " << after.size() << " bytes now, " << junk.size()
                               << " before";
}

}  // namespace
