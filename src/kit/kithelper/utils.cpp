#include "kit/kithelper/utils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <unordered_set>

#include "kit/kithelper/Platform.h"
#include "kit/kithelper/Thread.h"

namespace kit::kithelper {

void StdPrinter::writeLine(std::string_view line) {
    std::string out;
    out.reserve(line.size() + 2);
    out.append(line);
    out.append("\r\n");
    platform::writeRaw(stream_ == Stream::Err ? stderr : stdout, out);
}

// ---- EventObject ----------------------------------------------------------

EventObject::EventObject(Ref<Object> src) : source(std::move(src)) {
    if (!source) throw IllegalArgumentException("null arg");
}

std::string EventObject::toString() const { return className() + "[source=" + source->toString() + "]"; }

// ---- StringCharSequence -------------------------------------------------------

StringCharSequence::StringCharSequence(std::string text)
    : storage_(std::make_shared<const std::string>(std::move(text))), view_(*storage_) {}

StringCharSequence::StringCharSequence(std::shared_ptr<const std::string> storage, std::string_view view)
    : storage_(std::move(storage)), view_(view) {}

char StringCharSequence::charAt(size_t index) const {
    if (index >= view_.size()) throw IndexOutOfBoundsException("StringCharSequence.charAt");
    return view_[index];
}

Ref<StringCharSequence> StringCharSequence::sub(size_t start, size_t end) const {
    if (start > end || end > view_.size()) throw IndexOutOfBoundsException("StringCharSequence.subSequence");
    return Ref<StringCharSequence>(new StringCharSequence(storage_, view_.substr(start, end - start)));
}

Ref<Object> StringCharSequence::subSequence(size_t start, size_t end) const { return sub(start, end); }

// ---- Collator -------------------------------------------------------------------

Ref<Collator> Collator::createDefault() { return make<Collator>(); }

namespace {
// The text a collator sorts by: a boxed text's own text, else the text form.
std::string collationText(const Object* o) {
    if (!o) return {};
    if (auto* boxed = dynamic_cast<const BoxedString*>(o)) return boxed->array;
    return o->toString();
}
}  // namespace

int Collator::compare(const Object* a, const Object* b) const {
    std::string x = collationText(a);
    std::string y = collationText(b);
    int c = x.compare(y);  // std::string compares bytes as unsigned char
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- Reader ---------------------------------------------------------------------

Reader::Reader() { utils::exitNotImplemented(); }
void Reader::mark(int) { utils::exitNotImplemented(); }
bool Reader::markSupported() { utils::exitNotImplemented(); }
int Reader::read() { utils::exitNotImplemented(); }
int Reader::read(std::vector<char>&) { utils::exitNotImplemented(); }
bool Reader::ready() { utils::exitNotImplemented(); }
void Reader::reset() { utils::exitNotImplemented(); }
int64_t Reader::skip(int64_t) { utils::exitNotImplemented(); }

// ---- Free functions -----------------------------------------------------------------

namespace utils {

Printer& stdErr() {
    static StdPrinter p(StdPrinter::Stream::Err);
    return p;
}

Printer& stdOut() {
    static StdPrinter p(StdPrinter::Stream::Out);
    return p;
}

void exitNotImplemented(std::string_view file, int line) {
    Printer& err = stdErr();
    err.writeLine("implementation missing in file " + std::string(file) + " line " + std::to_string(line));
    err.writeLine("exiting ...");
    std::fflush(stdout);
    // At once: no destructors and no exit handlers run, so nothing the caller
    // half-built is touched again.
    std::_Exit(1);
}

void exitNotImplemented(std::source_location loc) { exitNotImplemented(loc.file_name(), static_cast<int>(loc.line())); }

void printStackTraceTo(const Exception* e, Printer& printer) {
    // A chain is a list; a cycle would be a fault elsewhere, but the printer
    // runs on the way out of a failing program and must not hang there.
    std::unordered_set<const Exception*> seen;
    for (; e; e = e->next.get()) {
        if (!seen.insert(e).second) break;
        printer.writeLine("Exception in " + e->file + "(" + std::to_string(e->line) + "): " + e->msg);
        for (const std::string& t : e->trace) printer.writeLine("trc " + t);
    }
}

void printStackTrace(const Exception* e) { printStackTraceTo(e, stdErr()); }

uint64_t getMemoryPoolSize() { return platform::heapBytes(); }

int reportUncaught(std::exception_ptr e, Printer& out) {
    std::string head;
    std::vector<std::string> trace;
    try {
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        head = x.className() + "@" + x.file + "(" + std::to_string(x.line) + "): " + x.msg;
        trace = x.trace;
    } catch (const std::exception& x) {
        // Not one of ours: no place is known.
        head = dottedTypeName(typeid(x).name()) + "@(0): " + x.what();
    } catch (...) {
        head = "unknown exception@(0): ";
    }
    out.writeLine(head);
    out.writeLine("----------------");
    for (const std::string& t : trace) out.writeLine(t);
    return 1;
}

int reportUncaught(std::exception_ptr e) { return reportUncaught(std::move(e), stdOut()); }

int runMain(const std::function<int()>& body) {
    int code;
    try {
        code = body();
    } catch (...) {
        return reportUncaught(std::current_exception());
    }
    // The process lives on while any thread that is not a daemon runs.
    Thread::joinAllNonDaemon();
    return code;
}

}  // namespace utils

}  // namespace kit::kithelper
