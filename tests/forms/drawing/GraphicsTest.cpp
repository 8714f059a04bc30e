// Drawing into an off-screen context and reading the pixels back.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "forms/base/FormsException.h"
#include "forms/drawing/Font.h"
#include "forms/drawing/Graphics.h"
#include "forms/drawing/Image.h"
#include "forms/drawing/Pen.h"
#include "support/ExceptionMessages.h"
#include "support/ImportSwap.h"

using namespace forms::drawing;
using forms::base::FormsException;
using kit_test::messageOf;

namespace {

// The canvas colour: inked and the checks below treat any other pixel as drawn by the test.
constexpr COLORREF WHITE = RGB(255, 255, 255);

// A white canvas of the given size.
kit::Ref<MemoryGraphics> canvas(int w, int h) {
    // Filled white at once, so a pixel that is not WHITE can only come from drawing done
    // afterwards.
    auto g = kit::make<MemoryGraphics>(w, h);
    g->fillRectangle(Color::fromRgb(WHITE), 0, 0, w, h);
    return g;
}

COLORREF pixel(Graphics& g, int x, int y) { return GetPixel(g.handle(), x, y); }

COLORREF rgbOf(Color c) { return c.toRgb(); }

// Pixels of the canvas that are not white.
int inked(Graphics& g, int w, int h) {
    // Calls GetPixel once per pixel, w × h reads in all, so the canvases here stay small.
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) n += pixel(g, x, y) != WHITE;
    return n;
}

// Stops at the first pixel equal to c and compares exactly, so c must match the drawn colour in
// every bit.
bool anyPixel(Graphics& g, int w, int h, COLORREF c) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixel(g, x, y) == c) return true;
    return false;
}

}  // namespace

TEST(GraphicsText, MeasuresWithoutDrawing) {
    auto g = canvas(200, 50);
    const auto font = kit::make<Font>("Tahoma", 10.0f, GraphicsUnit::Point);
    TextFormat format;
    const Size s = g->measureText("Abc", font.get(), 1000, format);
    EXPECT_GT(s.width, 0);
    EXPECT_GT(s.height, 0);
    // Measuring leaves the canvas white.
    EXPECT_EQ(inked(*g, 200, 50), 0);
    // A larger font is wider; a narrow width wraps the words onto more lines.
    const auto big = kit::make<Font>("Tahoma", 20.0f, GraphicsUnit::Point);
    EXPECT_GT(g->measureText("Abc", big.get(), 1000, format).width, s.width);
    // A width of s.width + 2 fits one "Abc" but not two with their space, so the three words take
    // three lines of s.height each.
    const Size wrapped = g->measureText("Abc Abc Abc", font.get(), s.width + 2, format);
    EXPECT_EQ(wrapped.height, 3 * s.height);

    // Scale size: the average letter of the alphabet, truncated, and the line height.
    const Size sample = g->measureText("Abcdefghijklmnopqrstuvwxyz", font.get(), 0x7FFF, TextFormat::genericDefault());
    // The width is truncated by integer division: a 156-pixel alphabet would give 6.
    EXPECT_EQ(g->getScaleSize(font.get()), Size(sample.width / 26, sample.height));
}

TEST(GraphicsText, DisabledTextIsDrawnTwiceAndTheContextIsRestored) {
    auto g = canvas(120, 40);
    const auto font = kit::make<Font>("Tahoma", 14.0f, GraphicsUnit::Point);
    // A distinctive text colour, so the check below shows drawTextDisabled puts back what it
    // changed.
    SetTextColor(g->handle(), RGB(1, 2, 3));
    const int mode = GetBkMode(g->handle());
    const HGDIOBJ fontBefore = GetCurrentObject(g->handle(), OBJ_FONT);
    const Color text = Color::fromRgb(RGB(0, 0, 160));
    const Color back = Color::fromRgb(WHITE);
    g->drawTextDisabled("HH", font.get(), text, back, Rect(2, 2, 110, 30), TextFormat());
    EXPECT_EQ(GetTextColor(g->handle()), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(g->handle()), mode);
    EXPECT_EQ(GetCurrentObject(g->handle(), OBJ_FONT), fontBefore);
    // The faded text, and its light copy, each in their solid colour over the background.
    const Color faded = Color::fromArgb(128, 0, 0, 160).solidColor(back);
    const Color light = Color::fromArgb(192, 255, 255, 95).solidColor(back);
    EXPECT_TRUE(anyPixel(*g, 120, 40, rgbOf(faded)));
    EXPECT_TRUE(anyPixel(*g, 120, 40, rgbOf(light)));
}

TEST(GraphicsShapes, FillRectangleKeepsTheBackgroundColour) {
    auto g = canvas(20, 20);
    // The background colour is set first so the check below catches a fill that leaves it changed.
    SetBkColor(g->handle(), RGB(9, 8, 7));
    // The arguments are x, y, width and height: 4 × 5 from (2, 3) covers x 2 to 5 and y 3 to 7,
    // which the probes on either side of the edges confirm.
    g->fillRectangle(SystemColors::buttonShadow(), 2, 3, 4, 5);
    EXPECT_EQ(GetBkColor(g->handle()), RGB(9, 8, 7));
    EXPECT_EQ(pixel(*g, 2, 3), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(*g, 5, 7), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(*g, 6, 7), WHITE);
    EXPECT_EQ(pixel(*g, 5, 8), WHITE);
    EXPECT_EQ(pixel(*g, 1, 3), WHITE);
    EXPECT_EQ(inked(*g, 20, 20), 4 * 5);
}

TEST(GraphicsShapes, LinesThroughThePointsWithThePen) {
    auto g = canvas(20, 20);
    const auto pen = kit::make<Pen>(Color::fromRgb(RGB(200, 0, 0)), 1, PenStyle::Solid);
    const HGDIOBJ penBefore = GetCurrentObject(g->handle(), OBJ_PEN);
    // The path runs right along y 1, then down x 10; the final point (10, 8) is not drawn, as GDI
    // lines leave out their end point, so the top row holds 10 pixels with the corner and the
    // column adds 6 more for y 2 to 7.
    const std::array<Point, 3> pts{Point(1, 1), Point(10, 1), Point(10, 8)};
    g->drawLines(*pen, pts);
    // The context's previous pen is selected back after drawing.
    EXPECT_EQ(GetCurrentObject(g->handle(), OBJ_PEN), penBefore);
    for (int x = 1; x <= 10; ++x) EXPECT_EQ(pixel(*g, x, 1), RGB(200, 0, 0)) << x;
    for (int y = 1; y < 8; ++y) EXPECT_EQ(pixel(*g, 10, y), RGB(200, 0, 0)) << y;
    EXPECT_EQ(inked(*g, 20, 20), 10 + 6);
    // One point, or none, draws nothing.
    auto h = canvas(20, 20);
    // One point, or an empty span, has no segment to draw.
    h->drawLines(*pen, std::span<const Point>(pts.data(), 1));
    h->drawLines(*pen, std::span<const Point>());
    EXPECT_EQ(inked(*h, 20, 20), 0);
}

TEST(GraphicsShapes, SizeGripHasNineDiagonals) {
    auto g = kit::make<MemoryGraphics>(120, 60);
    // A near-black background, so a highlight that is white still stands out from it.
    g->fillRectangle(Color::fromRgb(RGB(1, 1, 1)), 0, 0, 120, 60);
    g->drawSizeGrip(100, 50);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // The nine diagonals lie 3 to 13 pixels from the corner (100, 50) in three groups of three,
    // each two shadow lines and one highlight; each runs from (100 - d, 50) up to (99, 51 - d).
    for (int d : {3, 4, 5, 7, 8, 9, 11, 12, 13}) {
        const COLORREF expected = (d == 5 || d == 9 || d == 13) ? highlight : shadow;
        EXPECT_EQ(pixel(*g, 100 - d, 50), expected) << d;  // start of the diagonal
        EXPECT_EQ(pixel(*g, 100 - 1, 50 - d + 1), expected) << d;  // its last pixel
    }
    // The gaps before and between the groups keep the background.
    for (int d : {1, 2, 6, 10, 14}) EXPECT_EQ(pixel(*g, 100 - d, 50), RGB(1, 1, 1)) << d;
}

TEST(GraphicsShapes, MoveGripDotsAreSevenPixelsApart) {
    const Color face = SystemColors::buttonFace();
    Color f = face;
    // A resolved copy: f gives the current red, green and blue of the button face, while face
    // itself stays a system colour for blend.
    f.resolve();
    // Darkens a channel by 16, stopping at 0: 240 gives 224, 10 gives 0.
    const auto minus16 = [](int c) { return c > 16 ? c - 16 : 0; };
    const COLORREF dark = RGB(minus16(f.red()), minus16(f.green()), minus16(f.blue()));
    const COLORREF darker = rgbOf(Color::blend(SystemColors::buttonShadow(), Color::fromRgb(RGB(16, 16, 16))));
    const COLORREF light = rgbOf(Color::blend(SystemColors::buttonHighlight(), face));

    auto g = canvas(10, 40);
    g->drawMoveGrip(Rect(0, 0, 10, 40), GripOrientation::Vertical, 3);
    // Each dot is five pixels around its centre (5, y + 1): dark above and to the left, darker to
    // the right and below, light in the middle; the three dots sit 7 pixels apart.
    for (int y : {10, 17, 24}) {
        EXPECT_EQ(pixel(*g, 5, y), dark) << y;
        EXPECT_EQ(pixel(*g, 4, y + 1), dark) << y;
        EXPECT_EQ(pixel(*g, 6, y + 1), darker) << y;
        EXPECT_EQ(pixel(*g, 5, y + 2), darker) << y;
        EXPECT_EQ(pixel(*g, 5, y + 1), light) << y;
    }
    // Pixels above the first dot and below the last stay white.
    EXPECT_EQ(pixel(*g, 5, 9), WHITE);
    EXPECT_EQ(pixel(*g, 5, 31), WHITE);

    auto h = canvas(40, 10);
    // Two dots across 40 pixels put their light centres at x 14 and 21.
    h->drawMoveGrip(Rect(0, 0, 40, 10), GripOrientation::Horizontal, 2);
    for (int x : {13, 20}) EXPECT_EQ(pixel(*h, x + 1, 5), light) << x;  // x starts at 20 - 7

    auto none = canvas(10, 40);
    none->drawMoveGrip(Rect(0, 0, 10, 40), GripOrientation::Vertical, 0);
    // A count of 0, or an area of width 0, draws nothing.
    none->drawMoveGrip(Rect(0, 0, 0, 40), GripOrientation::Vertical, 3);
    EXPECT_EQ(inked(*none, 10, 40), 0);
}

// A grip draws the dots its area can hold: a count far past them costs no
// more than those, and each drawn dot sits where the count puts it.
TEST(GraphicsShapes, MoveGripDrawsOnlyTheDotsItsAreaHolds) {
    using LineToCall = BOOL(WINAPI*)(HDC, int, int);
    // Static so the captureless lambda, turned into a plain function pointer by the unary plus,
    // can reach them.
    static LineToCall lineTo = nullptr;
    static int lines = 0;
    // ImportSwap puts the counting function in place of gdi32.dll's LineTo, so each line the grip
    // draws passes through it and on to the function saved in lineTo.
    kit_test::ImportSwap swap("gdi32.dll", "LineTo", reinterpret_cast<void*>(+[](HDC dc, int x, int y) -> BOOL {
                                  ++lines;
                                  return lineTo(dc, x, y);
                              }));
    // Without the swap no line would be counted and the counts below would mean nothing.
    ASSERT_TRUE(swap.found());
    // Set before any drawing, so the forwarding call never goes through a null pointer.
    lineTo = reinterpret_cast<LineToCall>(swap.original());
    // Each dot costs four LineTo calls, as the counts below require.
    constexpr int linesPerDot = 4;
    // Of 1000 dots centred on 40 pixels, those at y = -1, 6, 13, ... 34 meet the area.
    auto g = canvas(10, 40);
    lines = 0;
    g->drawMoveGrip(Rect(0, 0, 10, 40), GripOrientation::Vertical, 1000);
    // Six dots meet the area, so 24 calls however large the count; their light centres fall at y
    // 0, 7, ... 35.
    ASSERT_EQ(lines, 6 * linesPerDot);
    const COLORREF light = rgbOf(Color::blend(SystemColors::buttonHighlight(), SystemColors::buttonFace()));
    for (int y : {0, 7, 14, 21, 28, 35}) EXPECT_EQ(pixel(*g, 5, y), light) << y;
    // A grip inside a larger canvas leaves the canvas outside its area alone.
    auto wide = canvas(60, 10);
    lines = 0;
    // The largest unsigned count over a 20-pixel span allows at most 20 / 7 + 2 = 4 dots, 16
    // calls.
    wide->drawMoveGrip(Rect(20, 0, 20, 10), GripOrientation::Horizontal, 0xFFFFFFFFu);
    EXPECT_LE(lines, (20 / 7 + 2) * linesPerDot);
    // Columns 0 and 17 lie left of the area's x 20 to 39, and 42 and 59 right of it.
    for (int x : {0, 17, 42, 59})
        for (int y = 0; y < 10; ++y) EXPECT_EQ(pixel(*wide, x, y), WHITE) << x << ", " << y;
}

TEST(MemoryGraphics, CopiesToABitmapAndDisposesOnce) {
    auto g = canvas(8, 6);
    // A single marked pixel at (3, 2), so where it lands in the copy checks its position.
    g->fillRectangle(Color::fromRgb(RGB(10, 20, 30)), 3, 2, 1, 1);
    HDC screen = GetDC(nullptr);
    auto copy = g->toBitmap(screen);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(copy);
    // The copy is released into a Bitmap that owns it, so it is deleted with that Bitmap.
    const auto bitmap = kit::make<Bitmap>(copy.release(), Ownership::Owned);
    EXPECT_EQ(bitmap->size(), Size(8, 6));
    auto target = canvas(8, 6);
    bitmap->draw(*target, Point(0, 0));
    EXPECT_EQ(pixel(*target, 3, 2), RGB(10, 20, 30));
    EXPECT_EQ(pixel(*target, 4, 2), WHITE);

    // dispose gives back the context and clears the handle.
    g->dispose();
    EXPECT_EQ(g->handle(), nullptr);
    g->dispose();  // nothing left to give back
}

TEST(MemoryGraphics, ASizeTheSystemCannotMakeIsReported) {
    // 200000 × 200000 is 40 billion pixels, so construction must throw with this message instead
    // of leaving a context without memory.
    EXPECT_EQ(messageOf<FormsException>([] { kit::make<MemoryGraphics>(200000, 200000); }),
              "Unable to allocate Graphics memory");
}

TEST(GraphicsShapes, BrushesOfColoursFillWithThem) {
    auto g = canvas(20, 20);
    const RECT own{0, 0, 5, 5}, sys{10, 10, 15, 15};
    // A brush of an explicit colour is new, and the caller deletes it.
    const HBRUSH brush = Color::fromRgb(RGB(0, 99, 0)).createBrush();
    FillRect(g->handle(), &own, brush);
    DeleteObject(brush);
    FillRect(g->handle(), &sys, SystemColors::buttonShadow().createBrush());  // the system's: not deleted
    EXPECT_EQ(pixel(*g, 4, 4), RGB(0, 99, 0));
    EXPECT_EQ(pixel(*g, 10, 14), GetSysColor(COLOR_BTNSHADOW));
    // FillRect leaves out the right and bottom edges, so each 5 × 5 RECT fills 25 pixels.
    EXPECT_EQ(inked(*g, 20, 20), 2 * 25);
    // The system colour brush is still a live GDI object after use.
    EXPECT_NE(GetObjectType(GetSysColorBrush(COLOR_BTNSHADOW)), 0u);
}

TEST(Screen, BoundsAndWorkingArea) {
    Screen& screen = Screen::primaryScreen();
    // primaryScreen hands back the same object on each call.
    EXPECT_EQ(&screen, &Screen::primaryScreen());
    RECT desk{};
    GetWindowRect(GetDesktopWindow(), &desk);
    // bounds matches the desktop window's rectangle, and workingArea the system work area, which
    // lies inside it.
    EXPECT_EQ(screen.bounds(), Rect::fromRECT(desk));
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const Rect area = screen.workingArea();
    EXPECT_EQ(area, Rect::fromRECT(work));
    EXPECT_TRUE(screen.bounds().contains(area.location()));
    EXPECT_LE(area.bottom(), screen.bounds().bottom());
}

// ----- images -----

namespace {

// The process id in the name keeps runs in separate processes from writing the same file;
// GetTempPathA's result ends in a backslash, so the name is appended directly.
std::string tempPath(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "ql-forms-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT in this void helper returns only from the helper; the caller's check on the
    // loaded handle then stops the test.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

template <typename T>
void put(std::vector<uint8_t>& out, const T& record) {
    // Appends the record's bytes as laid out in memory, so the packed structs below are written
    // without padding.
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    out.insert(out.end(), p, p + sizeof record);
}

// A 32-bit bottom-up image of w x h pixels in one colour with a marked top-left pixel.
std::vector<uint8_t> pixels32(int w, int h, COLORREF fill, COLORREF corner) {
    std::vector<uint8_t> px;
    // Rows are emitted from y = h - 1 down to 0 because a DIB of positive height stores its bottom
    // row first; the corner pixel thus shows at the top left.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = (x == 0 && y == 0) ? corner : fill;
            // A 32-bit DIB stores each pixel as blue, green, red and a fourth byte, here 0xFF.
            px.insert(px.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0xFF});
        }
    return px;
}

std::vector<uint8_t> bmpFile(int w, int h, COLORREF fill, COLORREF corner) {
    const std::vector<uint8_t> px = pixels32(w, h, fill, corner);
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    fh.bfType = 0x4D42;  // "BM"
    // The pixels start right after the two headers, 14 + 40 = 54 bytes in; a 16 × 16 image adds
    // 1024 bytes, for a file of 1078.
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + px.size());
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    std::vector<uint8_t> out;
    put(out, fh);
    put(out, ih);
    out.insert(out.end(), px.begin(), px.end());
    return out;
}

#pragma pack(push, 1)
// pack(1) keeps these records at the 6 and 16 bytes of the ICO layout, which is what put writes.
struct IconDir {
    WORD reserved, type, count;
};
struct IconDirEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes, offset;
};
#pragma pack(pop)

std::vector<uint8_t> icoFile(int size, COLORREF fill, COLORREF corner) {
    const std::vector<uint8_t> px = pixels32(size, size, fill, corner);
    // Mask rows hold one bit a pixel, padded to four bytes: 16 pixels give (16 + 31) / 32 × 4 = 4
    // bytes a row, 64 for the image.
    const size_t maskRow = ((size + 31) / 32) * 4;
    const std::vector<uint8_t> mask(maskRow * size, 0);  // all opaque
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = size;
    ih.biHeight = size * 2;  // colour and mask
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    // Reserved 0, type 1 for an icon, and one image.
    IconDir dir{0, 1, 1};
    // The entry's size counts header, pixels and mask, 40 + 1024 + 64 = 1128 for 16 pixels, and
    // the image starts after the 6-byte directory and 16-byte entry, at 22.
    IconDirEntry e{static_cast<BYTE>(size),
                   static_cast<BYTE>(size),
                   0,
                   0,
                   1,
                   32,
                   static_cast<DWORD>(sizeof ih + px.size() + mask.size()),
                   sizeof(IconDir) + sizeof(IconDirEntry)};
    std::vector<uint8_t> out;
    put(out, dir);
    put(out, e);
    put(out, ih);
    out.insert(out.end(), px.begin(), px.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

// GetIconInfo makes copies of the icon's bitmaps that the caller must delete, and fails for a
// handle that is no longer an icon.
bool iconAlive(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return true;
}

}  // namespace

TEST(BitmapImage, LoadedFromAFileDrawsExactlyItsPixels) {
    const std::string path = tempPath("16.bmp");
    writeFile(path, bmpFile(16, 16, RGB(0, 128, 0), RGB(255, 0, 0)));
    HBITMAP h = static_cast<HBITMAP>(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    // The file is removed at once; the loaded handle no longer needs it.
    DeleteFileA(path.c_str());
    ASSERT_NE(h, nullptr);
    const auto bmp = kit::make<Bitmap>(h, Ownership::Owned);
    EXPECT_EQ(bmp->size(), Size(16, 16));
    EXPECT_EQ(bmp->width(), 16);
    HANDLE out = nullptr;
    // handleAndKind hands out the wrapped handle and reports its kind; with a null out pointer it
    // still reports the kind.
    EXPECT_EQ(bmp->handleAndKind(&out), ImageKind::Bitmap);
    EXPECT_EQ(out, h);
    EXPECT_EQ(bmp->handleAndKind(nullptr), ImageKind::Bitmap);

    auto g = canvas(40, 40);
    // At (5, 7) the 16 × 16 image covers x 5 to 20 and y 7 to 22, so (20, 22) is its last pixel
    // and (21, 22) and (4, 7) lie just outside; red at the origin shows the rows were not flipped.
    bmp->draw(*g, Point(5, 7));
    EXPECT_EQ(pixel(*g, 5, 7), RGB(255, 0, 0));
    EXPECT_EQ(pixel(*g, 20, 22), RGB(0, 128, 0));
    EXPECT_EQ(inked(*g, 40, 40), 16 * 16);
    EXPECT_EQ(pixel(*g, 21, 22), WHITE);
    EXPECT_EQ(pixel(*g, 4, 7), WHITE);

    auto s = canvas(40, 40);
    const int mode = GetStretchBltMode(s->handle());
    // Stretched to 32 × 8 it fills exactly those 256 pixels and leaves the context's stretch mode
    // as it found it.
    bmp->drawStretched(*s, Rect(0, 0, 32, 8));
    EXPECT_EQ(GetStretchBltMode(s->handle()), mode);
    EXPECT_EQ(inked(*s, 40, 40), 32 * 8);

    // Disposing an owned bitmap deletes it at once, not only when the wrapper goes.
    bmp->dispose();
    EXPECT_EQ(GetObjectType(h), 0u);
    EXPECT_EQ(bmp->handle(), nullptr);
}

TEST(BitmapImage, AHandleThatIsNoBitmapHasNoSize) {
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    // Borrowed, so the wrapper leaves the region for the test to delete.
    const auto bmp = kit::make<Bitmap>(reinterpret_cast<HBITMAP>(region), Ownership::Borrowed);
    // Both measuring and drawing need the bitmap's description, and both throw without it.
    EXPECT_EQ(messageOf<FormsException>([&] { (void)bmp->size(); }), "Unable to get image information");
    auto g = canvas(4, 4);
    EXPECT_EQ(messageOf<FormsException>([&] { bmp->draw(*g, Point(0, 0)); }), "Unable to get image information");
    DeleteObject(region);
}

TEST(IconImage, LoadedFromAFileDrawsAtItsOwnSizeOrStretched) {
    const std::string path = tempPath("16.ico");
    writeFile(path, icoFile(16, RGB(0, 0, 200), RGB(255, 255, 0)));
    HICON h = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    DeleteFileA(path.c_str());
    ASSERT_NE(h, nullptr);
    {
        const auto icon = kit::make<Icon>(h, Ownership::Owned);
        EXPECT_EQ(icon->size(), Size(16, 16));
        HANDLE out = nullptr;
        EXPECT_EQ(icon->handleAndKind(&out), ImageKind::Icon);
        EXPECT_EQ(out, h);

        auto g = canvas(40, 40);
        // At (3, 4) the icon covers x 3 to 18 and y 4 to 19, so (18, 19) is its last pixel.
        icon->draw(*g, Point(3, 4));
        EXPECT_EQ(pixel(*g, 3, 4), RGB(255, 255, 0));
        EXPECT_EQ(pixel(*g, 18, 19), RGB(0, 0, 200));
        EXPECT_EQ(inked(*g, 40, 40), 16 * 16);

        auto s = canvas(40, 40);
        icon->drawStretched(*s, Rect(0, 0, 32, 32));
        EXPECT_EQ(inked(*s, 40, 40), 32 * 32);
        icon->drawStretched(*s, Rect(0, 0, 0, 32));  // nothing at width 0
        EXPECT_EQ(inked(*s, 40, 40), 32 * 32);
    }
    // The owned icon was destroyed with its wrapper.
    EXPECT_FALSE(iconAlive(h));
}

TEST(IconImage, MonochromeIconReportsItsMaskAndBorrowedIconsStay) {
    // An AND mask of all ones over an XOR mask of zeros, with one plane of one bit, makes a
    // monochrome icon.
    std::vector<uint8_t> andMask(32 * 32 / 8, 0xFF), xorMask(32 * 32 / 8, 0);
    HICON mono = CreateIcon(GetModuleHandleW(nullptr), 32, 32, 1, 1, andMask.data(), xorMask.data());
    ASSERT_NE(mono, nullptr);
    {
        const auto icon = kit::make<Icon>(mono, Ownership::Borrowed);
        EXPECT_EQ(icon->size(), Size(32, 64));  // the mask holds both halves
        icon->dispose();  // borrowed: dropped, not destroyed
        EXPECT_EQ(icon->handle(), nullptr);
    }
    // Disposing the borrowed icon left it alive.
    EXPECT_TRUE(iconAlive(mono));
    DestroyIcon(mono);

    const HICON app = LoadIconW(nullptr, IDI_APPLICATION);
    {
        // The application icon is a shared handle from LoadIconW; the wrapper borrows it, so it
        // outlives the wrapper.
        const auto icon = SystemIcons::application();
        EXPECT_EQ(icon->handle(), app);
        EXPECT_FALSE(icon->owned());
    }
    EXPECT_TRUE(iconAlive(app));
    // A null icon can be wrapped, but measuring it throws.
    const auto broken = kit::make<Icon>(static_cast<HICON>(nullptr), Ownership::Borrowed);
    EXPECT_EQ(messageOf<FormsException>([&] { (void)broken->size(); }), "Unable to get image information");
}

// ----- paint and owner-draw arguments -----

#include "forms/event/DrawItemEventArgs.h"
#include "forms/event/PaintEventArgs.h"

TEST(DrawItemArgs, BackgroundAndFocusRectangle) {
    auto g = canvas(30, 30);
    SetBkColor(g->handle(), RGB(3, 3, 3));
    // The colour is what drawBackground fills with; ODS_SELECTED alone carries no focus.
    forms::event::DrawItemEventArgs args(g, Rect(2, 2, 10, 6), ODS_SELECTED, SystemColors::buttonShadow());
    // The bounds 2, 2, 10, 6 fill x 2 to 11 and y 2 to 7, 60 pixels, and the context's background
    // colour is put back.
    args.drawBackground();
    EXPECT_EQ(GetBkColor(g->handle()), RGB(3, 3, 3));
    EXPECT_EQ(pixel(*g, 2, 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(*g, 11, 7), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(inked(*g, 30, 30), 10 * 6);

    auto f = canvas(30, 30);
    forms::event::DrawItemEventArgs unfocused(f, Rect(2, 2, 10, 6), ODS_SELECTED, Color::fromRgb(WHITE));
    // Without ODS_FOCUS no frame is drawn.
    unfocused.drawFocusRectangle();
    EXPECT_EQ(inked(*f, 30, 30), 0);
    forms::event::DrawItemEventArgs focused(f, Rect(2, 2, 10, 6), ODS_FOCUS, Color::fromRgb(WHITE));
    focused.drawFocusRectangle();
    // A dotted frame on the bounds' edge; inside and outside left alone.
    int onEdge = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // A pixel is on the edge if it is in column 2 or 11 with y from 2 to 7, or in row 2 or
            // 7 with x from 2 to 11: 28 pixels in all.
            const bool edge = (x == 2 || x == 11) && y >= 2 && y <= 7 ? true : (y == 2 || y == 7) && x >= 2 && x <= 11;
            if (pixel(*f, x, y) != WHITE) {
                EXPECT_TRUE(edge) << x << "," << y;
                ++onEdge;
            }
        }
    // More than 8 marked edge pixels, so the frame is more than a few stray dots.
    EXPECT_GT(onEdge, 8);

    // The paint arguments keep the graphics and clip rectangle as given.
    const forms::event::PaintEventArgs paint(g, Rect(1, 2, 3, 4));
    EXPECT_EQ(paint.graphics.get(), g.get());
    EXPECT_EQ(paint.clipRectangle, Rect(1, 2, 3, 4));
}

// Without a context, or with one given back, the arguments draw nothing:
// no context stands for none, and a given-back one holds no handle.
TEST(DrawItemArgs, NoContextOrOneGivenBackDrawsNothing) {
    auto gone = canvas(30, 30);
    // A disposed canvas holds no handle, the second of the two cases.
    gone->dispose();
    const kit::Ref<Graphics> contexts[] = {nullptr, gone};
    for (const auto& g : contexts)
        for (const uint32_t state : {0u, static_cast<uint32_t>(ODS_FOCUS)}) {
            SCOPED_TRACE(testing::Message() << (g ? "given back" : "none") << ", state " << state);
            forms::event::DrawItemEventArgs args(g, Rect(2, 2, 10, 6), state, Color::fromRgb(WHITE));
            args.drawBackground();
            args.drawFocusRectangle();
            EXPECT_EQ(args.graphics.get(), g.get()) << "kept as given";
        }
}

// ----- pictures read by the system's loader -----

#include "forms/drawing/Picture.h"

TEST(PictureImage, LoadedFromAStreamMeasuredDrawnAndCached) {
    // COM is initialised around the block; the inner scope destroys every stream and picture
    // before CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        const std::vector<uint8_t> file = bmpFile(38, 19, RGB(0, 0, 255), RGB(255, 0, 0));
        const auto stream = kit::make<vexa::io::MemoryStream>();
        stream->writeBlock(file.data(), file.size());
        // Rewinds so the loader reads the file from its first byte.
        stream->seek(0, 0);
        const auto picture = kit::make<Picture>(Picture::loadPicture(stream));
        EXPECT_EQ(picture->size(), Size(38, 19));
        EXPECT_EQ(picture->width(), 38);

        auto g = canvas(60, 40);
        picture->draw(*g, Point(2, 3));
        EXPECT_EQ(pixel(*g, 2, 3), RGB(255, 0, 0));  // upright: the marked corner is top left
        EXPECT_EQ(pixel(*g, 39, 21), RGB(0, 0, 255));
        EXPECT_EQ(inked(*g, 60, 40), 38 * 19);
        EXPECT_EQ(pixel(*g, 39, 22), WHITE);  // nothing below the picture
        auto s = canvas(100, 60);
        picture->drawStretched(*s, Rect(0, 0, 76, 38));
        EXPECT_EQ(pixel(*s, 0, 0), RGB(255, 0, 0));
        // Stretched to twice the size, the one marked pixel becomes a 2 × 2 block, so (1, 1) is
        // red too.
        EXPECT_EQ(pixel(*s, 1, 1), RGB(255, 0, 0));
        EXPECT_EQ(inked(*s, 100, 60), 76 * 38);

        // The picture's bitmap handle is cached: a second call returns the same one.
        HANDLE first = nullptr, second = nullptr;
        EXPECT_EQ(picture->handleAndKind(&first), ImageKind::Bitmap);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(picture->handleAndKind(&second), ImageKind::Bitmap);
        EXPECT_EQ(first, second);
        // A borrowed wrapper measures the cached handle without taking it over.
        EXPECT_EQ(kit::make<Bitmap>(static_cast<HBITMAP>(first), Ownership::Borrowed)->size(), Size(38, 19));
        EXPECT_EQ(picture->toBitmap()->size(), Size(38, 19));
        picture->dispose();
        // dispose deleted the cached bitmap.
        EXPECT_EQ(GetObjectType(first), 0u);

        const auto junk = kit::make<vexa::io::MemoryStream>();
        junk->writeBlock("not a picture", 13);
        junk->seek(0, 0);
        // Data the loader cannot read gives an empty result rather than an exception.
        EXPECT_FALSE(Picture::loadPicture(junk));
    }
    CoUninitialize();
}
