// Decodes the same files with our codecs and with a reference in one run and
// prints the speed ratio (ours / reference; above 1 is faster): PNG against
// libpng, GIF against giflib, JPEG against libjpeg-turbo's library (SIMD on),
// BMP against a plain reader written here. All of them run in this process
// on files held in memory, and produce the whole image in memory.
//
//   bench-codecs [seconds-per-measurement [format [runs]]]   (format: PNG, GIF, BMP or JPEG; "" for all)
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <stdlib.h>
#include <unistd.h>

#include "kit/internal/image/FileFormat.h"
#include "kit/kithelper/ByteArrayInputStream.h"
#include "kit/kithelper/ByteArrayOutputStream.h"

using namespace kit;
using namespace kit::internal::image;
using Bytes = std::vector<uint8_t>;

namespace {

double seconds = 0.5;

Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Decodes per second, running the body until `seconds` have passed.
double rate(const std::function<void()>& body) {
    using clock = std::chrono::steady_clock;
    body();  // warm up
    int runs = 0;
    auto start = clock::now();
    double elapsed = 0;
    do {
        body();
        ++runs;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < seconds);
    return runs / elapsed;
}

// Reads the file in memory in place, as the reference libraries do (a
// ByteArrayInputStream would copy it first).
class MemoryInputStream : public kithelper::InputStream {
public:
    explicit MemoryInputStream(const Bytes& b) : b_(b) {}
    int read() override { return at_ < b_.size() ? b_[at_++] : -1; }
    int readRange(std::span<uint8_t> out, int offset, int length) override {
        checkRange(out, offset, length);
        if (length == 0) return 0;
        if (at_ >= b_.size()) return -1;
        size_t n = std::min<size_t>(static_cast<size_t>(length), b_.size() - at_);
        std::memcpy(out.data() + offset, b_.data() + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }
    int available() override { return static_cast<int>(b_.size() - at_); }
    void close() override {}

private:
    const Bytes& b_;
    size_t at_ = 0;
};

void ours(const Bytes& b) {
    graphics::ImageLoader loader;
    ImageList images = FileFormat::load(make<MemoryInputStream>(b), &loader);
    if (images.empty()) std::abort();
}

struct Mem {
    const Bytes* b;
    size_t at;
};

void libpng(const Bytes& b) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    Mem m{&b, 0};
    png_set_read_fn(png, &m, [](png_structp p, png_bytep out, png_size_t n) {
        auto* mem = static_cast<Mem*>(png_get_io_ptr(p));
        std::memcpy(out, mem->b->data() + mem->at, n);
        mem->at += n;
    });
    png_read_info(png, info);
    png_set_strip_16(png);  // as ours: 16-bit samples keep their high byte
    int passes = png_set_interlace_handling(png);
    (void)passes;
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    // The image's memory as a program would take it for pixels it is about
    // to write: not cleared first.
    auto pixels = std::make_unique_for_overwrite<png_byte[]>(rowBytes * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.get() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

void giflib(const Bytes& b) {
    Mem m{&b, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(
        &m,
        [](GifFileType* g, GifByteType* out, int n) {
            auto* mem = static_cast<Mem*>(g->UserData);
            int k = static_cast<int>(std::min<size_t>(n, mem->b->size() - mem->at));
            std::memcpy(out, mem->b->data() + mem->at, k);
            mem->at += k;
            return k;
        },
        &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) std::abort();
    DGifCloseFile(gif, &error);
}

Bytes saveAs(const Ref<ImageData>& image, int format) {
    graphics::ImageLoader loader;
    loader.data = {image};
    auto out = make<kithelper::ByteArrayOutputStream>();
    FileFormat::save(out, format, &loader);
    return out->toByteArray();
}

// libjpeg-turbo's library in this process (its SIMD code on, integer
// inverse DCT), the whole image decoded into memory as blue-green-red rows
// padded to 4 bytes, as ours gives it; the rows are copied out when `keep`.
Bytes turbojpegPixels(const Bytes& b, bool keep = true) {
    jpeg_decompress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    e.error_exit = [](j_common_ptr) { std::abort(); };
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, b.data(), static_cast<unsigned long>(b.size()));
    if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) std::abort();
    c.out_color_space = c.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_EXT_BGR;
    c.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&c);
    const size_t stride =
        (static_cast<size_t>(c.output_width) * static_cast<size_t>(c.output_components) + 3) & ~size_t{3};
    // Not cleared first: every byte is written (the padding too, below).
    auto pixels = std::make_unique_for_overwrite<uint8_t[]>(stride * c.output_height);
    std::vector<JSAMPROW> rows(c.output_height);
    for (JDIMENSION y = 0; y < c.output_height; ++y) {
        rows[y] = pixels.get() + y * stride;
        std::memset(rows[y] + stride - 4, 0, 4);
    }
    while (c.output_scanline < c.output_height)
        jpeg_read_scanlines(&c, rows.data() + c.output_scanline, c.output_height - c.output_scanline);
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return keep ? Bytes(pixels.get(), pixels.get() + stride * c.output_height) : Bytes{};
}

void turbojpeg(const Bytes& b) { (void)turbojpegPixels(b, false); }

// Our decode's rows, trimmed to the same padded length.
Bytes oursPixels(const Bytes& b) {
    graphics::ImageLoader loader;
    ImageList images = FileFormat::load(make<MemoryInputStream>(b), &loader);
    const ImageData& image = *images.at(0);
    const size_t row = (static_cast<size_t>(image.width) * static_cast<size_t>(image.depth) / 8 + 3) & ~size_t{3};
    Bytes out;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* p = image.data.data() + static_cast<size_t>(y) * static_cast<size_t>(image.bytesPerLine);
        out.insert(out.end(), p, p + row);
    }
    return out;
}

// A plain bitmap reader, the yardstick for ours: the headers, the colour
// table, then the rows copied top-down into padded rows (8, 24 and 32 bits
// uncompressed) or expanded from RLE8.
void plainBmp(const Bytes& b) {
    auto u16 = [&](size_t o) { return static_cast<uint32_t>(b[o] | b[o + 1] << 8); };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') std::abort();
    const size_t offset = u32(10), headerSize = u32(14);
    const int32_t width = static_cast<int32_t>(u32(18)), rawHeight = static_cast<int32_t>(u32(22));
    const uint32_t depth = u16(28), compression = u32(30);
    const bool bottomUp = rawHeight > 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(bottomUp ? rawHeight : -rawHeight);
    const size_t stride = (w * depth + 31) / 32 * 4;
    if (offset > b.size() || w == 0 || h == 0) std::abort();
    std::vector<std::array<uint8_t, 3>> palette;
    if (depth <= 8) {
        size_t colours = u32(46) ? u32(46) : size_t{1} << depth;
        for (size_t i = 0, at = 14 + headerSize; i < colours && at + 4 <= offset; ++i, at += 4)
            palette.push_back({b[at + 2], b[at + 1], b[at]});
    }
    Bytes pixels(stride * h);
    const uint8_t* src = b.data() + offset;
    const size_t available = b.size() - offset;
    auto rowAt = [&](size_t stored) { return pixels.data() + (bottomUp ? h - 1 - stored : stored) * stride; };
    if (compression == 0) {
        if (available < stride * h) std::abort();
        for (size_t y = 0; y < h; ++y) std::memcpy(rowAt(y), src + y * stride, stride);
    } else if (compression == 1 && depth == 8) {
        size_t x = 0, y = 0, i = 0;
        while (i + 1 < available && y < h) {
            const uint8_t n = src[i], v = src[i + 1];
            i += 2;
            if (n) {  // a run of n pixels of colour v
                const size_t k = std::min<size_t>(n, w - std::min(x, w));
                std::memset(rowAt(y) + x, v, k);
                x += n;
            } else if (v == 0) {  // end of line
                x = 0;
                ++y;
            } else if (v == 1) {  // end of bitmap
                break;
            } else if (v == 2) {  // delta
                if (i + 1 >= available) break;
                x += src[i];
                y += src[i + 1];
                i += 2;
            } else {  // v literal pixels, padded to a word
                if (i + v > available) break;
                const size_t k = std::min<size_t>(v, w - std::min(x, w));
                std::memcpy(rowAt(y) + x, src + i, k);
                x += v;
                i += (v + 1u) & ~1u;
            }
        }
    } else {
        std::abort();
    }
    if (pixels.empty() && palette.empty()) std::abort();
}

// Runs a shell command of the set-up; false when it fails.
bool sh(const std::string& command) { return std::system(command.c_str()) == 0; }

void writeFile(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A photograph-like picture as binary PPM (or PAM with alpha): smooth
// gradients and waves, hard-edged shapes, and per-pixel noise, so the
// codecs see the fine detail and texture of a real photograph. `phase`
// moves the waves and shapes (frames of an animation).
Bytes photo(int w, int h, bool alpha = false, int phase = 0) {
    const std::string head = alpha ? "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                                         "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                                   : "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    Bytes b(head.begin(), head.end());
    b.reserve(b.size() + static_cast<size_t>(w) * static_cast<size_t>(h) * (alpha ? 4 : 3));
    uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 24) / 255.0 - 0.5;  // -0.5 .. 0.5
    };
    auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = static_cast<double>(x) / w, fy = static_cast<double>(y) / h;
            const double wave = 40 * std::sin((x + 2 * y + 7 * phase) / 23.0) + 25 * std::cos((x - y) / 61.0);
            const int cx = (x + 13 * phase) * 9 / w, cy = y * 6 / h;
            const double tile = ((cx + cy) % 3) * 28.0;  // hard edges
            const double grain = 14 * noise();
            b.push_back(clamp(40 + 150 * fx + wave + tile + grain));
            b.push_back(clamp(210 - 140 * fy + wave / 2 + grain));
            b.push_back(clamp(90 + 70 * std::cos((x - 2 * y) / 37.0) + tile / 2 + grain));
            if (alpha) b.push_back(clamp(255 - 200 * fx * fy + 3 * noise()));
        }
    return b;
}

struct Files {
    std::string dir;
    ~Files() {
        // QL_BENCH_KEEP=1 keeps the files made, for a profiler or a look.
        if (std::getenv("QL_BENCH_KEEP"))
            std::printf("files kept in %s\n", dir.c_str());
        else if (!dir.empty())
            sh("rm -rf '" + dir + "'");
    }
    std::string operator()(const std::string& name) const { return dir + "/" + name; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) seconds = std::atof(argv[1]);
    const std::string only = argc > 2 ? argv[2] : "";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const auto wanted = [&](const std::string& name) { return only.empty() || name.rfind(only, 0) == 0; };
    // Whether files of a kind may be wanted ("PNG" for "PNG 3000x2000 ...").
    const auto kindWanted = [&](const std::string& kind) { return wanted(kind) || only.rfind(kind, 0) == 0; };
    const std::string go = "/usr/share/go-1.19/src/image/";

    struct Case {
        std::string name;
        Bytes bytes;
        void (*reference)(const Bytes&);
        std::vector<double> ratios;
    };
    std::vector<Case> cases;
    auto add = [&](const std::string& name, Bytes b, void (*reference)(const Bytes&)) {
        if (!wanted(name)) return;
        if (b.empty()) {
            std::fprintf(stderr, "%s: file missing\n", name.c_str());
            std::exit(1);
        }
        cases.push_back({name, std::move(b), reference, {}});
    };

    // The large files are made here by the installed tools (cjpeg,
    // ImageMagick) from generated pictures; nothing is fetched.
    char dirTemplate[] = "/tmp/ql-bench-codecs-XXXXXX";
    Files files{mkdtemp(dirTemplate)};
    bool ok = true;
    auto build = [&](const std::string& command) {
        ok = ok && sh(command);
        if (!ok) std::fprintf(stderr, "set-up failed: %s\n", command.c_str());
    };
    const bool needPhoto = kindWanted("PNG") || kindWanted("GIF") || kindWanted("BMP") || kindWanted("JPEG");
    if (needPhoto) {
        writeFile(files("photo.ppm"), photo(4000, 3000));
        writeFile(files("medium.ppm"), photo(2400, 1600));
        build("convert '" + files("photo.ppm") + "' -resize 1920x1080! '" + files("hd.ppm") + "'");
    }

    for (const char* f : {"png/testdata/benchRGB.png", "png/testdata/benchRGB-interlace.png",
                          "png/testdata/benchNRGBA-gradient.png", "png/testdata/benchNRGBA-opaque.png",
                          "png/testdata/benchPaletted.png", "png/testdata/benchGray.png", "testdata/video-001.png"})
        add(std::string("PNG ") + f, readFile(go + f), libpng);
    if (kindWanted("PNG")) {
        writeFile(files("rgba.pam"), photo(3000, 2000, true));
        build("convert '" + files("rgba.pam") + "' PNG32:'" + files("rgba.png") + "'");
        build("convert '" + files("hd.ppm") + "' -dither None -colors 256 PNG8:'" + files("paletted.png") + "'");
        if (ok) {
            add("PNG 3000x2000 RGBA photograph", readFile(files("rgba.png")), libpng);
            add("PNG 1920x1080 paletted", readFile(files("paletted.png")), libpng);
        }
    }

    for (const char* f : {"testdata/video-001.gif", "testdata/video-001.interlaced.gif", "testdata/video-005.gray.gif",
                          "testdata/triangle-001.gif"})
        add(std::string("GIF ") + f, readFile(go + f), giflib);
    if (kindWanted("GIF")) {
        std::string frames;
        for (int i = 0; i < 24; ++i) {
            const std::string f = files("frame" + std::to_string(100 + i) + ".ppm");
            writeFile(f, photo(640, 480, false, i));
            frames += " '" + f + "'";
        }
        build("convert -delay 4 -loop 0" + frames + " -dither None -colors 256 '" + files("animated.gif") + "'");
        build("convert '" + files("hd.ppm") + "' -dither None -colors 256 '" + files("hd.gif") + "'");
        if (ok) {
            add("GIF 640x480 animated, 24 frames", readFile(files("animated.gif")), giflib);
            add("GIF 1920x1080", readFile(files("hd.gif")), giflib);
        }
    }

    if (kindWanted("BMP")) {
        // Small bitmaps written by our encoder from the PNG test images, and
        // 1920 x 1080 ones written by ImageMagick.
        graphics::ImageLoader loader;
        Ref<ImageData> rgb = FileFormat::load(
            make<kithelper::ByteArrayInputStream>(readFile(go + "png/testdata/benchRGB.png")), &loader)[0];
        Ref<ImageData> pal = FileFormat::load(
            make<kithelper::ByteArrayInputStream>(readFile(go + "png/testdata/benchPaletted.png")), &loader)[0];
        add("BMP 24-bit (from benchRGB)", saveAs(rgb, 0), plainBmp);
        add("BMP 8-bit (from benchPaletted)", saveAs(pal, 0), plainBmp);
        add("BMP RLE8 (from benchPaletted)", saveAs(pal, 1), plainBmp);
        build("convert '" + files("hd.ppm") + "' -type TrueColor BMP3:'" + files("hd24.bmp") + "'");
        build("convert '" + files("hd.ppm") + "' -dither None -colors 256 -type Palette BMP3:'" + files("hd8.bmp") +
              "'");
        if (ok) {
            add("BMP 1920x1080 24-bit", readFile(files("hd24.bmp")), plainBmp);
            add("BMP 1920x1080 8-bit", readFile(files("hd8.bmp")), plainBmp);
        }
    }

    if (kindWanted("JPEG")) {
        const std::pair<const char*, std::string> variants[] = {
            {"420", "-quality 90 -sample 2x2 " + files("medium.ppm")},
            {"444", "-quality 90 -sample 1x1 " + files("medium.ppm")},
            {"422-restart", "-quality 75 -sample 2x1 -restart 4 " + files("medium.ppm")},
            {"gray", "-quality 90 -grayscale " + files("medium.ppm")},
            {"progressive-420", "-quality 90 -progressive " + files("medium.ppm")},
            {"photo-4000x3000-420", "-quality 90 -sample 2x2 " + files("photo.ppm")},
            {"photo-4000x3000-progressive", "-quality 90 -progressive " + files("photo.ppm")}};
        for (const auto& [name, options] : variants) {
            const std::string file = files(std::string(name) + ".jpg");
            build("cjpeg -dct int " + options + " > '" + file + "'");
            if (!ok) break;
            Bytes b = readFile(file);
            // The same pixels as the reference, or the comparison means nothing.
            const Bytes mine = oursPixels(b), theirs = turbojpegPixels(b);
            if (mine != theirs) {
                std::fprintf(stderr, "JPEG %s: our pixels differ from libjpeg-turbo's\n", name);
                return 1;
            }
            add(std::string("JPEG ") + name, std::move(b), turbojpeg);
        }
    }
    if (!ok) return 1;

    // Rounds over all files; in each, short slices of ours and the
    // reference alternate and each keeps its best, so the machine's other
    // load weighs on both alike.
    for (int run = 0; run < runs; ++run) {
        for (Case& c : cases) {
            double best[2] = {0, 0};
            const double total = seconds;
            seconds = total / 5;
            for (int round = 0; round < 5; ++round) {
                best[0] = std::max(best[0], rate([&] { ours(c.bytes); }));
                best[1] = std::max(best[1], rate([&] { c.reference(c.bytes); }));
            }
            seconds = total;
            c.ratios.push_back(best[0] / best[1]);
            std::printf("run %d  %-36s ours %8.1f/s  reference %8.1f/s  ratio %.2f\n", run + 1, c.name.c_str(), best[0],
                        best[1], best[0] / best[1]);
            std::fflush(stdout);
        }
    }

    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    std::printf("\n%d run(s): median ratio (lowest to highest)\n", runs);
    std::map<std::string, std::vector<std::vector<double>>> byKind;
    for (const Case& c : cases) {
        std::printf("%-40s %.2f (%.2f to %.2f)\n", c.name.c_str(), median(c.ratios),
                    *std::min_element(c.ratios.begin(), c.ratios.end()),
                    *std::max_element(c.ratios.begin(), c.ratios.end()));
        byKind[c.name.substr(0, c.name.find(' '))].push_back(c.ratios);
    }
    for (const auto& [kind, all] : byKind) {
        std::vector<double> means;
        for (int run = 0; run < runs; ++run) {
            double product = 1;
            for (const auto& r : all) product *= r[static_cast<size_t>(run)];
            means.push_back(std::pow(product, 1.0 / static_cast<double>(all.size())));
        }
        std::printf("%-40s %.2f (%.2f to %.2f)\n", (kind + " geometric mean").c_str(), median(means),
                    *std::min_element(means.begin(), means.end()), *std::max_element(means.begin(), means.end()));
    }
    return 0;
}
