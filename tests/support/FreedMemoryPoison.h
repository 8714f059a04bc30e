// Every object the program frees is overwritten (0xDD) before its memory
// goes back, so code that goes on with a freed object stops the program at
// once instead of reading what still looks like a live one.
//
// It replaces the global operator delete: include it in one source file of
// a program of its own (Windows: _msize gives the block's size).
#pragma once

#include <malloc.h>

#include <cstdlib>
#include <cstring>

void operator delete(void* p, std::size_t size) noexcept {
    if (p) std::memset(p, 0xDD, size);
    std::free(p);
}
void operator delete(void* p) noexcept {
    if (p) std::memset(p, 0xDD, _msize(p));
    std::free(p);
}
