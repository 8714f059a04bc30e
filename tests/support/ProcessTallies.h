// Process-wide counts for lifetime runs (support/Lifetimes.h) that Wine gives
// no figure for: the heap in use (the program's own tally of what operator
// new handed out and delete has not taken back), the COM objects the libraries implement and the COM references
// they hold (their own tallies, kit/internal/win32/Com.h), and the kernel
// handles the program made (events, threads, files, mappings, ...), counted
// through its import table as support/SystemObjects.h counts drawing objects
// (Wine's GetProcessHandleCount answers 0), a mutex's own event excepted.
//
// It replaces the global operator new and delete: include it in one source
// file of a program (each lifetime table is a program of one source).
#pragma once

#include <pthread.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include <iterator>
#include <memory>
#include <mutex>
#include <process.h>
#include <set>
#include <vector>

#include "kit/internal/win32/Com.h"
#include "support/ImportSwap.h"
#include "support/Lifetimes.h"

namespace qltest::process_tallies {

// The bytes the program holds from operator new, counted by the
// replacements below. The process heaps' own figure (HeapWalk) also holds
// what Wine allocates in the process for its windows and threads; this one
// holds the program's own allocations alone.
inline std::atomic<long long> heapBytesInUse{0};

// The kernel handles the program made and has not closed.
struct Handles {
    std::mutex lock;
    std::set<HANDLE> live;
};
inline Handles& handles() {
    static auto* h = new Handles;
    return *h;
}
inline void made(HANDLE h) {
    if (!h || h == INVALID_HANDLE_VALUE) return;
    std::lock_guard<std::mutex> g(handles().lock);
    handles().live.insert(h);
}

// Whether the call returning to `site` was made by a mutex of the threading
// runtime for a thread to wait on: a mutex makes its event the first time a
// thread has to wait for it, keeps it as long as it lives and closes it with
// itself. The event is the mutex's, not a handle of the code that locked it:
// one of an object's mutex goes with the object (which the heap's count
// sees), and one of a mutex kept for the program (the runtime's own list of
// threads, which a join takes while the joined thread ends) stays for good,
// made at whichever run first met that lock held, as timing has it.
inline bool madeForAMutexWait(void* site) {
    static void* const waits[] = {reinterpret_cast<void*>(&pthread_mutex_lock),
                                  reinterpret_cast<void*>(&pthread_mutex_timedlock)};
    DWORD64 image = 0;
    const RUNTIME_FUNCTION* f = RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(site), &image, nullptr);
    if (!f) return false;
    void* const function = reinterpret_cast<void*>(image + f->BeginAddress);
    return std::find(std::begin(waits), std::end(waits), function) != std::end(waits);
}

// The events made for mutex waits, which the count of kernel handles leaves
// out.
inline std::atomic<long long> mutexWaitEvents{0};

// A call that answers a new handle (null or INVALID_HANDLE_VALUE when it
// failed).
template <int N, class R, class... A>
struct Making {
    static inline void* original = nullptr;
    static R WINAPI call(A... a) {
        R h = reinterpret_cast<R(WINAPI*)(A...)>(original)(a...);
        if (!madeForAMutexWait(__builtin_return_address(0)))
            made(reinterpret_cast<HANDLE>(h));
        else if (h)
            ++mutexWaitEvents;
        return h;
    }
};

// DuplicateHandle: the copy is the program's when it lands in this process.
struct Duplicating {
    static inline void* original = nullptr;
    static BOOL WINAPI call(HANDLE fromProcess, HANDLE from, HANDLE toProcess, HANDLE* to, DWORD access, BOOL inherit,
                            DWORD options) {
        const BOOL ok = reinterpret_cast<decltype(&DuplicateHandle)>(original)(fromProcess, from, toProcess, to, access,
                                                                               inherit, options);
        if (ok && to && GetProcessId(toProcess) == GetCurrentProcessId()) made(*to);
        return ok;
    }
};

// CreatePipe: both ends.
struct Piping {
    static inline void* original = nullptr;
    static BOOL WINAPI call(HANDLE* read, HANDLE* write, SECURITY_ATTRIBUTES* attributes, DWORD size) {
        const BOOL ok = reinterpret_cast<decltype(&CreatePipe)>(original)(read, write, attributes, size);
        if (ok) {
            made(*read);
            made(*write);
        }
        return ok;
    }
};

// A closing call: the handle is forgotten once it succeeded.
template <int N>
struct Closing {
    static inline void* original = nullptr;
    static BOOL WINAPI call(HANDLE h) {
        const BOOL ok = reinterpret_cast<BOOL(WINAPI*)(HANDLE)>(original)(h);
        if (ok) {
            std::lock_guard<std::mutex> g(handles().lock);
            handles().live.erase(h);
        }
        return ok;
    }
};

// Counts from its making until the program ends.
class Counting {
public:
    Counting() {
        making<1>("kernel32.dll", "CreateEventW", &CreateEventW);
        making<2>("kernel32.dll", "CreateEventA", &CreateEventA);
        making<3>("kernel32.dll", "CreateEventExW", &CreateEventExW);
        making<4>("kernel32.dll", "CreateMutexW", &CreateMutexW);
        making<5>("kernel32.dll", "CreateSemaphoreW", &CreateSemaphoreW);
        making<6>("kernel32.dll", "CreateWaitableTimerW", &CreateWaitableTimerW);
        making<7>("kernel32.dll", "CreateThread", &CreateThread);
        making<8>("kernel32.dll", "CreateFileW", &CreateFileW);
        making<9>("kernel32.dll", "CreateFileA", &CreateFileA);
        making<10>("kernel32.dll", "CreateFileMappingW", &CreateFileMappingW);
        making<11>("kernel32.dll", "OpenProcess", &OpenProcess);
        making<12>("kernel32.dll", "OpenThread", &OpenThread);
        making<13>("kernel32.dll", "FindFirstChangeNotificationW", &FindFirstChangeNotificationW);
        making<14>("kernel32.dll", "CreateIoCompletionPort", &CreateIoCompletionPort);
        // Threads started through the C runtime (std::thread's way).
        for (const char* crt : {"msvcrt.dll", "api-ms-win-crt-runtime-l1-1-0.dll", "ucrtbase.dll"})
            making<15>(crt, "_beginthreadex", &_beginthreadex);
        swap("kernel32.dll", "DuplicateHandle", &Duplicating::call, Duplicating::original);
        swap("kernel32.dll", "CreatePipe", &Piping::call, Piping::original);
        swap("kernel32.dll", "CloseHandle", &Closing<1>::call, Closing<1>::original);
        swap("kernel32.dll", "FindCloseChangeNotification", &Closing<2>::call, Closing<2>::original);
    }

    // The handles still open. One closed by a system library (not through
    // this program's table) is no longer a handle and is forgotten.
    static long long count() {
        std::lock_guard<std::mutex> g(handles().lock);
        std::set<HANDLE>& live = handles().live;
        for (auto it = live.begin(); it != live.end();) {
            DWORD flags = 0;
            it = GetHandleInformation(*it, &flags) ? std::next(it) : live.erase(it);
        }
        return static_cast<long long>(live.size());
    }

private:
    template <class F>
    void swap(const char* dll, const char* name, F replacement, void*& original) {
        auto s = std::make_unique<kit_test::ImportSwap>(dll, name, reinterpret_cast<void*>(replacement));
        if (!s->found()) return;
        original = s->original();
        swaps_.push_back(std::move(s));
    }
    template <int N, class R, class... A>
    void making(const char* dll, const char* name, R (*)(A...)) {
        using M = Making<N, R, A...>;
        swap(dll, name, &M::call, M::original);
    }
    std::vector<std::unique_ptr<kit_test::ImportSwap>> swaps_;
};

// The bytes a run may leave in the heap without a leak: none. What the
// process keeps for good (window classes, caches, the slots of its
// process-long lists) is made by the warm-up run before the first reading,
// and a display released takes what it made with it, the Thread object of a
// thread met first by it among them.
inline constexpr long long kHeapSlackPerRun = 0;

// The tallies of this header, for every lifetime table.
inline std::vector<lifetimes::Tally> tallies() {
    static Counting counting;  // from the first tally on, for the program
    using kit::internal::win32::comObjectsAlive;
    using kit::internal::win32::comReferencesHeld;
    lifetimes::Tally heap{"heap bytes in use", [] { return heapBytesInUse.load(); }};
    heap.slackPerRun = kHeapSlackPerRun;
    return {
        heap,
        {"kernel handles", [] { return Counting::count(); }},
        {"COM objects", [] { return comObjectsAlive().load(); }},
        {"COM references held", [] { return comReferencesHeld().load(); }},
    };
}

}  // namespace qltest::process_tallies

// The program's allocations, counted by the size the C runtime gave each
// (the sized and array forms of the library go through these).
void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    qltest::process_tallies::heapBytesInUse += static_cast<long long>(_msize(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    qltest::process_tallies::heapBytesInUse -= static_cast<long long>(_msize(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
