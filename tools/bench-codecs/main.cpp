// Decodes the same files with our codecs and with references in one run and
// prints the speed ratio (ours / reference; above 1 is faster): PNG against
// libpng, libspng and stb_image, GIF against giflib, JPEG against
// libjpeg-turbo's library (SIMD on), BMP against a plain reader written
// here. All of them run in this process on files held in memory, and
// produce the whole image in memory. Beside this steady state, each file is
// also decoded once in fresh processes, each side in its own.
//
//   bench-codecs [seconds-per-measurement [format [runs]]]   (format: PNG, GIF, BMP or JPEG; "" for all)
//   bench-codecs --once decoder file   (one decode in this process: microseconds and page faults)
//   bench-codecs --pixels file...   (a hash of our pixels per file, to compare two builds)
#include <gif_lib.h>
#include <png.h>
#include <spng.h>
#include <stb_image.h>
#include <sys/resource.h>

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
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <jpeglib.h>
#include <stdlib.h>
#include <unistd.h>

#include "kit/internal/image/FileFormat.h"
#include "kit/kithelper/ByteArrayInputStream.h"
#include "kit/kithelper/ByteArrayOutputStream.h"
#include "MemoryInputStream.h"

using namespace kit;
using namespace kit::internal::image;
using Bytes = std::vector<uint8_t>;
using benchcodecs::MemoryInputStream;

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

// Decodes per second of `body` when `between` runs before each of its
// decodes (untimed): what the other decoder leaves in the allocator and the
// caches is what `body` starts from, as in a program that decodes with
// more than one library.
double rateBetween(const std::function<void()>& body, const std::function<void()>& between) {
    using clock = std::chrono::steady_clock;
    between();
    body();  // warm up
    int runs = 0;
    double timed = 0, elapsed = 0;
    const auto start = clock::now();
    do {
        between();
        const auto before = clock::now();
        body();
        const auto after = clock::now();
        timed += std::chrono::duration<double>(after - before).count();
        ++runs;
        elapsed = std::chrono::duration<double>(after - start).count();
    } while (elapsed < 2 * seconds);
    return runs / timed;
}

void ours(const Bytes& b) {
    graphics::ImageLoader loader;
    ImageList images = FileFormat::load(make<MemoryInputStream>(b), &loader);
    if (images.empty()) std::abort();
}

struct Mem {
    const Bytes* b;
    size_t at;
};

// A libpng reader of the file in memory, from m.at on.
png_structp pngReader(Mem& m) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_set_read_fn(png, &m, [](png_structp p, png_bytep out, png_size_t n) {
        auto* mem = static_cast<Mem*>(png_get_io_ptr(p));
        std::memcpy(out, mem->b->data() + mem->at, n);
        mem->at += n;
    });
    return png;
}

void libpng(const Bytes& b) {
    Mem m{&b, 0};
    png_structp png = pngReader(m);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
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

// libspng: 8-bit files in their own format (as ours and libpng give them),
// 16-bit ones cut to 8 bits a sample with an alpha channel.
void libspng(const Bytes& b) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx || spng_set_png_buffer(ctx, b.data(), b.size())) std::abort();
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx, &ihdr)) std::abort();
    const int format = ihdr.bit_depth == 16 ? SPNG_FMT_RGBA8 : SPNG_FMT_PNG;
    size_t size = 0;
    if (spng_decoded_image_size(ctx, format, &size)) std::abort();
    auto pixels = std::make_unique_for_overwrite<uint8_t[]>(size);
    if (spng_decode_image(ctx, pixels.get(), size, format, 0)) std::abort();
    spng_ctx_free(ctx);
}

// stb_image: its own format, palettes expanded to their colours (it has no
// other) and 16-bit samples cut to 8 bits.
void stbImage(const Bytes& b) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(b.data(), static_cast<int>(b.size()), &w, &h, &channels, 0);
    if (!pixels) std::abort();
    stbi_image_free(pixels);
}

// The pixels of a PNG as 8-bit red, green, blue and alpha, for comparing
// the decoders' results: ours, and each reference with its own transforms
// to that form.
Bytes oursRgba(const Bytes& b) {
    graphics::ImageLoader loader;
    const ImageList images = FileFormat::load(make<MemoryInputStream>(b), &loader);
    const ImageData& image = *images.at(0);
    Bytes out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int pixel = image.getPixel(x, y);
            const graphics::RGB rgb = image.palette->getRGB(pixel);
            const int alpha = !image.alphaData.empty() ? image.alphaData[static_cast<size_t>(y * image.width + x)]
                              : pixel == image.transparentPixel ? 0
                                                                : 255;
            out.insert(out.end(), {static_cast<uint8_t>(rgb.red), static_cast<uint8_t>(rgb.green),
                                   static_cast<uint8_t>(rgb.blue), static_cast<uint8_t>(alpha)});
        }
    return out;
}

Bytes libpngRgba(const Bytes& b) {
    Mem m{&b, 0};
    png_structp png = pngReader(m);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    (void)png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    Bytes pixels(rowBytes * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

Bytes libspngRgba(const Bytes& b) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx || spng_set_png_buffer(ctx, b.data(), b.size())) std::abort();
    size_t size = 0;
    if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size)) std::abort();
    Bytes pixels(size);
    if (spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) std::abort();
    spng_ctx_free(ctx);
    return pixels;
}

Bytes stbImageRgba(const Bytes& b) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(b.data(), static_cast<int>(b.size()), &w, &h, &channels, 4);
    if (!pixels) std::abort();
    Bytes out(pixels, pixels + size_t(4) * static_cast<size_t>(w) * static_cast<size_t>(h));
    stbi_image_free(pixels);
    return out;
}

// giflib's decode of every frame; `frames` (when given) receives each
// frame's width, height and colour indices.
void giflibFrames(const Bytes& b, std::vector<std::tuple<int, int, Bytes>>* frames) {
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
    if (frames)
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& f = gif->SavedImages[i];
            const size_t n = static_cast<size_t>(f.ImageDesc.Width) * static_cast<size_t>(f.ImageDesc.Height);
            frames->emplace_back(f.ImageDesc.Width, f.ImageDesc.Height, Bytes(f.RasterBits, f.RasterBits + n));
        }
    DGifCloseFile(gif, &error);
}

void giflib(const Bytes& b) { giflibFrames(b, nullptr); }

// Our decode's frames as giflib gives them: width, height, colour indices.
std::vector<std::tuple<int, int, Bytes>> oursFrames(const Bytes& b) {
    graphics::ImageLoader loader;
    std::vector<std::tuple<int, int, Bytes>> frames;
    for (const Ref<ImageData>& image : FileFormat::load(make<MemoryInputStream>(b), &loader)) {
        Bytes indices;
        indices.reserve(static_cast<size_t>(image->width) * static_cast<size_t>(image->height));
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) indices.push_back(static_cast<uint8_t>(image->getPixel(x, y)));
        frames.emplace_back(image->width, image->height, std::move(indices));
    }
    return frames;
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
Bytes turbojpegPixels(const Bytes& b, bool keep = true, bool fancy = true) {
    jpeg_decompress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    e.error_exit = [](j_common_ptr) { std::abort(); };
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, b.data(), static_cast<unsigned long>(b.size()));
    if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) std::abort();
    c.out_color_space = c.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_EXT_BGR;
    c.dct_method = JDCT_ISLOW;
    c.do_fancy_upsampling = fancy ? TRUE : FALSE;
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
// The same with chroma rows and columns repeated, not interpolated: ours
// repeats the rows of 4:4:0 files.
void turbojpegRepeated(const Bytes& b) { (void)turbojpegPixels(b, false, false); }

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
Bytes plainBmpPixels(const Bytes& b) {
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
    return pixels;
}

void plainBmp(const Bytes& b) {
    if (plainBmpPixels(b).empty()) std::abort();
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

// Every decoder by the name a fresh process is given.
using Decoder = void (*)(const Bytes&);
const std::map<std::string, Decoder>& decoders() {
    static const std::map<std::string, Decoder> all = {{"ours", ours},
                                                       {"libpng", libpng},
                                                       {"libspng", libspng},
                                                       {"stb_image", stbImage},
                                                       {"giflib", giflib},
                                                       {"libjpeg-turbo", turbojpeg},
                                                       {"libjpeg-turbo, repeated rows", turbojpegRepeated},
                                                       {"plain reader", plainBmp}};
    return all;
}

// One decode of a file in this process, which has done nothing before:
// prints its time in microseconds and the page faults it took.
int once(const std::string& decoder, const std::string& path) {
    const Bytes b = readFile(path);
    const Decoder decode = decoders().at(decoder);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    decode(b);
    const auto end = std::chrono::steady_clock::now();
    getrusage(RUSAGE_SELF, &after);
    std::printf("%.1f %ld\n", std::chrono::duration<double, std::micro>(end - start).count(),
                after.ru_minflt - before.ru_minflt);
    return 0;
}

// A decode in a fresh process of this program: microseconds and page faults.
std::pair<double, long> fresh(const std::string& decoder, const std::string& path) {
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --once '" + decoder + "' '" + path + "'";
    FILE* child = popen(command.c_str(), "r");
    double micros = 0;
    long faults = 0;
    if (!child || std::fscanf(child, "%lf %ld", &micros, &faults) != 2) std::abort();
    pclose(child);
    return {micros, faults};
}

// For each file, the size and a hash of every image our decoder gives (the
// rows' pixel bytes, without padding, and the alpha bytes), or the
// error it raised: two builds that print the same lines decoded alike.
int pixels(int count, char** paths) {
    for (int i = 0; i < count; ++i) {
        std::printf("%s:", paths[i]);
        try {
            graphics::ImageLoader loader;
            const Bytes bytes = readFile(paths[i]);
            for (const Ref<ImageData>& image : FileFormat::load(make<MemoryInputStream>(bytes), &loader)) {
                uint64_t hash = 14695981039346656037u;  // FNV-1a
                const auto mix = [&hash](uint8_t byte) { hash = (hash ^ byte) * 1099511628211u; };
                const size_t row = (static_cast<size_t>(image->width) * static_cast<size_t>(image->depth) + 7) / 8;
                for (int y = 0; y < image->height; ++y)
                    for (size_t x = 0; x < row; ++x)
                        mix(image->data[static_cast<size_t>(y) * static_cast<size_t>(image->bytesPerLine) + x]);
                for (const uint8_t byte : image->alphaData) mix(byte);
                std::printf(" %dx%dx%d %016llx", image->width, image->height, image->depth,
                            static_cast<unsigned long long>(hash));
            }
        } catch (const std::exception& e) {
            std::printf(" error %s", e.what());
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--once") return once(argv[2], argv[3]);
    if (argc > 2 && std::string(argv[1]) == "--pixels") return pixels(argc - 2, argv + 2);
    if (argc > 1) seconds = std::atof(argv[1]);
    const std::string only = argc > 2 ? argv[2] : "";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const auto wanted = [&](const std::string& name) { return only.empty() || name.rfind(only, 0) == 0; };
    // Whether files of a kind may be wanted ("PNG" for "PNG 3000x2000 ...").
    const auto kindWanted = [&](const std::string& kind) { return wanted(kind) || only.rfind(kind, 0) == 0; };
    const std::string go = "/usr/share/go-1.19/src/image/";

    // Each file against its references: ratios of the steady state and of
    // fresh processes, one a run.
    struct Reference {
        std::string decoder;
        std::vector<double> ratios, freshRatios, betweenRatios;
    };
    struct Case {
        std::string name;
        Bytes bytes;
        std::vector<Reference> references;
        std::string path;  // the bytes in a file, for fresh processes
    };
    std::vector<Case> cases;
    auto add = [&](const std::string& name, Bytes b, std::vector<std::string> references) {
        if (!wanted(name)) return;
        if (b.empty()) {
            std::fprintf(stderr, "%s: file missing\n", name.c_str());
            std::exit(1);
        }
        Case c{name, std::move(b), {}, {}};
        for (std::string& r : references) c.references.push_back({std::move(r), {}, {}, {}});
        cases.push_back(std::move(c));
    };
    // PNG files are checked first: the same pixels from every decoder, or
    // the comparison means nothing.
    const std::vector<std::string> pngReferences = {"libpng", "libspng", "stb_image"};
    bool pixelsDiffer = false;
    auto addPng = [&](const std::string& name, Bytes b) {
        if (!wanted(name) || b.empty()) return add(name, std::move(b), pngReferences);
        const Bytes mine = oursRgba(b);
        const std::pair<const char*, Bytes> theirs[] = {
            {"libpng", libpngRgba(b)}, {"libspng", libspngRgba(b)}, {"stb_image", stbImageRgba(b)}};
        for (const auto& [reference, pixels] : theirs)
            if (pixels != mine) {
                size_t at = 0;
                while (at < std::min(mine.size(), pixels.size()) && mine[at] == pixels[at]) ++at;
                std::fprintf(stderr, "%s: our pixels differ from %s's (%zu and %zu bytes, first at byte %zu)\n",
                             name.c_str(), reference, mine.size(), pixels.size(), at);
                for (size_t i = at & ~size_t{3}; i < std::min({at + 8, mine.size(), pixels.size()}); ++i)
                    std::fprintf(stderr, " %d/%d", mine[i], pixels[i]);
                std::fprintf(stderr, "\n");
                pixelsDiffer = true;
                return;
            }
        add(name, std::move(b), pngReferences);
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
        addPng(std::string("PNG ") + f, readFile(go + f));
    if (kindWanted("PNG")) {
        writeFile(files("rgba.pam"), photo(3000, 2000, true));
        build("convert '" + files("rgba.pam") + "' PNG32:'" + files("rgba.png") + "'");
        build("convert '" + files("hd.ppm") + "' -dither None -colors 256 PNG8:'" + files("paletted.png") + "'");
        if (ok) {
            addPng("PNG 3000x2000 RGBA photograph", readFile(files("rgba.png")));
            addPng("PNG 1920x1080 paletted", readFile(files("paletted.png")));
        }
    }

    // GIF and BMP files are checked too: every frame's colour indices as
    // giflib gives them, every row as the plain reader gives it.
    auto addGif = [&](const std::string& name, Bytes b) {
        if (wanted(name) && !b.empty()) {
            std::vector<std::tuple<int, int, Bytes>> theirs;
            giflibFrames(b, &theirs);
            if (oursFrames(b) != theirs) {
                std::fprintf(stderr, "%s: our frames differ from giflib's\n", name.c_str());
                pixelsDiffer = true;
                return;
            }
        }
        add(name, std::move(b), {"giflib"});
    };
    auto addBmp = [&](const std::string& name, Bytes b) {
        if (wanted(name) && !b.empty() && oursPixels(b) != plainBmpPixels(b)) {
            std::fprintf(stderr, "%s: our rows differ from the plain reader's\n", name.c_str());
            pixelsDiffer = true;
            return;
        }
        add(name, std::move(b), {"plain reader"});
    };
    for (const char* f : {"testdata/video-001.gif", "testdata/video-001.interlaced.gif", "testdata/video-005.gray.gif",
                          "testdata/triangle-001.gif"})
        addGif(std::string("GIF ") + f, readFile(go + f));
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
            addGif("GIF 640x480 animated, 24 frames", readFile(files("animated.gif")));
            addGif("GIF 1920x1080", readFile(files("hd.gif")));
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
        addBmp("BMP 24-bit (from benchRGB)", saveAs(rgb, 0));
        addBmp("BMP 8-bit (from benchPaletted)", saveAs(pal, 0));
        addBmp("BMP RLE8 (from benchPaletted)", saveAs(pal, 1));
        build("convert '" + files("hd.ppm") + "' -type TrueColor BMP3:'" + files("hd24.bmp") + "'");
        build("convert '" + files("hd.ppm") + "' -dither None -colors 256 -type Palette BMP3:'" + files("hd8.bmp") +
              "'");
        if (ok) {
            addBmp("BMP 1920x1080 24-bit", readFile(files("hd24.bmp")));
            addBmp("BMP 1920x1080 8-bit", readFile(files("hd8.bmp")));
        }
    }

    if (kindWanted("JPEG")) {
        const std::pair<const char*, std::string> variants[] = {
            {"420", "-quality 90 -sample 2x2 " + files("medium.ppm")},
            {"444", "-quality 90 -sample 1x1 " + files("medium.ppm")},
            {"422-restart", "-quality 75 -sample 2x1 -restart 4 " + files("medium.ppm")},
            {"440", "-quality 90 -sample 1x2 " + files("medium.ppm")},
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
            const bool repeated = std::string(name) == "440";
            const Bytes mine = oursPixels(b), theirs = turbojpegPixels(b, true, !repeated);
            if (mine != theirs) {
                std::fprintf(stderr, "JPEG %s: our pixels differ from libjpeg-turbo's\n", name);
                return 1;
            }
            add(std::string("JPEG ") + name, std::move(b),
                {repeated ? "libjpeg-turbo, repeated rows" : "libjpeg-turbo"});
        }
    }
    if (!ok || pixelsDiffer) return 1;

    // Fresh processes read the files from the temporary directory, in
    // QL_BENCH_FRESH rounds (9 unless set) of one process a side.
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].path = files("case" + std::to_string(i));
        writeFile(cases[i].path, cases[i].bytes);
    }
    const int freshRuns = std::getenv("QL_BENCH_FRESH") ? std::max(1, std::atoi(std::getenv("QL_BENCH_FRESH"))) : 9;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };

    // Rounds over all files; in each, short slices of ours and the
    // references alternate and each keeps its best, so the machine's other
    // load weighs on all alike. Then fresh processes, the sides alternating.
    for (int run = 0; run < runs; ++run) {
        for (Case& c : cases) {
            const size_t sides = 1 + c.references.size();
            const auto decoder = [&](size_t side) { return side == 0 ? "ours" : c.references[side - 1].decoder; };
            std::vector<double> best(sides, 0);
            const double total = seconds;
            seconds = total / 5;
            for (int round = 0; round < 5; ++round)
                for (size_t side = 0; side < sides; ++side) {
                    const Decoder decode = decoders().at(decoder(side));
                    best[side] = std::max(best[side], rate([&] { decode(c.bytes); }));
                }
            // The same with the other side decoding the file before each
            // decode: ours after each reference, each reference after ours.
            std::vector<double> oursAfter(sides, 0), theirsAfter(sides, 0);
            const Decoder mine = decoders().at("ours");
            for (int round = 0; round < 5; ++round)
                for (size_t side = 1; side < sides; ++side) {
                    const Decoder theirs = decoders().at(decoder(side));
                    oursAfter[side] =
                        std::max(oursAfter[side], rateBetween([&] { mine(c.bytes); }, [&] { theirs(c.bytes); }));
                    theirsAfter[side] =
                        std::max(theirsAfter[side], rateBetween([&] { theirs(c.bytes); }, [&] { mine(c.bytes); }));
                }
            seconds = total;
            std::printf("run %d  %-36s ours %8.1f/s", run + 1, c.name.c_str(), best[0]);
            for (size_t side = 1; side < sides; ++side) {
                c.references[side - 1].ratios.push_back(best[0] / best[side]);
                std::printf("  %s %8.1f/s ratio %.2f", decoder(side).c_str(), best[side], best[0] / best[side]);
            }
            std::printf("\n       each after the other side's decode:");
            for (size_t side = 1; side < sides; ++side) {
                const double ratio = oursAfter[side] / theirsAfter[side];
                c.references[side - 1].betweenRatios.push_back(ratio);
                std::printf("  ours %8.1f/s %s %8.1f/s ratio %.2f", oursAfter[side], decoder(side).c_str(),
                            theirsAfter[side], ratio);
            }
            // A fresh decode is mostly first touches of pages, whose cost
            // follows the machine's load from one second to the next (the
            // same decode may take three times as long a minute later). So
            // the sides run in rounds, one process each, and the figure is
            // the median of the rounds' ratios: processes next to each
            // other share the machine's state, where medians of each side
            // taken apart mix different moments. Ours runs first in one
            // round and last in the next, so neither side always follows
            // the other.
            std::vector<std::vector<double>> micros(sides), faults(sides), roundRatios(sides);
            for (int i = 0; i < freshRuns; ++i) {
                std::vector<double> us(sides);
                for (size_t k = 0; k < sides; ++k) {
                    const size_t side = i % 2 ? sides - 1 - k : k;
                    const auto [micro, pageFaults] = fresh(decoder(side), c.path);
                    us[side] = micro;
                    micros[side].push_back(micro);
                    faults[side].push_back(static_cast<double>(pageFaults));
                }
                for (size_t side = 1; side < sides; ++side) roundRatios[side].push_back(us[side] / us[0]);
            }
            std::printf("\n       fresh process: ours %.2f ms (%.0f page faults)", median(micros[0]) / 1000,
                        median(faults[0]));
            for (size_t side = 1; side < sides; ++side) {
                const std::vector<double>& r = roundRatios[side];
                const double ratio = median(r);
                c.references[side - 1].freshRatios.push_back(ratio);
                std::printf("  %s %.2f ms (%.0f) ratio %.2f (rounds %.2f to %.2f)", decoder(side).c_str(),
                            median(micros[side]) / 1000, median(faults[side]), ratio,
                            *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()));
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }

    const auto range = [&](const std::vector<double>& v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f (%.2f to %.2f)", median(v), *std::min_element(v.begin(), v.end()),
                      *std::max_element(v.begin(), v.end()));
        return std::string(text);
    };
    std::printf(
        "\n%d run(s): median ratio (lowest to highest): steady state, steady with the other side decoding "
        "between, fresh process\n",
        runs);
    // Per kind of file and reference, every run's ratios of the files.
    std::map<std::string, std::vector<const Reference*>> byKind;
    for (const Case& c : cases)
        for (const Reference& r : c.references) {
            std::printf("%-40s %-14s %-22s between %-22s fresh %s\n", c.name.c_str(), r.decoder.c_str(),
                        range(r.ratios).c_str(), range(r.betweenRatios).c_str(), range(r.freshRatios).c_str());
            byKind[c.name.substr(0, c.name.find(' ')) + " against " + r.decoder].push_back(&r);
        }
    for (const auto& [kind, all] : byKind) {
        std::vector<double> means, betweenMeans, freshMeans;
        for (int run = 0; run < runs; ++run) {
            double product = 1, betweenProduct = 1, freshProduct = 1;
            for (const Reference* r : all) {
                product *= r->ratios[static_cast<size_t>(run)];
                betweenProduct *= r->betweenRatios[static_cast<size_t>(run)];
                freshProduct *= r->freshRatios[static_cast<size_t>(run)];
            }
            const double n = static_cast<double>(all.size());
            means.push_back(std::pow(product, 1.0 / n));
            betweenMeans.push_back(std::pow(betweenProduct, 1.0 / n));
            freshMeans.push_back(std::pow(freshProduct, 1.0 / n));
        }
        std::printf("%-55s %-22s between %-22s fresh %s\n", (kind + ", geometric mean").c_str(), range(means).c_str(),
                    range(betweenMeans).c_str(), range(freshMeans).c_str());
    }
    return 0;
}
