// The JPEG decoder's input side on hand-made headers: marker handling,
// colour spaces chosen from markers and identifiers, image and scan
// geometry, and the structural errors.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "CodecTestSupport.h"
#include "kit/internal/image/JPEGDecoder.h"
#include "kit/internal/image/JPEGFileFormat.h"

using namespace codec_test;

namespace {

// Every segment the builders below make goes through here; `patched` reads the result as 0xFF, the
// marker, then a big-endian length that counts its own two bytes ahead of the payload.
Bytes segment(int marker, const Bytes& payload) { return jpegSegment(marker, payload); }

// `build` packs h into the high nibble and v into the low nibble of the frame's sampling byte, and
// gives every component quantization table 0.
struct Component {
    int id, h, v;
};

// The defaults are a 17 x 1, 8-bit frame under marker 0xC0 whose first component is sampled 2 x 2.
// The geometry test's numbers come from these values.
struct Header {
    int width = 17, height = 1, precision = 8, sofMarker = 0xC0;
    std::vector<Component> components{{1, 2, 2}, {2, 1, 1}, {3, 1, 1}};
    // A count of zero or more lists that many components, taken from the front of `components` in
    // order.
    int scanComponents = -1;  // all
    Bytes before;  // segments after SOI
    Bytes scanTail{0, 63, 0};  // Ss, Se, Ah << 4 | Al
    uint8_t scanTables = 0x00;  // DC << 4 | AC table of every scan component
};

// The stream is SOI, then `before`, one DQT, the frame header and the scan header. It has no
// entropy-coded data and no EOI, so only header reading can succeed on it. Segments in `before`
// therefore always come ahead of the table and the frame.
Bytes build(const Header& h) {
    Bytes b{0xFF, 0xD8};
    b.insert(b.end(), h.before.begin(), h.before.end());
    Bytes dqt{0x00};
    // Table slot 0 at 8-bit precision with all 64 entries 1. With marker and length the segment is
    // 69 bytes, which the frame-header slice in MalformedSegmentsAreInvalid counts on.
    dqt.resize(65, 1);
    Bytes q = segment(0xDB, dqt);
    b.insert(b.end(), q.begin(), q.end());
    // Height and width are written big-endian into 16 bits by truncating casts. 65501 still fits,
    // so a refusal of that height is the decoder's own and not a result of the encoding.
    Bytes sof{static_cast<uint8_t>(h.precision), static_cast<uint8_t>(h.height >> 8),
              static_cast<uint8_t>(h.height),    static_cast<uint8_t>(h.width >> 8),
              static_cast<uint8_t>(h.width),     static_cast<uint8_t>(h.components.size())};
    for (const auto& c : h.components)
        sof.insert(sof.end(), {static_cast<uint8_t>(c.id), static_cast<uint8_t>(c.h << 4 | c.v), 0});
    Bytes f = segment(h.sofMarker, sof);
    b.insert(b.end(), f.begin(), f.end());
    const size_t n = h.scanComponents < 0 ? h.components.size() : static_cast<size_t>(h.scanComponents);
    Bytes sos{static_cast<uint8_t>(n)};
    // Each scan entry repeats a frame component id and the one shared table byte, so a count below
    // the frame's makes a scan of only part of the image.
    for (size_t i = 0; i < n; ++i) sos.insert(sos.end(), {static_cast<uint8_t>(h.components[i].id), h.scanTables});
    sos.insert(sos.end(), h.scanTail.begin(), h.scanTail.end());
    Bytes s = segment(0xDA, sos);
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

// Reads markers up to the first scan header and returns the filled record. Any refusal leaves this
// function as a raised error, which is why tests wrap it in errorCode.
jpeg_decompress_struct header(const Bytes& file) {
    jpeg_decompress_struct cinfo;
    cinfo.input_stream = make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(file));
    JPEGDecoder::readHeader(cinfo);
    return cinfo;
}

// JFIF APP0: identifier and terminator, version 1.2, units 0, density 1 x 1, no thumbnail. The
// test checks the minor version 2.
const Bytes jfif = segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0});
Bytes adobe(int transform) {
    // Adobe APP14: identifier, version 100, two zero flag words, then the transform byte that the
    // colour-space cases vary.
    return segment(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, static_cast<uint8_t>(transform)});
}

}  // namespace

TEST(JpegDecoderInput, ImageAndScanGeometry) {
    // 17 x 1 with luma sampled 2 x 2.
    jpeg_decompress_struct c = header(build({}));
    EXPECT_EQ(c.image_width, 17);
    EXPECT_EQ(c.max_h_samp_factor, 2);
    // Luma spans the full width at the maximum factor: 17 samples fill ceil(17 / 8) = 3 blocks.
    // Chroma at factor 1 of 2 has ceil(17 / 2) = 9 samples, which is 2 blocks.
    EXPECT_EQ(c.comp_info[0].width_in_blocks, 3);
    EXPECT_EQ(c.comp_info[1].width_in_blocks, 2);
    EXPECT_EQ(c.comp_info[1].downsampled_width, 9);
    EXPECT_EQ(c.comp_info[1].downsampled_height, 1);
    // A height of 1 under a maximum vertical factor of 2 needs one 16-line MCU row.
    EXPECT_EQ(c.total_iMCU_rows, 1);
    EXPECT_FALSE(c.has_multiple_scans);
    JPEGDecoder::perScanSetup(c);
    JPEGDecoder::latchQuantTables(c);
    // An interleaved MCU covers 16 x 16 pixels, so 17 pixels need 2 MCUs. It holds 2 x 2 luma
    // blocks plus one block of each chroma component, 6 in all.
    EXPECT_EQ(c.MCUs_per_row, 2);
    EXPECT_EQ(c.blocks_in_MCU, 6);
    EXPECT_EQ((std::vector<int>(c.MCU_membership.begin(), c.MCU_membership.begin() + 6)),
              (std::vector<int>{0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(c.comp_info[0].last_col_width, 1);  // 3 blocks in MCUs 2 wide
    ASSERT_TRUE(c.comp_info[0].quant_table);
    // A scan of one component of several: the file has several scans.
    Header one;
    one.scanComponents = 1;
    jpeg_decompress_struct s = header(build(one));
    // The scan names fewer components than the frame, and that alone marks the file as having
    // several scans.
    EXPECT_TRUE(s.has_multiple_scans);
    JPEGDecoder::perScanSetup(s);
    // A scan of one component uses one block per MCU, so MCUs per row equals that component's 3
    // blocks.
    EXPECT_EQ(s.MCUs_per_row, 3);
    EXPECT_EQ(s.blocks_in_MCU, 1);
    // Twelve blocks in one MCU are too many.
    Header twelve;
    // Three components at 2 x 2 make 12 blocks per MCU, above the JPEG limit of ten.
    twelve.components = {{1, 2, 2}, {2, 2, 2}, {3, 2, 2}};
    jpeg_decompress_struct t = header(build(twelve));
    // Reading the headers accepts this frame; the refusal comes only when the scan is set up.
    EXPECT_EQ(errorCode([&] { JPEGDecoder::perScanSetup(t); }), KIT::ERROR_INVALID_IMAGE);
}

TEST(JpegDecoderInput, ColourSpaceFromMarkersAndIdentifiers) {
    using CS = JpegColorSpace;
    struct Case {
        const char* what;
        Bytes before;
        std::vector<Component> components;
        // `file` is the colour space deduced for the stream and `out` the one chosen for output by
        // default.
        CS file, out;
    };
    // 82, 71 and 66 are the character codes of R, G and B.
    const std::vector<Component> rgbIds{{82, 1, 1}, {71, 1, 1}, {66, 1, 1}}, plainIds{{1, 1, 1}, {2, 1, 1}, {3, 1, 1}};
    // A JFIF or Adobe marker decides the colour space over the component identifiers. Transform 0
    // means RGB, 1 means YCbCr, and 2 turns four components into YCCK. YCbCr is output as RGB and
    // YCCK as CMYK.
    const Case cases[] = {
        {"identifiers R, G, B", {}, rgbIds, CS::Rgb, CS::Rgb},
        {"identifiers 1, 2, 3", {}, plainIds, CS::YCbCr, CS::Rgb},
        {"JFIF wins over R, G, B", jfif, rgbIds, CS::YCbCr, CS::Rgb},
        {"Adobe transform 0", adobe(0), plainIds, CS::Rgb, CS::Rgb},
        {"Adobe transform 1", adobe(1), rgbIds, CS::YCbCr, CS::Rgb},
        {"one component", {}, {{1, 1, 1}}, CS::Grayscale, CS::Grayscale},
        {"four components", {}, {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}}, CS::Cmyk, CS::Cmyk},
        {"four with Adobe transform 2", adobe(2), {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}}, CS::Ycck, CS::Cmyk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Header h;
        h.before = c.before;
        h.components = c.components;
        jpeg_decompress_struct d = header(build(h));
        EXPECT_EQ(d.jpeg_color_space, c.file);
        EXPECT_EQ(d.out_color_space, c.out);
    }
    // JFIF fields are read.
    Header h;
    h.before = jfif;
    jpeg_decompress_struct d = header(build(h));
    EXPECT_TRUE(d.saw_JFIF_marker);
    EXPECT_EQ(d.JFIF_minor_version, 2);
}

TEST(JpegDecoderInput, SkippedSegmentsAndStructuralErrors) {
    // APP1, COM and DNL skipped by length, an RST marker between segments ignored.
    Header skipped;
    skipped.before = segment(0xE1, {1, 2, 3});
    // The payload {0, 1} makes DNL the standard four bytes long. The RST marker (0xD3) stands
    // alone with no length, and the DRI segment goes last.
    for (const Bytes& s : {segment(0xFE, {'h', 'i'}), segment(0xDC, {0, 1}), Bytes{0xFF, 0xD3}, segment(0xDD, {0, 7})})
        skipped.before.insert(skipped.before.end(), s.begin(), s.end());
    // A restart interval of 7 shows that the DRI segment at the end was parsed, so nothing in
    // front of it threw the reader off.
    EXPECT_EQ(header(build(skipped)).restart_interval, 7);

    struct Case {
        const char* what;
        std::function<Bytes()> file;
    };
    const Case cases[] = {
        {"no start of image",
         [] {
             Bytes b = build({});
             // The SOI marker becomes EOI, so the stream does not begin with a start of image.
             b[1] = 0xD9;
             return b;
         }},
        {"empty input", [] { return Bytes{}; }},
        {"restart segment of length 5",
         [] {
             Header h;
             // A restart segment must be 4 bytes long; three payload bytes make its length 5.
             h.before = segment(0xDD, {0, 7, 0});
             return build(h);
         }},
        {"lossless frame",
         [] {
             Header h;
             h.sofMarker = 0xC3;
             return build(h);
         }},
        {"65501 lines",
         [] {
             Header h;
             h.height = 65501;
             return build(h);
         }},
        {"sampling factor 5",
         [] {
             Header h;
             // Sampling factors run from 1 to 4.
             h.components[0].h = 5;
             return build(h);
         }},
        {"width 0",
         [] {
             Header h;
             h.width = 0;
             return build(h);
         }},
        {"tables only",
         [] {
             // SOI and EOI with nothing between. Required to hold an image, readHeader refuses
             // this, while OperationsFollowTheDecoderStates shows the same kind of stream accepted
             // when no image is required.
             Bytes b{0xFF, 0xD8};
             Bytes e{0xFF, 0xD9};
             b.insert(b.end(), e.begin(), e.end());
             return b;
         }},
        {"frame without scan, cut short",
         [] {
             Bytes b = build({});
             // The scan segment is 14 bytes long. Dropping 12 keeps only its FF DA marker, so the
             // input ends where its length should begin.
             b.resize(b.size() - 12);
             return b;
         }},
        {"second start of image",
         [] {
             Header h;
             h.before = {0xFF, 0xD8};
             return build(h);
         }},
        {"endless skipped segments",
         [] {
             Header h;
             // `<=` makes MaxSkippedMarkers + 1 empty comment segments, one more than the limit.
             for (int i = 0; i <= JPEGDecoder::MaxSkippedMarkers; ++i) {
                 Bytes s = segment(0xFE, {});
                 h.before.insert(h.before.end(), s.begin(), s.end());
             }
             return build(h);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorCode([&] { (void)header(c.file()); }), KIT::ERROR_INVALID_IMAGE);
    }
    Header twelveBit;
    twelveBit.precision = 12;
    kit_test::Outcome o = kit_test::raised([&] { (void)header(build(twelveBit)); });
    EXPECT_EQ(o.code, KIT::ERROR_INVALID_IMAGE);
    // The error message carries the refused value as well as the code.
    EXPECT_NE(o.message.find(" [data precision=12]"), std::string::npos) << o.message;
}

namespace {

// A Huffman table segment: class and slot, counts per length 1..16, symbols.
Bytes dht(int classAndSlot, std::vector<int> counts, const Bytes& symbols) {
    Bytes p{static_cast<uint8_t>(classAndSlot)};
    // Counts are padded with zeros to all 16 lengths, and symbols are never checked against them.
    // This lets tests build tables whose counts and symbols disagree.
    counts.resize(16, 0);
    for (int c : counts) p.push_back(static_cast<uint8_t>(c));
    p.insert(p.end(), symbols.begin(), symbols.end());
    return segment(0xC4, p);
}

// Usable DC and AC tables in slot 0, then `extra`.
Bytes tables(const Bytes& extra = {}) {
    // One code of length 1, for symbol 0, in DC slot 0 (0x00) and in AC slot 0 (0x10): the
    // smallest tables a scan using slot 0 can name.
    Bytes b = dht(0x00, {1}, {0});
    Bytes ac = dht(0x10, {1}, {0});
    b.insert(b.end(), ac.begin(), ac.end());
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

// Unlike `header`, load runs the whole decode, so refusals made while setting up the decompression
// show up here.
kit_test::ErrorCode loadError(const Bytes& file) {
    return errorCode([&] { (void)load(file); });
}

}  // namespace

namespace {

// The file of `h`, with the length field of its first segment of `marker`
// changed by `by`, or its `at`th byte after the length set to `value`.
Bytes patched(const Header& h, int marker, int by, size_t at = 0, int value = -1) {
    Bytes b = build(h);
    // The search starts after SOI and patches only the first match. The length is read big-endian,
    // shifted by `by` and written back, and the payload is left as it was.
    for (size_t i = 2; i + 3 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker) {
            const int length = (b[i + 2] << 8 | b[i + 3]) + by;
            b[i + 2] = static_cast<uint8_t>(length >> 8);
            b[i + 3] = static_cast<uint8_t>(length);
            // `at` counts from the first payload byte, and b.at throws if it runs past the file.
            if (value >= 0) b.at(i + 4 + at) = static_cast<uint8_t>(value);
            return b;
        }
    // With no such segment the test fails and the file comes back unpatched.
    ADD_FAILURE() << "no segment " << marker;
    return b;
}

// Header `h` with `extra` segments after its start of image.
Bytes withBefore(Header h, const Bytes& extra) {
    // `h` is taken by value, so the caller's Header keeps its own `before`.
    h.before.insert(h.before.end(), extra.begin(), extra.end());
    return build(h);
}

}  // namespace

// Each segment's own refusals, raised as the headers are read.
TEST(JpegDecoderInput, MalformedSegmentsAreInvalid) {
    Header five;
    five.components = {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1}};
    Header none;
    none.scanComponents = 0;
    Header noLines;
    noLines.height = 0;
    Bytes frame = build({});
    // SOI is 2 bytes and the DQT segment 69, so the next 19 bytes are the whole frame segment:
    // marker, length and a 15-byte payload.
    frame = Bytes(frame.begin() + 2 + 69, frame.begin() + 2 + 69 + 19);  // the frame header after SOI and DQT
    ASSERT_EQ((Bytes{frame[0], frame[1]}), (Bytes{0xFF, 0xC0}));
    Bytes table(64, 1);
    // Builds a DQT from the given leading bytes, 64 entries of 1 and then any trailing bytes.
    auto dqt = [&](std::initializer_list<uint8_t> first, std::initializer_list<uint8_t> last) {
        Bytes p(first);
        p.insert(p.end(), table.begin(), table.end());
        p.insert(p.end(), last);
        return segment(0xDB, p);
    };
    Bytes manySymbols(257, 0);
    Bytes leftover = dht(0x00, {1}, {0});
    leftover.insert(leftover.end(), {0, 0, 0});
    // Byte 3 is the low byte of the length. Adding 3 puts the 3 zero bytes inside the segment, too
    // few to make another table.
    leftover[3] += 3;
    struct Case {
        const char* what;
        Bytes file;
    };
    // "no components" shortens the frame length to its 6 fixed bytes and zeroes the count byte at
    // payload index 5. "a component the frame has not" sets the scan's first component id, at
    // payload index 1, to 9. Table slots run from 0 to 3, and a 16-bit quantization table needs
    // 128 entry bytes where only 64 follow.
    const Case cases[] = {
        {"frame length one short", patched({}, 0xC0, -1)},
        {"frame of no components", patched({}, 0xC0, -9, 5, 0)},
        {"frame of no lines", build(noLines)},
        {"second frame header", withBefore({}, frame)},
        {"scan before any frame", withBefore({}, segment(0xDA, {1, 1, 0, 0, 63, 0}))},
        {"scan length one long", patched({}, 0xDA, 1)},
        {"scan of no components", build(none)},
        {"scan of five components", build(five)},
        {"scan of a component the frame has not", patched({}, 0xDA, 0, 1, 9)},
        {"Huffman counts over 256", withBefore({}, dht(0x00, {255, 2}, manySymbols))},
        {"Huffman counts past the segment", withBefore({}, dht(0x00, {5}, {0, 1}))},
        {"DC Huffman slot 4", withBefore({}, dht(0x04, {1}, {0}))},
        {"AC Huffman slot 4", withBefore({}, dht(0x14, {1}, {0}))},
        {"bytes left after the Huffman tables", withBefore({}, leftover)},
        {"quantization slot 4", withBefore({}, dqt({0x04}, {}))},
        {"byte left after the quantization table", withBefore({}, dqt({0x00}, {0}))},
        {"two-byte quantization table cut short", withBefore({}, dqt({0x10}, {}))},
        {"conditioning index 32", withBefore({}, segment(0xCC, {32, 0}))},
        {"conditioning L above U", withBefore({}, segment(0xCC, {0, 0x12}))},
        {"conditioning pair cut short", withBefore({}, segment(0xCC, {0}))},
        {"reserved marker C8", withBefore({}, {0xFF, 0xC8})},
        {"reserved marker F0", withBefore({}, {0xFF, 0xF0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorCode([&] { (void)header(c.file); }), KIT::ERROR_INVALID_IMAGE);
    }
    // What those cases change, left right: the file reads.
    EXPECT_EQ(header(withBefore({}, segment(0xCC, {0, 0x21, 16, 5}))).image_width, 17);
}

// The bytes skipped while looking for a marker are counted in an int; a
// count at its limit stays there instead of overflowing, and the marker is
// found.
TEST(JpegDecoderInput, SkippedBytesAreCountedUpToTheLimit) {
    jpeg_decompress_struct cinfo;
    cinfo.input_stream =
        make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(Bytes{0x01, 0xFF, 0x00, 0x02, 0xFF, 0xD9}));
    cinfo.discarded_bytes = std::numeric_limits<int>::max() - 1;
    JPEGDecoder::nextMarker(cinfo);
    EXPECT_EQ(cinfo.unread_marker, 0xD9);
    // Once the marker is found the count reads 0.
    EXPECT_EQ(cinfo.discarded_bytes, 0);
}

// Set-up refusals, raised before any pixel is decoded.
TEST(JpegDecoderSetup, UnsupportedFramesScansAndTablesAreInvalid) {
    struct Case {
        const char* what;
        Header h;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change) {
        Header h;
        // Every case starts from a 1 x 1 sampled baseline frame with usable tables, so each change
        // below is the only fault in its file.
        h.components = {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}};
        h.before = tables();
        change(h);
        cases.push_back({what, h});
    };
    add("factor 3 against a maximum of 4", [](Header& h) { h.components = {{1, 4, 1}, {2, 3, 1}, {3, 1, 1}}; });
    add("arithmetic coding", [](Header& h) { h.sofMarker = 0xC9; });
    add("four components", [](Header& h) { h.components.push_back({4, 1, 1}); });
    add("two components", [](Header& h) { h.components.pop_back(); });
    // A progressive AC scan (Ss = 1) may hold just one component.
    add("AC band of two components", [](Header& h) {
        h.sofMarker = 0xC2;
        h.scanComponents = 2;
        h.scanTail = {1, 63, 0};
    });
    add("Al of 14", [](Header& h) {
        h.sofMarker = 0xC2;
        h.scanTail = {0, 0, 14};
    });
    // A refinement scan must lower the bit position by exactly one, so after Ah 3 only Al 2 is
    // accepted.
    add("Ah 3 with Al 1", [](Header& h) {
        h.sofMarker = 0xC2;
        h.scanTail = {0, 0, 0x31};
    });
    // Only two codes of length 1 exist.
    add("three codes of length 1", [](Header& h) { h.before = tables(dht(0x00, {3}, {0, 1, 2})); });
    add("DC symbol 16", [](Header& h) { h.before = tables(dht(0x00, {1}, {16})); });
    // DC tables alone, so the scan's AC slot 0 is empty.
    add("missing table", [](Header& h) { h.before = dht(0x00, {1}, {0}); });
    add("DC table 15", [](Header& h) { h.scanTables = 0xF0; });
    add("AC table 15", [](Header& h) { h.scanTables = 0x0F; });
    // A DC-first scan uses only the DC table, so refusing table 15 there shows the DC selector is
    // checked on its own. The AC case below checks the AC selector in a single-component band.
    add("progressive DC table 15", [](Header& h) {
        h.sofMarker = 0xC2;
        h.scanTables = 0xF0;
        h.scanTail = {0, 0, 0};
    });
    add("progressive AC table 15", [](Header& h) {
        h.sofMarker = 0xC2;
        h.scanComponents = 1;
        h.scanTables = 0x0F;
        h.scanTail = {1, 63, 0};
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(build(c.h)), KIT::ERROR_INVALID_IMAGE);
    }
    // Symbol 16 is fine in an AC table: the file decodes (to mid-gray, no data).
    Header ac16;
    ac16.components = {{1, 1, 1}};
    ac16.before = tables(dht(0x10, {1}, {16}));
    // With no entropy data after the scan, the file still decodes without error.
    EXPECT_EQ(loadError(build(ac16)), kNoError);
}

// The decoder's operations refuse a record in a state they do not accept;
// a stream of tables alone is answered as such when no image is required.
TEST(JpegDecoderSetup, OperationsFollowTheDecoderStates) {
    using S = jpeg_decompress_struct;
    const auto record = [](const Bytes& file) {
        auto cinfo = std::make_unique<S>();
        cinfo->input_stream = make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(file));
        // `create` sets up the record that the state checks below go by.
        JPEGDecoder::create(*cinfo);
        return cinfo;
    };
    Bytes tablesOnly{0xFF, 0xD8};
    for (const Bytes& s : {tables(), Bytes{0xFF, 0xD9}}) tablesOnly.insert(tablesOnly.end(), s.begin(), s.end());
    auto t = record(tablesOnly);
    // Return value 2 reports a stream of tables only. The record is back in Start, ready for
    // another stream.
    EXPECT_EQ(JPEGDecoder::readHeader(*t, false), 2);
    EXPECT_EQ(t->global_state, S::Start);

    // 17 x 1 gray whose data is missing: its row comes out mid-gray.
    Header h;
    h.components = {{1, 1, 1}};
    h.before = tables();
    auto c = record(build(h));
    // Return value 1 reports an image header.
    EXPECT_EQ(JPEGDecoder::readHeader(*c), 1);
    std::array<uint8_t, 20> row{};
    // Scanlines cannot be read before startDecompress.
    EXPECT_EQ(errorCode([&] { (void)JPEGDecoder::readScanlines(*c, row.data()); }), KIT::ERROR_INVALID_IMAGE);
    JPEGFileFormat codec;
    JPEGDecoder::startDecompress(*c, codec);
    EXPECT_EQ(c->global_state, S::Scanning);
    EXPECT_EQ(errorCode([&] { JPEGDecoder::startOutput(*c, 1); }), KIT::ERROR_INVALID_IMAGE);  // not buffered
    EXPECT_EQ(errorCode([&] { JPEGDecoder::finishOutput(*c); }), KIT::ERROR_INVALID_IMAGE);
    // One of the image's rows has not been read, so finishing is refused.
    EXPECT_EQ(errorCode([&] { JPEGDecoder::finishDecompress(*c); }), KIT::ERROR_INVALID_IMAGE);  // a row left
    EXPECT_EQ(JPEGDecoder::readScanlines(*c, row.data()), 1);
    // Index 16 is the last of the 17 gray pixels; missing data gives 128.
    EXPECT_EQ(row[16], 128);
    // After the image's only row, reading returns 0 rows.
    EXPECT_EQ(JPEGDecoder::readScanlines(*c, row.data()), 0);
    JPEGDecoder::finishDecompress(*c);
    EXPECT_EQ(c->global_state, S::Start);
    JPEGDecoder::destroy(*c);
    // After destroy the record refuses any operation.
    EXPECT_EQ(errorCode([&] { (void)JPEGDecoder::inputComplete(*c); }), KIT::ERROR_INVALID_IMAGE);
}
