// The software GL driver keeps a few allocations for the life of the process (its shader
// JIT among them); they are not ours, so the leak checker is told to skip the driver's
// modules. The unwinder must walk through JIT frames to see those modules.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n"
           "leak:libglapi.so\nleak:kms_swrast_dri.so\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
