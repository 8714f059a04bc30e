// Compiled into every executable of the checked Windows build.
//
// A failed undefined-behaviour check (and a smashed stack) executes a trap
// instruction. Where the system runs our code under an exception handler of
// its own, the trap would be swallowed: a COM method called from another
// process answers the caller an RPC failure, and Wine ignores exceptions in
// timer procedures. Then a broken rule passes for an ordinary error, or for
// nothing at all. A vectored handler sees the exception before any frame's
// handler, so every trap ends the process, with the address to look up
// (x86_64-w64-mingw32-addr2line -f -C -i -e MODULE ADDRESS) and the exit code
// Wine gives an unhandled one.
#include <windows.h>

#include <cstdio>

namespace {

LONG CALLBACK stopAtTrap(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ILLEGAL_INSTRUCTION) return EXCEPTION_CONTINUE_SEARCH;
    char module[MAX_PATH] = "?";
    HMODULE owner = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(record->ExceptionAddress), &owner))
        GetModuleFileNameA(owner, module, sizeof module);
    // No allocation and no stdio locks here: the trap may have come from
    // inside either.
    char text[MAX_PATH + 128];
    const int length = std::snprintf(text, sizeof text, "stopped by a check: illegal instruction at %p in %s\n",
                                     record->ExceptionAddress, module);
    DWORD written = 0;
    if (length > 0) {
        const DWORD size = length < static_cast<int>(sizeof text) ? static_cast<DWORD>(length) : sizeof text - 1;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, size, &written, nullptr);
    }
    TerminateProcess(GetCurrentProcess(), record->ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

// First in the list: no other vectored handler may resume after the trap.
[[maybe_unused]] const PVOID installed = AddVectoredExceptionHandler(1, stopAtTrap);

}  // namespace
