#include "ql/convert/Convert.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "kit/kithelper/Scopes.h"
#include "kit/kithelper/utf.h"
#include "ql/config/Config.h"

extern "C" {
#include <mkdio.h>
}

namespace ql::convert {

static_assert(Convert::kNoHeader == MKD_NOHEADER, "the header-block flag moved");
static_assert(Convert::kSafeLink == MKD_SAFELINK, "the safe-link flag moved");

namespace {
// The document of the conversion in progress on this thread (a plain
// pointer: thread-locals here must need no destructor).
thread_local MMIOT* current = nullptr;

// The library's address edit: null keeps the address, anything else (from
// malloc, freed by freeEdit) replaces it.
char* checkAddress(const char* link, const int size, void*) {
    if (size < 0 || Convert::isSafeAddress(std::string_view(link, static_cast<size_t>(size)))) return nullptr;
    return static_cast<char*>(std::calloc(1, 1));
}
void freeEdit(char* text, void*) { std::free(text); }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Conversion threads that have not finished, given up on or not.
std::atomic<int> unfinished{0};

// One piece of work handed to a thread; shared so that an abandoned thread
// still owns what it works on.
struct Job {
    std::function<void()> work;
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
};

void* runJob(void* arg) {
    std::shared_ptr<Job> job = std::move(*static_cast<std::shared_ptr<Job>*>(arg));
    delete static_cast<std::shared_ptr<Job>*>(arg);
    try {
        job->work();
    } catch (...) {
        job->failure = std::current_exception();
    }
    --unfinished;  // before the waiter wakes, so a finished conversion is never counted
    {
        std::lock_guard<std::mutex> g(job->lock);
        job->done = true;
    }
    job->finished.notify_all();
    return nullptr;
}

// Runs `work` on a new thread with the given stack and waits until
// `deadline`. False when it passed: the thread is left to finish by itself.
// Failures of `work` are raised here.
bool runWithStack(std::function<void()> work, size_t stackBytes, std::chrono::steady_clock::time_point deadline) {
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto* arg = new std::shared_ptr<Job>(job);
    pthread_t thread;
    ++unfinished;
    const int rc = pthread_create(&thread, &attr, runJob, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        --unfinished;
        delete arg;
        Convert::fail("cannot start the conversion thread: " + std::string(std::strerror(rc)));
    }
    std::unique_lock<std::mutex> g(job->lock);
    if (!job->finished.wait_until(g, deadline, [&] { return job->done; })) return false;
    if (job->failure) std::rethrow_exception(job->failure);
    return true;
}

// Hashes of texts that ran out of time (user-interface thread only).
std::unordered_set<size_t>& tooSlow() {
    static std::unordered_set<size_t> texts;
    return texts;
}

// The conversion in use (user-interface thread only); empty for the library.
Convert::Converter& converter() {
    static Convert::Converter installed;
    return installed;
}

bool isOpener(char c) { return c == '[' || c == '<' || c == '`' || c == '~'; }

}  // namespace

void Convert::fail(const std::string& message, std::source_location where) {
    throw MarkdownException("ql.convert.Convert.Convert " + message, nullptr, where);
}

std::string Convert::markdownToHtml(const std::string& text, unsigned flags, bool release) {
    if (text.size() > static_cast<size_t>(INT_MAX)) fail("convert mkd_string falied");
    // A NUL-terminated copy, each byte sequence that is not UTF-8 made
    // U+FFFD: the library reads its input a char at a time and takes the
    // byte 0xFF (a char of -1) for the end, dropping everything after it.
    const std::string copy = kit::kithelper::utf::wellFormedUtf8(text);
    if (copy.size() > static_cast<size_t>(INT_MAX)) fail("convert mkd_string falied");
    current = mkd_string(copy.c_str(), static_cast<int>(copy.size()), flags);
    if (!current) fail("convert mkd_string falied");
    // Releases the document when the conversion ends, whichever way it ends.
    kit::kithelper::OnExit guard([release] {
        if (release && current) {
            mkd_cleanup(current);
            current = nullptr;
        }
    });
    if (flags & kSafeLink) {
        mkd_e_url(current, checkAddress);
        mkd_e_free(current, freeEdit);
    }
    if (!mkd_compile(current, flags)) fail("mkd_compile failed");
    char* buffer = nullptr;
    int size = mkd_document(current, &buffer);
    if (size == -1) fail("mkd_document failed");
    if (size <= 0 || !buffer) return {};
    return std::string(buffer, static_cast<size_t>(size));  // the buffer is the library's
}

BoundedHtml Convert::markdownToHtmlBounded(const std::string& text, unsigned flags, Finish finish) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeBudget - kPlainTextShare;
    if (text.size() > kMaxBytes) return {Refusal::TooLarge, {}};
    if (nestingDepth(text) > kMaxNesting) return {Refusal::TooDeep, {}};
    if (openerWork(text) > kMaxOpenerWork) return {Refusal::TooComplex, {}};
    Converter library = converter();
    if (!library) library = [](const std::string& input, unsigned f) { return markdownToHtml(input, f, true); };
    auto convert = [library, finish](const std::string& input, unsigned f) {
        std::string html = library(input, f);
        return finish ? finish(std::move(html)) : html;
    };
    if (text.size() <= kInPlaceBytes && static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
                                            return c == '[' || c == '<';
                                        })) <= kInPlaceOpeners)
        return {Refusal::None, convert(text, flags)};
    const size_t key = std::hash<std::string>()(text);
    if (tooSlow().count(key)) return {Refusal::TooSlow, {}};
    if (unfinished.load() >= kMaxUnfinished) return {Refusal::Busy, {}};
    mkd_initialize();  // the library's one-time set-up, here rather than racing in two threads
    auto html = std::make_shared<std::string>();
    auto input = std::make_shared<const std::string>(text);
    if (!runWithStack([html, input, flags, convert] { *html = convert(*input, flags); }, kStackBytes, deadline)) {
        tooSlow().insert(key);
        return {Refusal::TooSlow, {}};
    }
    return {Refusal::None, std::move(*html)};
}

void Convert::setConverter(Converter replacement) { converter() = std::move(replacement); }

size_t Convert::openerWork(std::string_view text) {
    size_t work = 0;
    size_t blockBytes = 0;
    size_t blockOpeners = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = std::min(text.find('\n', i), text.size());
        const std::string_view line = text.substr(i, end - i);
        const bool blank = line.find_first_not_of(" \t\r") == std::string_view::npos;
        if (blank) {
            work += blockOpeners * blockBytes;
            blockBytes = blockOpeners = 0;
        } else {
            blockBytes += line.size() + (end < text.size() ? 1 : 0);
            blockOpeners += static_cast<size_t>(std::count_if(line.begin(), line.end(), isOpener));
        }
        i = end + 1;
    }
    return work + blockOpeners * blockBytes;
}

int Convert::nestingDepth(std::string_view text) {
    int deepest = 0;
    size_t i = 0;
    while (i < text.size()) {
        int depth = 0;
        int columns = 0;
        // The line's leading run of blanks, quote marks and list markers.
        for (; i < text.size(); ++i) {
            const char c = text[i];
            const bool blankAfter = i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t');
            if (c == ' ') {
                ++columns;
            } else if (c == '\t') {
                columns += 4;
            } else if (c == '>') {
                ++depth;
                if (blankAfter) ++i;  // the blank belongs to the mark
            } else if ((c == '-' || c == '*' || c == '+') && blankAfter) {
                ++depth;
                ++i;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                size_t j = i;
                while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
                if (j + 1 < text.size() && (text[j] == '.' || text[j] == ')') &&
                    (text[j + 1] == ' ' || text[j + 1] == '\t')) {
                    ++depth;
                    i = j + 1;
                } else {
                    break;
                }
            } else {
                break;
            }
        }
        // Four columns of indentation are one more level of a list.
        depth += columns / 4;
        if (depth > deepest) deepest = depth;
        const size_t end = text.find('\n', i);
        i = end == std::string_view::npos ? text.size() : end + 1;
    }
    return deepest;
}

bool Convert::isSafeAddress(std::string_view address) {
    // A scheme ends at the first ':' before any '/', '?' or '#'; without one
    // the address is relative to the page's own (web) address.
    const size_t end = address.find_first_of(":/?#");
    if (end == std::string_view::npos || address[end] != ':') return true;
    return config::isWebAddress(std::string(address)) || startsWithNoCase(address, "mailto:");
}

int Convert::unfinishedConversions() { return unfinished.load(); }

std::string Convert::describe(Refusal refusal) {
    switch (refusal) {
    case Refusal::None: return "converted";
    case Refusal::TooLarge: return "larger than " + std::to_string(kMaxBytes) + " bytes";
    case Refusal::TooDeep: return "nested deeper than " + std::to_string(kMaxNesting) + " levels";
    case Refusal::TooComplex: return "too full of links, tags and code marks for its length";
    case Refusal::TooSlow: return "too slow to convert within " + std::to_string(kTimeBudget.count()) + " ms";
    case Refusal::Busy: return "waiting behind descriptions still being converted";
    }
    return "refused";
}

}  // namespace ql::convert
