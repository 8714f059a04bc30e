#pragma once

// What the processor offers beyond the x86-64 baseline, for the codecs that
// pick wider forms of their inner loops at run time. Each feature is asked
// once. `__builtin_cpu_init` comes first: a check may run from another
// static's initialiser, before the runtime's own has filled in the answers.
// Elsewhere every answer is no.
namespace kit::internal::image {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The 256-bit integer instructions, where the system also saves their registers.
inline bool processorHasAvx2() {
    static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    return yes;
}
// The bit-field instructions: masks and variable shifts in one instruction.
inline bool processorHasBmi2() {
    static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2"));
    return yes;
}
// Carry-less multiplication.
inline bool processorHasPclmul() {
    static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("pclmul") != 0);
    return yes;
}
#else
inline bool processorHasAvx2() { return false; }
inline bool processorHasBmi2() { return false; }
inline bool processorHasPclmul() { return false; }
#endif

}  // namespace kit::internal::image
