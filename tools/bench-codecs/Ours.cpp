// Our decoders alone, timed on the files given, so that the build the user
// runs (mingw-w64, under Wine) can be set beside the native one on the same
// files: bench-codecs itself needs the reference libraries, which exist
// natively only. Each file is decoded once to check it, then again and again
// for the given seconds, in slices, read in place from memory as
// bench-codecs reads it; the best slice's time per decode is
// printed, with the image's size and a hash of its pixels, so two builds can
// be seen to decode alike.
//
// Give one file a run when builds are compared: what earlier decodes leave
// in the allocator changes the later ones (glibc keeps memory of the size
// it last gave back, so a bitmap decoded after a large JPEG takes no fresh
// pages; Windows' heap hands large blocks back every time).
//
//   bench-codecs-ours seconds file...
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "kit/graphics/ImageLoader.h"
#include "kit/internal/image/FileFormat.h"
#include "MemoryInputStream.h"

using namespace kit;
using namespace kit::internal::image;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

ImageList decode(const Bytes& b) {
    graphics::ImageLoader loader;
    return FileFormat::load(make<benchcodecs::MemoryInputStream>(b), &loader);
}

// FNV-1a over every image's rows (padding left out) and alpha bytes.
uint64_t hashOf(const ImageList& images) {
    uint64_t hash = 14695981039346656037u;
    const auto mix = [&hash](uint8_t byte) { hash = (hash ^ byte) * 1099511628211u; };
    for (const Ref<ImageData>& image : images) {
        const size_t row = (static_cast<size_t>(image->width) * static_cast<size_t>(image->depth) + 7) / 8;
        for (int y = 0; y < image->height; ++y)
            for (size_t x = 0; x < row; ++x)
                mix(image->data[static_cast<size_t>(y) * static_cast<size_t>(image->bytesPerLine) + x]);
        for (uint8_t byte : image->alphaData) mix(byte);
    }
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench-codecs-ours seconds file...\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    for (int i = 2; i < argc; ++i) {
        std::ifstream f(argv[i], std::ios::binary);
        const Bytes b{std::istreambuf_iterator<char>(f), {}};
        const ImageList first = decode(b);
        double best = 1e300;
        int decodes = 0;
        const auto start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < seconds || decodes < 3) {
            // A slice of a few decodes, so a preempted one weighs little.
            const auto slice = Clock::now();
            int n = 0;
            do {
                if (decode(b).empty()) return 1;
                ++n;
            } while (std::chrono::duration<double>(Clock::now() - slice).count() < 0.05);
            best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - slice).count() / n);
            decodes += n;
        }
        std::printf("%-40s %5dx%-5d %016llx %9.3f ms a decode (best slice, %d decodes)\n", argv[i], first[0]->width,
                    first[0]->height, static_cast<unsigned long long>(hashOf(first)), best, decodes);
    }
    return 0;
}
