// Clipboard exchange of the styled text: plain text and RTF out, plain text in.
#include <algorithm>

#include "kit/KIT.h"
#include "kit/KITError.h"
#include "kit/custom/RTFWriter.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/custom/TextWriter.h"
#include "kit/dnd/Clipboard.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/RTFTransfer.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/kithelper/values.h"

namespace kit::custom {

namespace {

// Clipboard text always separates lines this way, whatever the content uses.
constexpr const char* CLIPBOARD_DELIMITER = "\r\n";

// What the RTF writer reads of the widget.
class WidgetSource final : public RTFSource {
public:
    explicit WidgetSource(StyledText* text) : text_(text) {}
    Ref<graphics::Color> getForeground() const override { return text_->getForeground(); }
    Ref<graphics::Color> getBackground() const override { return text_->getBackground(); }
    Ref<graphics::Font> getFont() const override { return text_->getFont(); }
    // lineOffset is the line's start offset in the content. It supplies the line index for the
    // stored alignment, indent, justify and background, and it bounds the style filter below.
    Line getLineAttributes(const std::string& line, int lineOffset) const override {
        Line attributes;
        const int index = text_->getLineAtOffset(lineOffset);
        // A line-style listener's answer takes the place of the stored look.
        if (const Ref<StyledTextEvent> event = text_->getLineStyleData(lineOffset, line)) {
            attributes.alignment = event->alignment;
            attributes.indent = event->indent;
            attributes.justify = event->justify;
            attributes.ranges = event->ranges;
            attributes.styles = event->styles;
        } else {
            attributes.alignment = text_->getLineAlignment(index);
            attributes.indent = text_->getLineIndent(index);
            attributes.justify = text_->getLineJustify(index);
            attributes.styles = text_->getStyleRanges();
            // Keeps only stored ranges that overlap the line's span [lineOffset, lineOffset +
            // line.size()). For a line at offset 10 of 5 units, a range at 12 of length 3 is kept,
            // while ranges ending at 10 or starting at 15 are dropped, so a range that only
            // touches an edge is excluded.
            std::erase_if(attributes.styles, [&](const Ref<StyleRange>& s) {
                return s->start + s->length <= lineOffset || s->start >= lineOffset + static_cast<int>(line.size());
            });
        }
        // The stored line background is set first, and a background listener's answer replaces it
        // only when it carries a color.
        attributes.background = text_->getLineBackground(index);
        if (const Ref<StyledTextEvent> event = text_->getLineBackgroundData(lineOffset, line);
            event && event->lineBackground)
            attributes.background = event->lineBackground;
        return attributes;
    }

private:
    StyledText* text_;  // not owned; lives through the copy
};

}  // namespace

// Walks every line from the one holding start to the one holding start + length. It hands each
// whole line to the writer with its start offset; the writer was built with the same start and
// count. Between lines it always writes CR LF, whatever breaks the content holds.
std::string StyledText::fillTextWriter(TextWriter& writer) {
    const int start = writer.getStart();
    const int end = start + writer.getCharCount();
    const int startLine = content_->getLineAtOffset(start);
    const int endLine = content_->getLineAtOffset(end);
    for (int i = startLine; i <= endLine; ++i) {
        writer.writeLine(content_->getLine(i), content_->getOffsetAtLine(i));
        if (i < endLine) writer.writeLineDelimiter(CLIPBOARD_DELIMITER);
    }
    // A range ending inside the last line's delimiter ends with a break.
    if (end > lineEndOffset(endLine)) writer.writeLineDelimiter(CLIPBOARD_DELIMITER);
    writer.close();
    return writer.toString();
}

// The same range goes through a plain TextWriter and through an RTFWriter that reads line looks
// from this widget. The two boxed strings and their transfers are passed in matching order: RTF
// with RTFTransfer, plain text with TextTransfer.
void StyledText::setClipboardContent(int start, int length, int clipboardType) {
    // Windows has no selection clipboard.
    if (clipboardType == dnd::DND::SelectionClipboard) return;
    TextWriter plainWriter(start, length);
    const std::string plainText = fillTextWriter(plainWriter);
    // The source lives on the stack only for this call, which covers every use rtfWriter makes of
    // it.
    const WidgetSource source(this);
    RTFWriter rtfWriter(source, start, length);
    const std::string rtfText = fillTextWriter(rtfWriter);
    clipboard_->setContentsFor(
        {Ref<Object>(kithelper::utils::boxString(rtfText)), Ref<Object>(kithelper::utils::boxString(plainText))},
        {dnd::RTFTransfer::getInstance(), dnd::TextTransfer::getInstance()}, clipboardType);
}

void StyledText::offerSelection() {
    // selection_.x is the start and selection_.y the end, so an empty or reversed selection offers
    // nothing.
    if (selection_.y <= selection_.x) return;
    try {
        setClipboardContent(selection_.x, selection_.y - selection_.x, dnd::DND::SelectionClipboard);
    } catch (const KITError& e) {
        // A busy clipboard must not break the click or the key.
        if (e.code != dnd::DND::ErrorCannotSetClipboard) throw;
    }
}

// Only plain text is read back. A missing content yields an empty string, which paste treats as
// nothing to insert.
std::string StyledText::getClipboardContent(int clipboardType) {
    const Ref<Object> contents = clipboard_->getContentsFor(dnd::TextTransfer::getInstance(), clipboardType);
    return contents ? kithelper::utils::unboxString(contents) : std::string();
}

void StyledText::copy() { copy(dnd::DND::SystemClipboard); }

void StyledText::copy(int clipboardType) {
    checkWidget();
    // Any other clipboard type is ignored without error.
    if (clipboardType != dnd::DND::SystemClipboard && clipboardType != dnd::DND::SelectionClipboard) return;
    const int length = selection_.y - selection_.x;
    if (length <= 0) return;
    try {
        setClipboardContent(selection_.x, length, clipboardType);
    } catch (const KITError& e) {
        // A clipboard another program holds leaves the copy undone, quietly.
        if (e.code != dnd::DND::ErrorCannotSetClipboard) throw;
    }
}

void StyledText::cut() {
    checkWidget();
    const int length = selection_.y - selection_.x;
    // The selection is copied first, and doDelete runs only once setClipboardContent has returned.
    // Other errors propagate before anything is deleted.
    if (length > 0) {
        try {
            setClipboardContent(selection_.x, length, dnd::DND::SystemClipboard);
        } catch (const KITError& e) {
            // Nothing is deleted when the text did not reach the clipboard.
            if (e.code != dnd::DND::ErrorCannotSetClipboard) throw;
            return;
        }
        doDelete();
    }
}

void StyledText::paste() {
    checkWidget();
    const std::string text = getClipboardContent(dnd::DND::SystemClipboard);
    if (!text.empty()) pasteText(text);
}

// The selection range [x, y) is replaced by sending a key event. Its text is first converted to
// the content's own line delimiters, so CR LF from the clipboard becomes whatever break the
// content uses.
void StyledText::pasteText(const std::string& text) {
    auto event = make<widgets::Event>();
    event->start = selection_.x;
    event->end = selection_.y;
    event->text = toContentLineDelimiters(text);
    sendKeyEvent(event.get());
}

}  // namespace kit::custom
