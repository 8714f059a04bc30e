/*
 * Checks the kit utils layer: the not-implemented stop, printing an exception chain, the exception
 * class tree, EventObject, StringCharSequence, the default Collator and the memory pool size.
 * Exceptions link through their next field; chainOfThree builds such a chain and the printing
 * tests walk it from the top. Behaviour that ends the process or writes to standard error runs in
 * a child, chosen by scenario name through ChildProcess::run, and main registers those bodies with
 * ChildProcess::main.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "ChildProcess.h"
#include "kit/kithelper/utils.h"

using namespace kit::kithelper;
using ql_test::ChildProcess;

namespace {

// Gives EventObject a source with a known toString.
class Thing : public Object {
public:
    std::string toString() const override { return "thing"; }
};

class StubbedThing : public Object {
public:
    int member() { utils::exitNotImplemented("some/File.d", 42); }
};

// Builds top, then middle, then root cause through the fourth constructor argument. Top and root
// carry trace lines and the middle has none, so the printout shows a link with no trace lines.
Exception chainOfThree() {
    Exception root("root cause", "c.d", 3);
    root.trace = {"c1", "c2"};
    Exception mid("middle", "b.d", 2, make<Exception>(root));
    Exception top("top", "a.d", 1, make<Exception>(mid));
    top.trace = {"a1"};
    return top;
}

}  // namespace

TEST(Stop, PrintsTwoLinesAndExitsWithOne) {
    ql_test::ChildResult r = ChildProcess::run("stop");
    EXPECT_EQ(r.exitCode, 1);
    // Two lines on standard error with \r\n ends, and nothing on standard output.
    EXPECT_EQ(r.err, "implementation missing in file some/File.d line 42\r\nexiting ...\r\n");
    EXPECT_EQ(r.out, "");
}

TEST(Stop, NamesTheCallersSourceLine) {
    ql_test::ChildResult r = ChildProcess::run("reader");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("implementation missing in file "), std::string::npos);
    // The report names utils.cpp, where constructing a Reader stops, not this test file.
    EXPECT_NE(r.err.find("utils.cpp line "), std::string::npos);
}

TEST(PrintStackTrace, PrintsEveryExceptionOfTheChainWithItsTrace) {
    Exception top = chainOfThree();
    StringPrinter p;
    // Each link prints one header, Exception in file(line): message, then its trace lines prefixed
    // with trc.
    utils::printStackTraceTo(&top, p);
    std::vector<std::string> want = {"Exception in a.d(1): top",        "trc a1", "Exception in b.d(2): middle",
                                     "Exception in c.d(3): root cause", "trc c1", "trc c2"};
    EXPECT_EQ(p.lines, want);

    StringPrinter none;
    // A null exception prints nothing.
    utils::printStackTraceTo(nullptr, none);
    EXPECT_TRUE(none.lines.empty());
}

TEST(PrintStackTrace, StopsAtACycle) {
    Ref<Exception> a = make<Exception>("a", "x", 1);
    a->next = a;  // a fault elsewhere must not hang the printer
    StringPrinter p;
    // The self-link is caught after the first print, so a yields exactly one line.
    utils::printStackTraceTo(a.get(), p);
    EXPECT_EQ(p.lines.size(), 1u);
    // Breaking the self-reference lets a be released when the test ends.
    a->next = nullptr;
}

// A chain as long as a runaway retry loop makes: printed in time that grows
// with its length (watching for a cycle included), and released link by link
// rather than one nested call per link, which would overflow the stack.
TEST(PrintStackTrace, ALongChainIsPrintedInLinearTimeAndReleasedWithoutRecursion) {
    constexpr size_t kLinks = 50000;
    Ref<Exception> chain;
    for (size_t i = 0; i < kLinks; ++i) chain = make<Exception>("e", "f", static_cast<int>(i), chain);
    StringPrinter p;
    const auto start = std::chrono::steady_clock::now();
    utils::printStackTraceTo(chain.get(), p);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(p.lines.size(), kLinks);
    EXPECT_EQ(p.lines.back(), "Exception in f(0): e");
    // Linear is well under a second even in a checked build; a search of the
    // links printed so far takes tens of seconds.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 4000);

    Ref<Exception> held = chain->next->next;  // a link held elsewhere stays whole
    chain = nullptr;
    ASSERT_EQ(held->refCount(), 1u);
    EXPECT_EQ(held->line, static_cast<int>(kLinks) - 3);
    EXPECT_EQ(held->next->line, static_cast<int>(kLinks) - 4);
}

TEST(PrintStackTrace, GoesToStandardError) {
    ql_test::ChildResult r = ChildProcess::run("trace");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "Exception in a.d(1): top\r\ntrc a1\r\nException in b.d(2): middle\r\n"
              "Exception in c.d(3): root cause\r\ntrc c1\r\ntrc c2\r\n");
}

TEST(Exceptions, KeepTheirPlaceInTheTree) {
    // Each throw is caught by an ancestor class, which shows the derivation.
    EXPECT_THROW(throw IOException("x"), PlatformException);
    EXPECT_THROW(throw UnicodeException("x", 3), TextException);
    EXPECT_THROW(throw NumberFormatException("x"), IllegalArgumentException);
    EXPECT_THROW(throw UnsupportedOperationException("x"), RuntimeException);
    // clone keeps the dynamic class and the extra fields
    UnicodeException u("bad", 7);
    // clone hands back a Ref<Exception>, yet rethrow throws it as a UnicodeException with index 7
    // kept.
    Ref<Exception> c = u.clone();
    try {
        c->rethrow();
    } catch (const UnicodeException& e) {
        EXPECT_EQ(e.index, 7);
        EXPECT_EQ(e.className(), "kit.kithelper.UnicodeException");
    }
}

TEST(Exceptions, RuntimeExceptionCauseIsTheChain) {
    RuntimeException plain("m");
    EXPECT_FALSE(plain.getCause());
    // The cause is the chained exception; built without one, getCause gives null.
    RuntimeException chained("m", make<IOException>("io"));
    EXPECT_EQ(chained.getCause()->msg, "io");
}

TEST(Exceptions, InvocationTargetKeepsTargetApartFromMessage) {
    InvocationTargetException e(make<IllegalStateException>("inner"), "outer");
    // The target is kept apart: toString shows only the outer message, and next stays empty.
    EXPECT_EQ(e.toString(), "outer");
    EXPECT_EQ(e.getTargetException()->msg, "inner");
    EXPECT_FALSE(e.next);
}

TEST(Exceptions, MissingResourceStoresClassAndKey) {
    MissingResourceException e("key not found", "some.Class", "k");
    EXPECT_EQ(e.msg, "key not found");
    EXPECT_EQ(e.className, "some.Class");
    EXPECT_EQ(e.key, "k");
}

TEST(Exceptions, NumberFormatFromAnotherTakesItsMessageWithoutChaining) {
    IllegalArgumentException cause("Integer.toLong :: invalid literal");
    // Only the message is taken from the IllegalArgumentException; it is not linked as next.
    NumberFormatException e(cause);
    EXPECT_EQ(e.msg, "Integer.toLong :: invalid literal");
    EXPECT_FALSE(e.next);
}

TEST(EventObject, HoldsItsSourceAndRejectsNull) {
    EventObject ev(make<Thing>());
    EXPECT_EQ(ev.getSource()->toString(), "thing");
    EXPECT_EQ(ev.toString(), "kit.kithelper.EventObject[source=thing]");
    try {
        // A null source makes the constructor throw IllegalArgumentException with the message null
        // arg.
        EventObject bad(nullptr);
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_EQ(e.msg, "null arg");
    }
}

TEST(StringCharSequence, SubSequencesShareTheText) {
    auto s = make<StringCharSequence>("h\xC3\xA9llo");
    // length counts bytes, so the two-byte sequence makes six, and charAt(1) gives its first byte.
    EXPECT_EQ(s->length(), 6u);
    EXPECT_EQ(s->charAt(1), '\xC3');
    Ref<StringCharSequence> whole = s->sub(0, s->length());
    EXPECT_EQ(whole->toString(), s->toString());
    // A sub-sequence views the same text, so even the full range shares its data pointer.
    EXPECT_EQ(whole->view().data(), s->view().data());  // not copied
    EXPECT_EQ(s->sub(3, 6)->toString(), "llo");
    // End 7 is past length 6; charAt(6) is one past the last byte.
    EXPECT_THROW(s->sub(4, 7), IndexOutOfBoundsException);
    EXPECT_THROW(s->charAt(6), IndexOutOfBoundsException);
}

TEST(Collator, DefaultComparesByCodePoint) {
    Ref<Collator> c = Collator::createDefault();
    auto a = make<StringCharSequence>("a");
    auto b = make<StringCharSequence>("b");
    auto e = make<StringCharSequence>("\xC3\xA9");  // U+00E9 sorts after every ASCII letter
    EXPECT_LT(c->compare(a.get(), b.get()), 0);
    EXPECT_GT(c->compare(e.get(), b.get()), 0);
    EXPECT_EQ(c->compare(a.get(), a.get()), 0);
}

TEST(MemoryPool, GrowsWithWhatTheProgramAllocates) {
    const uint64_t before = utils::getMemoryPoolSize();
    EXPECT_GT(before, 0u);
    // 64 MiB; the check only asks for growth of at least half of it, 32 MiB.
    constexpr size_t size = 64u << 20;
    std::vector<char> block(size, 1);  // written, so committed on every platform
    const uint64_t after = utils::getMemoryPoolSize();
    EXPECT_GE(after, before + size / 2) << before << " -> " << after;
    EXPECT_EQ(block[size / 2], 1);
}

int main(int argc, char** argv) {
    return ChildProcess::main(argc, argv,
                              {{"stop", [] { return StubbedThing().member(); }},
                               {"reader",
                                [] {
                                    struct R : Reader {
                                        void close() override {}
                                        // Constructing R is expected to stop the process inside
                                        // utils.cpp, so this return 0 is not reached.
                                        int read(std::vector<char>&, size_t, size_t) override { return 0; }
                                    };
                                    R r;
                                    return 0;
                                }},
                               {"trace", [] {
                                    Exception top = chainOfThree();
                                    utils::printStackTrace(&top);
                                    return 0;
                                }}});
}
