/* A stand-in for an old gdiplus.dll that exports only its start-up and
   shut-down entry points: every other flat function is missing. The test
   beside it loads this one by the library's name. */
#include <windows.h>

typedef struct {
    UINT32 version;
    void* callback;
    BOOL suppressThread;
    BOOL suppressCodecs;
} StartupInput;

__declspec(dllexport) int WINAPI GdiplusStartup(ULONG_PTR* token, const StartupInput* input,
                                                 void* output) {
    (void)input;
    (void)output;
    *token = 1;
    return 0;
}

__declspec(dllexport) void WINAPI GdiplusShutdown(ULONG_PTR token) { (void)token; }
