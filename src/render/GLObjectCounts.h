#pragma once
// How many OpenGL textures, buffers, programs, framebuffers and vertex array
// objects made through OpenGLAPI are alive: created minus deleted, over the
// whole process. A long run whose counts keep rising leaks driver memory; the
// soak reads them after each loop.
struct GLObjectCounts {
    long textures = 0;
    long buffers = 0;
    long programs = 0;
    long frameBuffers = 0;
    long vertexArrays = 0;

    long Total() const { return textures + buffers + programs + frameBuffers + vertexArrays; }
};

// The process-wide counts; only OpenGLAPI changes them.
GLObjectCounts& LiveGLObjects();
