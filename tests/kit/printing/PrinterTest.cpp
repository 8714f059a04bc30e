// The printer under Wine with a real spooler: the test script starts CUPS
// with its PDF printer, which Wine lists as a printer. A page is printed;
// printing-pdf-check then turns the PDF into an image with pdftoppm.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "../graphics/GraphicsTestSupport.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Image.h"
#include "kit/printing/Printer.h"
#include "support/PrintJob.h"

#include <winspool.h>

using namespace kit::printing;
using kit::KIT;
using kit::make;
using kit::Ref;
using kit::internal::win32::OS;

namespace {

struct PrinterTest : ::testing::Test {
    void SetUp() override { OS::initialize(); }
};

std::vector<std::string> printerNames() {
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    std::vector<std::string> names;
    if (needed == 0 || !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &count))
        return names;
    auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) names.push_back(OS::fromWide(info[i].pPrinterName));
    return names;
}

TEST_F(PrinterTest, TheSpoolersPdfPrinterIsTheDefault) {
    const auto names = printerNames();
    ASSERT_NE(std::find(names.begin(), names.end(), "PDF"), names.end())
        << "CUPS with its PDF printer must run (scripts/test.sh starts it)";
    Ref<PrinterData> data = Printer::getDefaultPrinterData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->name.value_or(""), "PDF");
}

TEST_F(PrinterTest, GeometryAndContexts) {
    Ref<Printer> printer = Printer::create();
    const kit::graphics::Point dpi = printer->getDPI();
    EXPECT_GT(dpi.x, 0);
    const kit::graphics::Rectangle client = printer->getClientArea();
    const kit::graphics::Rectangle sheet = printer->getBounds();
    EXPECT_GE(sheet.width, client.width);
    const kit::graphics::Rectangle trim = printer->computeTrim(0, 0, client.width, client.height);
    EXPECT_EQ(trim.width, sheet.width);
    EXPECT_EQ(trim.height, sheet.height);
    EXPECT_EQ(trim.x, -GetDeviceCaps(printer->handle, PHYSICALOFFSETX));
    EXPECT_EQ(trim.y, -GetDeviceCaps(printer->handle, PHYSICALOFFSETY));
    // A rectangle at the ends of int keeps its place there instead of
    // wrapping to the other end on a sheet with margins.
    EXPECT_EQ(printer->computeTrim(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
              kit::graphics::Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX));

    auto first = make<kit::graphics::GCData>();
    auto second = make<kit::graphics::GCData>();
    EXPECT_EQ(printer->internalNewGC(first.get()), printer->handle);
    EXPECT_KIT_ERROR(printer->internalNewGC(second.get()), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(printer->internalNewGC(nullptr), printer->handle) << "without a record it just lends";
    printer->internalDisposeGC(printer->handle, first.get());
    EXPECT_EQ(printer->internalNewGC(second.get()), printer->handle);
    printer->internalDisposeGC(printer->handle, second.get());

    // A named printer without driver takes the default printer's names.
    PrinterData partial(std::nullopt, std::string("nonesuch"));
    Ref<Printer> other = Printer::create(&partial);
    EXPECT_EQ(other->getPrinterData()->name.value_or(""), "PDF");
    other->dispose();
    printer->dispose();
    EXPECT_KIT_ERROR(printer->startPage(), KIT::ERROR_DEVICE_DISPOSED);
    EXPECT_KIT_ERROR(printer->getPrinterData(), KIT::ERROR_DEVICE_DISPOSED);
}

TEST_F(PrinterTest, DriverSettingsMustFitTheirData) {
    auto settings = [](size_t length, WORD size, WORD extra) {
        std::vector<uint8_t> data(length, 0);
        DEVMODEW dm{};
        dm.dmSize = size;
        dm.dmDriverExtra = extra;
        std::memcpy(data.data(), &dm, std::min(length, sizeof dm));
        return data;
    };
    struct Case {
        std::vector<uint8_t> data;
        bool ok;
    } cases[] = {
        {settings(sizeof(DEVMODEW), sizeof(DEVMODEW), 0), true},
        {settings(sizeof(DEVMODEW) + 16, sizeof(DEVMODEW), 16), true},
        {settings(sizeof(DEVMODEW), sizeof(DEVMODEW), 16), false},  // driver extra beyond the data
        {settings(sizeof(DEVMODEW), sizeof(DEVMODEW) + 4, 0), false},
        {settings(8, 8, 0), false},  // too short to hold its own sizes
    };
    for (const auto& c : cases) {
        PrinterData data(std::string("winspool"), std::string("PDF"));
        data.driverSettings = c.data;
        if (c.ok) {
            Ref<Printer> p = Printer::create(&data);
            p->dispose();
        } else {
            EXPECT_KIT_ERROR(Printer::create(&data), KIT::ERROR_ARGUMENT_NOT_VALID);
        }
    }
}

TEST_F(PrinterTest, PrintsAPage) {
    Ref<Printer> printer = Printer::create();
    const std::string job = qltest::printJobName("ql-print-test");
    ASSERT_TRUE(printer->startJob(&job));
    ASSERT_TRUE(printer->startPage());
    {
        Ref<kit::graphics::GC> gc = kit::graphics::GC::create(printer.get());
        Ref<kit::graphics::Color> black = kit::graphics::Color::create(printer.get(), 0, 0, 0);
        gc->setBackground(black.get());
        const kit::graphics::Point dpi = printer->getDPI();
        gc->fillRectangle(dpi.x, dpi.y, dpi.x * 2, dpi.y * 2);  // two inches square
        gc->dispose();
        black->dispose();
    }
    printer->endPage();
    printer->endJob();
    printer->dispose();
}

}  // namespace

namespace {

// Sets one value of the Windows profile for the life of this object, then
// puts the old one back (or removes the value when there was none).
class ProfileValue {
public:
    ProfileValue(const wchar_t* section, const wchar_t* key, const wchar_t* value) : section_(section), key_(key) {
        wchar_t old[1024] = {};
        had_ = GetProfileStringW(section, key, L"", old, 1024) > 0;
        old_ = old;
        WriteProfileStringW(section, key, value);
    }
    ~ProfileValue() { WriteProfileStringW(section_, key_, had_ ? old_.c_str() : nullptr); }
    ProfileValue(const ProfileValue&) = delete;
    ProfileValue& operator=(const ProfileValue&) = delete;

private:
    const wchar_t* section_;
    const wchar_t* key_;
    std::wstring old_;
    bool had_ = false;
};

TEST_F(PrinterTest, DefaultPrinterFromTheProfile) {
    {
        // The driver comes from the printer's ports line; without that line
        // it is empty, and the printer is still made from its name.
        ProfileValue device(L"windows", L"device", L"PDF,ignored,port");
        {
            ProfileValue ports(L"PrinterPorts", L"PDF", L"some driver,port,15,45");
            Ref<PrinterData> data = Printer::getDefaultPrinterData();
            ASSERT_TRUE(data);
            EXPECT_EQ(data->name.value_or("<null>"), "PDF");
            EXPECT_EQ(data->driver.value_or("<null>"), "some driver");
        }
        ProfileValue ports(L"PrinterPorts", L"PDF", nullptr);
        Ref<PrinterData> data = Printer::getDefaultPrinterData();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->driver.value_or("<null>"), "");
        Ref<Printer> printer = Printer::create();
        EXPECT_EQ(printer->getPrinterData()->name.value_or("<null>"), "PDF");
        printer->dispose();
    }
    {
        // A value without a comma names no printer: nothing can be opened.
        ProfileValue device(L"windows", L"device", L"PDF");
        Ref<PrinterData> data = Printer::getDefaultPrinterData();
        ASSERT_TRUE(data);
        EXPECT_FALSE(data->name);
        EXPECT_KIT_ERROR(Printer::create(), KIT::ERROR_NO_MORE_HANDLES);
    }
    {
        ProfileValue device(L"windows", L"device", nullptr);
        EXPECT_FALSE(Printer::getDefaultPrinterData());
        EXPECT_KIT_ERROR(Printer::create(), KIT::ERROR_NO_MORE_HANDLES);
        // A data that names its printer needs no default.
        PrinterData named(std::string("winspool"), std::string("PDF"));
        Ref<Printer> printer = Printer::create(&named);
        printer->dispose();
    }
    EXPECT_EQ(Printer::getDefaultPrinterData()->name.value_or("<null>"), "PDF") << "the profile is back";
}

TEST_F(PrinterTest, PrintsToANamedFile) {
    // A file name of several scripts, one letter beyond one UTF-16 unit.
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring file =
        std::wstring(temp) + L"ql-print-\u0424\u6F22\U0001F600-" + std::to_wstring(GetCurrentProcessId()) + L".prn";
    DeleteFileW(file.c_str());
    PrinterData data(std::string("winspool"), std::string("PDF"));
    data.toFile = true;
    data.outputFileName = OS::fromWide(file.c_str());
    Ref<Printer> printer = Printer::create(&data);
    const std::string job = "\xD0\xA4 job \xF0\x9F\x98\x80";
    ASSERT_TRUE(printer->startJob(&job));
    ASSERT_TRUE(printer->startPage());
    Ref<kit::graphics::GC> gc = kit::graphics::GC::create(printer.get());
    gc->drawLine(0, 0, 100, 100);
    gc->dispose();
    printer->endPage();
    printer->endJob();
    printer->dispose();
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &attributes)) << "the job went to the file";
    EXPECT_GT(attributes.nFileSizeLow, 0u);
    DeleteFileW(file.c_str());
}

}  // namespace

// A page read back into an image from anywhere, also from a context laid out
// right to left (whose mirroring of a far source would wrap): the call
// answers and the page prints on.
TEST_F(PrinterTest, PageCopiedToAnImageFromTheEndsOfInt) {
    Ref<Printer> printer = Printer::create();
    ASSERT_TRUE(printer->startJob(nullptr));
    ASSERT_TRUE(printer->startPage());
    Ref<kit::graphics::Image> image = kit::graphics::Image::withSize(printer.get(), 16, 16);
    for (int style : {0, static_cast<int>(KIT::RIGHT_TO_LEFT)}) {
        Ref<kit::graphics::GC> gc = kit::graphics::GC::create(printer.get(), style);
        for (const auto& [x, y] : {std::pair{INT_MIN, 0},
                                   {0, INT_MIN},
                                   {INT_MAX, 0},
                                   {0, INT_MAX},
                                   {-1, -1},
                                   {INT_MAX - 8, INT_MAX - 8},
                                   {INT_MIN + 8, INT_MIN + 8}}) {
            SCOPED_TRACE(testing::Message() << style << ": " << x << ", " << y);
            gc->copyAreaToImage(image.get(), x, y);
        }
        gc->fillRectangle(0, 0, 8, 8);
        gc->dispose();
    }
    image->dispose();
    printer->cancelJob();
    printer->dispose();
}
