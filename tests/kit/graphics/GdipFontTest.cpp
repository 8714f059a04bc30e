// A face name no ANSI code page can spell reaches GDI+ intact. Kept in a
// process of its own: under Wine the renamed test font is only found
// reliably in the process's first GDI+ session.
#include <gtest/gtest.h>

#include "support/KitErrors.h"
#include "RenamedFont.h"
#include "TestDevice.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"

using namespace kit::graphics;
using kit::Ref;
using kit::internal::gdip::Gdip;
using kit::internal::win32::OS;
using testing_support::ScreenDevice;

namespace {
template <typename F>
F gdiplus(const char* name) {
    HMODULE lib = GetModuleHandleW(L"gdiplus.dll");
    return lib ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name))) : nullptr;
}
}  // namespace

// A face name no ANSI code page can spell reaches GDI+ intact: the GDI+ font
// is made from the wide font record.
TEST(GdipFont, FaceNameOutsideTheAnsiCodePage) {
    OS::initialize();
    auto device = ScreenDevice::open();
    device->checkGdip();
    auto image = Image::withSize(device.get(), 8, 8);
    auto gc = GC::create(image.get());
    auto data = gc->getGCData();
    data->gdipGraphics.reset(Gdip::CreateFromHDC(gc->handle));
    ASSERT_NE(data->gdipGraphics.get(), nullptr);
    const std::wstring face = L"\u0428\u0440\u0438\u0444\u0442 \u10E2\u10D4\u10E1\u10E2\u10D8";
    wchar_t windows[MAX_PATH], temp[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"ql-renamed-" + std::to_wstring(GetCurrentProcessId()) + L".ttf";
    ASSERT_TRUE(testing_support::writeRenamedFont(std::wstring(windows) + L"\\Fonts\\tahoma.ttf", path, face));
    ASSERT_GT(AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr), 0);
    HFONT hfont = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
    ASSERT_NE(hfont, nullptr);
    HGDIOBJ old = SelectObject(gc->handle, hfont);
    wchar_t selected[LF_FACESIZE] = {};
    GetTextFaceW(gc->handle, LF_FACESIZE, selected);
    SelectObject(gc->handle, old);
    EXPECT_EQ(std::wstring(selected), face) << "the renamed font is not in use";

    auto familyName = [](kit::internal::gdip::GpFont* font) {
        kit::internal::gdip::GpFontFamily* family = nullptr;
        wchar_t name[LF_FACESIZE] = {};
        if (Gdip::GetFamily(font, &family) == Gdip::Ok) {
            gdiplus<int(WINAPI*)(void*, wchar_t*, LANGID)>("GdipGetFamilyName")(family, name, 0);
            Gdip::DeleteFontFamily(family);
        }
        return std::wstring(name);
    };
    {
        // Deleted here: GDI+ shuts down with the device below.
        const auto direct = Gdip::createFontForDC(gc->handle, hfont);
        ASSERT_NE(direct.get(), nullptr);
        EXPECT_EQ(familyName(direct.get()), face);
    }

    // The same through the context's font refresh.
    data->font = Font::createFromHandle(device.get(), hfont);
    data->state &= ~GC::FONT;
    gc->syncAttributes(GC::FONT);
    ASSERT_NE(data->gdipFont.get(), nullptr);
    EXPECT_EQ(familyName(data->gdipFont.get()), face);

    gc->dispose();
    data->font->dispose();
    RemoveFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
    DeleteFileW(path.c_str());
    image->dispose();
    device->dispose();
}
