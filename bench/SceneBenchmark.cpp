// Cost of the timeline and transform work a frame does besides drawing: walking
// a drawable tree (record copy and transform composition per drawable, no GL),
// sorting clips into tracks, and reading a movie's length.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

#include "render/GlobalUniforms.h"
#include "render/RenderState.h"
#include "scene/ClipNode.h"
#include "scene/Drawable.h"
#include "scene/MovieNode.h"

namespace {

// Drawables without mesh or material compose their transforms and recurse only;
// each child has a child of its own (shared), so that it does not return at once.
void BM_DrawableTreeWalk(benchmark::State& state) {
    const int childCount = static_cast<int>(state.range(0));
    Drawable root, leaf;
    std::deque<Drawable> children(static_cast<size_t>(childCount));
    for (Drawable& child : children) {
        child.children.Connect(&leaf);
        child.move.SetDefault(Vec3(1, 2, 3));
        child.rotate.SetDefault(Vec3(0.1f, 0.2f, 0.3f));
        child.scale.SetDefault(0.5f);
        root.children.Connect(&child);
    }
    GlobalUniforms globals;
    for (auto _ : state) {
        root.Render(globals, 1, PrimitiveTriangles);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * childCount);
}
BENCHMARK(BM_DrawableTreeWalk)->Arg(100)->Arg(1000);

// A change of one clip's value re-sorts every track.
void BM_RebuildTracks(benchmark::State& state) {
    const int clipCount = static_cast<int>(state.range(0));
    MovieNode movie;
    std::deque<ClipNode> clips(static_cast<size_t>(clipCount));
    for (int i = 0; i < clipCount; ++i) {
        clips[static_cast<size_t>(i)].startTime.SetDefault(
            static_cast<float>((i * 7919) % clipCount));
        clips[static_cast<size_t>(i)].track.SetDefault(
            static_cast<float>(i % MovieNode::TrackCount));
        movie.clips.Connect(&clips[static_cast<size_t>(i)]);
    }
    for (auto _ : state) movie.RebuildTracks();
    state.SetItemsProcessed(state.iterations() * clipCount);
}
BENCHMARK(BM_RebuildTracks)->Arg(100)->Arg(1000);

void BM_MovieLength(benchmark::State& state) {
    MovieNode movie;
    std::deque<ClipNode> clips(1000);
    for (ClipNode& clip : clips) {
        clip.clipLength.SetDefault(4);
        movie.clips.Connect(&clip);
    }
    for (auto _ : state) benchmark::DoNotOptimize(movie.GetLength());
}
BENCHMARK(BM_MovieLength);

}  // namespace
