#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/custom/DefaultContent.h"
#include "kit/custom/TextChangeListener.h"
#include "kit/custom/TextChangedEvent.h"
#include "kit/custom/TextChangingEvent.h"
#include "support/KitErrors.h"

namespace kit::custom {
namespace {

using kit_test::errorCode;

// Line starts of a plain string, read the way the content must read it.
std::vector<int> referenceStarts(const std::string& s) {
    std::vector<int> starts{0};
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        if (c == '\r' || c == '\n') starts.push_back(static_cast<int>(i + 1));
    }
    return starts;
}

class Recorder : public Object, public TextChangeListener {
public:
    void textChanging(TextChangingEvent* e) override {
        log.push_back("changing " + std::to_string(e->start) + " " + std::to_string(e->replaceCharCount) + " " +
                      std::to_string(e->newCharCount) + " " + std::to_string(e->replaceLineCount) + " " +
                      std::to_string(e->newLineCount));
        lastChanging = {e->replaceLineCount, e->newLineCount};
        EXPECT_EQ(e->getSource().get(), static_cast<Object*>(content));
    }
    void textChanged(TextChangedEvent*) override { log.push_back("changed"); }
    void textSet(TextChangedEvent*) override { log.push_back("set"); }

    DefaultContent* content = nullptr;
    std::vector<std::string> log;
    std::pair<int, int> lastChanging{0, 0};
};

void expectSameAs(const DefaultContent& c, const std::string& ref) {
    ASSERT_EQ(c.getCharCount(), static_cast<int>(ref.size()));
    ASSERT_EQ(c.getTextRange(0, c.getCharCount()), ref);
    const std::vector<int> starts = referenceStarts(ref);
    ASSERT_EQ(c.getLineCount(), static_cast<int>(starts.size())) << "text: " << ref;
    for (int i = 0; i < c.getLineCount(); ++i) ASSERT_EQ(c.getOffsetAtLine(i), starts[i]) << "line " << i;
}

TEST(DefaultContent, NewContentHasOneEmptyLine) {
    auto c = make<DefaultContent>();
    EXPECT_EQ(c->getCharCount(), 0);
    EXPECT_EQ(c->getLineCount(), 1);
    EXPECT_EQ(c->getLine(0), "");
    EXPECT_EQ(c->getLineDelimiter(), "\r\n");
}

TEST(DefaultContent, LinesOfMixedBreaks) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a", ""}},
        {"\n\r", {"", "", ""}},
        {"\xE2\x82\xAC\r\n\xC3\xA9", {"\xE2\x82\xAC", "\xC3\xA9"}},
    };
    for (const Case& k : cases) {
        auto c = make<DefaultContent>();
        c->setText(k.text);
        ASSERT_EQ(c->getLineCount(), static_cast<int>(k.lines.size())) << k.text;
        for (int i = 0; i < c->getLineCount(); ++i) EXPECT_EQ(c->getLine(i), k.lines[i]);
        EXPECT_EQ(c->getLineDelimiter(), "\r\n");
    }
}

TEST(DefaultContent, OffsetAndLineChecks) {
    auto c = make<DefaultContent>();
    c->setText("ab\r\ncd");
    EXPECT_EQ(c->getLineAtOffset(2), 0);  // the CR
    EXPECT_EQ(c->getLineAtOffset(3), 0);  // between CR and LF
    EXPECT_EQ(c->getLineAtOffset(4), 1);
    EXPECT_EQ(c->getLineAtOffset(6), 1);  // the end belongs to the last line
    EXPECT_EQ(errorCode([&] { (void)c->getLineAtOffset(7); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(errorCode([&] { (void)c->getLineAtOffset(-1); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(errorCode([&] { (void)c->getLine(2); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(errorCode([&] { (void)c->getOffsetAtLine(2); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(errorCode([&] { (void)c->getTextRange(4, 3); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    EXPECT_EQ(errorCode([&] { (void)c->getTextRange(-1, 1); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    EXPECT_EQ(errorCode([&] { (void)c->getTextRange(1, -1); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    EXPECT_EQ(c->getTextRange(6, 0), "");
    EXPECT_EQ(errorCode([&] { c->addTextChangeListener(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
}

TEST(DefaultContent, ReplacesThatSplitACrLfAreRefusedWithoutNotice) {
    auto c = make<DefaultContent>();
    auto r = make<Recorder>();
    r->content = c.get();
    c->setText("a\r\nb");
    c->addTextChangeListener(r.get());
    const struct { int start, length; } bad[] = {{2, 0}, {2, 1}, {1, 1}, {2, 2}, {0, 2}, {3, 5}, {-1, 0}};
    for (auto b : bad)
        EXPECT_EQ(errorCode([&] { c->replaceTextRange(b.start, b.length, "x"); }), KIT::ERROR_ARGUMENT_NOT_VALID)
            << b.start;
    EXPECT_TRUE(r->log.empty());
    expectSameAs(*c, "a\r\nb");
    c->replaceTextRange(1, 2, "");  // the whole pair may go
    expectSameAs(*c, "ab");
}

TEST(DefaultContent, NoticesCountWhatTheLineIndexDoes) {
    struct Case {
        std::string text;
        int start, length;
        std::string insert;
        int replaceLines, newLines;
    };
    const Case cases[] = {
        {"ab", 1, 0, "\r\n", 0, 1},
        {"a\nb", 1, 0, "\r", 1, 1},  // a CR before an LF joins it: the LF's break is replaced
        {"a\rb", 2, 0, "\n", 0, 0},  // an LF after a CR joins it
        {"a\rb\nc", 2, 1, "", 1, 0},  // deleting the b brings CR and LF together
        {"a\rb", 0, 0, "", 0, 0},  // an empty replacement still notifies
        {"a\r\nb\rc", 1, 4, "x", 2, 0},  // across lines
    };
    for (const Case& k : cases) {
        auto c = make<DefaultContent>();
        auto r = make<Recorder>();
        r->content = c.get();
        c->setText(k.text);
        c->addTextChangeListener(r.get());
        const int before = c->getLineCount();
        c->replaceTextRange(k.start, k.length, k.insert);
        std::string ref = k.text;
        ref.replace(static_cast<size_t>(k.start), static_cast<size_t>(k.length), k.insert);
        expectSameAs(*c, ref);
        ASSERT_EQ(r->log.size(), 2u) << k.text;
        EXPECT_EQ(r->log[1], "changed");
        EXPECT_EQ(r->lastChanging, std::make_pair(k.replaceLines, k.newLines)) << k.text << " @" << k.start;
        EXPECT_EQ(c->getLineCount(), before - k.replaceLines + k.newLines);
    }
}

TEST(DefaultContent, ListenersInOrderTwiceAndRemovedOnce) {
    auto c = make<DefaultContent>();
    auto r = make<Recorder>();
    r->content = c.get();
    c->addTextChangeListener(r.get());
    c->addTextChangeListener(r.get());
    c->setText("x");
    EXPECT_EQ(r->log, (std::vector<std::string>{"set", "set"}));
    c->removeTextChangeListener(r.get());
    c->replaceTextRange(1, 0, "y");
    EXPECT_EQ(r->log.size(), 4u);
    EXPECT_EQ(r->log[2], "changing 1 0 1 0 0");
    c->removeTextChangeListener(r.get());
    c->removeTextChangeListener(r.get());  // not registered: ignored
    c->setText("");
    EXPECT_EQ(r->log.size(), 4u);
}

// A listener that throws from any notice: the change is made all the same,
// every other listener hears both notices of it (the widget keeps its line
// caches from them), and the caller gets the exception afterwards.
TEST(DefaultContent, AThrowingListenerStillLetsEveryListenerHearTheChange) {
    class Thrower : public Object, public TextChangeListener {
    public:
        explicit Thrower(std::string n) : notice(std::move(n)) {}
        void textChanging(TextChangingEvent*) override { fail("changing"); }
        void textChanged(TextChangedEvent*) override { fail("changed"); }
        void textSet(TextChangedEvent*) override { fail("set"); }
        void fail(const std::string& n) const {
            if (n == notice) throw std::runtime_error(n);
        }
        std::string notice;
    };
    struct Case {
        const char* notice;
        bool set;  // setText, else replaceTextRange
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"changing", false, {"changing 1 1 2 0 1", "changed"}},
        {"changed", false, {"changing 1 1 2 0 1", "changed"}},
        {"set", true, {"set"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        auto content = make<DefaultContent>();
        content->setText("abc");
        auto before = make<Recorder>(), after = make<Recorder>();
        before->content = after->content = content.get();
        auto thrower = make<Thrower>(c.notice);
        content->addTextChangeListener(before.get());
        content->addTextChangeListener(thrower.get());
        content->addTextChangeListener(after.get());
        EXPECT_THROW(c.set ? content->setText("x\ny") : content->replaceTextRange(1, 1, "\nB"), std::runtime_error);
        EXPECT_EQ(before->log, c.heard);
        EXPECT_EQ(after->log, c.heard);
        expectSameAs(*content, c.set ? "x\ny" : "a\nBc");
    }
}

// Edits that move the text's gap and the line index's gap to both ends, join
// and part CR LF pairs at them, and outgrow the room either gap has.
TEST(DefaultContent, EditsAtTheEndsAndAcrossBreaksKeepLinesExact) {
    std::string block;
    for (int i = 0; i < 700; ++i) block += "line\r\n";  // more than either gap holds
    struct Edit {
        int start, length;  // start -1: at the end
        std::string text;
    };
    const Edit edits[] = {
        {0, 0, "x"},  // the first edit, at the start (both gaps move from the end)
        {-1, 0, "\r\n"},  // at the end
        {-1, 0, "tail\r"},  // a lone CR last
        {-1, 0, "\n"},  // an LF joins it
        {0, 0, "\n"},  // a break before the first line
        {0, 0, "\r"},  // a CR joins the LF after it
        {5, 5, ""},  // across two CR LFs
        {3, 0, block},  // outgrows both gaps in the middle
        {3, 2100, "y"},  // and goes again at once
        {-1, 0, block},  // outgrows them at the end
        {0, -1, "a\rb"},  // replaces everything
        {1, 1, "\r\n\n\r"},  // replaces a CR with breaks of every kind
    };
    auto c = make<DefaultContent>();
    std::string ref = "ab\r\na\r\nb\rc\nd";
    c->setText(ref);
    for (const Edit& e : edits) {
        const int n = static_cast<int>(ref.size());
        const int start = e.start < 0 ? n : e.start;
        const int length = e.length < 0 ? n - start : e.length;
        c->replaceTextRange(start, length, e.text);
        ref.replace(static_cast<size_t>(start), static_cast<size_t>(length), e.text);
        ASSERT_NO_FATAL_FAILURE(expectSameAs(*c, ref)) << "edit at " << start;
        const std::vector<int> starts = referenceStarts(ref);
        for (int offset = 0; offset <= static_cast<int>(ref.size()); ++offset) {
            const int line =
                static_cast<int>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
            ASSERT_EQ(c->getLineAtOffset(offset), line) << "offset " << offset << " after the edit at " << start;
        }
        const int last = c->getLineCount() - 1;
        const size_t lastStart = static_cast<size_t>(starts.back());
        EXPECT_EQ(c->getLine(last), ref.substr(lastStart));
    }
}

// Random edits across CR, LF and multi-byte characters agree with a plain string.
TEST(DefaultContent, RandomEditsAgreeWithTheReference) {
    const std::vector<std::string> pieces = {"a", "bc", "\r", "\n", "\r\n", "\xE2\x82\xAC", "\xC3\xA9z", "word "};
    std::mt19937 rng(12345);
    auto c = make<DefaultContent>();
    auto r = make<Recorder>();
    r->content = c.get();
    c->addTextChangeListener(r.get());
    std::string ref;
    const auto valid = [&](int start, int length) {
        const int end = start + length;
        const int n = static_cast<int>(ref.size());
        if (start > 0 && start < n && ref[start - 1] == '\r' && ref[start] == '\n') return false;
        if (end > 0 && end < n && ref[end - 1] == '\r' && ref[end] == '\n') return false;
        return true;
    };
    int refused = 0;
    for (int step = 0; step < 4000; ++step) {
        const int n = static_cast<int>(ref.size());
        const int start = static_cast<int>(rng() % static_cast<unsigned>(n + 1));
        const int length = static_cast<int>(rng() % static_cast<unsigned>(std::min(n - start, 5) + 1));
        std::string text;
        for (unsigned k = rng() % 4; k > 0; --k) text += pieces[rng() % pieces.size()];
        if (step % 500 == 499) {
            c->setText(ref);  // also edit after a fresh index
            expectSameAs(*c, ref);
        }
        const int lines = c->getLineCount();
        if (!valid(start, length)) {
            ASSERT_EQ(errorCode([&] { c->replaceTextRange(start, length, text); }), KIT::ERROR_ARGUMENT_NOT_VALID);
            ++refused;
            continue;
        }
        c->replaceTextRange(start, length, text);
        ref.replace(static_cast<size_t>(start), static_cast<size_t>(length), text);
        ASSERT_NO_FATAL_FAILURE(expectSameAs(*c, ref)) << "step " << step;
        ASSERT_EQ(c->getLineCount(), lines - r->lastChanging.first + r->lastChanging.second) << "step " << step;
        const int probe = static_cast<int>(rng() % (ref.size() + 1));
        const std::vector<int> starts = referenceStarts(ref);
        const int expected =
            static_cast<int>(std::upper_bound(starts.begin(), starts.end(), probe) - starts.begin()) - 1;
        ASSERT_EQ(c->getLineAtOffset(probe), expected);
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(ref.size(), 100u);
}

}  // namespace
}  // namespace kit::custom
