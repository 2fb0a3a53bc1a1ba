/*
 * Wraps the OpenGL calls of the renderer behind a record of what the context is already set to, so
 * that repeated requests cost nothing. Setters compare with the cache, call OpenGL only on a
 * difference and then update the entry; uniforms get the same treatment through a shadow kept per
 * program. Index buffers are tracked per vertex array, since that is where OpenGL stores the
 * binding. The record holds only while state changes come through here: after outside code has
 * used the context, ForgetState or ResetState must run first. Deleting an object also clears the
 * entries that name it.
 */
#include "render/OpenGLAPI.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graph/NodeType.h"
#include "render/GLObjectCounts.h"
#include "render/ProgramCache.h"
#include "render/TextureFormat.h"
#include "render/TextureFormatTable.h"
#include "system/Logger.h"

namespace {

struct KnownVersion {
    const wchar_t* text;
    int number;  // major x 10 + minor, as epoxy_gl_version() reports it
};

// Oldest first: the last one the driver reaches is the version it offers.
static const KnownVersion knownVersions[] = {
    {L"1.1", 11}, {L"1.2", 12}, {L"1.2.1", 12}, {L"1.3", 13}, {L"1.4", 14}, {L"1.5", 15},
    {L"2.0", 20}, {L"2.1", 21}, {L"3.0", 30},   {L"3.1", 31}, {L"3.2", 32}, {L"3.3", 33},
    {L"4.0", 40}, {L"4.1", 41}, {L"4.2", 42},   {L"4.3", 43}, {L"4.4", 44}, {L"4.5", 45},
};

// Indexed by PrimitiveType, so the order must follow that enum; the assertion below checks only
// the count.
static const GLenum primitiveModes[] = {GL_TRIANGLES, GL_LINES, GL_LINE_STRIP};
static_assert(sizeof(primitiveModes) / sizeof(primitiveModes[0]) == PrimitiveTypeCount,
              "one OpenGL mode per primitive type");

// The cache's one rule: a request for what entry records already makes no call;
// otherwise send reaches OpenGL and entry records value. True when it sent.
template <typename Entry, typename Value, typename Send>
bool SendIfChanged(Entry& entry, const Value& value, Send send) {
    // An unset entry equals no valid request, so the first request after a forget is sent. With
    // entry at 7, asking for 7 returns false and asking for 9 sends, stores 9 and returns true.
    if (entry == value) return false;
    send();
    entry = value;
    return true;
}

// Unsets every entry that names a deleted object: OpenGL rebinds 0 there, and a
// recycled name must not look bound already.
void ForgetName(int& entry, unsigned name) {
    // -1 rather than 0, because 0 is itself a binding that can be requested and would then be
    // skipped.
    if (entry == static_cast<int>(name)) entry = -1;
}

// Floats a uniform of a type holds; 0 for types that upload nothing.
int FloatsOfType(NodeType type) {
    switch (type) {
        case FloatType: return 1;
        case Vec2Type: return 2;
        case Vec3Type: return 3;
        case Vec4Type: return 4;
        // The largest uniform handled; ShadowFloatsPerLocation must be at least this, or a matrix
        // would spill into the next location's values.
        case Mat4Type: return 16;
        default: return 0;
    }
}

// Every location gets room for a matrix, so its values start at location x 16: location 3 owns
// floats 48 to 63.
constexpr int ShadowFloatsPerLocation = 16;
// The shadow's type entry of a sampler, whose one value is its unit.
constexpr int SamplerShadowType = -2;
// Locations past this are not shadowed (their uploads always reach OpenGL).
constexpr int MaxShadowedLocation = 4096;

}  // namespace

OpenGLStateCache::OpenGLStateCache() { ForgetAll(); }

// Drops only which objects are bound; viewport, depth, culling, blending and clear colour stay
// recorded. No object name is ever -1, so each next bind is sent.
void OpenGLStateCache::ForgetBindings() {
    readFrameBuffer = drawFrameBuffer = frameBuffer = -1;
    vertexBuffer = indexBuffer = -1;
    std::fill(std::begin(textures2D), std::end(textures2D), -1);
    std::fill(std::begin(texturesMultisample), std::end(texturesMultisample), -1);
    activeUnit = -1;
    program = -1;
    vertexArray = -1;
}

void OpenGLStateCache::ForgetAll() {
    ForgetBindings();
    // A viewport cannot have a negative width or height, so this matches no valid request.
    viewport.fill(-1);
    depthRange.fill(-1.0f);
    depthTest.reset();
    faceMode.reset();
    blendMode.reset();
    blendEnabled.reset();
    blendFunction.reset();
    cullEnabled.reset();
    culledFace.reset();
    clearColor.reset();
}

OpenGLAPI::OpenGLAPI() : programs(std::make_unique<ProgramCache>(*this)) {
    // epoxy resolves entry points on first use: there is nothing to initialise.
    const int driverVersion = epoxy_gl_version();
    if (driverVersion <= 0) {
        LOG_WIDE(Error, L"Cannot initialize OpenGL.");
    } else {
        // Entries that share a number resolve to the later one, so 12 is logged as 1.2.1. A driver
        // newer than the table gets its last entry: 46 is logged as 4.5.
        const wchar_t* version = nullptr;
        for (const KnownVersion& known : knownVersions)
            if (driverVersion >= known.number) version = known.text;
        if (version) LOG_WIDE(Info, L"OpenGL version %ls found.", version);
        else LOG_WIDE(Error, L"OpenGL not found at all.");
        // Only logged: construction carries on with the older driver.
        if (driverVersion < 43) LOG_WIDE(Error, L"Sorry, OpenGL 4.3 needed at least.");
        QuerySampleCount();
        parallelCompileFound = epoxy_has_gl_extension("GL_KHR_parallel_shader_compile") ||
                               epoxy_has_gl_extension("GL_ARB_parallel_shader_compile");
    }
    glEnable(GL_MULTISAMPLE);
    ResetState();
}

OpenGLAPI::~OpenGLAPI() = default;

void OpenGLAPI::QuerySampleCount() {
    GLint colorSamples = 0, depthSamples = 0;
    glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &colorSamples);
    glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &depthSamples);
    // Colour and depth textures of one framebuffer need the same sample count, so the smaller
    // limit governs: 8 for colour and 4 for depth give 4. The floor of 1 keeps the count valid if
    // a query leaves 0.
    maxDriverSamples = std::max(1, std::min(int(colorSamples), int(depthSamples)));
    sampleCount = std::min(requestedSampleCount, maxDriverSamples);
    if (sampleCount < requestedSampleCount)
        LOG_INFO("Multisampled textures get %d samples, the most the driver allows.", sampleCount);
}

// Takes effect on textures created from now on; existing ones keep the samples and anisotropy they
// were made with. Both values are clamped to RenderQuality's range before the driver's sample
// limit is applied.
void OpenGLAPI::SetQuality(const RenderQuality& quality) {
    anisotropy =
        std::clamp(quality.anisotropy, RenderQuality::MinAnisotropy, RenderQuality::MaxAnisotropy);
    requestedSampleCount = std::clamp(quality.sampleCount, RenderQuality::MinSampleCount,
                                      RenderQuality::MaxSampleCount);
    const int previous = sampleCount;
    sampleCount = std::min(requestedSampleCount, maxDriverSamples);
    // Logs only when the capped count really changes. With a driver limit of 4, going from 2 to a
    // request of 8 logs 4 once; repeating the request is silent.
    if (sampleCount != previous && sampleCount < requestedSampleCount)
        LOG_INFO("Multisampled textures get %d samples, the most the driver allows.", sampleCount);
}

void OpenGLAPI::ResetState() {
    // With every entry unknown, each setter really calls OpenGL.
    ForgetState();
    SetFaceMode(CullNone);
    SetBlendMode(BlendNone);
    SetDepthTest(false);
    SetClearColor(0);
    // Depth writes have no cache entry, so this is set outright. With the mask off, glClear would
    // leave the depth buffer as it was.
    glDepthMask(GL_TRUE);
}

// Uniform shadows survive, because uniform values belong to the program objects and not to the
// context's bindings. Only currentShadow is dropped; the next UseProgram is then certain to be
// sent and looks it up again.
void OpenGLAPI::ForgetState() {
    cache.ForgetAll();
    vertexArrayIndexBuffers.clear();
    indexBufferHolders.clear();
    currentShadow = nullptr;
}

// Programs ------------------------------------------------------------------

void OpenGLAPI::DeleteProgram(unsigned program) {
    if (!program) return;
    glDeleteProgram(program);
    --LiveGLObjects().programs;
    // OpenGL may hand the same name to a later program, which must not inherit these values.
    uniformShadows.erase(program);
    // currentShadow would point at the entry just erased, and a new program under this name would
    // look current already.
    if (cache.program == static_cast<int>(program)) {
        cache.program = -1;
        currentShadow = nullptr;
    }
}

void OpenGLAPI::UseProgram(unsigned program) {
    if (!SendIfChanged(cache.program, static_cast<int>(program), [&] { glUseProgram(program); }))
        return;
    // currentShadow points into uniformShadows, so that map must keep its elements in place when
    // others are added. A program that never went through AssignSamplerUnits has no shadow, and
    // its uploads are all sent.
    auto shadow = uniformShadows.find(program);
    currentShadow = shadow == uniformShadows.end() ? nullptr : &shadow->second;
}

// Null means that nothing can be compared or recorded for this location, and the caller must
// upload unconditionally. That covers location -1, locations beyond the table and programs without
// a shadow.
OpenGLAPI::UniformShadow* OpenGLAPI::ShadowOf(int location) {
    if (!currentShadow || location < 0 || location >= static_cast<int>(currentShadow->types.size()))
        return nullptr;
    return currentShadow;
}

// Run once a program is linked: it sizes the shadow from the highest location in use and gives
// samplers units 0, 1, 2 and so on in list order. BindSampler can then skip the unit upload when
// it is called with the same unit.
void OpenGLAPI::AssignSamplerUnits(ShaderProgram& linked) {
    int highest = -1;
    for (const UniformInfo& uniform : linked.uniforms)
        highest = std::max(highest, uniform.location);
    for (const SamplerInfo& sampler : linked.samplers)
        highest = std::max(highest, sampler.location);
    UniformShadow* shadow = nullptr;
    // Highest location 5 gives 6 types and 96 floats; with no uniforms at all, highest stays -1
    // and both tables are empty. The limit stops one large location from demanding a huge table.
    if (highest <= MaxShadowedLocation) {
        shadow = &uniformShadows[linked.program];
        shadow->values.assign(static_cast<size_t>(highest + 1) * ShadowFloatsPerLocation, 0.0f);
        // Type -1 matches no upload, so the first SetUniform at each location is sent even when
        // its value is zero.
        shadow->types.assign(static_cast<size_t>(highest + 1), -1);
    }
    // Units never change afterwards: set them without making the program current.
    int unit = 0;
    for (const SamplerInfo& sampler : linked.samplers) {
        // Samplers beyond the last unit are left unassigned, since BindSampler rejects such units
        // as well.
        if (unit >= OpenGLStateCache::TextureUnitCount) break;
        glProgramUniform1i(linked.program, sampler.location, unit);
        if (shadow && sampler.location >= 0) {
            shadow->types[sampler.location] = SamplerShadowType;
            shadow->values[static_cast<size_t>(sampler.location) * ShadowFloatsPerLocation] =
                static_cast<float>(unit);
        }
        ++unit;
    }
    // If the program is already current, UseProgram would make no call and so would never pick up
    // the new shadow.
    if (cache.program == static_cast<int>(linked.program)) currentShadow = shadow;
}

// Writes to the program in use, so UseProgram must come first. Value must point at as many floats
// as the type holds; types without floats, samplers among them, are ignored here.
void OpenGLAPI::SetUniform(int location, NodeType type, const void* value) {
    const float* floats = static_cast<const float*>(value);
    const int count = FloatsOfType(type);
    if (count == 0) return;
    if (UniformShadow* shadow = ShadowOf(location)) {
        float* stored = &shadow->values[static_cast<size_t>(location) * ShadowFloatsPerLocation];
        const size_t bytes = static_cast<size_t>(count) * sizeof(float);
        // The type is compared too, because a shorter type would match the leading floats of a
        // longer one. The comparison is by bytes: 0.0 and -0.0 count as different and are sent
        // again.
        if (shadow->types[location] == type && std::memcmp(stored, floats, bytes) == 0) return;
        std::memcpy(stored, floats, bytes);
        shadow->types[location] = type;
    }
    switch (type) {
        case FloatType: glUniform1f(location, *floats); break;
        case Vec2Type: glUniform2fv(location, 1, floats); break;
        case Vec3Type: glUniform3fv(location, 1, floats); break;
        case Vec4Type: glUniform4fv(location, 1, floats); break;
        case Mat4Type: glUniformMatrix4fv(location, 1, GL_FALSE, floats); break;
        default: break;
    }
}

// Two independent facts are cached: which texture the unit holds, and which unit the sampler
// reads. Changing the texture on a unit the sampler already uses costs a bind but no uniform
// upload.
void OpenGLAPI::BindSampler(int location, unsigned texture, int unit, bool multisample) {
    if (unit < 0 || unit >= OpenGLStateCache::TextureUnitCount) {
        LOG_ERROR("Texture unit %d is out of range.", unit);
        return;
    }
    ActivateUnit(unit);
    // A unit has separate 2D and multisample binding points, so binding one leaves the other's
    // entry true.
    int& entry = multisample ? cache.texturesMultisample[unit] : cache.textures2D[unit];
    SendIfChanged(entry, static_cast<int>(texture), [&] {
        glBindTexture(multisample ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, texture);
    });
    if (UniformShadow* shadow = ShadowOf(location)) {
        float& stored = shadow->values[static_cast<size_t>(location) * ShadowFloatsPerLocation];
        if (shadow->types[location] == SamplerShadowType && stored == static_cast<float>(unit))
            return;
        stored = static_cast<float>(unit);
        shadow->types[location] = SamplerShadowType;
    }
    glUniform1i(location, unit);
}

// Framebuffers --------------------------------------------------------------

unsigned OpenGLAPI::CreateFrameBuffer(unsigned depthTexture, unsigned colorTexture,
                                      unsigned secondColorTexture, bool multisample) {
    // The new framebuffer stays bound for reading and drawing, and its name is returned even when
    // it is incomplete; callers find out through IsFrameBufferComplete. The second colour texture
    // counts only when there is a first.
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    ++LiveGLObjects().frameBuffers;
    BindFrameBuffer(frameBuffer);
    GLenum target = multisample ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    if (depthTexture)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, depthTexture, 0);
    if (colorTexture) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, colorTexture, 0);
        if (secondColorTexture) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, target, secondColorTexture,
                                   0);
            static const GLenum twoBuffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
            glDrawBuffers(2, twoBuffers);
        } else {
            static const GLenum oneBuffer[] = {GL_COLOR_ATTACHMENT0};
            glDrawBuffers(1, oneBuffer);
        }
        // BindFrameBuffer has already recorded this name for both targets, so these binds make no
        // call; they state which target the buffer selections act on.
        BindFrameBufferTarget(GL_READ_FRAMEBUFFER, cache.readFrameBuffer, frameBuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        BindFrameBufferTarget(GL_DRAW_FRAMEBUFFER, cache.drawFrameBuffer, frameBuffer);
        // A single draw buffer would undo the pair set above.
        if (!secondColorTexture) glDrawBuffer(GL_COLOR_ATTACHMENT0);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        LOG_ERROR("Framebuffer incomplete, status: 0x%x\n", status);
    return frameBuffer;
}

void OpenGLAPI::BindFrameBuffer(unsigned frameBuffer) {
    if (!SendIfChanged(cache.frameBuffer, static_cast<int>(frameBuffer),
                       [&] { glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer); }))
        return;
    // OpenGL binds both the read and the draw target.
    cache.readFrameBuffer = cache.drawFrameBuffer = cache.frameBuffer;
}

// The draw buffer selection is stored in the framebuffer object and persists until changed, hence
// the bind first. Passing true selects attachment 0 alone, and passing false still lets depth be
// written.
void OpenGLAPI::SetColorDrawn(unsigned frameBuffer, bool drawn) {
    BindFrameBuffer(frameBuffer);
    glDrawBuffer(drawn ? GL_COLOR_ATTACHMENT0 : GL_NONE);
}

// Swaps the colour image without making another framebuffer, which stays bound afterwards. The
// texture must be an ordinary 2D one; 0 detaches the present image.
void OpenGLAPI::AttachColorTexture(unsigned frameBuffer, unsigned colorTexture) {
    BindFrameBuffer(frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
}

void OpenGLAPI::BindFrameBufferTarget(unsigned target, int& entry, unsigned frameBuffer) {
    // Entry is the cache's own read or draw field, so it is already updated when the two are
    // compared. Reading 5 and drawing 7 leaves frameBuffer at -1, and a later BindFrameBuffer(7)
    // is sent to join both targets again.
    if (!SendIfChanged(entry, static_cast<int>(frameBuffer),
                       [&] { glBindFramebuffer(target, frameBuffer); }))
        return;
    // GL_FRAMEBUFFER names one framebuffer only while reading and drawing agree.
    cache.frameBuffer = cache.readFrameBuffer == cache.drawFrameBuffer ? entry : -1;
}

// Copies colour only, never depth, and leaves the two framebuffers bound to their separate
// targets. A multisampled source is resolved on the way, for which OpenGL requires both rectangles
// to have the same size.
void OpenGLAPI::BlitFrameBuffer(unsigned readFrameBuffer, unsigned drawFrameBuffer, int sourceX0,
                                int sourceY0, int sourceX1, int sourceY1, int destinationX0,
                                int destinationY0, int destinationX1, int destinationY1) {
    BindFrameBufferTarget(GL_READ_FRAMEBUFFER, cache.readFrameBuffer, readFrameBuffer);
    BindFrameBufferTarget(GL_DRAW_FRAMEBUFFER, cache.drawFrameBuffer, drawFrameBuffer);
    glBlitFramebuffer(sourceX0, sourceY0, sourceX1, sourceY1, destinationX0, destinationY0,
                      destinationX1, destinationY1, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

// Attached textures are not freed with it. OpenGL ignores name 0, so the live count is lowered
// only for a real name.
void OpenGLAPI::DeleteFrameBuffer(unsigned frameBuffer) {
    glDeleteFramebuffers(1, &frameBuffer);
    if (frameBuffer) --LiveGLObjects().frameBuffers;
    ForgetName(cache.readFrameBuffer, frameBuffer);
    ForgetName(cache.drawFrameBuffer, frameBuffer);
    ForgetName(cache.frameBuffer, frameBuffer);
}

// Textures ------------------------------------------------------------------

void OpenGLAPI::ActivateUnit(int unit) {
    SendIfChanged(cache.activeUnit, unit, [&] { glActiveTexture(GL_TEXTURE0 + unit); });
}

void OpenGLAPI::BindTexture2D(unsigned texture) {
    // The active unit indexes the array, so it must be known (not -1) before this is called;
    // CreateTexture and UploadTexture see to that.
    SendIfChanged(cache.textures2D[cache.activeUnit], static_cast<int>(texture),
                  [&] { glBindTexture(GL_TEXTURE_2D, texture); });
}

// Returns a texture with storage but undefined contents. A 2D texture stays bound to unit 0; a
// multisampled one does not, and it ignores repeat and mipmap, as such textures have no filtering
// or wrapping.
unsigned OpenGLAPI::CreateTexture(int width, int height, TextureFormat format, bool multisample,
                                  bool repeat, bool mipmap) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ++LiveGLObjects().textures;
    ActivateUnit(0);
    const TextureFormatGL* formatGL = GetTextureFormatGL(format);
    if (multisample) {
        // Bound around the cache, then the binding the cache records is put back.
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
        if (formatGL)
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, sampleCount,
                                    formatGL->internalFormat, width, height, GL_FALSE);
        // An unknown (-1) or empty (0) entry puts back 0. When it was unknown it stays so, and the
        // next bind is still sent.
        int recorded = cache.texturesMultisample[0];
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, recorded > 0 ? GLuint(recorded) : 0);
        return texture;
    }
    BindTexture2D(texture);
    if (format == Depth32F) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
        if (mipmap) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                static_cast<float>(anisotropy));
        } else {
            // OpenGL's default minifying filter expects mipmaps; without this line a texture that
            // has only level 0 would be incomplete for sampling.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    FillTexture(width, height, format, nullptr, mipmap);
    return texture;
}

// Acts on whatever 2D texture is bound to the active unit and replaces its whole image, so size
// and format may differ from before. Null pixels only reserve storage.
void OpenGLAPI::FillTexture(int width, int height, TextureFormat format, const void* pixels,
                            bool mipmap) {
    const TextureFormatGL* formatGL = GetTextureFormatGL(format);
    if (!formatGL) return;  // no OpenGL formats: the texture keeps no image
    glTexImage2D(GL_TEXTURE_2D, 0, formatGL->internalFormat, width, height, 0,
                 formatGL->pixelFormat, formatGL->pixelType, pixels);
    if (mipmap) glGenerateMipmap(GL_TEXTURE_2D);
}

// Binds on whichever unit is active, replacing that unit's 2D texture, and rebuilds the mipmaps
// every time, whatever filter the texture was created with.
void OpenGLAPI::UploadTexture(unsigned texture, int width, int height, TextureFormat format,
                              const void* pixels) {
    if (cache.activeUnit < 0) ActivateUnit(0);  // after ResetState no unit is known
    BindTexture2D(texture);
    FillTexture(width, height, format, pixels, true);
}

void OpenGLAPI::DeleteTexture(unsigned texture) {
    glDeleteTextures(1, &texture);
    if (texture) --LiveGLObjects().textures;
    // One texture can be bound on several units at once, so all of them are searched.
    for (int unit = 0; unit < OpenGLStateCache::TextureUnitCount; ++unit) {
        ForgetName(cache.textures2D[unit], texture);
        ForgetName(cache.texturesMultisample[unit], texture);
    }
}

// Buffers -------------------------------------------------------------------

unsigned OpenGLAPI::CreateBuffer(unsigned target, int& entry, int sizeInBytes) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    ++LiveGLObjects().buffers;
    // Entry must be the cache field that belongs to target. The buffer stays bound, and its
    // contents are undefined until it is mapped and written.
    BindBuffer(target, entry, buffer);
    glBufferData(target, sizeInBytes, nullptr, GL_STATIC_DRAW);
    return buffer;
}

void OpenGLAPI::BindBuffer(unsigned target, int& entry, unsigned buffer) {
    SendIfChanged(entry, static_cast<int>(buffer), [&] { glBindBuffer(target, buffer); });
}

unsigned OpenGLAPI::CreateVertexBuffer(int sizeInBytes) {
    return CreateBuffer(GL_ARRAY_BUFFER, cache.vertexBuffer, sizeInBytes);
}

unsigned OpenGLAPI::CreateIndexBuffer(int sizeInBytes) {
    BindVertexArray(0);  // the binding belongs to the vertex array object
    return CreateBuffer(GL_ELEMENT_ARRAY_BUFFER, cache.indexBuffer, sizeInBytes);
}

void OpenGLAPI::BindVertexBuffer(unsigned buffer) {
    BindBuffer(GL_ARRAY_BUFFER, cache.vertexBuffer, buffer);
}

// Changes the bound vertex array as well, since the index buffer is part of it. Only
// cache.indexBuffer is updated here; the per-array record follows when another array is bound.
void OpenGLAPI::BindIndexBuffer(unsigned buffer) {
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, cache.indexBuffer, buffer);
}

// The pointer is for writing only, is valid until UnmapVertexBuffer and is null if mapping fails.
// The buffer must be unmapped before it is drawn from.
void* OpenGLAPI::MapVertexBuffer(unsigned buffer) {
    BindVertexBuffer(buffer);
    return glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
}

void* OpenGLAPI::MapIndexBuffer(unsigned buffer) {
    // Without this the bind below would replace the index buffer of whichever vertex array is
    // bound.
    BindVertexArray(0);
    BindIndexBuffer(buffer);
    return glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY);
}

void OpenGLAPI::UnmapVertexBuffer(unsigned buffer) {
    // Another buffer may have been bound while this one was mapped, and glUnmapBuffer acts on the
    // bound one.
    BindVertexBuffer(buffer);
    glUnmapBuffer(GL_ARRAY_BUFFER);
}

void OpenGLAPI::UnmapIndexBuffer(unsigned buffer) {
    BindVertexArray(0);
    BindIndexBuffer(buffer);
    glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
}

void OpenGLAPI::DeleteBuffer(unsigned buffer) {
    glDeleteBuffers(1, &buffer);
    if (buffer) --LiveGLObjects().buffers;
    ForgetName(cache.vertexBuffer, buffer);
    ForgetName(cache.indexBuffer, buffer);
    // Only objects known to hold the buffer are searched: freeing a document's
    // meshes, each deleting its buffers, then takes time linear in their number.
    auto held = indexBufferHolders.find(static_cast<int>(buffer));
    if (held == indexBufferHolders.end()) return;
    // Entries turn to -1 here and the count is erased whole, so RecordIndexBuffer will not
    // subtract these holders again later.
    for (auto& entry : vertexArrayIndexBuffers) ForgetName(entry.second, buffer);
    indexBufferHolders.erase(held);
}

unsigned OpenGLAPI::CreateVertexArray() {
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    ++LiveGLObjects().vertexArrays;
    // A new vertex array has no index buffer. Recording that before the bind lets BindVertexArray
    // load 0 instead of the unknown -1.
    RecordIndexBuffer(vertexArray, 0);
    BindVertexArray(vertexArray);
    return vertexArray;
}

// Swaps the cached index buffer along with the array. Leaving array 3 with buffer 8 records 8 for
// it; coming back to 3 restores 8, so a Draw with buffer 8 needs no bind.
void OpenGLAPI::BindVertexArray(unsigned vertexArray) {
    const int previous = cache.vertexArray;
    if (!SendIfChanged(cache.vertexArray, static_cast<int>(vertexArray),
                       [&] { glBindVertexArray(vertexArray); }))
        return;
    // Must use the array saved above, as the cache already names the new one. If the previous
    // array was unknown, the index buffer has no owner to be recorded under.
    if (previous >= 0) RecordIndexBuffer(unsigned(previous), cache.indexBuffer);
    auto known = vertexArrayIndexBuffers.find(vertexArray);
    cache.indexBuffer = known == vertexArrayIndexBuffers.end() ? -1 : known->second;
}

// Keeps indexBufferHolders equal to the number of recorded arrays per buffer, which DeleteBuffer
// relies on. If 8 is held by two arrays and one moves to 9, 8 drops to 1 and 9 gains 1; a count of
// 0 is erased. Values 0 and -1 are not counted.
void OpenGLAPI::RecordIndexBuffer(unsigned vertexArray, int buffer) {
    int& entry = vertexArrayIndexBuffers[vertexArray];
    if (entry > 0) {
        auto held = indexBufferHolders.find(entry);
        if (held != indexBufferHolders.end() && --held->second == 0) indexBufferHolders.erase(held);
    }
    entry = buffer;
    if (buffer > 0) ++indexBufferHolders[buffer];
}

void OpenGLAPI::DeleteVertexArray(unsigned vertexArray) {
    if (!vertexArray) return;
    glDeleteVertexArrays(1, &vertexArray);
    --LiveGLObjects().vertexArrays;
    // Gives back the array's share in the holder count, which erasing the entry alone would leave
    // too high.
    RecordIndexBuffer(vertexArray, -1);
    vertexArrayIndexBuffers.erase(vertexArray);
    if (cache.vertexArray == static_cast<int>(vertexArray)) {
        // OpenGL falls back to object 0, whose index buffer is not known here.
        cache.vertexArray = -1;
        cache.indexBuffer = -1;
    }
}

// Stores the layout in the bound vertex array together with the vertex buffer bound at this
// moment, so both must be bound beforehand.
void OpenGLAPI::EnableVertexAttribute(int location, NodeType type, int byteOffset,
                                      int strideInBytes) {
    if (type < FloatType || type > Vec4Type) {
        LOG_WIDE(Error, L"Unhandled vertex attribute type");
        return;
    }
    glEnableVertexAttribArray(location);
    // type + 1 is the component count, which relies on FloatType to Vec4Type being 0 to 3:
    // Vec3Type gives 3. With a buffer bound, OpenGL reads the pointer argument as a byte offset.
    glVertexAttribPointer(location, type + 1, GL_FLOAT, GL_FALSE, strideInBytes,
                          reinterpret_cast<const void*>(static_cast<intptr_t>(byteOffset)));
}

void OpenGLAPI::DisableVertexAttribute(int location) { glDisableVertexAttribArray(location); }

// Drawing and render state --------------------------------------------------

void OpenGLAPI::Draw(unsigned indexBuffer, int elementCount, PrimitiveType primitiveType,
                     int instanceCount) {
    GLenum mode = primitiveType >= 0 && primitiveType < PrimitiveTypeCount
                      ? primitiveModes[primitiveType]
                      : GL_POINTS;
    // Indices are 32-bit and read from the buffer's start. With indexBuffer 0, elementCount counts
    // vertices instead. The program and the vertex array must already be in use; binding the index
    // buffer alters that vertex array.
    if (indexBuffer) {
        BindIndexBuffer(indexBuffer);
        glDrawElementsInstanced(mode, elementCount, GL_UNSIGNED_INT, nullptr, instanceCount);
    } else {
        glDrawArraysInstanced(mode, 0, elementCount, instanceCount);
    }
}

void OpenGLAPI::SetRenderState(const RenderState& state) {
    SetDepthTest(state.depthTest);
    SetFaceMode(state.faceMode);
    SetBlendMode(state.blendMode);
}

void OpenGLAPI::SetDepthTest(bool enabled) {
    SendIfChanged(cache.depthTest, enabled, [&] {
        if (enabled) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
    });
}

// Culling on or off and the culled face are cached apart. Going CullBack, CullNone, CullBack
// toggles GL_CULL_FACE each time but sets the face only once.
void OpenGLAPI::SetFaceMode(FaceMode mode) {
    if (cache.faceMode == mode) return;
    switch (mode) {
        case CullFront:
        case CullBack:
            SendIfChanged(cache.cullEnabled, true, [] { glEnable(GL_CULL_FACE); });
            // The culled face outlives switching culling off and on.
            SendIfChanged(cache.culledFace, mode,
                          [&] { glCullFace(mode == CullFront ? GL_FRONT : GL_BACK); });
            break;
        case CullNone:
            SendIfChanged(cache.cullEnabled, false, [] { glDisable(GL_CULL_FACE); });
            break;
        default: break;
    }
    cache.faceMode = mode;  // stored even when unknown, so the next valid mode reaches OpenGL
}

void OpenGLAPI::SetBlendMode(BlendMode mode) {
    if (cache.blendMode == mode) return;
    switch (mode) {
        case BlendNone:
            SendIfChanged(cache.blendEnabled, false, [] { glDisable(GL_BLEND); });
            break;
        case BlendAdditive:
        case BlendAlpha:
            SendIfChanged(cache.blendEnabled, true, [] { glEnable(GL_BLEND); });
            // The function outlives switching blending off and on.
            SendIfChanged(cache.blendFunction, mode, [&] {
                // Additive sums source and destination, so 0.3 over 0.5 gives 0.8. Alpha mixes
                // them: 1.0 at alpha 0.25 over 0.5 gives 0.25 + 0.375 = 0.625.
                if (mode == BlendAdditive) glBlendFunc(GL_ONE, GL_ONE);
                else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            });
            break;
        default: break;
    }
    // Stored for an unknown mode too, which changes nothing in OpenGL; the next valid mode differs
    // from it and is checked against the finer entries.
    cache.blendMode = mode;
}

void OpenGLAPI::SetClearColor(uint32_t rgb) {
    // The top byte is masked off, so colours that differ only there count as equal. 0xFF8000
    // becomes red 1.0, green 128/255 (about 0.502) and blue 0, with alpha always 1.
    SendIfChanged(cache.clearColor, rgb & 0xFFFFFFu, [&] {
        glClearColor(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f,
                     (rgb & 0xFF) / 255.0f, 1.0f);
    });
}

// Clears the whole bound draw framebuffer, as glClear ignores the viewport. The colour is recorded
// even when only depth is cleared.
void OpenGLAPI::Clear(bool color, bool depth, uint32_t rgb) {
    SetClearColor(rgb);
    GLbitfield mask = (color ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0);
    glClear(mask);
}

void OpenGLAPI::ClearColorRect(int x, int y, int width, int height, uint32_t rgb) {
    SetClearColor(rgb);
    // The scissor test is what confines glClear to the rectangle, measured from the lower left
    // corner. It has no cache entry, so it must be switched off again here, or later draws and
    // blits would be cropped too.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void OpenGLAPI::SetViewport(int x, int y, int width, int height, float nearDepth, float farDepth) {
    SetViewportRect(x, y, width, height);
    SendIfChanged(cache.depthRange, std::array<float, 2>{nearDepth, farDepth},
                  [&] { glDepthRange(nearDepth, farDepth); });
}

// Leaves the depth range alone, for callers that only move or resize the rectangle.
void OpenGLAPI::SetViewportRect(int x, int y, int width, int height) {
    SendIfChanged(cache.viewport, std::array<int, 4>{x, y, width, height},
                  [&] { glViewport(x, y, width, height); });
}

bool OpenGLAPI::IsFrameBufferComplete() {
    // Judges the framebuffer bound for drawing, so the one in question must be bound first.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The largest square side that can be both stored and drawn to: the tightest of the limits on
// textures, framebuffers and viewports. A texture limit of 16384 with the others at 32768 gives
// 16384.
int OpenGLAPI::MaxRenderSide() {
    GLint textureSide = 0, frameBufferWidth = 0, frameBufferHeight = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSide);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &frameBufferWidth);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_HEIGHT, &frameBufferHeight);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return std::min({textureSide, frameBufferWidth, frameBufferHeight, viewport[0], viewport[1]});
}

// Works on framebuffer 0 with direct calls that neither consult nor update the cache, so entries
// recorded earlier may no longer match until ForgetState runs.
void OpenGLAPI::ClearWindow(uint32_t rgb) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
                 1.0f);
    glDepthMask(GL_TRUE);  // the engine that ran before may have left depth writes off
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Reads the framebuffer bound for reading, bottom row first, into width x height x 4 bytes the
// caller provides. A multisampled framebuffer cannot be read this way and has to be blitted to a
// plain one first.
void OpenGLAPI::ReadPixelsRGBA(int width, int height, void* pixels) {
    // RGBA rows are whole words, so the default pack alignment of 4 adds no padding.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

// Blocks until the GPU has completed every command issued so far.
void OpenGLAPI::Finish() { glFinish(); }
