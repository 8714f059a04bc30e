// The GDI+ binding over a library that lacks nearly every entry point (the
// gdiplus.dll beside this test exports only start-up and shut-down): a
// wrapper whose entry point did not load is never called through; it
// answers NotImplemented like any GDI+ failure. (Under Wine the system's own
// gdiplus.dll wins unless the prefix asks for the native one for this
// program; the CTest fixture beside this file does.)
#include <gtest/gtest.h>

#include <io.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"

using kit::internal::gdip::Gdip;
using kit::internal::gdip::GpPointF;
using kit::internal::gdip::GpRect;

namespace {

// What the loader writes to the standard error stream while `body` runs.
template <typename F>
std::string captureStderr(F&& body) {
    char path[] = "ql-gdip-stderr-XXXXXX";
    std::fflush(stderr);
    int saved = _dup(2);
    FILE* file = std::tmpfile();
    _dup2(_fileno(file), 2);
    body();
    std::fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(file);
    (void)path;
    return text;
}

}  // namespace

TEST(GdipMissingEntryPoints, LoadReportsEachMissingSymbol) {
    std::string report = captureStderr([] { EXPECT_TRUE(Gdip::isAvailable()); });
    EXPECT_NE(report.find("gdiplus.dll: Symbol 'GdipCreateSolidFill' not found"), std::string::npos);
    EXPECT_NE(report.find("gdiplus.dll: Symbol 'GdipCreateFromHDC2' not found"), std::string::npos);
    // Looked up by its own name, not the platform macro's (CreateFont is one).
    EXPECT_NE(report.find("gdiplus.dll: Symbol 'GdipCreateFont' not found"), std::string::npos);
    EXPECT_EQ(report.find("Symbol 'GdiplusStartup'"), std::string::npos);
    EXPECT_EQ(report.find("Could not load"), std::string::npos);

    kit::internal::gdip::GdiplusStartupInput input{};
    input.GdiplusVersion = 1;
    ULONG_PTR token = 0;
    EXPECT_EQ(Gdip::Startup(&token, &input), Gdip::Ok);
    EXPECT_EQ(token, 1u);
    Gdip::Shutdown(token);
}

TEST(GdipMissingEntryPoints, WrappersAnswerNotImplemented) {
    Gdip::takeLastStatus();
    // Status kind: returned and kept.
    EXPECT_EQ(Gdip::SetPenWidth(nullptr, 2), Gdip::NotImplemented);
    EXPECT_EQ(Gdip::takeLastStatus(), Gdip::NotImplemented);
    EXPECT_EQ(Gdip::takeLastStatus(), Gdip::Ok);
    // Handle kind: null, status kept.
    EXPECT_EQ(Gdip::CreateSolidFill(0xFF000000), nullptr);
    EXPECT_EQ(Gdip::takeLastStatus(), Gdip::NotImplemented);
    EXPECT_EQ(Gdip::CreateFromHDC(nullptr), nullptr);
    EXPECT_EQ(Gdip::CreatePath(0), nullptr);
    // Value kind: the preset.
    EXPECT_EQ(Gdip::GetBrushType(nullptr), -1);
    EXPECT_TRUE(std::isnan(Gdip::GetFontSize(nullptr)));
    EXPECT_EQ(Gdip::GetSmoothingMode(nullptr), -1);
    EXPECT_FALSE(Gdip::IsVisiblePathPoint(nullptr, 0, 0, nullptr));
    GpPointF last{};
    EXPECT_EQ(Gdip::GetPathLastPoint(nullptr, &last), Gdip::NotImplemented);
    EXPECT_TRUE(std::isnan(last.X) && std::isnan(last.Y));
    GpRect clip{1, 2, 3, 4};
    EXPECT_EQ(Gdip::GetVisibleClipBoundsI(nullptr, &clip), Gdip::NotImplemented);
    EXPECT_EQ(clip.Width, 0);
    EXPECT_EQ(Gdip::Flush(nullptr, 0), Gdip::NotImplemented);
    // None kind: nothing is called.
    Gdip::DeleteBrush(nullptr);
    Gdip::DeletePen(nullptr);
    Gdip::DeleteGraphics(nullptr);
    Gdip::DeletePath(nullptr);
    // The font helpers give up cleanly.
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HDC hdc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(Gdip::createFontForDC(hdc, font).get(), nullptr);
    EXPECT_EQ(Gdip::createFontFromName(L"Tahoma", 12, 0, Gdip::UnitPixel, nullptr).get(), nullptr);
    EXPECT_EQ(Gdip::CloneStringFormat(nullptr), nullptr);
    DeleteDC(hdc);
    EXPECT_EQ(Gdip::takeLastStatus(), Gdip::NotImplemented);
}
