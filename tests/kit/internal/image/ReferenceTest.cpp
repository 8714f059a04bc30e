// Decodes real files (the PNG suite and GIF samples of Debian's Go sources,
// and BMP, OS/2 BMP, icon and interlaced GIF files made at test time by
// ImageMagick, icotool and gifsicle) and compares the pixels with what
// ImageMagick reads; then has ImageMagick read back the files we write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "CodecTestSupport.h"
#include "kit/internal/image/JPEGDecoder.h"

using namespace codec_test;
namespace fs = std::filesystem;

namespace {

const char* const goTestdata = "/usr/share/go-1.19/src/image";

// In CI (CI=true) every reference must be there: set-up installs them all,
// so a missing one is a failure there, not a skip.
bool inCi() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

bool haveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

Bytes run(const std::string& command) {
    Bytes out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

// ImageMagick's RGBA of one frame, 16-bit samples reduced to their high byte.
Bytes referenceRgba(const std::string& file, int frame = 0) {
    Bytes wide = run("convert '" + file + "[" + std::to_string(frame) + "]' -depth 16 -endian MSB rgba:- 2>/dev/null");
    Bytes out(wide.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = wide[2 * i];
    return out;
}

// netpbm's RGBA of a PNG, read without gamma correction (ImageMagick
// applies the files' gAMA chunks); 16-bit samples reduced to their high byte.
Bytes referencePngRgba(const std::string& file) {
    Bytes pam = run("pngtopam -alphapam '" + file + "' 2>/dev/null");
    std::string head(pam.begin(), pam.begin() + std::min<size_t>(pam.size(), 200));
    size_t end = head.find("ENDHDR\n");
    if (end == std::string::npos) return {};
    auto field = [&](const char* name) {
        size_t at = head.find(name);
        return at == std::string::npos ? 0 : std::atoi(head.c_str() + at + std::strlen(name));
    };
    const int depth = field("DEPTH "), maxval = field("MAXVAL ");
    const int w = field("WIDTH "), h = field("HEIGHT ");
    const size_t bytesPerSample = maxval > 255 ? 2 : 1;
    const uint8_t* p = pam.data() + end + 7;
    // pngtopam leaves out the tRNS colour of RGB images: alpha comes from
    // ImageMagick, whose gamma handling does not touch it.
    Bytes alpha = referenceRgba(file);
    Bytes out;
    for (int i = 0; i < w * h; ++i) {
        uint8_t s[4];
        for (int c = 0; c < depth; ++c, p += bytesPerSample)
            s[c] = maxval < 255 ? static_cast<uint8_t>(*p * 255 / maxval) : *p;
        if (depth <= 2)
            out.insert(out.end(), {s[0], s[0], s[0], depth == 2 ? s[1] : uint8_t(255)});
        else
            out.insert(out.end(), {s[0], s[1], s[2], depth == 4 ? s[3] : uint8_t(255)});
        if (alpha.size() == static_cast<size_t>(w) * h * 4) out.back() = alpha[4 * i + 3];
    }
    return out;
}

// Compares colours where the pixel is not fully transparent, and alpha
// everywhere unless told not to.
::testing::AssertionResult sameRgba(const Bytes& ours, const Bytes& ref, bool compareAlpha = true, int tolerance = 0) {
    if (ours.size() != ref.size())
        return ::testing::AssertionFailure() << "size " << ours.size() << " vs reference " << ref.size();
    for (size_t i = 0; i < ours.size(); i += 4) {
        bool transparent = compareAlpha && ref[i + 3] == 0;
        for (int c = 0; c < 4; ++c) {
            if (c < 3 && transparent) continue;
            if (c == 3 && !compareAlpha) continue;
            if (std::abs(ours[i + c] - ref[i + c]) > tolerance)
                return ::testing::AssertionFailure() << "pixel " << i / 4 << " channel " << c << ": "
                                                     << int(ours[i + c]) << " vs reference " << int(ref[i + c]);
        }
    }
    return ::testing::AssertionSuccess();
}

class Reference : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        for (const char* tool : {"convert", "icotool", "gifsicle", "pngtopam"})
            if (!haveTool(tool)) missing += std::string(" ") + tool;
        if (!fs::exists(goTestdata)) missing += " golang-1.19-src";
        if (!missing.empty()) {
            if (inCi()) FAIL() << "reference missing in CI:" << missing << " (scripts/setup.sh installs it)";
            GTEST_SKIP() << "reference missing:" << missing << " (scripts/setup.sh installs it)";
        }
        dir = fs::temp_directory_path() / ("ql-codecs-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    void sh(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
    void writeFile(const std::string& name, const Bytes& b) {
        std::ofstream f(path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // The images of a file that should decode; a failure is recorded and
    // gives nothing.
    static std::optional<ImageList> loadOrFail(const std::string& file) {
        try {
            return load(readFile(file));
        } catch (const kit::Exception& e) {
            ADD_FAILURE() << e.msg;
            return std::nullopt;
        }
    }

    fs::path dir;
};

TEST_F(Reference, EveryValidPngOfTheSuiteDecodesToTheReferencePixels) {
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(std::string(goTestdata) + "/png/testdata/pngsuite"))
        if (e.path().extension() == ".png") files.push_back(e.path());
    for (auto& e : fs::directory_iterator(std::string(goTestdata) + "/png/testdata"))
        if (e.path().extension() == ".png" && e.path().filename().string().rfind("invalid-", 0) != 0)
            files.push_back(e.path());
    ASSERT_GT(files.size(), 30u);
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        std::optional<ImageList> loaded = loadOrFail(f);
        if (!loaded) continue;
        const ImageList& images = *loaded;
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->type, 5);
        EXPECT_TRUE(sameRgba(toRgba(*images[0]), referencePngRgba(f)));
    }
}

// 16-bit gray and RGB images with a tRNS colour, and pixels that differ
// from it in their low bytes only: only the key colour itself is clear.
TEST_F(Reference, SixteenBitPngKeyColourIsTheReferencesOne) {
    Bytes gray{0}, rgb{0};
    for (int x = 0; x < 32; ++x) {
        const uint16_t v = static_cast<uint16_t>(x % 4 == 0 ? 0x5555 : 0x5500 + x * 7);
        gray.insert(gray.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
        for (uint16_t s : {v, static_cast<uint16_t>(0x1234), static_cast<uint16_t>(x % 8 ? 0xABCD : 0xABCC)})
            rgb.insert(rgb.end(), {static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s)});
    }
    writeFile("key-gray.png", makePng(ihdr(32, 1, 16, 0), gray, {{"tRNS", {0x55, 0x55}}}));
    writeFile("key-rgb.png", makePng(ihdr(32, 1, 16, 2), rgb, {{"tRNS", {0x55, 0x55, 0x12, 0x34, 0xAB, 0xCD}}}));
    for (const char* name : {"key-gray.png", "key-rgb.png"}) {
        SCOPED_TRACE(name);
        const Bytes ref = referenceRgba(path(name));
        int clear = 0;
        for (size_t i = 3; i < ref.size(); i += 4) clear += ref[i] == 0;
        EXPECT_GT(clear, 0);
        EXPECT_TRUE(sameRgba(toRgba(*load(readFile(path(name)))[0]), ref));
    }
}

// Each row filter on three- and four-byte pixels (RGB, RGBA), with noise so
// every byte differs from its neighbours, at widths of one pixel, a few and
// many, and an odd number of rows (rows are undone in pairs, and one alone).
TEST_F(Reference, EveryRowFilterOnRgbAndRgbaDecodesToTheReferencePixels) {
    if (!haveTool("pnmtopng")) {
        if (inCi()) FAIL() << "pnmtopng missing in CI (scripts/setup.sh installs netpbm)";
        GTEST_SKIP() << "pnmtopng missing";
    }
    uint32_t seed = 1;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 24);
    };
    for (int w : {1, 5, 333}) {
        const int h = 9;
        std::string rgb = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        std::string alpha = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 3; ++c) rgb += static_cast<char>((x * 7 + y * 5 + c * 60 + noise() / 4) & 0xFF);
                alpha += static_cast<char>(noise());
            }
        writeFile("in.ppm", Bytes(rgb.begin(), rgb.end()));
        writeFile("alpha.pgm", Bytes(alpha.begin(), alpha.end()));
        for (const char* filter : {"nofilter", "sub", "up", "avg", "paeth"})
            for (bool withAlpha : {false, true}) {
                SCOPED_TRACE(std::to_string(w) + " pixels wide, filter " + filter + (withAlpha ? ", RGBA" : ", RGB"));
                sh(std::string("pnmtopng -force -") + filter +
                   (withAlpha ? " -alpha=" + path("alpha.pgm") : std::string()) + " " + path("in.ppm") + " > " +
                   path("out.png") + " 2>/dev/null");
                std::optional<ImageList> loaded = loadOrFail(path("out.png"));
                if (!loaded) continue;
                EXPECT_TRUE(sameRgba(toRgba(*(*loaded)[0]), referencePngRgba(path("out.png"))));
            }
    }
}

TEST_F(Reference, BrokenPngFilesAreInvalidImages) {
    for (const char* name : {"invalid-crc32.png", "invalid-noend.png", "invalid-trunc.png", "invalid-zlib.png"}) {
        SCOPED_TRACE(name);
        Bytes b = readFile(std::string(goTestdata) + "/png/testdata/" + name);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(errorCode([&] { load(b); }), KIT::ERROR_INVALID_IMAGE);
    }
}

TEST_F(Reference, GifSamplesDecodeToTheReferencePixels) {
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(std::string(goTestdata) + "/testdata"))
        if (e.path().extension() == ".gif") files.push_back(e.path());
    // Interlaced, and with local tables and transparency, made here.
    sh("convert -size 61x45 plasma:fractal -seed 3 -colors 100 " + path("plasma.png"));
    sh("convert " + path("plasma.png") + " -interlace GIF " + path("interlaced.gif"));
    sh("gifsicle --interlace " + path("interlaced.gif") + " -o " + path("gifsicle-interlaced.gif"));
    sh("convert -delay 10 " + path("plasma.png") + " \\( " + path("plasma.png") +
       " -negate -transparent white \\) -loop 3 " + path("anim.gif"));
    files.push_back(path("interlaced.gif"));
    files.push_back(path("gifsicle-interlaced.gif"));
    ASSERT_GE(files.size(), 6u);
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        std::optional<ImageList> loaded = loadOrFail(f);
        if (!loaded) continue;
        const ImageList& images = *loaded;
        ASSERT_GE(images.size(), 1u);
        for (size_t i = 0; i < images.size(); ++i) EXPECT_TRUE(sameRgba(toRgba(*images[i]), referenceRgba(f, int(i))));
    }
    graphics::ImageLoader loader;
    ImageList frames = load(readFile(path("anim.gif")), &loader);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(loader.repeatCount, 2);  // ImageMagick stores -loop 3 as two repeats
    EXPECT_EQ(frames[0]->delayTime, 10);
    EXPECT_TRUE(sameRgba(toRgba(*frames[1]), referenceRgba(path("anim.gif"), 1)));
}

TEST_F(Reference, BitmapsFromImageMagickDecodeToTheReferencePixels) {
    sh("convert -size 37x23 gradient:red-blue -colors 200 -type palette " + path("src.png"));
    const std::string src = path("src.png");
    struct Case {
        std::string name, command;
        int type;
        bool alpha;
        int tolerance = 0;
    };
    const Case cases[] = {
        {"p1.bmp", "-monochrome -compress None BMP3:", 0, true},
        {"p4.bmp", "-colors 16 -compress None BMP3:", 0, true},
        {"p8.bmp", "-compress None BMP3:", 0, true},
        {"rle8.bmp", "-compress RLE BMP3:", 1, true},
        {"rgb24.bmp", "-type truecolor -compress None BMP3:", 0, true},
        // Five- and six-bit channels widen with zero low bits here, by
        // scaling in ImageMagick.
        {"rgb16.bmp", "-type truecolor -define bmp:subtype=RGB565 BMP:", 0, true, 7},
        {"v5-32.bmp", "-alpha set -channel A -evaluate set 50% +channel BMP:", 0, false},
        {"topdown.bmp", "-flip -compress None BMP3:", 0, true},
        {"os2.bmp", "BMP2:", 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sh("convert " + src + " " + c.command + path(c.name));
        if (c.name == "topdown.bmp") {
            // Make the stored height negative: rows are then stored top-down.
            Bytes b = readFile(path(c.name));
            Bytes flipped = b;
            int32_t h = b[22] | (b[23] << 8) | (b[24] << 16) | (b[25] << 24);
            int32_t neg = -h;
            for (int i = 0; i < 4; ++i) flipped[22 + i] = static_cast<uint8_t>(static_cast<uint32_t>(neg) >> (8 * i));
            writeFile(c.name, flipped);
            ImageList images = load(flipped);
            ASSERT_EQ(images.size(), 1u);
            // Negative height: the stored rows are taken top-down as they
            // are, which undoes the flip.
            ImageList plain = load(readFile(path("p8.bmp")));
            EXPECT_TRUE(sameRgba(toRgba(*images[0]), toRgba(*plain[0])));
            continue;
        }
        ImageList images = load(readFile(path(c.name)));
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->type, c.type);
        EXPECT_TRUE(sameRgba(toRgba(*images[0]), referenceRgba(path(c.name)), c.alpha, c.tolerance));
    }
}

namespace {

void putLe(Bytes& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A bitmap file with a 40-byte info header; `table` (colours or masks)
// follows it and the pixels follow the table. Colours used is left 0.
Bytes bitmap(int width, int height, int depth, int compression, const Bytes& table, const Bytes& pixels) {
    Bytes b{'B', 'M'};
    const auto offset = static_cast<uint32_t>(14 + 40 + table.size());
    putLe(b, offset + static_cast<uint32_t>(pixels.size()), 4);
    putLe(b, 0, 4);
    putLe(b, offset, 4);
    for (uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) putLe(b, v, 4);
    putLe(b, 1, 2);
    putLe(b, static_cast<uint32_t>(depth), 2);
    for (uint32_t v : {static_cast<uint32_t>(compression), static_cast<uint32_t>(pixels.size()), 2835u, 2835u, 0u, 0u})
        putLe(b, v, 4);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

}  // namespace

// Bitmaps other readers read and we used to refuse or misread: 32-bit masks
// that do not fall on bytes, RLE4 runs of odd lengths and odd delta steps,
// and an 8-bit table shorter than 256 entries with no colour count.
TEST_F(Reference, UnusualBitmapsDecodeToTheReferencePixels) {
    struct Case {
        std::string name;
        Bytes file;
        int tolerance;
    };
    std::vector<Case> cases;
    // 32 bits: channels of 10 and of 7 bits. ImageMagick widens them to 8
    // bits by scaling, we by their top bits: full red is 254 there, 255 here.
    for (auto [bits, tolerance] : {std::pair{10, 2}, std::pair{7, 2}}) {
        const uint32_t top = (1u << bits) - 1;
        Bytes masks, pixels;
        for (int c = 2; c >= 0; --c) putLe(masks, top << (bits * c), 4);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                const uint32_t r = top * x / 8, g = top * y / 4, b = (top * (x + y)) / 12;
                putLe(pixels, r << (2 * bits) | g << bits | b, 4);
            }
        cases.push_back({"masks-" + std::to_string(bits) + ".bmp", bitmap(9, 5, 32, 3, masks, pixels), tolerance});
    }
    Bytes grays;
    for (int i = 0; i < 16; ++i) grays.insert(grays.end(), {uint8_t(i * 17), uint8_t(255 - i * 16), uint8_t(i * 9), 0});
    // RLE4, 11 x 3: odd encoded runs, an odd absolute run, odd delta steps
    // (rows the deltas skip keep colour 0, as in every reader).
    // clang-format off
    const Bytes rle{3, 0x12, 0, 3, 0x56, 0x70, 5, 0x34, 0, 0,                    // bottom row
                    0, 2, 3, 0, 1, 0xA0, 0, 5, 0xBC, 0xDE, 0xF0, 0, 2, 0x11, 0, 0,  // middle row
                    2, 0x11, 0, 2, 1, 0, 7, 0x2F, 0, 1};                            // top row
    // clang-format on
    cases.push_back({"rle4-odd.bmp", bitmap(11, 3, 4, 2, grays, rle), 0});
    // 8 bits, four table entries before the pixels, colours used 0.
    Bytes pixels8;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) pixels8.push_back(static_cast<uint8_t>((x / 3 + y) % 4));
    cases.push_back({"short-table.bmp", bitmap(40, 30, 8, 0, Bytes(grays.begin(), grays.begin() + 16), pixels8), 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.name, c.file);
        std::optional<ImageList> loaded = loadOrFail(path(c.name));
        if (!loaded) continue;
        EXPECT_TRUE(sameRgba(toRgba(*(*loaded)[0]), referenceRgba(path(c.name)), true, c.tolerance));
    }
}

// A 5-6-5 image written as a bitmap keeps every bit of its channels: read
// back by ImageMagick and taken to 5 and 6 bits again, each pixel is the
// one written.
TEST_F(Reference, SixteenBitBitmapsWeWriteKeepTheirChannels) {
    auto image = make<ImageData>(61, 53, 16, make<PaletteData>(0xF800, 0x07E0, 0x001F));
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            image->setPixel(x, y, (x * 31 / 60) << 11 | ((x + y) % 64) << 5 | (y * 31 / 52));
    writeFile("w565.bmp", save({image}, 0));
    const Bytes ref = referenceRgba(path("w565.bmp"));
    ASSERT_EQ(ref.size(), static_cast<size_t>(image->width) * image->height * 4);
    int wrong = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const uint8_t* p = ref.data() + (static_cast<size_t>(y) * image->width + x) * 4;
            const int back = std::lround(p[0] * 31 / 255.0) << 11 | std::lround(p[1] * 63 / 255.0) << 5 |
                             std::lround(p[2] * 31 / 255.0);
            wrong += back != image->getPixel(x, y);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Reference, IconsFromIcotoolDecodeWithTheirMasks) {
    sh("convert -size 16x16 gradient:yellow-navy -colors 2 -type palette -alpha set -fill none -draw 'rectangle 0,0 "
       "5,5' " +
       path("a.png"));
    sh("convert -size 32x32 plasma:fractal -seed 5 -colors 16 " + path("b.png"));
    sh("convert -size 48x48 plasma:fractal -seed 6 -colors 200 " + path("c.png"));
    sh("convert -size 24x24 gradient:red-green -alpha set -fill none -draw 'circle 12,12 12,4' " + path("d.png"));
    sh("icotool -c -o " + path("set.ico") + " -b 1 " + path("a.png") + " -b 4 " + path("b.png") + " -b 8 " +
       path("c.png") + " -b 32 " + path("d.png"));
    ImageList images = load(readFile(path("set.ico")));
    ASSERT_EQ(images.size(), 4u);
    const int depths[] = {1, 4, 8, 32};
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(images[i]->type, 3);
        EXPECT_EQ(images[i]->depth, depths[i]);
        EXPECT_EQ(images[i]->maskPad, 2);
        // The 32-bit image keeps its colours; its transparency comes from the
        // mask (alpha data is not produced), so alpha is compared as 0/255.
        Bytes ref = referenceRgba(path("set.ico"), int(i));
        for (size_t k = 3; k < ref.size(); k += 4) ref[k] = ref[k] < 128 ? 0 : 255;
        EXPECT_TRUE(sameRgba(toRgba(*images[i]), ref));
    }
}

TEST_F(Reference, IconsWithPngEntriesOpenAndOur256PixelIconsReadBack) {
    // As most icon files made today: small BMP entries and a 256-pixel PNG.
    sh("convert -size 32x32 plasma:fractal -seed 3 -colors 16 " + path("s.png"));
    sh("convert -size 256x256 gradient:red-blue -alpha set -fill none -draw 'circle 128,128 128,40' " +
       path("big.png"));
    sh("icotool -c -o " + path("vista.ico") + " -b 4 " + path("s.png") + " -r " + path("big.png"));
    ImageList images = load(readFile(path("vista.ico")));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1]->width, 256);
    EXPECT_EQ(images[1]->type, 3);
    EXPECT_TRUE(sameRgba(toRgba(*images[1]), referenceRgba(path("vista.ico"), 1)));

    // Ours, 256 pixels with alpha: listed at that size, and its fourth bytes
    // read as the image's alpha by ImageMagick and by us.
    Ref<ImageData> rgba = load(readFile(path("big.png")))[0];
    ASSERT_EQ(rgba->depth, 24);
    ASSERT_FALSE(rgba->alphaData.empty());
    auto icon = make<ImageData>(256, 256, 32, make<PaletteData>(0xFF00, 0xFF0000, 0xFF000000));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) icon->setPixel(x, y, rgba->getPixel(x, y) << 8);
    icon->alphaData = rgba->alphaData;
    writeFile("w256.ico", save({icon}, 3));
    Bytes listing = run("icotool -l " + path("w256.ico"));
    EXPECT_NE(std::string(listing.begin(), listing.end()).find("--width=256 --height=256"), std::string::npos);
    EXPECT_TRUE(sameRgba(toRgba(*icon), referenceRgba(path("w256.ico"))));
    EXPECT_EQ(load(readFile(path("w256.ico")))[0]->width, 256);
}

// Icons we write from images with alpha keep their transparency in other
// readers: the mask leaves out pixels more than half transparent, and 32-bit
// entries carry the alpha itself.
TEST_F(Reference, IconsWeWriteFromImagesWithAlphaKeepTheirTransparency) {
    sh("convert -size 32x20 plasma:fractal -seed 4 -colors 200 -type palette " + path("pal.png"));
    Ref<ImageData> pal = load(readFile(path("pal.png")))[0];
    std::vector<graphics::RGB> colors = pal->palette->colors;
    colors.resize(256, graphics::RGB(0, 0, 0));
    auto eight = ImageData::createFull({.width = pal->width,
                                        .height = pal->height,
                                        .depth = 8,
                                        .palette = make<PaletteData>(colors),
                                        .data = pal->data});
    auto rgb = make<ImageData>(32, 20, 24, make<PaletteData>(0xFF0000, 0xFF00, 0xFF));
    auto rgb32 = make<ImageData>(32, 20, 32, make<PaletteData>(0xFF00, 0xFF0000, 0xFF000000));
    // Alpha rising from left to right, and a clear disc in the middle.
    Bytes alpha;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x) {
            const graphics::RGB c = pal->palette->getRGB(pal->getPixel(x, y));
            rgb->setPixel(x, y, c.red << 16 | c.green << 8 | c.blue);
            rgb32->setPixel(x, y, c.blue << 24 | c.green << 16 | c.red << 8);
            const bool disc = (x - 16) * (x - 16) + (y - 10) * (y - 10) < 25;
            alpha.push_back(disc ? 0 : static_cast<uint8_t>(x * 255 / 31));
        }
    for (const auto& image : {eight, rgb, rgb32}) {
        SCOPED_TRACE(image->depth);
        image->alphaData = alpha;
        const std::string icon = "a" + std::to_string(image->depth) + ".ico";
        writeFile(icon, save({image}, 3));
        Bytes expected = toRgba(*image);
        if (image->depth != 32)
            for (size_t k = 3; k < expected.size(); k += 4) expected[k] = expected[k] < 128 ? 0 : 255;
        EXPECT_TRUE(sameRgba(referenceRgba(path(icon)), expected));
        sh("icotool -x -o " + path("x.png") + " " + path(icon));
        EXPECT_TRUE(sameRgba(referenceRgba(path("x.png")), expected));
    }
}

TEST_F(Reference, WhatWeWriteReadsBackInImageMagick) {
    sh("convert -size 29x17 plasma:fractal -seed 9 -colors 60 -type palette " + path("pal.png"));
    sh("convert -size 29x17 plasma:fractal -seed 9 -type truecolor " + path("rgb.png"));
    sh("convert -size 29x17 plasma:fractal -seed 9 -colors 12 -type palette " + path("pal16.png"));
    Ref<ImageData> pal = load(readFile(path("pal.png")))[0];
    Ref<ImageData> rgb = load(readFile(path("rgb.png")))[0];
    Ref<ImageData> pal16 = load(readFile(path("pal16.png")))[0];
    // pal16 is an 8-bit image with 12 colours: make a 4-bit copy for RLE4.
    auto four = make<ImageData>(pal16->width, pal16->height, 4, pal16->palette);
    for (int y = 0; y < four->height; ++y)
        for (int x = 0; x < four->width; ++x) four->setPixel(x, y, pal16->getPixel(x, y));
    auto mono = make<ImageData>(pal->width, pal->height, 1,
                                make<PaletteData>(std::vector<graphics::RGB>{{10, 20, 30}, {200, 210, 220}}));
    for (int y = 0; y < mono->height; ++y)
        for (int x = 0; x < mono->width; ++x) mono->setPixel(x, y, pal->getPixel(x, y) & 1);
    // An RGBA image: the truecolour one with alpha growing left to right.
    auto rgba = rgb->clone();
    rgba->alphaData.assign(static_cast<size_t>(rgba->width) * rgba->height, 0);
    for (int y = 0; y < rgba->height; ++y)
        for (int x = 0; x < rgba->width; ++x) rgba->alphaData[y * rgba->width + x] = static_cast<uint8_t>(x * 255 / 28);

    struct Case {
        std::string name;
        Ref<ImageData> image;
        int format;
    };
    const Case cases[] = {
        {"w-pal.png", pal, 5},    {"w-rgb.png", rgb, 5},     {"w-rgba.png", rgba, 5}, {"w-pal.gif", pal, 2},
        {"w-mono.gif", mono, 2},  {"w-mono.bmp", mono, 0},   {"w-mono.png", mono, 5}, {"w-pal.bmp", pal, 0},
        {"w-rle8.bmp", pal, 1},   {"w-rle4.bmp", four, 1},   {"w-rgb.bmp", rgb, 0},   {"w-os2.bmp", pal, 7},
        {"w-os2-4.bmp", four, 7}, {"w-os2-rgb.bmp", rgb, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.name, save({c.image}, c.format));
        EXPECT_TRUE(sameRgba(toRgba(*c.image), referenceRgba(path(c.name))));
        // And our own reader agrees.
        EXPECT_TRUE(sameRgba(toRgba(*load(readFile(path(c.name)))[0]), toRgba(*c.image)));
    }
    // An icon: 8-bit with 256 palette entries and a transparent pixel.
    std::vector<graphics::RGB> colors = pal->palette->colors;
    colors.resize(256, graphics::RGB(0, 0, 0));
    auto icon = ImageData::createFull({.width = pal->width,
                                       .height = pal->height,
                                       .depth = 8,
                                       .palette = make<PaletteData>(colors),
                                       .data = pal->data,
                                       .transparentPixel = pal->getPixel(0, 0)});
    writeFile("w.ico", save({icon}, 3));
    Bytes listing = run("icotool -l " + path("w.ico"));
    EXPECT_NE(std::string(listing.begin(), listing.end()).find("--bit-depth=8"), std::string::npos);
    Bytes ref = referenceRgba(path("w.ico"));
    EXPECT_TRUE(sameRgba(toRgba(*icon), ref));
}

}  // namespace

// --- TIFF -----------------------------------------------------------------------------

class TiffReference : public Reference {
protected:
    void SetUp() override {
        for (const char* tool : {"tiffcp", "tiffinfo"})
            if (!haveTool(tool)) {
                if (inCi())
                    FAIL() << "reference missing in CI: " << tool << " (scripts/setup.sh installs libtiff-tools)";
                GTEST_SKIP() << "reference missing: " << tool << " (scripts/setup.sh installs libtiff-tools)";
            }
        Reference::SetUp();
    }
};

TEST_F(TiffReference, EveryTiffcpVariantDecodesToTheReferencePixels) {
    struct Kind {
        const char* name;
        const char* convert;
        bool bilevel;
    };
    const Kind kinds[] = {
        {"bilevel", "-monochrome -type bilevel -depth 1", true},
        {"gray", "-colorspace gray -type grayscale -depth 8", false},
        {"palette", "-colors 16 -type palette -depth 8", false},
        {"rgb", "-type truecolor -depth 8", false},
    };
    int decoded = 0;
    for (int width : {1, 7, 17, 333})
        for (const auto& kind : kinds) {
            const std::string base = std::string(kind.name) + "-" + std::to_string(width);
            sh("convert -size " + std::to_string(width) + "x11 plasma:fractal -seed 5 -alpha off " + kind.convert +
               " -compress None " + path(base + ".tif"));
            std::vector<std::string> codings{"none", "packbits"};
            if (kind.bilevel) codings.push_back("g3:1d");
            for (const auto& coding : codings) {
                const std::string file = path(base + "-" + coding.substr(0, 4) + ".tif");
                SCOPED_TRACE(file);
                // Three rows per strip, so the last strip is shorter than the others.
                sh("tiffcp -r 3 -c " + coding + " " + path(base + ".tif") + " " + file);
                std::optional<ImageList> loaded = loadOrFail(file);
                if (!loaded) continue;
                ASSERT_EQ(loaded->size(), 1u);
                EXPECT_EQ((*loaded)[0]->type, 6);
                EXPECT_TRUE(sameRgba(toRgba(*(*loaded)[0]), referenceRgba(file)));
                ++decoded;
            }
        }
    EXPECT_EQ(decoded, 4 * 9);
}

// Colour samples in separate planes, and strips written least significant
// bit first, by tiffcp; each decodes to the pixels libtiff reads.
TEST_F(TiffReference, SeparatePlanesAndReversedBitOrderDecodeToTheReferencePixels) {
    struct Kind {
        const char* name;
        const char* convert;
        std::vector<std::string> codings;
        std::vector<std::string> layouts;  // tiffcp makes planes only of several samples
    };
    const Kind kinds[] = {
        {"bilevel", "-monochrome -type bilevel -depth 1", {"none", "packbits", "g3:1d"}, {"-f lsb2msb"}},
        {"gray", "-colorspace gray -type grayscale -depth 8", {"none", "packbits"}, {"-f lsb2msb"}},
        {"rgb",
         "-type truecolor -depth 8",
         {"none", "packbits"},
         {"-f lsb2msb", "-p separate", "-p separate -f lsb2msb"}},
    };
    int made = 0, decoded = 0;
    for (int width : {7, 333})
        for (const auto& kind : kinds) {
            const std::string base = std::string(kind.name) + "-" + std::to_string(width);
            sh("convert -size " + std::to_string(width) + "x11 plasma:fractal -seed 5 -alpha off " + kind.convert +
               " -compress None " + path(base + ".tif"));
            for (const auto& coding : kind.codings)
                for (const std::string& layout : kind.layouts) {
                    const std::string file = path(base + "-" + std::to_string(made++) + ".tif");
                    SCOPED_TRACE(file + " " + layout);
                    sh("tiffcp -r 3 -c " + coding + " " + layout + " " + path(base + ".tif") + " " + file);
                    // The file is laid out as asked.
                    const Bytes info = run("tiffinfo " + file + " 2>/dev/null");
                    const std::string text(info.begin(), info.end());
                    if (layout.find("lsb2msb") != std::string::npos) {
                        EXPECT_NE(text.find("FillOrder: lsb-to-msb"), std::string::npos) << text;
                    }
                    if (layout.find("separate") != std::string::npos) {
                        EXPECT_NE(text.find("separate image planes"), std::string::npos) << text;
                    }
                    std::optional<ImageList> loaded = loadOrFail(file);
                    if (!loaded) continue;
                    ASSERT_EQ(loaded->size(), 1u);
                    EXPECT_TRUE(sameRgba(toRgba(*(*loaded)[0]), referenceRgba(file)));
                    ++decoded;
                }
        }
    EXPECT_EQ(decoded, 2 * (3 + 2 + 6));
}

TEST_F(TiffReference, WhatWeWriteReadsBackInTiffinfoAndImageMagick) {
    sh("convert -size 333x17 plasma:fractal -seed 9 -alpha off -type truecolor " + path("rgb.png"));
    Ref<ImageData> src = load(readFile(path("rgb.png")))[0];
    auto made = [&](int depth, Ref<PaletteData> palette, auto pixel) {
        auto img = ImageData::createFull(
            {.width = src->width, .height = src->height, .depth = depth, .palette = palette, .scanlinePad = 1});
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x) img->setPixel(x, y, pixel(src->palette->getRGB(src->getPixel(x, y))));
        return img;
    };
    auto levels = [](int n) {
        std::vector<graphics::RGB> c;
        for (int i = 0; i < n; ++i) c.emplace_back(i * 255 / (n - 1), (i * 37) % 256, 255 - i * 255 / (n - 1));
        return make<PaletteData>(std::move(c));
    };
    auto bw = make<PaletteData>(std::vector<graphics::RGB>{{255, 255, 255}, {0, 0, 0}});
    struct Case {
        std::string name;
        Ref<ImageData> image;
    };
    const Case cases[] = {
        {"w-mono.tif", made(1, bw, [](graphics::RGB c) { return c.red > 128 ? 1 : 0; })},
        {"w-4.tif", made(4, levels(16), [](graphics::RGB c) { return c.green >> 4; })},
        {"w-8.tif", made(8, levels(256), [](graphics::RGB c) { return c.blue; })},
        // Blue in the high byte of the pixel: the file is red, green, blue all the same.
        {"w-bgr.tif", made(24, make<PaletteData>(0xFF, 0xFF00, 0xFF0000),
                           [](graphics::RGB c) { return c.blue << 16 | c.green << 8 | c.red; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.name, save({c.image}, ImageData::IMAGE_TIFF));
        sh("tiffinfo -D " + path(c.name) + " >/dev/null 2>" + path("tiffinfo.err"));
        EXPECT_TRUE(readFile(path("tiffinfo.err")).empty());
        EXPECT_TRUE(sameRgba(toRgba(*c.image), referenceRgba(path(c.name))));
    }
}

// --- JPEG -----------------------------------------------------------------------------

TEST_F(Reference, GoJpegSamplesHeadersGiveTheirSizeSamplingAndScanKind) {
    int read = 0;
    for (auto& e : fs::directory_iterator(std::string(goTestdata) + "/testdata")) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".jpeg") continue;
        SCOPED_TRACE(name);
        jpeg_decompress_struct c;
        c.input_stream = make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(readFile(e.path())));
        JPEGDecoder::readHeader(c);
        // The size of the PNG made from the same picture.
        const std::string png = name.rfind("video-005", 0) == 0 ? "video-005.gray.png" : "video-001.png";
        Ref<ImageData> ref = load(readFile(std::string(goTestdata) + "/testdata/" + png))[0];
        EXPECT_EQ(c.image_width, ref->width);
        EXPECT_EQ(c.image_height, ref->height);
        EXPECT_EQ(c.progressive_mode, name.find(".progress") != std::string::npos);  // also ".dc.progression"
        EXPECT_EQ(c.num_components, name.find("gray") != std::string::npos   ? 1
                                    : name.find("cmyk") != std::string::npos ? 4
                                                                             : 3);
        // Chroma subsampling named in the file name, as luma factors.
        const std::pair<const char*, std::pair<int, int>> sampling[] = {
            {".444", {1, 1}}, {".422", {2, 1}}, {".420", {2, 2}}, {".440", {1, 2}}, {".411", {4, 1}}, {".410", {4, 2}}};
        for (const auto& [tag, hv] : sampling)
            if (name.find(tag) != std::string::npos) {
                EXPECT_EQ(c.comp_info[0].h_samp_factor, hv.first);
                EXPECT_EQ(c.comp_info[0].v_samp_factor, hv.second);
            }
        ++read;
    }
    EXPECT_GE(read, 20);
}

namespace {

// djpeg's decode (integer inverse DCT) as RGBA; empty when it fails.
Bytes djpegRgba(const std::string& file, const std::string& options = "") {
    Bytes pnm = run("djpeg -dct int " + options + " -pnm '" + file + "' 2>/dev/null");
    // P5 or P6, width, height, maxval 255, one whitespace byte, samples.
    size_t at = 0;
    auto token = [&]() {
        while (at < pnm.size() && std::isspace(pnm[at])) ++at;
        size_t start = at;
        while (at < pnm.size() && !std::isspace(pnm[at])) ++at;
        return std::string(pnm.begin() + static_cast<long>(start), pnm.begin() + static_cast<long>(at));
    };
    const std::string magic = token();
    const int w = std::atoi(token().c_str()), h = std::atoi(token().c_str());
    (void)token();
    ++at;
    const size_t channels = magic == "P6" ? 3 : 1;
    if ((magic != "P5" && magic != "P6") || pnm.size() < at + channels * static_cast<size_t>(w) * h) return {};
    Bytes out;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        const uint8_t* s = pnm.data() + at + i * channels;
        if (channels == 1)
            out.insert(out.end(), {s[0], s[0], s[0], 255});
        else
            out.insert(out.end(), {s[0], s[1], s[2], 255});
    }
    return out;
}

struct Agreement {
    size_t samples = 0, over = 0;
    int maxDiff = 0;
};

// How many colour samples differ by more than `tolerance`.
Agreement agreement(const Bytes& ours, const Bytes& ref, int tolerance = 2) {
    Agreement a;
    if (ours.size() != ref.size()) {
        a.over = a.samples = std::max<size_t>(1, ref.size());
        return a;
    }
    for (size_t i = 0; i < ours.size(); ++i) {
        if (i % 4 == 3) continue;
        const int d = std::abs(ours[i] - ref[i]);
        ++a.samples;
        a.maxDiff = std::max(a.maxDiff, d);
        if (d > tolerance) ++a.over;
    }
    return a;
}

}  // namespace

// Every Go sample decodes as djpeg decodes it. The 4:4:0 files are compared
// with djpeg's plain upsampling: this decoder replicates rows for a
// vertical-only ratio, where djpeg interpolates. The truncated progressive
// file is smoothed by both, with slightly different filters.
TEST_F(Reference, GoJpegSamplesDecodeAsDjpegDoes) {
    if (!haveTool("djpeg")) {
        if (inCi()) FAIL() << "djpeg missing in CI (scripts/setup.sh installs libjpeg-turbo-progs)";
        GTEST_SKIP() << "djpeg missing";
    }
    int compared = 0;
    for (auto& e : fs::directory_iterator(std::string(goTestdata) + "/testdata")) {
        if (e.path().extension() != ".jpeg") continue;
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        if (name.find("cmyk") != std::string::npos) {
            EXPECT_EQ(errorCode([&] { (void)load(readFile(e.path())); }), KIT::ERROR_INVALID_IMAGE);
            continue;
        }
        Ref<ImageData> image = load(readFile(e.path()))[0];
        EXPECT_EQ(image->depth, name.find("gray") != std::string::npos ? 8 : 24);
        const bool vertical = name.find(".440") != std::string::npos;
        const Bytes ref = vertical ? djpegRgba(e.path().string(), "-nosmooth") : djpegRgba(e.path().string());
        ASSERT_FALSE(ref.empty());
        const Agreement a = agreement(toRgba(*image), ref);
        if (name.find("truncated") != std::string::npos) {
            EXPECT_LE(a.over * 1000, a.samples) << a.over << " of " << a.samples;
        } else {
            EXPECT_EQ(a.maxDiff, 0);
        }
        ++compared;
    }
    EXPECT_GE(compared, 23);
}

// The truncated progressive file gives the picture decoded so far, as Go's
// own decode of it shows.
TEST_F(Reference, TruncatedProgressiveGoSampleMatchesItsPng) {
    const std::string base = std::string(goTestdata) + "/testdata/video-001.progressive.truncated";
    Ref<ImageData> image = load(readFile(base + ".jpeg"))[0];
    const Agreement a = agreement(toRgba(*image), referenceRgba(base + ".png"));
    EXPECT_EQ(a.over, 0u) << "largest difference " << a.maxDiff;
}

namespace {

// A smooth picture with some detail: gradients and a slow wave per channel.
Bytes picture(int w, int h) {
    Bytes rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double wave = 30 * std::sin((x + 2 * y) / 8.0);
            rgb.push_back(static_cast<uint8_t>(std::clamp(30 + 180 * x / std::max(w, 1) + wave, 0.0, 255.0)));
            rgb.push_back(static_cast<uint8_t>(std::clamp(200 - 150 * y / std::max(h, 1) + wave / 2, 0.0, 255.0)));
            rgb.push_back(static_cast<uint8_t>(100 + 60 * std::cos((x - y) / 9.0)));
        }
    return rgb;
}

Bytes ppm(int w, int h, const Bytes& rgb) {
    const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    Bytes b(head.begin(), head.end());
    b.insert(b.end(), rgb.begin(), rgb.end());
    return b;
}

// A 24-bit image holding the picture.
Ref<ImageData> image24(int w, int h, const Bytes& rgb) {
    auto image = make<ImageData>(w, h, 24, make<graphics::PaletteData>(0xFF0000, 0xFF00, 0xFF));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = rgb.data() + 3 * (static_cast<size_t>(y) * w + x);
            image->setPixel(x, y, p[0] << 16 | p[1] << 8 | p[2]);
        }
    return image;
}

double psnr(const Bytes& rgba, const Bytes& rgb) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0, j = 0; i < rgba.size() && j < rgb.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = double(rgba[i]) - rgb[j++];
        sum += d * d;
        ++n;
    }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

}  // namespace

// Files cjpeg makes (qualities, samplings, restart intervals, progressive
// and non-interleaved scans, gray) at widths 1, 7, 17 and 333 decode as
// djpeg decodes them.
TEST_F(Reference, CjpegFilesDecodeAsDjpegDoes) {
    if (!haveTool("cjpeg") || !haveTool("djpeg")) {
        if (inCi()) FAIL() << "cjpeg/djpeg missing in CI (scripts/setup.sh installs libjpeg-turbo-progs)";
        GTEST_SKIP() << "cjpeg/djpeg missing";
    }
    writeFile("separate.scans", {'0', ';', '1', ';', '2', ';', '\n'});
    const std::string variants[] = {
        "-quality 10",
        "-quality 100 -sample 1x1",
        "-quality 50 -sample 2x1",
        "-quality 75 -sample 2x2 -restart 1",
        "-quality 90 -sample 2x2 -restart 3B",
        "-quality 80 -sample 4x1",
        "-progressive -quality 85",
        "-progressive -sample 1x1 -restart 2B",
        "-quality 70 -sample 1x1 -scans " + path("separate.scans"),
        "-quality 60 -grayscale",
        "-progressive -grayscale",
        "-optimize -quality 95",
    };
    for (int w : {1, 7, 17, 333}) {
        const int h = 23;
        writeFile("in.ppm", ppm(w, h, picture(w, h)));
        for (const std::string& options : variants) {
            SCOPED_TRACE(std::to_string(w) + " " + options);
            sh("cjpeg -dct int " + options + " -outfile " + path("out.jpg") + " " + path("in.ppm"));
            std::optional<ImageList> loaded = loadOrFail(path("out.jpg"));
            if (!loaded) continue;
            const Agreement a = agreement(toRgba(*(*loaded)[0]), djpegRgba(path("out.jpg")));
            EXPECT_EQ(a.maxDiff, 0) << a.over << " of " << a.samples;
        }
    }
}

// A camera-sized progressive picture without subsampling (48 Mpx: 144 MB of
// pixels and 288 MB of coefficients) opens, and as djpeg shows it.
TEST_F(Reference, CameraSizedProgressivePictureDecodesAsDjpegDoes) {
    if (!haveTool("cjpeg") || !haveTool("djpeg")) {
        if (inCi()) FAIL() << "cjpeg/djpeg missing in CI (scripts/setup.sh installs libjpeg-turbo-progs)";
        GTEST_SKIP() << "cjpeg/djpeg missing";
    }
    constexpr int W = 8000, H = 6000;
    {
        Bytes rgb(size_t(W) * H * 3);
        for (size_t i = 0, y = 0; y < H; ++y)
            for (size_t x = 0; x < W; ++x) {
                rgb[i++] = static_cast<uint8_t>(x / 32);
                rgb[i++] = static_cast<uint8_t>(y / 24);
                rgb[i++] = static_cast<uint8_t>((x ^ y) & 0x3F);
            }
        writeFile("camera.ppm", ppm(W, H, rgb));
    }
    sh("cjpeg -dct int -progressive -sample 1x1 -outfile " + path("camera.jpg") + " " + path("camera.ppm"));
    fs::remove(path("camera.ppm"));
    std::optional<ImageList> loaded = loadOrFail(path("camera.jpg"));
    ASSERT_TRUE(loaded);
    const ImageData& image = *(*loaded)[0];
    ASSERT_EQ(image.width, W);
    ASSERT_EQ(image.height, H);
    const Bytes expected = djpegRgba(path("camera.jpg"));
    ASSERT_EQ(expected.size(), size_t(W) * H * 4);
    int differing = 0;
    for (int y = 0; y < H; y += 37)
        for (int x = 0; x < W; x += 31) {
            const graphics::RGB c = image.palette->getRGB(image.getPixel(x, y));
            const uint8_t* e = &expected[(size_t(y) * W + x) * 4];
            if (c.red != e[0] || c.green != e[1] || c.blue != e[2]) ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// What we write decodes in djpeg to the same size, close to the source.
TEST_F(Reference, JpegWeWriteDecodesInDjpeg) {
    if (!haveTool("djpeg")) {
        if (inCi()) FAIL() << "djpeg missing in CI (scripts/setup.sh installs libjpeg-turbo-progs)";
        GTEST_SKIP() << "djpeg missing";
    }
    const std::pair<int, int> sizes[] = {{1, 1}, {17, 1}, {1, 17}, {7, 9}, {16, 16}, {333, 41}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Bytes rgb = picture(w, h);
        writeFile("ours.jpg", save({image24(w, h, rgb)}, ImageData::IMAGE_JPEG));
        const Bytes decoded = djpegRgba(path("ours.jpg"));
        ASSERT_EQ(decoded.size(), static_cast<size_t>(w) * h * 4);
        EXPECT_GE(psnr(decoded, rgb), 30.0);
        // And our own decoder agrees with djpeg on it.
        EXPECT_EQ(agreement(toRgba(*load(readFile(path("ours.jpg")))[0]), decoded).maxDiff, 0);
    }
}

// At quality 75 our files are as close to the picture as cjpeg's at quality
// 75 (the same standard tables and sampling), on photograph-like pictures:
// fractal noise, which falls off with frequency as photographs do, sharp and
// softened, and the smooth test picture.
TEST_F(Reference, JpegAtQuality75IsAsGoodAsCjpegs) {
    if (!haveTool("cjpeg") || !haveTool("djpeg")) {
        if (inCi()) FAIL() << "cjpeg/djpeg missing in CI (scripts/setup.sh installs libjpeg-turbo-progs)";
        GTEST_SKIP() << "cjpeg/djpeg missing";
    }
    const std::pair<std::string, std::string> pictures[] = {
        {"fractal", "-seed 3 plasma:fractal"},
        {"soft fractal", "-seed 8 plasma:fractal -blur 0x1.5"},
        {"coloured fractal", "-seed 21 plasma:red-yellow -blur 0x0.7"},
    };
    const int w = 160, h = 120;
    std::vector<std::pair<std::string, Bytes>> rgbs;
    for (const auto& [name, how] : pictures) {
        sh("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " " + how + " -alpha off -type truecolor " +
           path("photo.png"));
        const Bytes rgba = toRgba(*load(readFile(path("photo.png")))[0]);
        Bytes rgb;
        for (size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3) rgb.push_back(rgba[i]);
        rgbs.emplace_back(name, std::move(rgb));
    }
    rgbs.emplace_back("smooth", picture(w, h));
    for (const auto& [name, rgb] : rgbs) {
        SCOPED_TRACE(name);
        writeFile("photo.ppm", ppm(w, h, rgb));
        sh("cjpeg -quality 75 -dct int -outfile " + path("theirs.jpg") + " " + path("photo.ppm"));
        writeFile("ours.jpg", save({image24(w, h, rgb)}, ImageData::IMAGE_JPEG));
        const double theirs = psnr(djpegRgba(path("theirs.jpg")), rgb);
        const double ours = psnr(djpegRgba(path("ours.jpg")), rgb);
        EXPECT_NEAR(ours, theirs, 0.5) << "ours " << ours << " dB, cjpeg " << theirs << " dB";
    }
}

// On smooth pictures, where rounding shows most, our files at quality 75
// are as close to the picture as cjpeg's and no larger: a grey ramp with a
// gentle wave, and the smooth colour picture, at a size that is not a
// whole number of blocks.
TEST_F(Reference, JpegOfSmoothPicturesIsAsGoodAndAsSmallAsCjpegs) {
    if (!haveTool("cjpeg") || !haveTool("djpeg")) {
        if (inCi()) FAIL() << "cjpeg/djpeg missing in CI (scripts/setup.sh installs libjpeg-turbo-progs)";
        GTEST_SKIP() << "cjpeg/djpeg missing";
    }
    const int w = 130, h = 67;
    Bytes grey;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto v = static_cast<uint8_t>(std::lround(60 + 120.0 * x / w + 25 * std::sin(y / 11.0)));
            grey.insert(grey.end(), {v, v, v});
        }
    const std::pair<std::string, Bytes> pictures[] = {{"grey", grey}, {"colour", picture(w, h)}};
    for (const auto& [name, rgb] : pictures) {
        SCOPED_TRACE(name);
        writeFile("smooth.ppm", ppm(w, h, rgb));
        sh("cjpeg -quality 75 -dct int -outfile " + path("theirs.jpg") + " " + path("smooth.ppm"));
        writeFile("ours.jpg", save({image24(w, h, rgb)}, ImageData::IMAGE_JPEG));
        const double theirs = psnr(djpegRgba(path("theirs.jpg")), rgb);
        const double ours = psnr(djpegRgba(path("ours.jpg")), rgb);
        EXPECT_GE(ours, theirs - 0.3) << "ours " << ours << " dB, cjpeg " << theirs << " dB";
        const size_t ourSize = readFile(path("ours.jpg")).size(), theirSize = readFile(path("theirs.jpg")).size();
        EXPECT_LE(ourSize, theirSize * 21 / 20) << "ours " << ourSize << " bytes, cjpeg " << theirSize;
    }
}

// Kinds of JPEG the decoder does not read (arithmetic coding, sequential
// and progressive, and four-component CMYK) are invalid images, as made by
// cjpeg and ImageMagick.
TEST_F(Reference, ArithmeticAndCmykJpegFilesAreInvalidImages) {
    if (!haveTool("cjpeg")) {
        if (inCi()) FAIL() << "cjpeg missing in CI (scripts/setup.sh installs libjpeg-turbo-progs)";
        GTEST_SKIP() << "cjpeg missing";
    }
    writeFile("in.ppm", ppm(40, 24, picture(40, 24)));
    sh("cjpeg -arithmetic -outfile " + path("arith.jpg") + " " + path("in.ppm"));
    sh("cjpeg -arithmetic -progressive -outfile " + path("arith-p.jpg") + " " + path("in.ppm"));
    sh("convert " + path("in.ppm") + " -colorspace CMYK " + path("cmyk.jpg"));
    const std::pair<const char*, int> files[] = {{"arith.jpg", 0xC9}, {"arith-p.jpg", 0xCA}, {"cmyk.jpg", 0xC0}};
    for (const auto& [name, frameMarker] : files) {
        SCOPED_TRACE(name);
        const Bytes b = readFile(path(name));
        // The file is of the kind named: its frame marker, and four components for CMYK.
        size_t sof = 0;
        for (size_t i = 2; i + 9 < b.size() && !sof; ++i)
            if (b[i] == 0xFF && b[i + 1] >= 0xC0 && b[i + 1] <= 0xCF && b[i + 1] != 0xC4 && b[i + 1] != 0xCC) sof = i;
        ASSERT_NE(sof, 0u);
        EXPECT_EQ(b[sof + 1], frameMarker);
        if (frameMarker == 0xC0) {
            EXPECT_EQ(b[sof + 9], 4);
        }
        EXPECT_EQ(errorCode([&] { (void)load(b); }), KIT::ERROR_INVALID_IMAGE);
    }
}

// Images one pixel wide or high keep their colour: the chroma of their
// partial 2 x 2 cells is the average of the pixels there.
TEST_F(Reference, OnePixelWideOrHighImagesKeepTheirColour) {
    for (auto [w, h] : {std::pair{1, 9}, std::pair{9, 1}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Bytes red;
        for (int i = 0; i < w * h; ++i) red.insert(red.end(), {200, 30, 40});
        writeFile("red.jpg", save({image24(w, h, red)}, ImageData::IMAGE_JPEG));
        const Bytes decoded = djpegRgba(path("red.jpg"));
        ASSERT_EQ(decoded.size(), static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < decoded.size(); i += 4) {
            EXPECT_NEAR(decoded[i], 200, 8);
            EXPECT_NEAR(decoded[i + 1], 30, 8);
            EXPECT_NEAR(decoded[i + 2], 40, 8);
        }
    }
}

// A progressive file read with a listener sends one event per scan, the
// last marked as the end; the final image is the one decoded without.
TEST_F(Reference, ProgressiveJpegSendsAnEventPerScan) {
    const Bytes file = readFile(std::string(goTestdata) + "/testdata/video-001.progressive.jpeg");
    int scans = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i) scans += file[i] == 0xFF && file[i + 1] == 0xDA;
    ASSERT_GT(scans, 1);
    graphics::ImageLoader loader;
    std::vector<std::pair<int, bool>> events;
    loader.addListener(
        [&](const graphics::ImageLoaderEvent& e) { events.emplace_back(e.incrementCount, e.endOfImage); });
    const Ref<ImageData> withEvents = load(file, &loader)[0];
    ASSERT_EQ(events.size(), static_cast<size_t>(scans));
    for (int i = 0; i < scans; ++i) {
        EXPECT_EQ(events[static_cast<size_t>(i)].first, i);
        EXPECT_EQ(events[static_cast<size_t>(i)].second, i == scans - 1);
    }
    EXPECT_EQ(withEvents->data, load(file)[0]->data);
}

// Before the AC scans arrive, the picture an event shows is smoothed. The
// sample is 4:4:4 and its first scan holds only the DC terms: without
// smoothing each 8 x 8 block of that picture would be flat (the inverse DCT
// of a lone DC term is constant, and nothing is upsampled). The first event
// is the file cut after its first scan, decoded alone, with most blocks
// graded instead.
TEST_F(Reference, ProgressiveJpegShownBeforeItsAcScansIsSmoothed) {
    const Bytes file = readFile(std::string(goTestdata) + "/testdata/video-001.progressive.jpeg");
    std::vector<size_t> scans;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) scans.push_back(i);
    ASSERT_GT(scans.size(), 2u);
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(scans[1]));
    cut.insert(cut.end(), {0xFF, 0xD9});

    graphics::ImageLoader loader;
    Ref<ImageData> first;
    loader.addListener([&](const graphics::ImageLoaderEvent& e) {
        if (!first) first = e.imageData;
    });
    (void)load(file, &loader);
    ASSERT_TRUE(first);
    const Bytes shown = toRgba(*first);
    EXPECT_EQ(shown, toRgba(*load(cut)[0]));

    // Whole 8 x 8 blocks whose samples are not all equal.
    const auto gradedBlocks = [w = first->width, h = first->height](const Bytes& rgba) {
        int graded = 0, blocks = 0;
        for (int by = 0; by + 8 <= h; by += 8)
            for (int bx = 0; bx + 8 <= w; bx += 8, ++blocks) {
                bool flat = true;
                for (int y = by; y < by + 8 && flat; ++y)
                    for (int x = bx; x < bx + 8 && flat; ++x)
                        for (size_t c = 0; c < 3; ++c)
                            flat = flat && rgba[(static_cast<size_t>(y) * w + x) * 4 + c] ==
                                               rgba[(static_cast<size_t>(by) * w + bx) * 4 + c];
                graded += !flat;
            }
        return std::pair{graded, blocks};
    };
    const auto [graded, blocks] = gradedBlocks(shown);
    EXPECT_GT(graded * 2, blocks) << graded << " of " << blocks;
}

// A file of very many scans sends events for the first ones and then only
// the final image, which is the one decoded without listeners.
TEST_F(Reference, ProgressiveJpegOfManyScansStopsSendingEventsForEachScan) {
    if (!haveTool("cjpeg")) {
        if (inCi()) FAIL() << "cjpeg missing in CI (scripts/setup.sh installs libjpeg-turbo-progs)";
        GTEST_SKIP() << "cjpeg missing";
    }
    // The DC of all three components, then AC bands of two coefficients:
    // 97 scans (cjpeg takes at most 100).
    std::string script = "0,1,2: 0-0, 0, 0;\n";
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k < 64; k += 2)
            script +=
                std::to_string(c) + ": " + std::to_string(k) + "-" + std::to_string(std::min(k + 1, 63)) + ", 0, 0;\n";
    writeFile("many.scans", Bytes(script.begin(), script.end()));
    writeFile("in.ppm", ppm(40, 24, picture(40, 24)));
    sh("cjpeg -progressive -scans " + path("many.scans") + " -outfile " + path("many.jpg") + " " + path("in.ppm"));
    const Bytes file = readFile(path("many.jpg"));
    graphics::ImageLoader loader;
    std::vector<std::pair<int, bool>> events;
    loader.addListener(
        [&](const graphics::ImageLoaderEvent& e) { events.emplace_back(e.incrementCount, e.endOfImage); });
    const Ref<ImageData> withEvents = load(file, &loader)[0];
    ASSERT_EQ(events.size(), static_cast<size_t>(JPEGDecoder::MaxProgressPasses));
    EXPECT_EQ(events[62], (std::pair{62, false}));
    EXPECT_EQ(events.back(), (std::pair{96, true}));  // increment = scan number - 1
    EXPECT_EQ(withEvents->data, load(file)[0]->data);
}

// Restart markers numbered one step ahead or behind: the decoder
// resynchronises as djpeg does.
TEST_F(Reference, MisnumberedRestartMarkersResynchroniseAsDjpegDoes) {
    if (!haveTool("cjpeg") || !haveTool("djpeg")) {
        if (inCi()) FAIL() << "cjpeg/djpeg missing in CI (scripts/setup.sh installs libjpeg-turbo-progs)";
        GTEST_SKIP() << "cjpeg/djpeg missing";
    }
    writeFile("in.ppm", ppm(64, 48, picture(64, 48)));
    sh("cjpeg -quality 80 -restart 1B -outfile " + path("r.jpg") + " " + path("in.ppm"));
    const Bytes good = readFile(path("r.jpg"));
    for (int step : {+1, -1, +4}) {
        SCOPED_TRACE(step);
        Bytes bad = good;
        int seen = 0;
        for (size_t i = 0; i + 1 < bad.size(); ++i)
            if (bad[i] == 0xFF && bad[i + 1] >= 0xD0 && bad[i + 1] <= 0xD7 && ++seen == 3) {
                bad[i + 1] = static_cast<uint8_t>(0xD0 + ((bad[i + 1] - 0xD0 + step) & 7));
                break;
            }
        ASSERT_EQ(seen, 3);
        writeFile("bad.jpg", bad);
        const Agreement a = agreement(toRgba(*load(bad)[0]), djpegRgba(path("bad.jpg")));
        EXPECT_EQ(a.maxDiff, 0);
    }
}
