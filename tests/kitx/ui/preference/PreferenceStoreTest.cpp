#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>

#include "kit/kithelper/ByteArrayInputStream.h"
#include "kit/kithelper/ByteArrayOutputStream.h"

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/values.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/preference/PreferenceStore.h"
#include "support/Deadlocks.h"
#include "support/FileLinks.h"

using namespace kitx::ui::preference;
using kit::kithelper::IOException;
using kit::kithelper::make;
using kitx::ui::util::IPropertyChangeListener;
using kitx::ui::util::PropertyChangeEvent;

namespace {

Ref<Properties> parse(const std::string& text) {
    auto p = make<Properties>();
    kit::kithelper::ByteArrayInputStream in(std::vector<uint8_t>(text.begin(), text.end()));
    p->load(in);
    return p;
}

std::string written(const Properties& p, const std::optional<std::string>& header = std::nullopt) {
    kit::kithelper::ByteArrayOutputStream out;
    p.store(out, header);
    auto bytes = out.toByteArray();
    return std::string(bytes.begin(), bytes.end());
}

// The boxed value as text, with a mark of its class.
std::string describe(const Ref<kit::kithelper::Object>& v) {
    using namespace kit::kithelper;
    if (!v) return "null";
    if (auto* s = dynamic_cast<const BoxedString*>(v.get())) return "'" + s->array + "'";
    if (auto* i = dynamic_cast<const Integer*>(v.get())) return "i" + std::to_string(i->value);
    if (auto* l = dynamic_cast<const Long*>(v.get())) return "l" + std::to_string(l->value);
    if (auto* d = dynamic_cast<const Double*>(v.get())) return "d" + Double::format(d->value);
    if (auto* b = dynamic_cast<const Boolean*>(v.get())) return b->value ? "T" : "F";
    return "?";
}

struct Recorder : IPropertyChangeListener {
    void propertyChange(const PropertyChangeEvent& e) override {
        events.push_back(e.getProperty() + ":" + describe(e.getOldValue()) + "->" + describe(e.getNewValue()));
    }
    std::vector<std::string> events;
};

struct Thrower : IPropertyChangeListener {
    void propertyChange(const PropertyChangeEvent&) override { throw kit::Exception("listener failed"); }
};

std::string contents(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

// What a stream is given, one entry per call: a byte written by itself, or
// the bytes of one array in brackets.
struct CallRecorder : kit::kithelper::OutputStream {
    void write(int b) override { calls.emplace_back(1, static_cast<char>(b)); }
    void writeArray(std::span<const uint8_t> b) override {
        calls.push_back("[" + std::string(b.begin(), b.end()) + "]");
    }
    std::vector<std::string> calls;
};

std::filesystem::path tempFile(const std::string& utf8Name) {
    auto dir = std::filesystem::temp_directory_path() / "ql-pref-tests";
    std::filesystem::create_directories(dir);
    auto p = dir / std::filesystem::path(std::u8string(utf8Name.begin(), utf8Name.end()));
    std::filesystem::remove(p);
    return p;
}

}  // namespace

TEST(Properties, ReaderRules) {
    testing::internal::CaptureStdout();
    auto p = parse(
        "a = 1\n  # note\n\nb=x=y\nc\r\nd=tab\\there\rk=one \\\n\n# skipped\n    two\n\\=k=v\ne=last\n"
        "\t\f g\v=\\n\v six\\t\\r");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Properties put cannot find '='.\n");
    EXPECT_EQ(p->get("a"), "1");
    EXPECT_EQ(p->get("b"), "x=y");
    EXPECT_FALSE(p->containsKey("c"));
    EXPECT_EQ(p->get("d"), "tab\there");
    EXPECT_EQ(p->get("k"), "one two");
    EXPECT_EQ(p->get("=k"), "v");
    EXPECT_EQ(p->get("e"), "last");
    // Every blank (space, tab, LF, VT, FF, CR) goes; escaped ones stay, and
    // so does what lies between them.
    EXPECT_EQ(p->get("g"), "\n\v six\t\r");  // no final line break
    EXPECT_EQ(p->keys().size(), 7u);
}

// The line a load would drop, found without a word or an entry: counted as
// the reader counts lines (CR, LF and CR LF each end one), comments, blank
// lines and continuations taken as the load takes them.
TEST(Properties, TheFirstLineWithoutSeparatorIsFoundQuietly) {
    const auto first = [](const std::string& text) {
        kit::kithelper::ByteArrayInputStream in(std::vector<uint8_t>(text.begin(), text.end()));
        return Properties::firstLineWithoutSeparator(in);
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(first(""), std::nullopt);
    EXPECT_EQ(first("a=1\n# no equals\n\n  \nb=x=y\nk=one \\\n two\n\\=k=v\nz \\"), std::nullopt);
    EXPECT_EQ(first("a=1\r\nb=2\rc=3\n\njunk\nd\n"), 5u);
    EXPECT_EQ(first("a \\\nb\nc=1"), 2u) << "a continued key that never meets '='";
    EXPECT_EQ(first("\\=\n"), 1u) << "an escaped '=' is part of the key";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Properties, LaterLinesReplaceAndDanglingContinuationIsKept) {
    for (const char* text : {"x=1\nx=2\ny=open \\", "x=1\nx=2\ny=open \\\n", "x=1\nx=2\ny=open \\\r\n\n"}) {
        auto p = parse(text);
        EXPECT_EQ(p->get("x"), "2");
        EXPECT_EQ(p->get("y"), "open") << text;
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(parse("z \\")->containsKey("z"));  // still no '=': no entry
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Properties, ByteOrderMarkIsNoPartOfTheFirstKey) {
    auto p = parse("\xEF\xBB\xBFlastSelected=Games | Card\nnext=1");
    EXPECT_EQ(p->get("lastSelected"), "Games | Card");
    EXPECT_EQ(p->keys().size(), 2u);
    // Only at the start of the file.
    EXPECT_EQ(parse("a=1\n\xEF\xBB\xBF"
                    "b=2")
                  ->get("\xEF\xBB\xBF"
                        "b"),
              "2");
    EXPECT_EQ(parse("\xEF\xBB\xBF# comment\nk=v")->keys().size(), 1u);
}

TEST(Properties, WriterEscapesAndRoundTrips) {
    auto p = make<Properties>();
    p->put("p", "C:\\dir");
    EXPECT_EQ(written(*p), "p=C\\:\\\\dir\n");
    EXPECT_EQ(parse(written(*p))->get("p"), "C:\\dir");

    auto q = make<Properties>();
    const std::string tricky = "line1\r\nline2\tend # = \xc3\xa9";
    q->put("v", tricky);
    q->put("a=b", "1");  // '=' in a key is escaped so it reads back
    q->put("#hash", "2");  // so is a leading '#'
    std::string text = written(*q);
    EXPECT_NE(text.find("v=line1\\r\\nline2\\tend # = \xc3\xa9\n"), std::string::npos) << text;
    auto back = parse(text);
    EXPECT_EQ(back->get("v"), tricky);
    EXPECT_EQ(back->get("a=b"), "1");
    EXPECT_EQ(back->get("#hash"), "2");
}

TEST(Properties, HeaderAndDefaults) {
    auto defaults = make<Properties>();
    defaults->put("d", "dv");
    Properties p(defaults);
    p.put("o", "ov");
    EXPECT_EQ(p.getProperty("d"), "dv");
    EXPECT_EQ(p.get("d"), std::nullopt);
    EXPECT_EQ(p.getPropertyOr("d", "fb"), "fb");
    EXPECT_EQ(written(p, std::string("two\nlines\tx")), "#two\n#lines\\tx\no=ov\n");
    kit::kithelper::StringPrinter printer;
    p.list(printer);
    EXPECT_EQ(printer.lines, std::vector<std::string>{"o=ov"});
    EXPECT_EQ(p.remove("o"), "ov");
    EXPECT_EQ(p.remove("o"), std::nullopt);
}

TEST(PreferenceStore, TypedGetters) {
    PreferenceStore s;
    s.putValue("b", "TRUE");
    s.putValue("t", "true");
    s.putValue("i", "12a");
    s.putValue("j", "-42");
    s.putValue("x", "0x10");
    s.putValue("d", "2.5");
    s.putValue("l", "9000000000");
    EXPECT_FALSE(s.getBoolean("b"));
    EXPECT_TRUE(s.getBoolean("t"));
    EXPECT_EQ(s.getInt("i"), 0);
    EXPECT_EQ(s.getInt("j"), -42);
    EXPECT_EQ(s.getInt("x"), 16);  // the runtime's parser takes a radix prefix
    EXPECT_EQ(s.getString("absent"), "");
    EXPECT_DOUBLE_EQ(s.getDouble("d"), 2.5);
    EXPECT_FLOAT_EQ(s.getFloat("d"), 2.5f);
    EXPECT_EQ(s.getLong("l"), 9000000000LL);
    EXPECT_EQ(s.getDouble("absent"), 0.0);
    EXPECT_EQ(s.getLong("i"), 0);
}

TEST(PreferenceStore, EventsDirtyAndDefaults) {
    PreferenceStore s;
    auto rec = make<Recorder>();
    s.addPropertyChangeListener(rec);
    s.setValue("x", "1");
    EXPECT_TRUE(s.needsSaving());
    s.setValue("x", "1");
    ASSERT_EQ(rec->events, std::vector<std::string>{"x:''->'1'"});
    s.setToDefault("x");
    EXPECT_EQ(rec->events.back(), "x:'1'->''");
    EXPECT_FALSE(s.contains("x"));

    PreferenceStore d;
    auto rec2 = make<Recorder>();
    d.addPropertyChangeListener(rec2);
    d.setDefault("x", "1");
    EXPECT_FALSE(d.needsSaving());
    d.setValue("x", "1");  // equals the default: nothing stored, no event
    EXPECT_TRUE(rec2->events.empty());
    EXPECT_TRUE(d.isDefault("x"));
    EXPECT_TRUE(d.preferenceNames().empty());

    d.setValue("n", 5);
    d.setValue("f", true);
    d.setValue("g", 1.5);
    d.setValue("h", 7LL);
    EXPECT_EQ(rec2->events, (std::vector<std::string>{"n:i0->i5", "f:F->T", "g:d0->d1.5", "h:l0->l7"}));
    EXPECT_EQ(d.getString("g"), "1.5");
    d.setDefault("dd", 0.25);
    EXPECT_DOUBLE_EQ(d.getDefaultDouble("dd"), 0.25);
}

TEST(PreferenceStore, FailingListenerDoesNotStopTheOthers) {
    PreferenceStore s;
    auto rec = make<Recorder>();
    s.addPropertyChangeListener(make<Thrower>());
    s.addPropertyChangeListener(rec);
    testing::internal::CaptureStdout();
    s.setValue("k", "v");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Exception occurred\nException of type kit.kithelper.Exception in ", 0), 0u) << out;
    EXPECT_NE(out.find("): listener failed\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Error notifying a preference change listener. Check the log for details.\n"),
              std::string::npos);
    EXPECT_EQ(rec->events.size(), 1u);
}

TEST(PreferenceStore, FileRoundTripAndFailures) {
    PreferenceStore none;
    try {
        none.save();
        FAIL();
    } catch (const IOException& e) {
        EXPECT_EQ(e.msg, "File name not specified");
    }
    EXPECT_THROW(none.load(), IOException);

    auto path = tempFile("store.config");
    std::string u8 = reinterpret_cast<const char*>(path.u8string().c_str());
    {
        std::ofstream f(path, std::ios::binary);
        f << "lastSelected=Audio | Players\nextra=kept\n";
    }
    PreferenceStore s(u8);
    s.load();
    EXPECT_EQ(s.getString("lastSelected"), "Audio | Players");
    s.setValue("path", "C:\\x\\y");
    s.save();
    EXPECT_FALSE(s.needsSaving());
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    PreferenceStore again(u8);
    again.load();
    EXPECT_EQ(again.getString("extra"), "kept");
    EXPECT_EQ(again.getString("path"), "C:\\x\\y");
    EXPECT_EQ(again.getString("lastSelected"), "Audio | Players");

    PreferenceStore missing(u8 + ".absent");
    EXPECT_THROW(missing.load(), IOException);

    // A store given its file's name later reads and writes that file.
    PreferenceStore named;
    named.setFilename(u8);
    named.load();
    EXPECT_EQ(named.getString("extra"), "kept");
    named.setFilename(u8 + ".copy");
    named.save();
    PreferenceStore copy(u8 + ".copy");
    copy.load();
    EXPECT_EQ(copy.getString("path"), "C:\\x\\y");
    std::filesystem::remove(path.string() + ".copy");
}

// Keys and values keep every character through a save and a load: blanks,
// tabs and line breaks at either end, and a key the reader would take for a
// comment or cut at its '='.
TEST(Properties, EveryKeyAndValueSurvivesASaveAndALoad) {
    struct Case {
        std::string key, value;
        const char* line;  // as written, or null when any form does
    };
    const std::vector<Case> cases = {
        {"trail", "trail ", "trail=trail\\ \n"},
        {"lead", "  lead", "lead=\\ \\ lead\n"},
        {"tabs", "\tx\t", "tabs=\\tx\\t\n"},
        {"breaks", "\nx\r\n", "breaks=\\nx\\r\\n\n"},
        {"feeds", "\f\vx \v", nullptr},
        {"blanks only", "  \t ", nullptr},
        {"empty", "", "empty=\n"},
        {" #k", "comment?", "\\ #k=comment?\n"},
        {"#k", "v", "\\#k=v\n"},
        {"a=b", "=", "a\\=b==\n"},
        {"key ", " value\\", nullptr},
        {"slash\\", "\\ ", "slash\\\\=\\\\\\ \n"},
        {"", "no key", "=no key\n"},
        // A byte-order mark the reader would drop from the start of the file.
        {"\xEF\xBB\xBFname", "v", "\\\xEF\xBB\xBFname=v\n"},
        {"\xEF\xBB\xBF", "only the mark", nullptr},
    };
    for (const auto& c : cases) {
        auto p = make<Properties>();
        p->put(c.key, c.value);
        const std::string text = written(*p);
        if (c.line) {
            EXPECT_EQ(text, c.line) << "[" << c.key << "]";
        }
        auto back = parse(text);
        EXPECT_EQ(back->keys(), std::vector<std::string>{c.key}) << text;
        EXPECT_EQ(back->get(c.key), c.value) << "[" << c.key << "] from " << text;
    }
}

namespace {

// The bytes of a text, then a read error.
class FailingInput : public kit::kithelper::InputStream {
public:
    explicit FailingInput(std::string text) : text_(std::move(text)) {}
    int read() override {
        if (at_ == text_.size()) throw IOException("the disk went away");
        return static_cast<uint8_t>(text_[at_++]);
    }

private:
    std::string text_;
    size_t at_ = 0;
};

}  // namespace

// A read error part way through: it reaches the caller, and the entries of
// the lines read before it are stored (added to and replacing what was
// there); the line the error cut is not.
TEST(Properties, AReadErrorKeepsTheEntriesReadBeforeIt) {
    auto p = make<Properties>();
    p->put("a", "old");
    p->put("kept", "yes");
    FailingInput in("a=1\nb=2\nc=cut sh");
    EXPECT_THROW(p->load(in), IOException);
    EXPECT_EQ(p->get("a"), "1");
    EXPECT_EQ(p->get("b"), "2");
    EXPECT_EQ(p->get("kept"), "yes");
    EXPECT_FALSE(p->containsKey("c"));
}

// The writer hands the stream each character by itself and each escape as
// one array of two bytes.
TEST(Properties, StoreWritesEachCharacterAndEachEscapeOnce) {
    auto p = make<Properties>();
    p->put("p", "C:\\d");
    CallRecorder out;
    p->store(out, std::string("h\tx"));
    EXPECT_EQ(out.calls,
              (std::vector<std::string>{"#", "h", "[\\t]", "x", "\n", "p", "=", "C", "[\\:]", "[\\\\]", "d", "\n"}));
}

// The streams are the caller's code and may read the table they load or
// store: the table is not locked while they run.
TEST(Properties, StreamsMayReadTheTableTheyLoadOrStore) {
    auto p = make<Properties>();
    p->put("old", "1");
    struct Reading : kit::kithelper::InputStream {
        Reading(Properties* p, std::string text) : table(p), bytes(std::move(text)) {}
        int read() override {
            seen.push_back(table->get("old").value_or("?"));
            return at < bytes.size() ? static_cast<uint8_t>(bytes[at++]) : -1;
        }
        Properties* table;  // non-owning: the test holds it
        std::string bytes;
        size_t at = 0;
        std::vector<std::string> seen;
    } in(p.get(), "new=2\nold=3\n");
    qltest::finishes("load", [&] { p->load(in); });
    EXPECT_EQ(in.seen.front(), "1");
    EXPECT_EQ(in.seen.back(), "1") << "the entries read are stored together once the stream is read";
    EXPECT_EQ(p->get("new"), "2");
    EXPECT_EQ(p->get("old"), "3");

    struct Writing : CallRecorder {
        explicit Writing(Properties* p) : table(p) {}
        void write(int b) override {
            CallRecorder::write(b);
            if (b == '\n') table->put("during", "x");
        }
        Properties* table;  // non-owning: the test holds it
    } out(p.get());
    qltest::finishes("store", [&] { p->store(out, std::nullopt); });
    EXPECT_EQ(out.calls, (std::vector<std::string>{"n", "e", "w", "=", "2", "\n", "o", "l", "d", "=", "3", "\n"}))
        << "what the table held when the store began";
    EXPECT_EQ(p->get("during"), "x");
}

// A change whose event cannot be made (an empty name, with a listener to
// tell) is refused before anything changes; without a listener it is stored.
TEST(PreferenceStore, AChangeTheEventRefusesChangesNothing) {
    using kitx::core::runtime::AssertionFailedException;
    PreferenceStore told;
    auto rec = make<Recorder>();
    told.addPropertyChangeListener(rec);
    told.putValue("", "before");
    kit::kithelper::ByteArrayOutputStream ignored;
    told.saveTo(ignored, std::nullopt);  // clean
    EXPECT_THROW(told.setValue("", std::string("after")), AssertionFailedException);
    EXPECT_THROW(told.setValue("", 5), AssertionFailedException);
    EXPECT_THROW(told.setValue("", true), AssertionFailedException);
    EXPECT_THROW(told.setToDefault(""), AssertionFailedException);
    EXPECT_EQ(told.getString(""), "before");
    EXPECT_FALSE(told.needsSaving());
    // The own text the default's: no event, so nothing to refuse.
    told.setDefault("", "before");
    told.setToDefault("");
    EXPECT_TRUE(told.isDefault(""));
    EXPECT_TRUE(rec->events.empty());

    PreferenceStore quiet;
    quiet.setValue("", std::string("v"));
    EXPECT_EQ(quiet.getString(""), "v");
    EXPECT_TRUE(quiet.needsSaving());
}

// A folder, or a file that cannot be read, is no empty configuration: the
// load fails and nothing is read.
TEST(PreferenceStore, AFolderDoesNotLoadAsAnEmptyFile) {
    auto dir = tempFile("a-folder.config");
    std::filesystem::create_directories(dir);
    PreferenceStore s(reinterpret_cast<const char*>(dir.u8string().c_str()));
    EXPECT_THROW(s.load(), IOException);
    std::filesystem::remove_all(dir);
}

// A save writes no file it did not make, and removes only what it made: a
// file, folder or link at the temporary name is left as it is and another
// name is taken; a save that fails leaves nothing of its own behind.
TEST(PreferenceStore, ASaveWritesAndRemovesOnlyItsOwnFile) {
    auto path = tempFile("own.config");
    const std::string u8 = reinterpret_cast<const char*>(path.u8string().c_str());
    const std::filesystem::path tmp = path.string() + ".tmp", victim = tempFile("own-victim.txt");
    qltest::removeTree(tmp);
    struct Case {
        const char* name;
        std::function<bool()> make;  // what is put at the temporary name
    };
    const std::vector<Case> cases = {
        {"a file", [&] { return (std::ofstream(tmp, std::ios::binary) << "someone's", true); }},
        {"a folder", [&] { return std::filesystem::create_directory(tmp); }},
        {"a link", [&] { return qltest::makeLink(victim, tmp); }},
        {"a link that leads nowhere", [&] { return qltest::makeLink(victim, tmp); }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(victim);
        if (std::string(c.name) != "a link that leads nowhere") std::ofstream(victim, std::ios::binary) << "thesis";
        ASSERT_TRUE(c.make()) << c.name;
        PreferenceStore s(u8);
        s.setValue("lastSelected", std::string("Games"));
        EXPECT_NO_THROW(s.save()) << c.name;
        EXPECT_EQ(contents(path), "lastSelected=Games\n") << c.name;
        EXPECT_FALSE(s.needsSaving()) << c.name;
        EXPECT_EQ(contents(victim), std::string(c.name) == "a link that leads nowhere" ? "" : "thesis") << c.name;
        EXPECT_EQ(std::filesystem::exists(victim), std::string(c.name) != "a link that leads nowhere") << c.name;
        EXPECT_TRUE(qltest::nameTaken(tmp)) << c.name << " was removed";
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".1.tmp")) << c.name;

        // The target a folder: the rename fails, and the save's own file goes.
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        s.setValue("lastSelected", std::string("Card"));
        EXPECT_THROW(s.save(), IOException) << c.name;
        EXPECT_TRUE(s.needsSaving()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".1.tmp")) << c.name;
        EXPECT_TRUE(qltest::nameTaken(tmp)) << c.name << " was removed";
        EXPECT_EQ(contents(victim), std::string(c.name) == "a link that leads nowhere" ? "" : "thesis") << c.name;
        std::filesystem::remove_all(path);
        qltest::removeTree(tmp);
    }
    std::filesystem::remove(victim);
}

// File names are UTF-8 texts; non-ASCII names must reach the file system intact.
TEST(PreferenceStore, NonAsciiFileName) {
    auto path = tempFile(
        "pr\xc3\xa9"
        "f\xc3\xa9"
        "rences \xe6\x97\xa5.config");
    std::string u8 = reinterpret_cast<const char*>(path.u8string().c_str());
    PreferenceStore s(u8);
    s.setValue("k", "v\xc3\xa9");
    s.save();
    EXPECT_TRUE(std::filesystem::exists(path));
    PreferenceStore again(u8);
    again.load();
    EXPECT_EQ(again.getString("k"), "v\xc3\xa9");
}
