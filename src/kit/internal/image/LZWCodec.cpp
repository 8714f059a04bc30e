#include "kit/internal/image/LZWCodec.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <span>

#include "kit/kithelper/Scopes.h"
#include "kit/kithelper/Invariant.h"

namespace kit::internal::image {

void LZWCodec::startCodes(int initialCodeSize) {
    initialCodeSize_ = initialCodeSize;
    clearCode_ = 1 << initialCodeSize;
    endCode_ = clearCode_ + 1;
    firstFreeCode_ = endCode_ + 1;
    resetTable();
    bitBuffer_ = 0;
    bitsInBuffer_ = 0;
}

void LZWCodec::resetTable() {
    codeWidth_ = initialCodeSize_ + 1;
    widthLimit_ = 1 << codeWidth_;
    nextFreeCode_ = firstFreeCode_;
}

// --- decoding --------------------------------------------------------------------

namespace {

// Runs are copied 16 bytes at a time, so a copy may write up to 15 bytes
// past its end.
constexpr size_t CopyChunk = 16;

// Room after the window's end: a string is written before it is checked
// against the end, and no string is as long as the table.
constexpr size_t WindowSlack = LZWCodec::WriteSlack;
static_assert(WindowSlack == LZWCodec::TableSize + CopyChunk);

// A table entry's head: its first pixels (up to HeadPixels) from the
// lowest byte up, and in the top byte its length when that is at most
// HeadPixels (0 for a longer string; see longHead). Strings that short are
// written with one 8-byte store from the head, which keeps the decoder off
// pixels it has only just written.
constexpr size_t HeadPixels = 7;
constexpr int HeadLengthShift = 56;
constexpr uint64_t HeadPixelMask = (uint64_t(1) << HeadLengthShift) - 1;

// The head of a longer string: its first pixel in the lowest byte, its
// length in the 16 bits above, and in the 32 bits above those the offset
// in the window where the string was written (NoRun: not there, or not
// any more), with 0 in the top byte. Clear and end codes have a head of 0,
// so a length of 0.
constexpr int LongLengthShift = 8;
constexpr int RunShift = 24;
constexpr uint32_t NoRun = UINT32_MAX;

// `head` is the head of a string that starts with the same pixel.
inline uint64_t longHead(uint64_t head, size_t length, size_t run) {
    const uint32_t at = run < NoRun ? static_cast<uint32_t>(run) : NoRun;
    return (head & 0xFF) | (static_cast<uint64_t>(length) << LongLengthShift) | (static_cast<uint64_t>(at) << RunShift);
}
inline size_t longLength(uint64_t head) { return static_cast<uint16_t>(head >> LongLengthShift); }
inline uint32_t runOf(uint64_t head) { return static_cast<uint32_t>(head >> RunShift); }
inline uint64_t withRun(uint64_t head, uint32_t run) {
    constexpr uint64_t runBits = uint64_t(UINT32_MAX) << RunShift;
    return (head & ~runBits) | (static_cast<uint64_t>(run) << RunShift);
}

constexpr uint64_t headOfRoot(uint32_t code) { return static_cast<uint8_t>(code) | (uint64_t(1) << HeadLengthShift); }

// The head of a string of `length` pixels with `pixel` added at its end.
// A head's bytes past its pixels are zero, so the pixel and the longer
// length are simply added. Past HeadPixels only the first pixels count
// (the table's entry is made with longHead).
inline uint64_t extendHead(uint64_t head, size_t length, uint8_t pixel) {
    if (length >= HeadPixels) return head & HeadPixelMask;
    return head + (uint64_t(1) << HeadLengthShift) + (static_cast<uint64_t>(pixel) << (8 * length));
}

// Copies n >= 1 pixels to dst from src, which ends at or before dst.
inline void copyRun(uint8_t* dst, const uint8_t* src, size_t n) {
    size_t done = 0;
    do {
        uint8_t chunk[CopyChunk];
        std::memcpy(chunk, src + done, CopyChunk);
        std::memcpy(dst + done, chunk, CopyChunk);
        done += CopyChunk;
    } while (done < n);
}

inline void storeLittleEndian64(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (size_t i = 0; i < sizeof v; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Eight data bytes as one number, the first in the lowest bits.
inline uint64_t littleEndian64(const uint8_t* p) {
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (size_t i = 0; i < sizeof v; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    return v;
}

}  // namespace

bool LZWCodec::nextSubBlock() {
    if (ended_) return false;
    int length = input_->read();
    if (length < 0) invalidImage();
    subBlockLength_ = length;
    subBlockPos_ = 0;
    if (length == 0) {
        ended_ = true;
        return false;
    }
    int got = input_->readRange(subBlock_, 0, length);
    if (got <= 0) invalidImage();
    subBlockLength_ = got;
    return true;
}

bool LZWCodec::nextByte(uint32_t& byte) {
    if (subBlockPos_ >= subBlockLength_ && !nextSubBlock()) return false;
    byte = subBlock_[subBlockPos_++];
    return true;
}

int LZWCodec::readCode() {
    while (bitsInBuffer_ < codeWidth_) {
        uint32_t b;
        if (!nextByte(b)) return endCode_;  // the data has ended
        bitBuffer_ |= static_cast<uint64_t>(b) << bitsInBuffer_;
        bitsInBuffer_ += 8;
    }
    int code = static_cast<int>(bitBuffer_ & ((1u << codeWidth_) - 1));
    bitBuffer_ >>= codeWidth_;
    bitsInBuffer_ -= codeWidth_;
    return code;
}

void LZWCodec::putRow(const uint8_t* row, int target) {
    if (rowsInStream_) return;  // moved to its place once the fast decoder stops
    ImageData& img = *image_;
    if (img.depth == 8) {
        uint8_t* to = img.data.data() + static_cast<size_t>(target) * img.bytesPerLine;
        if (to != row) std::memcpy(to, row, img.width);  // a row decoded in place is there already
    } else {
        img.setPixelBytes(0, target, img.width, std::span<const uint8_t>(row, static_cast<size_t>(img.width)), 0);
    }
}

void LZWCodec::spreadRows() {
    ImageData& img = *image_;
    const size_t width = row_.size(), stride = static_cast<size_t>(img.bytesPerLine);
    uint8_t* const data = img.data.data();
    // Rows are no shorter than their pixels, so each moves towards the end:
    // the last one first, and none is written over before it has moved.
    for (size_t y = rowsStored_; y-- > 0;) {
        std::memmove(data + y * stride, data + y * width, width);
        std::memset(data + y * stride + width, 0, stride - width);
    }
    // Rows the data did not reach keep their zeros.
    const size_t from = rowsStored_ * stride, to = std::min(img.data.size(), fastEnd_ + WindowSlack);
    if (from < to) std::memset(data + from, 0, to - from);
    rowsInStream_ = false;
}

void LZWCodec::storeRow(const uint8_t* row) {
    ImageData& img = *image_;
    const int rows = img.height;
    ++rowsDecoded_;
    // Rows after the last one (of an interlaced image: after its last
    // pass, where the target row is back at 0) are dropped.
    if (interlaced_ && interlacePass_ >= 5) return;
    if (targetRow_ < rows) putRow(row, targetRow_);
    if (!interlaced_) {
        ++targetRow_;
        return;
    }
    static const int replicate[5] = {0, 7, 3, 1, 0};
    static const int step[5] = {0, 8, 8, 4, 2};
    static const int first[6] = {0, 0, 4, 2, 1, 0};
    for (int i = 1; i <= replicate[interlacePass_]; ++i)
        if (targetRow_ + i < rows) putRow(row, targetRow_ + i);
    targetRow_ += step[interlacePass_];
    while (targetRow_ >= rows && interlacePass_ < 5) {
        ++interlacePass_;
        targetRow_ = first[interlacePass_];
        if (interlacePass_ < 5)
            owner_->notifyProgress(Ref<ImageData>(image_), interlacePass_ - 2, FileFormat::Progress::Partial);
    }
}

void LZWCodec::flushRows(size_t pos) {
    const size_t width = row_.size();
    while ((rowsStored_ + 1) * width <= pos) {
        storeRow(window_ + (rowsStored_ * width - windowBase_));
        ++rowsStored_;
    }
}

void LZWCodec::rowFromWindow(size_t pos) {
    flushRows(pos);
    // The row as the careful decoder keeps it: the pixels of the row so
    // far, then those of the row before, which it writes over.
    const size_t width = row_.size();
    const size_t rowStart = rowsStored_ * width;
    const size_t fill = pos - rowStart;
    if (rowsStored_ > 0)
        std::memcpy(row_.data() + fill, window_ + (rowStart - width + fill - windowBase_), width - fill);
    std::memcpy(row_.data(), window_ + (rowStart - windowBase_), fill);
    rowFill_ = static_cast<int>(fill);
}

size_t LZWCodec::nextStop() const {
    const size_t rowEnd = (rowsStored_ + 1) * row_.size();
    return std::min({rowEnd, pixelCount_ + 1, windowBase_ + windowSize_ + 1}) - windowBase_;
}

size_t LZWCodec::slideWindow(size_t from, size_t pos, int nextFree) {
    flushRows(pos);
    // Keep the pixels from `from` on (the strings the decoder is working
    // with), the row before the current one (the careful decoder may need
    // it) and the later half of the window, which the table most likely
    // still points into.
    const size_t width = row_.size();
    const size_t previousRow = rowsStored_ > 0 ? (rowsStored_ - 1) * width : 0;
    const size_t keep = std::min({from, previousRow, std::max(windowBase_, pos - windowSize_ / 2)});
    const size_t shift = keep - windowBase_;
    uint8_t* const window = window_;
    std::memmove(window, window + shift, pos - keep);
    windowBase_ = keep;
    // Entries whose run has left the window are read through their chains.
    DecodeTable& table = *table_;
    for (int code = firstFreeCode_; code < nextFree; ++code) {
        uint64_t& head = table.head[code];
        if (head >> HeadLengthShift != 0) continue;  // a short string has no run
        const uint32_t run = runOf(head);
        head = withRun(head, run != NoRun && run >= shift ? static_cast<uint32_t>(run - shift) : NoRun);
    }
    return shift;
}

LZWCodec::Handover LZWCodec::decodeFast() {
    // Everything the loop changes lives in locals: pixel stores could
    // otherwise alias the codec's members and force them back to memory.
    DecodeTable& table = *table_;
    const auto clear = static_cast<uint32_t>(clearCode_), end = static_cast<uint32_t>(endCode_);
    const auto firstFree = static_cast<uint32_t>(firstFreeCode_);
    for (uint32_t code = 0; code < clear; ++code) table.head[code] = headOfRoot(code);
    // The clear and end codes have no string: a length of 0 marks them.
    table.head[clear] = table.head[end] = 0;
    int codeWidth = codeWidth_;
    auto next = static_cast<uint32_t>(nextFreeCode_);
    // The codes of the current width are those up to `mask`.
    auto mask = static_cast<uint32_t>(widthLimit_ - 1);
    // Entries at and above `used` were never written.
    uint32_t used = next;
    uint64_t bits = 0;
    int bitCount = 0;
    const uint8_t* in = subBlock_;
    const uint8_t* inEnd = subBlock_;
    // The next string goes to `out`. A string that reaches `stop` ends a
    // row or leaves the window (or the image): both are seen to then.
    uint8_t* const window = window_;
    uint8_t* out = window;
    const uint8_t* stop = window + nextStop();
    // The previous code's string, which ends at `out`; none (0) at the
    // start and after a clear code.
    size_t prevLen = 0;
    uint64_t prevHead = 0;
    uint32_t oc = 0;
    Expect expect = Expect::First;
    // The code the careful decoder goes on from, or -1.
    int handOver = -1;
    bool ended = false;

    while (!ended) {
        // Codes to take before the next refill: 56 bits hold four.
        int batch = 4;
        if (inEnd - in >= 8) [[likely]] {
            // Whole bytes up to 56..63 bits. The bits above them are the
            // next bytes of the sub-block, which later loads put there again.
            bits |= littleEndian64(in) << bitCount;
            in += 7 - (bitCount >> 3);
            bitCount |= 56;
        } else {
            // Near the end of a sub-block: one code at a time. The end of
            // the data counts as an end code.
            batch = 1;
            while (bitCount < codeWidth) {
                if (in == inEnd) {
                    if (!nextSubBlock()) break;
                    in = subBlock_;
                    inEnd = subBlock_ + subBlockLength_;
                }
                bits |= static_cast<uint64_t>(*in++) << bitCount;
                bitCount += 8;
            }
            if (bitCount < codeWidth) break;
        }
        do {
            const auto code = static_cast<uint32_t>(bits) & mask;
            bits >>= codeWidth;
            bitCount -= codeWidth;
            uint64_t head;
            size_t len;
            if (code < next) [[likely]] {
                head = table.head[code];
                len = head >> HeadLengthShift;
                if (len == 0) [[unlikely]] {
                    len = longLength(head);
                    if (len == 0) {
                        if (code == end) {
                            ended = true;
                            break;
                        }
                        // A clear code: the table empties and codes go
                        // back to their first width.
                        expect = Expect::AfterClear;
                        prevLen = 0;
                        used = std::max(used, next);
                        codeWidth = initialCodeSize_ + 1;
                        mask = (1u << codeWidth) - 1;
                        next = firstFree;
                        continue;
                    }
                }
            } else if (code == next && prevLen != 0) {
                // The previous string and its first pixel.
                head = extendHead(prevHead, prevLen, static_cast<uint8_t>(prevHead));
                len = prevLen + 1;
            } else {
                handOver = static_cast<int>(code);
                ended = true;
                break;
            }
            // The window has room after its end for the longest string, so
            // the string is written before its place is checked.
            QL_INVARIANT(len < static_cast<size_t>(TableSize));
            QL_INVARIANT(out + len <= window + windowSize_ + WindowSlack);
            if (len <= HeadPixels) [[likely]] {
                storeLittleEndian64(out, head);
            } else if (code == next) {
                copyRun(out, out - prevLen, prevLen);
                out[prevLen] = static_cast<uint8_t>(prevHead);
            } else if (const uint32_t run = runOf(head); run != NoRun) {
                copyRun(out, window + run, len);
            } else {
                uint8_t* p = out + len;
                uint32_t c = code;
                for (; c >= firstFree; c = table.prefix[c]) *--p = table.suffix[c];
                *--p = static_cast<uint8_t>(c);
            }
            if (out + len >= stop) [[unlikely]] {
                const size_t pos = windowBase_ + static_cast<size_t>(out - window);
                // Past the image, or near its end when the image's rows are
                // the window (nothing may be written past them): pixel by
                // pixel from here.
                if (pos + len > pixelCount_ || (inPlace_ && pos + len > windowSize_)) {
                    handOver = static_cast<int>(code);
                    ended = true;
                    break;
                }
                if (pos + len > windowBase_ + windowSize_)
                    out -= slideWindow(pos - prevLen, pos + len, static_cast<int>(next));
                flushRows(pos + len);
                stop = window + nextStop();
            }
            if (prevLen == 0) [[unlikely]] {
                // The first code of the data, like the first after a clear
                // code, is a plain pixel that adds nothing to the table.
                oc = code;
                expect = Expect::Any;
            } else if (next <= mask) [[likely]] {
                // A full table keeps its width: later codes are read at 12
                // bits until a clear code, and add nothing.
                const auto firstPixel = static_cast<uint8_t>(head);
                table.prefix[next] = static_cast<uint16_t>(oc);
                table.suffix[next] = firstPixel;
                table.head[next] = prevLen < HeadPixels
                                       ? extendHead(prevHead, prevLen, firstPixel)
                                       : longHead(prevHead, prevLen + 1, static_cast<size_t>(out - prevLen - window));
                oc = code;
                if (++next > mask && codeWidth < MaxCodeWidth) [[unlikely]] {
                    ++codeWidth;
                    mask = mask * 2 + 1;
                }
            }
            prevLen = len;
            prevHead = head;
            out += len;
        } while (--batch > 0);
    }
    fastEnd_ = windowBase_ + static_cast<size_t>(out - window);
    rowFromWindow(fastEnd_);
    if (handOver < 0) return {};
    codeWidth_ = codeWidth;
    widthLimit_ = static_cast<int>(mask) + 1;
    nextFreeCode_ = static_cast<int>(next);
    bitBuffer_ = bits & ((uint64_t(1) << bitCount) - 1);
    bitsInBuffer_ = bitCount;
    subBlockPos_ = static_cast<int>(in - subBlock_);
    // Entries never written read as zero, as in a fresh table.
    used = std::max(used, next);
    std::fill(table.prefix + used, table.prefix + TableSize, uint16_t{0});
    std::fill(table.suffix + used, table.suffix + TableSize, uint8_t{0});
    // The first pixel of the newest entry, or the plain pixel since a clear.
    const int fc = next > firstFree ? table.suffix[next - 1] : static_cast<int>(oc);
    return Handover{.pending = true, .code = handOver, .expect = expect, .oc = static_cast<int>(oc), .fc = fc};
}

void LZWCodec::decodeCarefully(const Handover& from) {
    DecodeTable& table = *table_;
    std::vector<uint8_t> stack(TableSize);
    const int rowWidth = static_cast<int>(row_.size());
    int oc = from.oc, fc = from.fc;
    bool first = from.expect == Expect::First;
    bool afterClear = from.expect == Expect::AfterClear;

    auto output = [&](uint8_t pixel) {
        row_[rowFill_++] = pixel;
        if (rowFill_ == rowWidth) {
            storeRow(row_.data());
            rowFill_ = 0;
        }
    };

    int c = from.code;
    while (c != endCode_) {
        if (c == clearCode_) {
            resetTable();
            do c = readCode();
            while (c == clearCode_);
            if (c == endCode_) break;
            afterClear = true;
        }
        // The first code of the data, like the first after a clear code, is
        // a plain pixel that adds nothing to the table (not every encoder
        // starts with a clear code).
        if (afterClear || (first && c < clearCode_)) {
            oc = fc = c;
            output(static_cast<uint8_t>(c));
            afterClear = false;
        } else {
            int code = c;
            int sp = 0;
            // A code not in the table yet is the one about to be made (the
            // previous string plus its first pixel). Codes further on are
            // read the same way rather than refused, as this decoder always
            // has, so a damaged image shows what it can.
            if (code >= nextFreeCode_) {
                code = oc;
                stack[sp++] = static_cast<uint8_t>(fc);
            }
            while (code >= firstFreeCode_) {
                // A chain longer than the table must loop: the data is bad.
                if (sp >= TableSize - 1) invalidImage();
                stack[sp++] = table.suffix[code];
                code = table.prefix[code];
            }
            stack[sp++] = static_cast<uint8_t>(code);
            if (nextFreeCode_ < widthLimit_) {
                fc = code;
                table.suffix[nextFreeCode_] = static_cast<uint8_t>(code);
                table.prefix[nextFreeCode_] = static_cast<uint16_t>(oc);
                ++nextFreeCode_;
                oc = c;
            }
            // A full table keeps its width: later codes are read at 12 bits
            // until a clear code, and add nothing.
            if (nextFreeCode_ >= widthLimit_ && codeWidth_ < MaxCodeWidth) {
                ++codeWidth_;
                widthLimit_ <<= 1;
            }
            while (sp > 0) output(stack[--sp]);
        }
        first = false;
        c = readCode();
    }
}

size_t LZWCodec::decodeImage(LEDataInputStream& input, FileFormat& owner, ImageData& image, Rows rows,
                             int initialCodeSize) {
    if (initialCodeSize < MinCodeSize || initialCodeSize > MaxCodeSize) invalidImage();
    input_ = &input;
    owner_ = &owner;
    image_ = &image;
    interlaced_ = rows == Rows::Interlaced;
    interlacePass_ = 1;
    targetRow_ = 0;
    startCodes(initialCodeSize);
    subBlockLength_ = subBlockPos_ = 0;
    ended_ = false;

    const size_t width = static_cast<size_t>(image.width);
    pixelCount_ = width * static_cast<size_t>(image.height);
    // Rows that follow one another in the image's bytes, one byte a pixel
    // and no padding, are the pixel stream itself: the image is the window,
    // and each row is written once, where it stays. The fast decoder writes
    // a little past each string, so it stops short of the image's end by
    // that room and leaves the last pixels to the careful decoder.
    // With WriteSlack bytes after the pixels, padded rows are decoded the
    // same way, as one stream, and moved to their places after, and the
    // fast decoder goes on to the image's end.
    const bool byteRows = !interlaced_ && image.depth == 8;
    const size_t stride = static_cast<size_t>(image.bytesPerLine);
    rowsInStream_ = byteRows && stride != width && image.data.size() >= pixelCount_ + WindowSlack;
    inPlace_ =
        rowsInStream_ || (byteRows && stride == width && pixelCount_ > WindowSlack && image.data.size() >= pixelCount_);
    // A slide keeps at most two rows or half the window, and the longest
    // string must fit after them.
    windowSize_ = inPlace_ ? std::min(pixelCount_, image.data.size() - WindowSlack)
                           : std::min(pixelCount_, std::max(WindowPixels, 4 * width + 2 * TableSize));
    // The table and window of the last decode are kept for the next: on
    // fresh pages their first writes cost more than decoding a small image.
    // One set is kept for the process (still reachable, never freed).
    static std::atomic<DecodeScratch*> spare{nullptr};
    scratch_.reset(spare.exchange(nullptr));
    kithelper::OnExit putBack([this] { delete spare.exchange(scratch_.release()); });
    if (!scratch_) scratch_ = std::make_unique_for_overwrite<DecodeScratch>();
    if (!inPlace_ && scratch_->windowCapacity < windowSize_ + WindowSlack) {
        scratch_->window.reset();
        scratch_->windowCapacity = 0;
        scratch_->window = std::make_unique_for_overwrite<uint8_t[]>(windowSize_ + WindowSlack);
        scratch_->windowCapacity = windowSize_ + WindowSlack;
    }
    table_ = &scratch_->table;
    window_ = inPlace_ ? image.data.data() : scratch_->window.get();
    windowBase_ = 0;
    fastEnd_ = 0;
    rowsStored_ = rowsDecoded_ = 0;
    row_.assign(width, 0);
    rowFill_ = 0;

    const Handover handover = decodeFast();
    const bool spread = rowsInStream_;
    if (spread) spreadRows();
    if (handover.pending) decodeCarefully(handover);
    const size_t reached = std::min(rowsDecoded_ * width + static_cast<size_t>(rowFill_), pixelCount_);
    if (rowFill_ > 0 && targetRow_ < image.height) storeRow(row_.data());
    if (inPlace_ && !spread && targetRow_ < image.height) {
        // The fast decoder wrote a little past its last string: rows the
        // data did not reach keep their zeros.
        const size_t from = static_cast<size_t>(targetRow_) * width;
        const size_t to = std::min(pixelCount_, fastEnd_ + WindowSlack);
        if (from < to) std::memset(image.data.data() + from, 0, to - from);
    }
    // The decoder's room after the rows goes.
    if (inPlace_) image.data.resize(std::min(image.data.size(), stride * static_cast<size_t>(image.height)));
    skipRestOfData();
    return reached;
}

void LZWCodec::skipRestOfData() {
    // Data sub-blocks after the end code carry nothing: skip them and the
    // terminator, as readers of the format do. The image is whole by now, so
    // a file that ends here (a cut-off terminator or trailer) loses nothing.
    while (!ended_) {
        const int length = input_->read();
        if (length <= 0) break;
        if (input_->readRange(subBlock_, 0, length) < length) break;
    }
    ended_ = true;
}

// --- encoding ----------------------------------------------------------------------

int LZWCodec::takePixel() {
    if (++sourceColumn_ > source_->width) {
        if (++sourceRowIndex_ >= source_->height) return -1;
        if (source_->depth == 8) {
            std::memcpy(sourceRow_.data(),
                        source_->data.data() + static_cast<size_t>(sourceRowIndex_) * source_->bytesPerLine,
                        source_->width);
        } else {
            source_->getPixelBytes(0, sourceRowIndex_, source_->width, sourceRow_, 0);
        }
        sourceColumn_ = 1;
    }
    return sourceRow_[sourceColumn_ - 1];
}

void LZWCodec::putCode(int code) {
    bitBuffer_ |= static_cast<uint32_t>(code) << bitsInBuffer_;
    bitsInBuffer_ += codeWidth_;
    while (bitsInBuffer_ >= 8) {
        pending_.push_back(static_cast<uint8_t>(bitBuffer_));
        bitBuffer_ >>= 8;
        bitsInBuffer_ -= 8;
        if (pending_.size() == EncodedBlockBytes) {
            std::vector<uint8_t> block(1, EncodedBlockBytes);
            block.insert(block.end(), pending_.begin(), pending_.end());
            output_->writeArray(block);
            pending_.clear();
        }
    }
}

void LZWCodec::flushBits() {
    if (bitsInBuffer_ > 0) {
        pending_.push_back(static_cast<uint8_t>(bitBuffer_));
        bitBuffer_ = 0;
        bitsInBuffer_ = 0;
    }
    std::vector<uint8_t> block(1, static_cast<uint8_t>(pending_.size()));
    block.insert(block.end(), pending_.begin(), pending_.end());
    if (!pending_.empty()) block.push_back(0);  // the terminator
    output_->writeArray(block);
    pending_.clear();
}

void LZWCodec::encodeImage(LEDataOutputStream& output, const ImageData& image) {
    output_ = &output;
    source_ = &image;
    const int n = codeSizeFor(image.depth);
    startCodes(n);
    pending_.clear();
    sourceRow_.assign(image.width, 0);
    sourceRowIndex_ = -1;
    sourceColumn_ = image.width;  // forces a row read on the first pixel

    // Nodes 0 .. 2^n - 1 are the roots (the one-pixel strings).
    const int roots = 1 << n;  // pixel values use only 2^depth of them
    nodes_.assign(roots, LZWNode{});
    for (int i = 0; i < roots; ++i) nodes_[i].code = i;
    nodes_.reserve(roots + TableSize);

    putCode(clearCode_);
    int pixel = takePixel();
    if (pixel >= 0) {
        int prefix = pixel & (roots - 1);
        int node = prefix;
        pixel = takePixel();
        while (pixel >= 0) {
            pixel &= roots - 1;
            // Look for the string prefix + pixel among the node's children.
            // Which link of linkOwner the search left through, to hang a new node there.
            enum class Link { FirstChild, Smaller, Larger };
            int child = nodes_[node].firstChild;
            Link parentLink = Link::FirstChild;
            int linkOwner = node;
            while (child >= 0 && nodes_[child].lastPixel != pixel) {
                linkOwner = child;
                if (pixel < nodes_[child].lastPixel) {
                    parentLink = Link::Smaller;
                    child = nodes_[child].smaller;
                } else {
                    parentLink = Link::Larger;
                    child = nodes_[child].larger;
                }
            }
            if (child >= 0) {
                node = child;
                prefix = nodes_[child].code;
                pixel = takePixel();
                continue;
            }
            // Not in the table: send the prefix and add prefix + pixel.
            LZWNode fresh;
            fresh.code = nextFreeCode_;
            fresh.prefixCode = prefix;
            fresh.lastPixel = pixel;
            int index = static_cast<int>(nodes_.size());
            nodes_.push_back(fresh);
            switch (parentLink) {
            case Link::FirstChild: nodes_[linkOwner].firstChild = index; break;
            case Link::Smaller: nodes_[linkOwner].smaller = index; break;
            case Link::Larger: nodes_[linkOwner].larger = index; break;
            }
            putCode(prefix);
            ++nextFreeCode_;
            if (nextFreeCode_ < TableSize) {
                // The decoder makes each entry one code after the encoder
                // does, so the width grows here one code later (strictly
                // greater) than it does there.
                if (nextFreeCode_ > widthLimit_) {
                    ++codeWidth_;
                    widthLimit_ <<= 1;
                }
            } else {
                putCode(clearCode_);
                nodes_.resize(roots);
                for (auto& r : nodes_) r.firstChild = -1;
                resetTable();
            }
            prefix = pixel;
            node = pixel;
            pixel = takePixel();
        }
        putCode(prefix);
    }
    putCode(endCode_);
    flushBits();
}

}  // namespace kit::internal::image
