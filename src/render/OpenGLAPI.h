#pragma once
// The only place where the engine talks to OpenGL (an engine service, reached
// through EngineServices::openGL). It checks the driver's version, compiles and
// introspects programs, creates framebuffers, textures and buffers, and keeps a
// cache of bindings and render state so that a request that would not change
// OpenGL's state makes no OpenGL call. It does not create the context: the
// platform makes one current before constructing the layer. Object names are
// OpenGL names; 0 means none (for framebuffers: the window).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "graph/NodeType.h"
#include "render/RenderQuality.h"
#include "render/RenderState.h"
#include "render/ShaderProgram.h"
#include "render/TextureFormat.h"

class ProgramCache;

// What the layer last sent to OpenGL. A binding of -1 is unset and an empty
// render-state entry is unknown: the next request reaches OpenGL whatever it
// asks for. Only OpenGLAPI writes it.
struct OpenGLStateCache {
    static constexpr int TextureUnitCount = 48;

    int readFrameBuffer = -1;          // GL_READ_FRAMEBUFFER binding
    int drawFrameBuffer = -1;          // GL_DRAW_FRAMEBUFFER binding
    int frameBuffer = -1;              // GL_FRAMEBUFFER, known only while read and draw agree
    int vertexBuffer = -1;             // GL_ARRAY_BUFFER binding
    int indexBuffer = -1;              // GL_ELEMENT_ARRAY_BUFFER binding
    int textures2D[TextureUnitCount];  // GL_TEXTURE_2D per unit
    int texturesMultisample[TextureUnitCount];  // GL_TEXTURE_2D_MULTISAMPLE per unit
    int activeUnit = -1;                        // 0 for GL_TEXTURE0
    int program = -1;                           // the program in use
    int vertexArray = -1;         // GL_VERTEX_ARRAY_BINDING; the index buffer entry belongs to it
    std::array<int, 4> viewport;  // x, y, width, height
    std::array<float, 2> depthRange;  // near, far; -1 is no valid range
    std::optional<bool> depthTest;
    std::optional<FaceMode> faceMode;  // as last requested, even an unknown mode
    std::optional<BlendMode> blendMode;
    std::optional<bool> blendEnabled;
    std::optional<BlendMode> blendFunction;  // the mode whose function glBlendFunc last set
    std::optional<bool> cullEnabled;         // GL_CULL_FACE enabled
    std::optional<FaceMode> culledFace;      // the mode whose face glCullFace last set
    std::optional<uint32_t> clearColor;      // 0xRRGGBB

    OpenGLStateCache();
    OpenGLStateCache(const OpenGLStateCache&) = delete;
    OpenGLStateCache& operator=(const OpenGLStateCache&) = delete;

    void ForgetBindings();  // every binding entry unset
    void ForgetAll();       // every binding unset and every render-state entry unknown
};


class OpenGLAPI {
public:
    // The G-buffer asks for this many samples unless told otherwise; drivers may allow fewer.
    static constexpr int RequestedSampleCount = RenderQuality::DefaultSampleCount;

    // Reports the version found and sets the initial state.
    // Never fails: problems are only logged.
    OpenGLAPI();
    ~OpenGLAPI();  // OpenGL objects are released by their owners
    OpenGLAPI(const OpenGLAPI&) = delete;
    OpenGLAPI& operator=(const OpenGLAPI&) = delete;

    // Forces the render state to its defaults through real calls and unsets every binding.
    void ResetState();
    // Makes no OpenGL call: forgets every binding and render state the cache
    // holds, for when someone else has drawn with the context, so that each
    // next request reaches OpenGL.
    void ForgetState();
    const OpenGLStateCache& Cache() const { return cache; }
    // Samples of every multisampled texture: RequestedSampleCount clamped to what
    // the driver allows for colour and depth textures (at least 1).
    int SampleCount() const { return sampleCount; }
    // Takes the anisotropy and sample count of quality for textures made from
    // now on (the sample count clamped as above, the anisotropy to 1 to 16).
    void SetQuality(const RenderQuality& quality);
    int Anisotropy() const { return anisotropy; }
    // The programs shared by every pass, by source text.
    ProgramCache& Programs() { return *programs; }

    // Programs.
    // Both stages compiled and linked, uniforms, samplers and vertex inputs
    // listed; null (logged) when a stage does not compile or linking fails.
    // With failure, the driver's log is handed back there instead of logged
    // (the stage's failure message is still logged), for a caller that can
    // say where in its own files the driver's complaints point.
    // Each sampler is pointed at the texture unit of its place in the list
    // (the first at unit 0), once, here.
    std::unique_ptr<ShaderProgram> CreateShaderFromSource(const char* vertexSource,
                                                          const char* fragmentSource,
                                                          ShaderProgramFailure* failure = nullptr);
    // The same in two steps, for builds that run beside the frames: Start hands
    // both stages and the link to the driver and asks for nothing back; Done
    // tells, without waiting, whether the driver has finished (always true
    // without parallel compiles: the driver did the work inside Start); Finish
    // waits for it if need be and answers as CreateShaderFromSource does with
    // failure given; Abandon deletes what Start made.
    ShaderBuild StartShaderBuild(const char* vertexSource, const char* fragmentSource);
    bool IsShaderBuildDone(const ShaderBuild& build);
    std::unique_ptr<ShaderProgram> FinishShaderBuild(const ShaderBuild& build,
                                                     ShaderProgramFailure& failure);
    void AbandonShaderBuild(const ShaderBuild& build);
    // Whether the driver compiles and links on threads of its own
    // (GL_KHR_parallel_shader_compile or GL_ARB_parallel_shader_compile), so
    // that a build need not be waited for; false when it does not, or when
    // told to answer as such a driver would.
    bool ParallelShaderCompile() const { return parallelCompileFound && parallelCompileAllowed; }
    void AllowParallelShaderCompile(bool allowed) { parallelCompileAllowed = allowed; }
    void DeleteProgram(unsigned program);
    void UseProgram(unsigned program);
    // Float, vec2, vec3, vec4 and mat4 (uploaded as stored); any other type makes no call.
    // A program made here keeps the values it was given: a value equal, bit for
    // bit, to the one in effect for that location makes no call.
    void SetUniform(int location, NodeType type, const void* value);
    // Makes unit active, binds texture on it (0 unbinds) and points location at
    // the unit, unless it points there already.
    void BindSampler(int location, unsigned texture, int unit, bool multisample);

    // Framebuffers. A texture argument of 0 means none. The new framebuffer stays
    // bound; an incomplete one is logged and returned all the same.
    unsigned CreateFrameBuffer(unsigned depthTexture, unsigned colorTexture,
                               unsigned secondColorTexture, bool multisample);
    void BindFrameBuffer(unsigned frameBuffer);
    // Binds frameBuffer and makes draws and clears reach its first colour
    // attachment, or, with drawn false, its depth attachment only.
    void SetColorDrawn(unsigned frameBuffer, bool drawn);
    // Binds frameBuffer and attaches colorTexture (single-sampled) as its first
    // colour attachment, for a target made with depth only.
    void AttachColorTexture(unsigned frameBuffer, unsigned colorTexture);
    // Colour only, linear filtering; a multisampled source is resolved.
    void BlitFrameBuffer(unsigned readFrameBuffer, unsigned drawFrameBuffer, int sourceX0,
                         int sourceY0, int sourceX1, int sourceY1, int destinationX0,
                         int destinationY0, int destinationX1, int destinationY1);
    void DeleteFrameBuffer(unsigned frameBuffer);

    // Textures.
    // The image has no content; a single-sample texture stays bound on unit 0,
    // which is left active.
    unsigned CreateTexture(int width, int height, TextureFormat format, bool multisample,
                           bool repeat, bool mipmap);
    // Image of the GL_TEXTURE_2D bound on the active unit; pixels may be null.
    void FillTexture(int width, int height, TextureFormat format, const void* pixels, bool mipmap);
    // Binds texture on the active unit, fills it and builds its mipmaps.
    void UploadTexture(unsigned texture, int width, int height, TextureFormat format,
                       const void* pixels);
    void DeleteTexture(unsigned texture);

    // Buffers, GL_STATIC_DRAW, created without content.
    unsigned CreateVertexBuffer(int sizeInBytes);
    unsigned CreateIndexBuffer(int sizeInBytes);
    void BindVertexBuffer(unsigned buffer);
    // Write-only pointer into the buffer, null when OpenGL cannot map it.
    void* MapVertexBuffer(unsigned buffer);
    void* MapIndexBuffer(unsigned buffer);
    // Ends the mapping of buffer, binding it first where another is bound.
    void UnmapVertexBuffer(unsigned buffer);
    void UnmapIndexBuffer(unsigned buffer);
    void DeleteBuffer(unsigned buffer);
    // Feeds location from the bound vertex buffer: float to vec4 give 1 to 4
    // floats; any other type is refused (logged) without a call. Both change
    // the bound vertex array object.
    void EnableVertexAttribute(int location, NodeType type, int byteOffset, int strideInBytes);
    // The input then reads its constant current value instead of a buffer.
    void DisableVertexAttribute(int location);

    // Vertex array objects. A new one is bound, with no inputs enabled and no
    // index buffer. The index buffer binding is cached per vertex array object;
    // buffers are made, mapped and filled with object 0 bound, so that no mesh's
    // object takes another's index buffer.
    unsigned CreateVertexArray();
    void BindVertexArray(unsigned vertexArray);
    void DeleteVertexArray(unsigned vertexArray);

    // Drawing and render state.
    // With an index buffer: 32-bit indices from offset 0; else vertices from 0.
    void Draw(unsigned indexBuffer, int elementCount, PrimitiveType primitiveType,
              int instanceCount);
    void SetRenderState(const RenderState& state);
    void SetFaceMode(FaceMode mode);
    void SetBlendMode(BlendMode mode);
    void SetClearColor(uint32_t rgb);  // 0xRRGGBB; bits 24-31 do not change the colour
    void Clear(bool color, bool depth, uint32_t rgb);
    // Clears the colour of the bound framebuffer inside the rectangle only (a
    // scissored clear), and leaves the scissor test off as the engine keeps it.
    void ClearColorRect(int x, int y, int width, int height, uint32_t rgb);
    // Cached, the rectangle and the depth range each.
    void SetViewport(int x, int y, int width, int height, float nearDepth, float farDepth);
    // The viewport rectangle alone; the depth range stays.
    void SetViewportRect(int x, int y, int width, int height);

    // Queries.
    // Whether the framebuffer bound to GL_FRAMEBUFFER is complete.
    bool IsFrameBufferComplete();
    // The largest width or height the driver renders to: texture, framebuffer
    // and viewport limits together; needs only a current context.
    static int MaxRenderSide();
    // Clears the window's framebuffer, colour to rgb and depth, with direct
    // calls that no layer's cache records: for a program whose engine (and
    // its layer) is down. Leaves the window's framebuffer bound.
    static void ClearWindow(uint32_t rgb);
    // Reads width x height RGBA bytes from the bound read framebuffer, bottom row first.
    void ReadPixelsRGBA(int width, int height, void* pixels);
    // Returns once the driver has carried out every command sent so far (for
    // measurements taken between frames).
    void Finish();

private:
    void SetDepthTest(bool enabled);
    void ActivateUnit(int unit);
    void BindTexture2D(unsigned texture);  // on the active unit
    // Cached binds of one target whose cache entry is entry.
    void BindFrameBufferTarget(unsigned target, int& entry, unsigned frameBuffer);
    void BindBuffer(unsigned target, int& entry, unsigned buffer);
    unsigned CreateBuffer(unsigned target, int& entry, int sizeInBytes);
    void BindIndexBuffer(unsigned buffer);
    void QuerySampleCount();
    // Sets the entry of vertexArray in vertexArrayIndexBuffers, keeping the counts.
    void RecordIndexBuffer(unsigned vertexArray, int buffer);
    void AssignSamplerUnits(ShaderProgram& program);
    // The record of a program that linked: counted, introspected, samplers
    // assigned; the vertex inputs no attribute has are handed back for the
    // caller to report.
    std::unique_ptr<ShaderProgram> DescribeLinkedProgram(
        unsigned program, std::vector<std::string>& unrecognizedInputs);

    // The uniform values in effect in one program, by location.
    struct UniformShadow {
        std::vector<float> values;  // 16 per location
        std::vector<int> types;     // the type code last uploaded, -1 for none
    };
    UniformShadow* ShadowOf(int location);

    OpenGLStateCache cache;
    int sampleCount = 1;
    int requestedSampleCount = RequestedSampleCount;
    int maxDriverSamples = 1;  // the driver's limit once queried; 1 before
    int anisotropy = RenderQuality::DefaultAnisotropy;
    bool parallelCompileFound = false;
    bool parallelCompileAllowed = true;
    std::unordered_map<unsigned, UniformShadow> uniformShadows;  // by program name
    UniformShadow* currentShadow = nullptr;  // of cache.program, when it has one
    // Index buffer last bound in each vertex array object other than the bound one.
    std::unordered_map<unsigned, int> vertexArrayIndexBuffers;
    // How many entries of vertexArrayIndexBuffers name each buffer (names above 0 only).
    std::unordered_map<int, int> indexBufferHolders;
    std::unique_ptr<ProgramCache> programs;
};

// Compiles one stage (stage is GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) from
// NUL-terminated text and attaches it to program; on failure logs the source
// and the driver's log (or, given driverLog, stores the log there and logs
// nothing) and returns false.
bool CompileAndAttachShader(unsigned program, unsigned stage, const char* source,
                            std::string* driverLog = nullptr);
