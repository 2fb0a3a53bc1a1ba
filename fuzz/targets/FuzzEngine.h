#pragma once
// What the fuzz targets share: the engine services they run against, made once
// per process and kept, and the clean-up that lets one process load millions
// of documents.
class JSONDeserializer;
class RenderTargets;

namespace FuzzEngine {

// A stub library holding the bundled production's stubs ("uber" among them),
// without OpenGL. Made on first use.
void UseStubLibrary();

// A hidden window's OpenGL context, the OpenGL layer, GPU resources, the
// bundled stubs, the built-in passes and small render targets. Made on first
// use; aborts with a message when there is no display or context, since every
// later input would fail the same way.
RenderTargets& UseOpenGL();

// Deletes every node the loader made, with the textures it made for them; the
// loader is not to be used after.
void DeleteLoadedNodes(JSONDeserializer& loader);

}  // namespace FuzzEngine
