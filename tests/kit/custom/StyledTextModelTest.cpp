// The styled text under random sequences of program edits (setText,
// replaceTextRange, append, insert), caret and selection settings, typing
// (with overwrite, a text limit and a read-only widget) and key actions,
// against a plain model: the text as a string, the caret and the selection
// anchor, and the lines the text's breaks (CR, LF, CR LF) make.
//
// The actions whose result follows from the text alone (character and line
// moves, text start and end, select all, the deletions, overwrite) are
// modelled exactly. Word, line-up/down, page and window moves depend on the
// word rules and the pixels: for them the model checks what must hold
// whatever they choose - the caret lands on a code point start outside a
// line break, moves the right way (line moves by one line), a word deletion
// removes one range next to the caret - and takes the widget's answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/StyledText.h"
#include "kit/kithelper/strings.h"
#include "support/KitErrors.h"
#include "support/ModelRun.h"

namespace kit::custom {
namespace {

using model_test::Trial;
using widgets::test::pump;
using widgets::test::WidgetFixture;
using Action = StyledText::Action;

// The widget with its typing reachable: key presses would need the focus.
class TypingText : public StyledText {
public:
    static Ref<TypingText> create(widgets::Composite* parent, int style) {
        Ref<TypingText> text(new TypingText(parent, style));
        text->finishCreation();
        return text;
    }
    using StyledText::doContent;

protected:
    TypingText(widgets::Composite* parent, int style) : StyledText(parent, style) {}
};

struct Line {
    int start = 0, length = 0;  // the line's text, without its break
};

struct TextModel {
    std::string text;
    int caret = 0;
    int anchor = 0;  // the selection is anchor .. caret, in either order
    bool overwrite = false;
    bool editable = true;
    int limit = -1;

    int count() const { return static_cast<int>(text.size()); }
    int selectionStart() const { return std::min(anchor, caret); }
    int selectionEnd() const { return std::max(anchor, caret); }
    void collapse(int at) { caret = anchor = at; }
    char at(int o) const { return text[static_cast<size_t>(o)]; }

    std::vector<Line> lines() const {
        std::vector<Line> out{{0, 0}};
        for (int i = 0; i < count(); ++i) {
            if (at(i) != '\r' && at(i) != '\n') continue;
            out.back().length = i - out.back().start;
            if (at(i) == '\r' && i + 1 < count() && at(i + 1) == '\n') ++i;
            out.push_back({i + 1, 0});
        }
        out.back().length = count() - out.back().start;
        return out;
    }
    int lineOf(int o) const {
        const std::vector<Line> all = lines();
        int line = 0;
        while (line + 1 < static_cast<int>(all.size()) && all[static_cast<size_t>(line) + 1].start <= o) ++line;
        return line;
    }
    Line lineAt(int o) const { return lines()[static_cast<size_t>(lineOf(o))]; }
    // Between the CR and the LF of a pair: no caret or selection end goes there.
    bool insideBreak(int o) const { return o > 0 && o < count() && at(o - 1) == '\r' && at(o) == '\n'; }
    bool codePointStart(int o) const {
        return o == count() || (o >= 0 && o < count() && (static_cast<unsigned char>(at(o)) & 0xC0) != 0x80);
    }
    bool caretPlace(int o) const { return o >= 0 && o <= count() && codePointStart(o) && !insideBreak(o); }
    int nextCodePoint(int o) const {
        do ++o;
        while (o < count() && !codePointStart(o));
        return o;
    }
    int previousCodePoint(int o) const {
        do --o;
        while (o > 0 && !codePointStart(o));
        return o;
    }

    // replaceTextRange: the caret is clamped to the new end, then the
    // selection collapses behind the new text when the change overlaps it,
    // or moves with the change when it lies after it.
    void replace(int start, int length, const std::string& inserted) {
        const int newLength = static_cast<int>(inserted.size());
        const int x = selectionStart(), y = selectionEnd();
        text.replace(static_cast<size_t>(start), static_cast<size_t>(length), inserted);
        caret = std::min(caret, count());
        if (y <= start) return;
        if (x < start + length) {
            collapse(start + newLength);
        } else {
            anchor = x + newLength - length;
            caret = y + newLength - length;
        }
    }
    // A key edit: the range replaced and the caret behind the new text.
    void keyEdit(int start, int end, const std::string& inserted) {
        if (!editable) return;
        text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), inserted);
        collapse(start + static_cast<int>(inserted.size()));
    }
};

const std::vector<std::string> kPieces = {"a",  "word",         " ", "\xC3\xA9", "\xD7\xA9\xD7\x9C", "\t", "\n", "\r\n",
                                          "\r", "\xE4\xB8\xAD", "9", ".",        "\xF0\x9F\x98\x80"};
const std::vector<char32_t> kTyped = {U'x', U' ', U'\t', U'\r', U'\n', 0xE9, 0x5E9, 0x4E2D, 0x1F600, U'7'};

std::string randomText(Trial& run, int maxPieces) {
    std::string out;
    for (int n = run.between(0, maxPieces); n > 0; --n) out += run.pick(kPieces);
    return out;
}

struct StyledTextModel : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }

    // A valid offset for a program edit: anywhere but inside a UTF-8 character or a CR LF.
    int randomPlace(Trial& run) {
        for (;;) {
            const int o = run.between(0, m.count());
            if (m.caretPlace(o)) return o;
        }
    }

    void programEdit(Trial& run) {
        const int kind = run.between(0, 4);
        if (kind == 0) {
            const std::string t = randomText(run, 8);
            run.step("setText ", model_test::quoted(t));
            widget->setText(t);
            m.text = t;
            m.collapse(0);
            return;
        }
        int start = m.selectionStart(), end = m.selectionEnd();  // insert
        if (kind <= 2) {
            start = randomPlace(run), end = randomPlace(run);
            if (start > end) std::swap(start, end);
        } else if (kind == 3) {
            start = end = m.count();  // append
        }
        const std::string t = randomText(run, 3);
        // An edit that joins a CR and an LF around the caret or the anchor
        // leaves that end inside the new break, where the content refuses
        // the next edit of the selection: such an edit is not made.
        TextModel after = m;
        after.replace(start, end - start, t);
        if (after.insideBreak(after.caret) || after.insideBreak(after.anchor)) return;
        if (kind <= 2) {
            run.step("replaceTextRange ", start, ", ", end - start, ", ", model_test::quoted(t));
            widget->replaceTextRange(start, end - start, t);
        } else if (kind == 3) {
            run.step("append ", model_test::quoted(t));
            widget->append(t);
        } else {
            run.step("insert ", model_test::quoted(t));
            widget->insert(t);
        }
        m = after;
    }

    // Offsets for the caret and the selection, some outside the text. The
    // content takes offsets as they come (it knows no characters), so the
    // ends land on code point starts: inside a character is the caller's fault.
    void selectionEdit(Trial& run) {
        const auto onCodePoint = [&](int o) { return m.codePointStart(std::clamp(o, 0, m.count())); };
        int a = 0, b = 0;
        do a = run.between(-2, m.count() + 2);
        while (!onCodePoint(a));
        do b = run.between(-2, m.count() + 2);
        while (!onCodePoint(std::clamp(a, 0, m.count()) + (b - a)));
        if (run.oneIn(2)) {
            run.step("setCaretOffset ", a);
            if (m.count() == 0 || a == m.caret) {
                widget->setCaretOffset(a);
                return;
            }
            const int o = std::clamp(a, 0, m.count());
            if (m.insideBreak(o)) {
                run.expect(kit_test::raised([&] { widget->setCaretOffset(a); }).code == KIT::ERROR_ARGUMENT_NOT_VALID,
                           "a caret inside a line break raises error 5");
                return;
            }
            widget->setCaretOffset(a);
            m.collapse(o);
            return;
        }
        run.step("setSelection ", a, ", ", b);
        // The start is clamped first and the length kept where it fits, so a
        // start before the text moves the end with it.
        const int start = std::clamp(a, 0, m.count());
        const int end = std::clamp(start + (b - a), 0, m.count());
        if (m.insideBreak(start) || m.insideBreak(end)) {
            run.expect(kit_test::raised([&] { widget->setSelection(a, b); }).code == KIT::ERROR_ARGUMENT_NOT_VALID,
                       "a selection end inside a line break raises error 5");
            return;
        }
        widget->setSelection(a, b);
        // The caret goes to the end given second.
        m.anchor = start;
        m.caret = end;
    }

    void type(Trial& run) {
        const char32_t c = run.pick(kTyped);
        run.step("type U+", std::hex, static_cast<uint32_t>(c), std::dec);
        widget->doContent(c);
        int start = m.selectionStart(), end = m.selectionEnd();
        std::string inserted;
        if (c == U'\r' || c == U'\n') {
            inserted = "\r\n";
        } else {
            kit::kithelper::utils::appendUtf8(inserted, c);
            const Line line = m.lineAt(m.caret);
            if (start == end && m.overwrite && c != U'\t' && m.caret < line.start + line.length)
                end = m.nextCodePoint(m.caret);
        }
        if (m.limit > 0 && m.count() - (end - start) >= m.limit) return;
        m.keyEdit(start, end, inserted);
    }

    // The caret moves of the actions, as the model knows them.
    int columnNext() const {
        const Line line = m.lineAt(m.caret);
        if (m.caret < line.start + line.length) return m.nextCodePoint(m.caret);
        const std::vector<Line> all = m.lines();
        const int l = m.lineOf(m.caret);
        return l + 1 < static_cast<int>(all.size()) ? all[static_cast<size_t>(l) + 1].start : m.caret;
    }
    int columnPrevious() const {
        const Line line = m.lineAt(m.caret);
        if (m.caret > line.start) return m.previousCodePoint(m.caret);
        const int l = m.lineOf(m.caret);
        if (l == 0) return m.caret;
        const Line before = m.lines()[static_cast<size_t>(l) - 1];
        return before.start + before.length;
    }

    void exactAction(Trial& run, int action) {
        const bool hasSelection = m.selectionStart() != m.selectionEnd();
        const Line line = m.lineAt(m.caret);
        switch (action) {
        case Action::TEXT_START: m.collapse(0); break;
        case Action::TEXT_END: m.collapse(m.count()); break;
        case Action::SELECT_TEXT_START: m.caret = 0; break;
        case Action::SELECT_TEXT_END: m.caret = m.count(); break;
        case Action::SELECT_ALL:
            m.anchor = 0;
            m.caret = m.count();
            break;
        case Action::COLUMN_NEXT: m.collapse(hasSelection ? m.selectionEnd() : columnNext()); break;
        case Action::COLUMN_PREVIOUS: m.collapse(hasSelection ? m.selectionStart() : columnPrevious()); break;
        case Action::SELECT_COLUMN_NEXT: m.caret = columnNext(); break;
        case Action::SELECT_COLUMN_PREVIOUS: m.caret = columnPrevious(); break;
        case Action::LINE_START: m.collapse(std::min(m.caret, line.start)); break;
        case Action::LINE_END: m.collapse(std::max(m.caret, line.start + line.length)); break;
        case Action::SELECT_LINE_START: m.caret = std::min(m.caret, line.start); break;
        case Action::SELECT_LINE_END: m.caret = std::max(m.caret, line.start + line.length); break;
        case Action::TOGGLE_OVERWRITE: m.overwrite = !m.overwrite; break;
        case Action::DELETE_PREVIOUS:
            if (hasSelection)
                m.keyEdit(m.selectionStart(), m.selectionEnd(), "");
            else if (m.caret > 0)
                m.keyEdit(columnPrevious(), m.caret, "");
            break;
        case Action::DELETE_NEXT:
            if (hasSelection)
                m.keyEdit(m.selectionStart(), m.selectionEnd(), "");
            else if (m.caret < m.count())
                m.keyEdit(m.caret, columnNext(), "");
            break;
        default: break;
        }
        (void)run;
    }

    // Word, line, page and window moves: where they may go.
    void looseAction(Trial& run, int action, const TextModel& before) {
        const int caret = widget->getCaretOffset();
        const std::string name = "action " + std::to_string(action);
        run.expect(m.caretPlace(caret), name + " puts the caret on a caret place: " + std::to_string(caret) + " in " +
                                            model_test::quoted(m.text));
        const bool select =
            (action & 0x20000) != 0 && action != Action::DELETE_WORD_PREVIOUS && action != Action::DELETE_WORD_NEXT;
        const int lines = static_cast<int>(m.lines().size());
        const int line = before.lineOf(before.caret);
        switch (action) {
        case Action::WORD_NEXT:
        case Action::SELECT_WORD_NEXT:
            if (action == Action::SELECT_WORD_NEXT || before.selectionStart() == before.selectionEnd())
                run.expect(caret > before.caret || before.caret == before.count(), name + " moves forward");
            break;
        case Action::WORD_PREVIOUS:
        case Action::SELECT_WORD_PREVIOUS:
            if (action == Action::SELECT_WORD_PREVIOUS || before.selectionStart() == before.selectionEnd())
                run.expect(caret < before.caret || before.caret == 0, name + " moves back");
            break;
        case Action::LINE_DOWN:
            if (line + 1 < lines)
                run.expectEq(m.lineOf(caret), line + 1, name + " goes to the next line");
            else
                run.expectEq(caret, before.caret, name + " stays on the last line");
            break;
        case Action::SELECT_LINE_DOWN:
            run.expectEq(m.lineOf(caret), std::min(line + 1, lines - 1), name + " line");
            if (line + 1 == lines) run.expectEq(caret, m.count(), name + " selects to the end");
            break;
        case Action::LINE_UP:
            if (line > 0)
                run.expectEq(m.lineOf(caret), line - 1, name + " goes to the line before");
            else
                run.expectEq(caret, before.caret, name + " stays on the first line");
            break;
        case Action::SELECT_LINE_UP:
            run.expectEq(m.lineOf(caret), std::max(line - 1, 0), name + " line");
            if (line == 0) run.expectEq(caret, 0, name + " selects to the start");
            break;
        default: break;
        }
        m.caret = caret;
        if (!select) m.anchor = caret;
    }

    void wordDeletion(Trial& run, int action, const TextModel& before) {
        const std::string now = widget->getText();
        const int caret = widget->getCaretOffset();
        const std::string name = "action " + std::to_string(action);
        if (!before.editable || before.selectionStart() != before.selectionEnd()) {
            // With a selection it deletes like a character deletion.
            m = before;
            exactAction(run, action == Action::DELETE_WORD_NEXT ? Action::DELETE_NEXT : Action::DELETE_PREVIOUS);
            return;
        }
        // One range next to the caret is gone.
        const int removed = before.count() - static_cast<int>(now.size());
        if (action == Action::DELETE_WORD_NEXT) {
            run.expectEq(caret, before.caret, name + " keeps the caret");
            run.expect(removed > 0 || before.caret == before.count(), name + " deletes");
        } else {
            run.expectEq(caret, before.caret - removed, name + " puts the caret where the range began");
            run.expect(removed > 0 || before.caret == 0, name + " deletes");
        }
        run.expect(removed >= 0 && now == before.text.substr(0, static_cast<size_t>(caret)) +
                                              before.text.substr(static_cast<size_t>(caret + removed)),
                   name + " removes one range at the caret");
        m.text = now;
        m.collapse(caret);
    }

    void action(Trial& run) {
        static const std::vector<int> exact = {
            Action::TEXT_START,      Action::TEXT_END,           Action::SELECT_TEXT_START,
            Action::SELECT_TEXT_END, Action::SELECT_ALL,         Action::COLUMN_NEXT,
            Action::COLUMN_PREVIOUS, Action::SELECT_COLUMN_NEXT, Action::SELECT_COLUMN_PREVIOUS,
            Action::LINE_START,      Action::LINE_END,           Action::SELECT_LINE_START,
            Action::SELECT_LINE_END, Action::TOGGLE_OVERWRITE,   Action::DELETE_PREVIOUS,
            Action::DELETE_NEXT};
        static const std::vector<int> loose = {Action::WORD_NEXT,           Action::WORD_PREVIOUS,
                                               Action::SELECT_WORD_NEXT,    Action::SELECT_WORD_PREVIOUS,
                                               Action::LINE_DOWN,           Action::LINE_UP,
                                               Action::SELECT_LINE_DOWN,    Action::SELECT_LINE_UP,
                                               Action::PAGE_DOWN,           Action::PAGE_UP,
                                               Action::SELECT_PAGE_DOWN,    Action::SELECT_PAGE_UP,
                                               Action::WINDOW_START,        Action::WINDOW_END,
                                               Action::SELECT_WINDOW_START, Action::SELECT_WINDOW_END,
                                               Action::DELETE_WORD_NEXT,    Action::DELETE_WORD_PREVIOUS};
        const bool isExact = run.oneIn(3) ? false : true;
        const int code = isExact ? run.pick(exact) : run.pick(loose);
        run.step("action 0x", std::hex, code, std::dec);
        const TextModel before = m;
        widget->invokeAction(code);
        const bool edit = code == Action::DELETE_PREVIOUS || code == Action::DELETE_NEXT;
        if (code == Action::DELETE_WORD_NEXT || code == Action::DELETE_WORD_PREVIOUS)
            wordDeletion(run, code, before);
        else if (isExact && (!edit || m.editable))
            exactAction(run, code);
        else if (!isExact)
            looseAction(run, code, before);
    }

    void compare(Trial& run) {
        run.expectEq(widget->getText(), m.text, "text");
        run.expectEq(widget->getCharCount(), m.count(), "character count");
        run.expectEq(widget->getCaretOffset(), m.caret, "caret");
        const graphics::Point selection = widget->getSelection();
        run.expectEq(selection.x, m.selectionStart(), "selection start");
        run.expectEq(selection.y, m.selectionEnd(), "selection end");
        run.expectEq(widget->getSelectionText(),
                     m.text.substr(static_cast<size_t>(m.selectionStart()),
                                   static_cast<size_t>(m.selectionEnd() - m.selectionStart())),
                     "selection text");
        const std::vector<Line> lines = m.lines();
        run.expectEq(widget->getLineCount(), static_cast<int>(lines.size()), "line count");
        for (size_t l = 0; l < lines.size(); ++l) {
            run.expectEq(widget->getOffsetAtLine(static_cast<int>(l)), lines[l].start,
                         "start of line " + std::to_string(l));
            run.expectEq(widget->getLine(static_cast<int>(l)),
                         m.text.substr(static_cast<size_t>(lines[l].start), static_cast<size_t>(lines[l].length)),
                         "text of line " + std::to_string(l));
        }
        run.expectEq(widget->getLineAtOffset(m.caret), m.lineOf(m.caret), "line of the caret");
    }

    Ref<TypingText> widget;
    TextModel m;
};

TEST_F(StyledTextModel, RandomEditsAndKeyActionsAgreeWithAPlainModel) {
    model_test::forEachSeed(10, [&](Trial& run) {
        widget = TypingText::create(shell.get(), run.oneIn(2) ? KIT::BORDER : 0);
        const model_test::Finally disposeWidget{[&] { widget->dispose(); }};
        widget->setBounds(0, 0, 300, 120);
        m = TextModel{};
        for (int i = 0; i < 80; ++i) {
            switch (run.between(0, 9)) {
            case 0:
            case 1: programEdit(run); break;
            case 2: selectionEdit(run); break;
            case 3:
            case 4: type(run); break;
            case 5:
                if (run.oneIn(3)) {
                    m.editable = !m.editable;
                    run.step("editable ", m.editable);
                    widget->setEditable(m.editable);
                } else {
                    m.limit = run.oneIn(2) ? -1 : run.between(1, 30);
                    run.step("text limit ", m.limit);
                    widget->setTextLimit(m.limit);
                }
                break;
            default: action(run); break;
            }
            compare(run);
        }
    });
}

}  // namespace
}  // namespace kit::custom
