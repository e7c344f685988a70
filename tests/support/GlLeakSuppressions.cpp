// The software GL driver keeps allocations for the life of the process, some made from its
// JIT-compiled code where the leak checker cannot see which library they belong to. GL tests
// therefore pause leak tracking while a context exists (see RenderTestUtil.h); these
// suppressions cover what the driver allocates outside that window.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n"
           "leak:libglapi.so\nleak:kms_swrast_dri.so\n";
}
