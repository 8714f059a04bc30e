// Decodes the same files with our codecs and with a reference library in
// one run and prints the speed ratio (ours / reference; above 1 is faster).
//
//   bench-codecs [seconds-per-measurement [format]]   (format: PNG, GIF, BMP or JPEG; default all)
#include <gif_lib.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <magick/MagickCore.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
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
    std::vector<png_byte> pixels(rowBytes * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

void giflib(const Bytes& b) {
    Mem m{&b, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&m, [](GifFileType* g, GifByteType* out, int n) {
        auto* mem = static_cast<Mem*>(g->UserData);
        int k = static_cast<int>(std::min<size_t>(n, mem->b->size() - mem->at));
        std::memcpy(out, mem->b->data() + mem->at, k);
        mem->at += k;
        return k;
    }, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) std::abort();
    DGifCloseFile(gif, &error);
}

void magickBmp(const Bytes& b) {
    ImageInfo* info = AcquireImageInfo();
    std::strcpy(info->magick, "BMP");
    ExceptionInfo* ex = AcquireExceptionInfo();
    Image* image = BlobToImage(info, b.data(), b.size(), ex);
    if (!image) std::abort();
    // Touch the pixels so a lazy reader would pay for them too.
    const PixelPacket* p = GetVirtualPixels(image, 0, 0, image->columns, image->rows, ex);
    if (!p) std::abort();
    DestroyImage(image);
    DestroyExceptionInfo(ex);
    DestroyImageInfo(info);
}

Bytes saveAs(const Ref<ImageData>& image, int format) {
    graphics::ImageLoader loader;
    loader.data = {image};
    auto out = make<kithelper::ByteArrayOutputStream>();
    FileFormat::save(out, format, &loader);
    return out->toByteArray();
}

struct Row {
    std::string name;
    double ours, reference;
    double cpuRatio = 0;  // by processor time, where measured
};

// Processor seconds the calling thread has used.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

extern "C" char** environ;

// libjpeg-turbo is run as its djpeg program (integer inverse DCT, output
// discarded); `scalar` turns its SIMD code off. Returns the processor
// seconds the program used, or a negative number on failure.
double djpeg(const std::string& file, bool scalar) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    if (scalar) env.emplace_back("JSIMD_FORCENONE=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string args[] = {"djpeg", "-dct", "int", "-pnm", "-outfile", "/dev/null", file};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A large smooth picture with detail, as binary PPM.
Bytes largePicture(int w, int h) {
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    Bytes b(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double wave = 40 * std::sin((x + 2 * y) / 11.0) + 20 * std::cos(x * y / 900.0);
            b.push_back(static_cast<uint8_t>(std::clamp(30 + 180.0 * x / w + wave, 0.0, 255.0)));
            b.push_back(static_cast<uint8_t>(std::clamp(200 - 150.0 * y / h + wave / 2, 0.0, 255.0)));
            b.push_back(static_cast<uint8_t>(std::clamp(100 + 60 * std::cos((x - y) / 9.0) + (x * 7 % 13), 0.0, 255.0)));
        }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) seconds = std::atof(argv[1]);
    const std::string only = argc > 2 ? argv[2] : "";
    const auto wanted = [&](const std::string& name) { return only.empty() || name.rfind(only, 0) == 0; };
    MagickCoreGenesis(argv[0], MagickFalse);
    const std::string go = "/usr/share/go-1.19/src/image/";
    std::vector<Row> rows;
    auto measure = [&](const std::string& name, const Bytes& b, void (*reference)(const Bytes&)) {
        if (!wanted(name)) return;
        if (b.empty()) {
            std::printf("%-34s missing\n", name.c_str());
            return;
        }
        // Alternate short slices of both and keep each one's best: the
        // machine's other load then weighs on both alike.
        double best[2] = {0, 0};
        const double total = seconds;
        seconds = total / 5;
        for (int round = 0; round < 5; ++round) {
            best[0] = std::max(best[0], rate([&] { ours(b); }));
            best[1] = std::max(best[1], rate([&] { reference(b); }));
        }
        seconds = total;
        rows.push_back({name, best[0], best[1]});
        const Row& r = rows.back();
        std::printf("%-34s ours %8.1f/s  reference %8.1f/s  ratio %.2f\n", name.c_str(), r.ours, r.reference,
                    r.ours / r.reference);
    };
    for (const char* f : {"png/testdata/benchRGB.png", "png/testdata/benchRGB-interlace.png",
                          "png/testdata/benchNRGBA-gradient.png", "png/testdata/benchNRGBA-opaque.png",
                          "png/testdata/benchPaletted.png", "png/testdata/benchGray.png", "testdata/video-001.png"})
        measure(std::string("PNG ") + f, readFile(go + f), libpng);
    for (const char* f : {"testdata/video-001.gif", "testdata/video-001.interlaced.gif", "testdata/video-005.gray.gif",
                          "testdata/triangle-001.gif"})
        measure(std::string("GIF ") + f, readFile(go + f), giflib);
    // Bitmaps written by our encoder from the PNG test images.
    graphics::ImageLoader loader;
    Ref<ImageData> rgb =
        FileFormat::load(make<kithelper::ByteArrayInputStream>(readFile(go + "png/testdata/benchRGB.png")), &loader)[0];
    Ref<ImageData> pal = FileFormat::load(
        make<kithelper::ByteArrayInputStream>(readFile(go + "png/testdata/benchPaletted.png")), &loader)[0];
    measure("BMP 24-bit (from benchRGB)", saveAs(rgb, 0), magickBmp);
    measure("BMP 8-bit (from benchPaletted)", saveAs(pal, 0), magickBmp);
    measure("BMP RLE8 (from benchPaletted)", saveAs(pal, 1), magickBmp);

    // JPEG: files cjpeg makes from a 2400 x 1600 picture, decoded by ours
    // and by djpeg with and without its SIMD code. djpeg's process start
    // (measured on a 1 x 1 file) is taken off its time.
    if (wanted("JPEG")) {
        char dirTemplate[] = "/tmp/ql-bench-jpeg-XXXXXX";
        const std::string dir = mkdtemp(dirTemplate);
        const Bytes ppm = largePicture(2400, 1600);
        std::ofstream(dir + "/in.ppm", std::ios::binary).write(reinterpret_cast<const char*>(ppm.data()),
                                                                 static_cast<std::streamsize>(ppm.size()));
        std::ofstream(dir + "/tiny.ppm", std::ios::binary) << "P6\n1 1\n255\n" << std::string(3, '\x80');
        const std::pair<const char*, const char*> variants[] = {
            {"420", "-quality 90 -sample 2x2"}, {"444", "-quality 90 -sample 1x1"},
            {"422-restart", "-quality 75 -sample 2x1 -restart 4"}, {"progressive-420", "-quality 90 -progressive"},
            {"gray", "-quality 90 -grayscale"}};
        const std::string tiny = dir + "/tiny.jpg";
        bool ok = std::system(("cjpeg -outfile " + tiny + " " + dir + "/tiny.ppm").c_str()) == 0;
        for (const auto& [name, options] : variants) {
            const std::string file = dir + "/" + name + ".jpg";
            ok = ok && std::system(("cjpeg " + std::string(options) + " -outfile " + file + " " + dir + "/in.ppm").c_str()) == 0;
            if (!ok) break;
            const Bytes b = readFile(file);
            for (bool scalar : {false, true}) {
                double best[3] = {0, 0, 0};
                // Least processor time of one decode: ours on this thread,
                // djpeg's as the kernel counts it for the child. A loaded
                // machine stretches wall-clock slices of a separate process
                // unevenly; processor time is what each decoder itself costs.
                double cpu[3] = {1e9, 1e9, 1e9};
                auto reference = [&](const std::string& f, double& least) {
                    const double used = djpeg(f, scalar);
                    if (used < 0) std::abort();
                    least = std::min(least, used);
                };
                const double total = seconds;
                seconds = total / 5;
                for (int round = 0; round < 5; ++round) {
                    best[0] = std::max(best[0], rate([&] {
                        const double start = threadCpuSeconds();
                        ours(b);
                        cpu[0] = std::min(cpu[0], threadCpuSeconds() - start);
                    }));
                    best[1] = std::max(best[1], rate([&] { reference(file, cpu[1]); }));
                    best[2] = std::max(best[2], rate([&] { reference(tiny, cpu[2]); }));
                }
                seconds = total;
                const double wall = 1 / (1 / best[1] - 1 / best[2]);
                rows.push_back({std::string(scalar ? "JPEG-scalar " : "JPEG-simd ") + name, best[0], wall,
                                (cpu[1] - cpu[2]) / cpu[0]});
                const Row& r = rows.back();
                std::printf("%-34s ours %8.1f/s  reference %8.1f/s  ratio %.2f  by processor time %.2f\n",
                            r.name.c_str(), r.ours, r.reference, r.ours / r.reference, r.cpuRatio);
            }
        }
        if (!ok) std::printf("JPEG: cjpeg or djpeg missing (libjpeg-turbo-progs)\n");
        std::system(("rm -rf " + dir).c_str());
    }

    auto summary = [&](const char* kind) {
        double product = 1, cpuProduct = 1;
        int n = 0;
        bool byCpu = true;
        for (const Row& r : rows)
            if (r.name.rfind(kind, 0) == 0) {
                product *= r.ours / r.reference;
                cpuProduct *= r.cpuRatio;
                byCpu = byCpu && r.cpuRatio > 0;
                ++n;
            }
        if (!n) return;
        std::printf("%s geometric mean ratio: %.2f", kind, std::pow(product, 1.0 / n));
        if (byCpu) std::printf(", by processor time %.2f", std::pow(cpuProduct, 1.0 / n));
        std::printf("\n");
    };
    summary("PNG");
    summary("GIF");
    summary("BMP");
    summary("JPEG-simd");
    summary("JPEG-scalar");
    MagickCoreTerminus();
    return 0;
}
