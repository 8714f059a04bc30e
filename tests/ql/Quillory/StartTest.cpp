// The program's start in this process, as its main function runs it: a main
// window that cannot be made (the system refusing its window, as when the
// process has no handles left) is told to the user, and the start ends with
// exit code 1 and the runtime's report, no failure escaping it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "SmallCatalog.h"
#include "ql/Fixture.h"
#include "ql/Quillory/Program.h"
#include "support/ImportSwap.h"

namespace {

using CreateWindowFunction = HWND(WINAPI*)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                           LPVOID);
CreateWindowFunction systemCreateWindow = nullptr;

// The system refusing every window with a title bar: the main window's shell.
HWND WINAPI refuseTitled(DWORD exStyle, LPCWSTR windowClass, LPCWSTR title, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if ((style & WS_CAPTION) == WS_CAPTION) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return systemCreateWindow(exStyle, windowClass, title, style, x, y, width, height, parent, menu, instance, param);
}

}  // namespace

TEST(Start, AMainWindowThatCannotBeMadeIsToldAndTheStartEnds) {
    qltest::freshAppData("program-start");
    qltest::writeCatalogSql(qltest::kSmallCatalog);
    kit_test::ImportSwap swap("user32.dll", "CreateWindowExW", reinterpret_cast<void*>(refuseTitled));
    ASSERT_TRUE(swap.found());
    systemCreateWindow = reinterpret_cast<CreateWindowFunction>(swap.original());
    std::vector<std::string> told;
    int code = -1;
    testing::internal::CaptureStdout();
    try {
        code = ql::Quillory::run([&](const std::string& text) { told.push_back(text); });
    } catch (...) {
        ADD_FAILURE() << "a failure escaped the start";
    }
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    ASSERT_EQ(told.size(), 1u) << "the user was not told";
    EXPECT_EQ(told[0].rfind("Quillory cannot start:\r\n\r\n", 0), 0u) << told[0];
    EXPECT_NE(told[0].find("No more handles"), std::string::npos) << told[0];
    EXPECT_NE(report.find("No more handles"), std::string::npos) << report;
}
