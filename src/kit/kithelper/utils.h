// The runtime frame: what every other layer of the system stands on.
//
//   - the missing-implementation stop, called by members the libraries
//     declare but do not implement;
//   - the exception classes (exceptions.h) and a printer for their chains;
//   - the base of event records and the small interfaces the collections,
//     the toolkit and the framework implement.
//
// Classes live in kit::kithelper; the module's free functions live in
// kit::kithelper::utils.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "kit/kithelper/Exception.h"
#include "kit/kithelper/Object.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kit/kithelper/values.h"

namespace kit::kithelper {

// ---- Line printers ----------------------------------------------------------

// A sink for whole lines of text. The diagnostics of the runtime go through
// one, so tests and tools can capture them.
class Printer {
public:
    virtual ~Printer() = default;
    virtual void writeLine(std::string_view line) = 0;
};

// Writes to the process's standard error or output stream. Each line ends in
// a carriage return and a line feed, is written whole under a lock, and is
// flushed at once, so diagnostics survive a process that ends right after.
class StdPrinter : public Printer {
public:
    enum class Stream { Out, Err };
    explicit StdPrinter(Stream s) : stream_(s) {}
    void writeLine(std::string_view line) override;

private:
    Stream stream_;
};

// Keeps the lines in memory.
class StringPrinter : public Printer {
public:
    void writeLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// ---- Small interfaces ---------------------------------------------------------
//
// Interfaces are plain abstract classes; an Object implements them beside its
// single base class. Arguments are borrowed, never owned.

class Comparable {
public:
    virtual ~Comparable() = default;
    // This object against another: negative, zero or positive.
    virtual int compareWith(const Object* other) const = 0;
};

class Comparator {
public:
    virtual ~Comparator() = default;
    virtual int compare(const Object* a, const Object* b) const = 0;
};

class CharSequence {
public:
    virtual ~CharSequence() = default;
    virtual char charAt(size_t index) const = 0;
    virtual size_t length() const = 0;
    // A new Object implementing CharSequence.
    virtual Ref<Object> subSequence(size_t start, size_t end) const = 0;
    virtual std::string toString() const = 0;
};

class Cloneable {
public:
    virtual ~Cloneable() = default;
};

class EventListener {
public:
    virtual ~EventListener() = default;
};

// ---- Event records -------------------------------------------------------------

// Base of every event record: the object on which the event occurred.
class EventObject : public Object {
public:
    // Throws IllegalArgumentException "null arg" when source is null.
    explicit EventObject(Ref<Object> source);

    // "<class name>[source=<source's text form>]"
    std::string toString() const override;
    virtual Ref<Object> getSource() const { return source; }

    Ref<Object> source;
};

// ---- Minor classes ---------------------------------------------------------------

// A character sequence over a UTF-8 text; indexes and lengths are bytes.
// Sub-sequences share the text's storage.
class StringCharSequence : public Object, public CharSequence {
public:
    explicit StringCharSequence(std::string text);

    std::string toString() const override { return std::string(view_); }
    char charAt(size_t index) const override;
    size_t length() const override { return view_.size(); }
    Ref<Object> subSequence(size_t start, size_t end) const override;
    // The same as subSequence with the concrete type.
    Ref<StringCharSequence> sub(size_t start, size_t end) const;

    // The bytes of this sequence (a view into the shared storage).
    std::string_view view() const { return view_; }

private:
    StringCharSequence(std::shared_ptr<const std::string> storage, std::string_view view);
    std::shared_ptr<const std::string> storage_;
    std::string_view view_;
};

// Orders texts. The default collator compares boxed texts by code point,
// which for UTF-8 is the order of their bytes taken as unsigned.
class Collator : public Object, public Comparator {
public:
    Collator() = default;
    static Ref<Collator> createDefault();

    int compare(const Object* a, const Object* b) const override;
};

// An abstract character reader. No reader exists in this system: making one
// is a missing implementation.
class Reader : public Object {
public:
    virtual void close() = 0;
    virtual int read(std::vector<char>& buffer, size_t offset, size_t length) = 0;

    virtual void mark(int readAheadLimit);
    virtual bool markSupported();
    virtual int read();
    virtual int read(std::vector<char>& buffer);
    virtual bool ready();
    virtual void reset();
    virtual int64_t skip(int64_t n);

protected:
    Reader();
    Ref<Object> lock;
};

namespace utils {

// Ends the process for a member that is declared but not implemented: writes
// "implementation missing in file <file> line <line>" and "exiting ..." to
// the standard error stream and exits with code 1. Never returns.
[[noreturn]] void exitNotImplemented(std::string_view file, int line);
[[noreturn]] void exitNotImplemented(std::source_location loc = std::source_location::current());

// The process's standard error and output printers.
Printer& stdErr();
Printer& stdOut();

// Prints the chain that starts at e: for each exception one line
// "Exception in <file>(<line>): <message>", then "trc <line>" per trace line.
// A null start prints nothing.
void printStackTrace(const Exception* e);
void printStackTraceTo(const Exception* e, Printer& printer);

// Bytes of memory the process's heap has taken from the platform.
uint64_t getMemoryPoolSize();

// The report for an exception that escaped the program's main function,
// written to `out` (the standard output by default):
//   <class name>@<file>(<line>): <message>
//   ----------------
//   <trace lines>
// Returns the exit code the process ends with, 1.
int reportUncaught(std::exception_ptr e, Printer& out);
int reportUncaught(std::exception_ptr e);

// Runs the program's main body; an exception escaping it ends in the report
// above and exit code 1. After a normal return it waits for the threads that
// are not daemons (Thread::joinAllNonDaemon).
int runMain(const std::function<int()>& body);

}  // namespace utils

}  // namespace kit::kithelper
