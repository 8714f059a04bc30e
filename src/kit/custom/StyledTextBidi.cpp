// Orientation and bidirectional segments of the styled text.
#include <algorithm>

#include "kit/graphics/Win32.h"  // windows.h without its RGB macro, before BidiUtil

#include "kit/KIT.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/internal/BidiUtil.h"

namespace kit::custom {

namespace {

// Both direction bits together; used to strip them from a style and to reject an orientation
// naming both.
constexpr int DIRECTIONS = KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT;

}  // namespace

// Whatever direction bits the base style holds are replaced by those mirrored_ implies:
// RIGHT_TO_LEFT with MIRRORED when set, otherwise LEFT_TO_RIGHT alone.
int StyledText::getStyle() const {
    const int style = Canvas::getStyle() & ~(DIRECTIONS | KIT::MIRRORED);
    return style | (mirrored_ ? KIT::RIGHT_TO_LEFT | KIT::MIRRORED : KIT::LEFT_TO_RIGHT);
}

int StyledText::getOrientation() {
    checkWidget();
    return mirrored_ ? KIT::RIGHT_TO_LEFT : KIT::LEFT_TO_RIGHT;
}

bool StyledText::isMirrored() {
    checkWidget();
    return mirrored_;
}

// Nothing changes when the request names no direction, both, the current one, or when the platform
// refuses the window orientation. On success caretDirection_ is reset to 0 so the next caret
// placement computes its direction again, the key bindings are rebuilt, and the text is laid out
// again.
void StyledText::setOrientation(int orientation) {
    checkWidget();
    orientation &= DIRECTIONS;
    if (orientation == 0 || orientation == DIRECTIONS) return;  // exactly one direction
    if ((orientation == KIT::RIGHT_TO_LEFT) == mirrored_) return;
    if (!internal::BidiUtil::setOrientationForWindow(getHandle(), orientation)) return;
    mirrored_ = orientation == KIT::RIGHT_TO_LEFT;
    caretDirection_ = 0;
    // The arrows exchange their meanings.
    keyActionMap_.clear();
    createKeyBindings();
    relayout();
}

bool StyledText::getBidiColoring() {
    checkWidget();
    return bidiColoring_;
}

void StyledText::setBidiColoring(bool coloring) {
    checkWidget();
    bidiColoring_ = coloring;
}

// True on a bidirectional platform, or whenever the widget is mirrored.
bool StyledText::isBidi() { return internal::BidiUtil::isBidiPlatform() || mirrored_; }

// A LineGetSegments listener's answer must start at 0, rise strictly and stay within the line,
// else an argument error is raised; the line length is appended when missing. For a 10-byte line,
// {0, 4} becomes {0, 4, 10} and {0, 4, 4} is rejected. An empty answer gives the one segment {0,
// 10}.
std::optional<std::vector<int>> StyledText::getBidiSegments(int lineOffset, const std::string& line) {
    if (!isBidi()) return std::nullopt;
    if (!isListening(StyledTextEvent::LineGetSegments)) return getStyleBidiSegments(lineOffset, line);
    const Ref<StyledTextEvent> event = sendLineEvent(StyledTextEvent::LineGetSegments, lineOffset, line);
    const int lineLength = static_cast<int>(line.size());
    if (!event || event->segments.empty()) return std::vector<int>{0, lineLength};
    const std::vector<int>& segments = event->segments;
    if (segments[0] != 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    for (size_t i = 1; i < segments.size(); ++i)
        if (segments[i] <= segments[i - 1] || segments[i] > lineLength) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    std::vector<int> result = segments;
    if (result.back() != lineLength) result.push_back(lineLength);
    return result;
}

// Segment bounds fall where styles start and end, clipped to the line; style data comes from a
// line style listener when one answers, else from the renderer. At line offset 100, length 20,
// with styles 105+5 and 110+3: unlike styles give {0, 5, 10, 13, 20}; similar ones merge, since
// 110 touches the last bound 10, into {0, 5, 13, 20}.
std::vector<int> StyledText::getStyleBidiSegments(int lineOffset, const std::string& line) {
    const int lineLength = static_cast<int>(line.size());
    // With colouring off, or on an empty line, the whole line is one segment.
    if (!bidiColoring_ || lineLength == 0) return {0, lineLength};
    std::vector<Ref<StyleRange>> styles;
    if (const Ref<StyledTextEvent> event = getLineStyleData(lineOffset, line)) {
        styles = event->styles;
    } else {
        styles = renderer_->getStyleRanges(lineOffset, lineLength, StyledTextRenderer::Spans::include);
    }
    std::vector<int> segments{0};
    Ref<StyleRange> previous;
    size_t i = 0;
    // Styles over the whole line split nothing.
    while (i < styles.size() && styles[i]->start <= lineOffset &&
           styles[i]->start + styles[i]->length >= lineOffset + lineLength)
        ++i;
    for (; i < styles.size(); ++i) {
        const Ref<StyleRange>& style = styles[i];
        const int start = std::clamp(style->start - lineOffset, 0, lineLength);
        const int end = std::clamp(style->start + style->length - lineOffset, 0, lineLength);
        // A style that lies outside the line, or is empty once clipped, adds no bound and does not
        // become previous.
        if (start >= end) continue;
        if (previous && start <= segments.back() && previous->similarTo(style.get())) {
            segments.back() = std::max(segments.back(), end);  // similar neighbours stay one segment
        } else {
            if (start > segments.back()) segments.push_back(start);
            segments.push_back(end);
        }
        previous = style;
    }
    if (segments.back() != lineLength) segments.push_back(lineLength);
    return segments;
}

}  // namespace kit::custom
