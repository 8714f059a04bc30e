#include "kit/internal/image/LZWCodec.h"

#include <algorithm>
#include <cstring>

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

bool LZWCodec::nextByte(uint32_t& byte) {
    if (subBlockPos_ >= subBlockLength_) {
        if (ended_) return false;
        int length = input_->read();
        if (length < 0) invalidImage();
        subBlockLength_ = length;
        subBlockPos_ = 0;
        if (length == 0) {
            ended_ = true;
            return false;
        }
        std::vector<uint8_t> tmp(length);
        int got = input_->readRange(tmp, 0, length);
        if (got <= 0) invalidImage();
        std::memcpy(subBlock_, tmp.data(), got);
        subBlockLength_ = got;
    }
    byte = subBlock_[subBlockPos_++];
    return true;
}

int LZWCodec::readCode() {
    while (bitsInBuffer_ < codeWidth_) {
        uint32_t b;
        if (!nextByte(b)) return endCode_;  // the data has ended
        bitBuffer_ |= b << bitsInBuffer_;
        bitsInBuffer_ += 8;
    }
    int code = static_cast<int>(bitBuffer_ & ((1u << codeWidth_) - 1));
    bitBuffer_ >>= codeWidth_;
    bitsInBuffer_ -= codeWidth_;
    return code;
}

void LZWCodec::putRow(const std::vector<uint8_t>& row, int target) {
    ImageData& img = *image_;
    if (img.depth == 8) {
        std::memcpy(img.data.data() + static_cast<size_t>(target) * img.bytesPerLine, row.data(), img.width);
    } else {
        img.setPixelBytes(0, target, img.width, row, 0);
    }
}

void LZWCodec::storeRow(const std::vector<uint8_t>& row) {
    ImageData& img = *image_;
    const int rows = img.height;
    if (targetRow_ < rows) putRow(row, targetRow_);
    if (!interlaced_) {
        ++targetRow_;
        return;
    }
    if (interlacePass_ >= 5) return;  // rows after the last pass are dropped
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

void LZWCodec::decodeImage(LEDataInputStream& input, FileFormat& owner, ImageData& image, Rows rows,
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

    std::vector<int> entryPrefix(TableSize, 0);
    std::vector<uint8_t> entryPixel(TableSize, 0);
    std::vector<uint8_t> stack(TableSize);
    const int rowWidth = image.width;
    std::vector<uint8_t> row(rowWidth, 0);
    int fill = 0;
    int oc = 0, fc = 0;
    // The first code of the data, like the first after a clear code, is a
    // plain pixel that adds nothing to the table (not every encoder starts
    // with a clear code).
    bool first = true;

    auto output = [&](uint8_t pixel) {
        row[fill++] = pixel;
        if (fill == rowWidth) {
            storeRow(row);
            fill = 0;
        }
    };

    int c = readCode();
    while (c != endCode_) {
        if (c == clearCode_) {
            resetTable();
            do c = readCode();
            while (c == clearCode_);
            if (c == endCode_) break;
            oc = fc = c;
            output(static_cast<uint8_t>(c));
        } else if (first && c < clearCode_) {
            oc = fc = c;
            output(static_cast<uint8_t>(c));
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
                stack[sp++] = entryPixel[code];
                code = entryPrefix[code];
            }
            stack[sp++] = static_cast<uint8_t>(code);
            if (nextFreeCode_ < widthLimit_) {
                fc = code;
                entryPixel[nextFreeCode_] = static_cast<uint8_t>(code);
                entryPrefix[nextFreeCode_] = oc;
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
    if (fill > 0 && targetRow_ < image.height) storeRow(row);
    // Data sub-blocks after the end code carry nothing: skip them and the
    // terminator, as readers of the format do.
    uint32_t ignored;
    subBlockPos_ = subBlockLength_;
    while (nextByte(ignored)) subBlockPos_ = subBlockLength_;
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
