// Collects the plain text of a range of a styled text: the widget feeds it
// the lines meeting the range, each with its content offset, and the breaks
// between them, then closes it and takes its text.
#pragma once

#include <string>

#include "kit/kithelper/Object.h"
#include "kit/kithelper/Saturating.h"

namespace kit::custom {

class TextWriter : public Object {
public:
    // The range start .. start + length of the content (an end past the
    // ends of int stops there, as do the offsets worked out from it).
    TextWriter(int start, int length);

    // After close, the writes raise error 39 (i/o). A second close does nothing.
    virtual void close();
    bool isClosed() const { return closed_; }
    int getStart() const { return startOffset; }
    int getCharCount() const { return kithelper::saturatingSub(endOffset, startOffset); }
    std::string toString() const override { return buffer; }

    void write(const std::string& text) { buffer += text; }
    void write(int number) { buffer += std::to_string(number); }
    void write(char c) { buffer += c; }
    // Nothing when offset lies outside the text written so far.
    void insert(const std::string& text, int offset);
    // The part of `line` (starting at content offset `lineOffset`) inside the range.
    virtual void writeLine(const std::string& line, int lineOffset);
    virtual void writeLineDelimiter(const std::string& delimiter);

protected:
    void checkOpen() const;
    void markClosed() { closed_ = true; }

    std::string buffer;
    int startOffset;
    int endOffset;

private:
    bool closed_ = false;
};

}  // namespace kit::custom
