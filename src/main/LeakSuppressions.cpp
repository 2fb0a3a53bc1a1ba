// Leaks that LeakSanitizer finds at exit inside the system libraries the
// programs load (D-Bus, X11 and its extensions, the GL dispatch libraries and
// Mesa's drivers, the sound libraries behind SDL), which free what they keep
// only when the process ends. Built into the programs so that a sanitizer
// build exits with 0 when only those leak. Nothing of Cadence's own code is
// listed here: a leak in it still fails the run.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libX11-xcb.so\n"
           "leak:libxcb.so\n"
           "leak:libGLX.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libGLdispatch.so\n"
           "leak:libEGL.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libgbm.so\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libasound.so\n"
           "leak:libpulse.so\n"
           "leak:libpulsecommon\n"
           "leak:libmpg123.so\n"
           "leak:libfontconfig.so\n";
}
