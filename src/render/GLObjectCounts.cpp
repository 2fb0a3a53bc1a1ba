/*
 * Keeps one zero-initialised set of counts in a function-local static, made on first call.
 */
#include "render/GLObjectCounts.h"

GLObjectCounts& LiveGLObjects() {
    static GLObjectCounts counts;
    return counts;
}
