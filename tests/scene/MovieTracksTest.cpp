#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include "animation/CameraNode.h"
#include "graph/NodeObserver.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"
#include "scene/SceneNode.h"

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();

class MovieWatcher : public NodeObserver {
public:
    void OnOutputChanged() override { ++outputChanges; }
    void OnTimeChanged(float time) override { times.push_back(time); }

    int outputChanges = 0;
    std::vector<float> times;
};

// A movie and the clips it holds, made on request and connected in order.
class MovieFixture : public ::testing::Test {
protected:
    ClipNode* AddClip(float start, float length, float track = 0.0f) {
        clips.emplace_back();
        ClipNode* clip = &clips.back();
        clip->startTime.SetDefault(start);
        clip->clipLength.SetDefault(length);
        clip->track.SetDefault(track);
        movie.clips.Connect(clip);
        return clip;
    }

    std::deque<ClipNode> clips;  // before the movie: destroyed after it
    MovieNode movie;
};

TEST(ClipNode, IsActiveFromItsStartUpToButNotAtItsEnd) {
    struct Case {
        float start, length, time;
        bool active;
    };
    const Case cases[] = {
        {4, 8, 3.99f, false}, {4, 8, 4, true},  {4, 8, 11.99f, true}, {4, 8, 12, false},
        {4, 0, 4, false},     {0, 10, 0, true}, {2, -1, 2, false},    {NaN, 4, 1, false},
    };
    for (const Case& c : cases) {
        ClipNode clip;
        clip.startTime.SetDefault(c.start);
        clip.clipLength.SetDefault(c.length);
        EXPECT_EQ(clip.IsActiveAt(c.time), c.active)
            << c.start << " + " << c.length << " at " << c.time;
    }
}

TEST_F(MovieFixture, TrackNumbersAreTruncatedAndClampedToTheEightTracks) {
    struct Case {
        float track;
        int expectedTrack;
    };
    const Case cases[] = {{0, 0},     {2.9f, 2}, {-3, 0}, {-0.5f, 0}, {7, 7},
                          {7.99f, 7}, {8, 7},    {12, 7}, {NaN, 0},   {1e30f, 7}};
    for (const Case& c : cases) AddClip(0, 1, c.track);
    for (size_t i = 0; i < clips.size(); ++i) {
        const auto& track = movie.tracks[cases[i].expectedTrack];
        EXPECT_NE(std::find(track.begin(), track.end(), &clips[i]), track.end())
            << "Track " << cases[i].track;
    }
    size_t total = 0;
    for (const auto& track : movie.tracks) total += track.size();
    EXPECT_EQ(total, clips.size());
}

TEST_F(MovieFixture, EachTrackIsSortedByStartTime) {
    ClipNode* late = AddClip(8, 2, 1);
    ClipNode* early = AddClip(0, 2, 1);
    ClipNode* middle = AddClip(4, 2, 1);
    ClipNode* other = AddClip(1, 2, 0);
    ClipNode* undefined = AddClip(NaN, 2, 1);
    EXPECT_EQ(movie.tracks[1], (std::vector<ClipNode*>{early, middle, late, undefined}));
    EXPECT_EQ(movie.tracks[0], (std::vector<ClipNode*>{other}));
}

// Enough clips per track that an unstable sort would mix equal starts up.
TEST_F(MovieFixture, ClipsWithEqualStartsKeepTheirSlotOrderOnATrack) {
    for (int i = 0; i < 120; ++i)
        AddClip(static_cast<float>((i * 7) % 3), 1, static_cast<float>(i % 2));
    auto expected = [&](int track) {
        std::vector<ClipNode*> list;
        for (size_t i = 0; i < movie.clips.Count(); ++i)
            if (movie.clips.GetAt(i)->TrackIndex(MovieNode::TrackCount) == track)
                list.push_back(movie.clips.GetAt(i));
        std::stable_sort(list.begin(), list.end(), [](ClipNode* a, ClipNode* b) {
            return a->startTime.Value() < b->startTime.Value();
        });
        return list;
    };
    EXPECT_EQ(movie.tracks[0], expected(0));
    EXPECT_EQ(movie.tracks[1], expected(1));

    // Moved clips join the others of their new start after them, in slot order.
    clips[0].startTime.SetDefault(2);
    clips[5].track.SetDefault(0);
    movie.clips.Disconnect(&clips[2]);
    movie.clips.Connect(&clips[2]);
    EXPECT_EQ(movie.tracks[0], expected(0));
    EXPECT_EQ(movie.tracks[1], expected(1));
}

// A frame starts its walk of a track past the clips that ended before its time;
// it must find what a walk from the start finds: the active clip with the
// earliest start, or none. Clips that ended long ago, one long early clip
// spanning many later ones, equal starts, empty clips and undefined values.
TEST_F(MovieFixture, AFrameFindsTheActiveClipAsAWalkFromTheStartDoes) {
    const struct {
        float start, length;
    } layout[] = {{0, 1},   {1, 1},   {2, 40}, {3, 1},  {3, 2},     {4, 0},  {5, 1},
                  {6, NaN}, {NaN, 5}, {7, 1},  {9, 30}, {10, 0.5f}, {50, 2}, {51, 1}};
    for (const auto& clip : layout) AddClip(clip.start, clip.length);
    // What the movie's walk from the start of the track would show at time.
    auto walkFromStart = [&](float time) -> ClipNode* {
        for (ClipNode* clip : movie.tracks[0]) {
            if (clip->IsActiveAt(time)) return clip;
            if (clip->startTime.Value() > time) return nullptr;
        }
        return nullptr;
    };
    auto walkFromFirstUnfinished = [&](float time) -> ClipNode* {
        const ClipTracks::List& list = movie.tracks[0];
        for (size_t i = movie.tracks.FirstUnfinished(0, time); i < list.size(); ++i) {
            if (list[i]->IsActiveAt(time)) return list[i];
            if (list[i]->startTime.Value() > time) return nullptr;
        }
        return nullptr;
    };
    for (float time = -1.0f; time <= 55.0f; time += 0.25f)
        ASSERT_EQ(walkFromFirstUnfinished(time), walkFromStart(time)) << "at " << time;
    EXPECT_EQ(walkFromFirstUnfinished(38.0f), &clips[2]);  // {2, 40}: the earliest active

    // The lists and their ends follow a clip moved after they were read.
    clips[2].startTime.SetDefault(60);
    for (float time = -1.0f; time <= 105.0f; time += 0.5f)
        ASSERT_EQ(walkFromFirstUnfinished(time), walkFromStart(time)) << "at " << time;
    EXPECT_EQ(walkFromFirstUnfinished(38.0f), &clips[10]);  // {9, 30}
    EXPECT_EQ(walkFromFirstUnfinished(99.5f), &clips[2]);
}

TEST_F(MovieFixture, FollowsTheClipsValuesAndConnections) {
    MovieWatcher* watcher = new MovieWatcher;
    movie.AddObserver(std::shared_ptr<NodeObserver>(watcher));

    ClipNode* first = AddClip(0, 4);
    ClipNode* second = AddClip(2, 4);
    EXPECT_EQ(movie.tracks[0], (std::vector<ClipNode*>{first, second}));
    EXPECT_EQ(watcher->outputChanges, 2);

    first->startTime.SetDefault(3);  // a value change re-sorts
    EXPECT_EQ(movie.tracks[0], (std::vector<ClipNode*>{second, first}));

    second->track.SetDefault(5);  // and moves between tracks
    EXPECT_EQ(movie.tracks[0], (std::vector<ClipNode*>{first}));
    EXPECT_EQ(movie.tracks[5], (std::vector<ClipNode*>{second}));

    // Connecting a value node changes the value as much as a new default does.
    StaticValueNode<FloatType> trackNumber;
    trackNumber.value = 2;
    first->track.Connect(&trackNumber);
    EXPECT_EQ(movie.tracks[2], (std::vector<ClipNode*>{first}));
    EXPECT_TRUE(movie.tracks[0].empty());
    trackNumber.SetValue(3);
    EXPECT_EQ(movie.tracks[3], (std::vector<ClipNode*>{first}));
    first->track.Disconnect(&trackNumber);
    EXPECT_EQ(movie.tracks[0], (std::vector<ClipNode*>{first}));

    movie.clips.Disconnect(first);
    EXPECT_TRUE(movie.tracks[0].empty());
    EXPECT_GE(watcher->outputChanges, 7);
}

// One value moving many clips at once: the movie hears from each of them in a
// single drain, once each, and the moved clips land in their places, equal
// starts in the slot's order.
TEST_F(MovieFixture, ClipsMovedTogetherInOneChangeLandInPlace) {
    auto watcher = std::make_shared<MovieWatcher>();
    movie.AddObserver(watcher);
    constexpr int Count = 200;
    StaticValueNode<FloatType> start;
    start.value = 0.0f;
    for (int i = 0; i < Count; ++i) {
        ClipNode* clip = AddClip(static_cast<float>(i), 1.0f);
        if (i % 2 == 0) clip->startTime.Connect(&start);
    }
    watcher->outputChanges = 0;
    start.SetValue(100.5f);
    EXPECT_EQ(watcher->outputChanges, Count / 2);

    std::vector<ClipNode*> expected;
    for (int i = 1; i < 100; i += 2) expected.push_back(&clips[static_cast<size_t>(i)]);
    for (int i = 0; i < Count; i += 2) expected.push_back(&clips[static_cast<size_t>(i)]);
    for (int i = 101; i < Count; i += 2) expected.push_back(&clips[static_cast<size_t>(i)]);
    EXPECT_EQ(movie.tracks[0], expected);
    EXPECT_EQ(movie.tracks.FirstUnfinished(0, 100.7f), 50u);  // the odd clips before end by 100

    // One of them moved on its own afterwards goes to its new place.
    clips[0].startTime.Disconnect(&start);
    clips[0].startTime.SetDefault(-1.0f);
    EXPECT_EQ(movie.tracks[0].front(), &clips[0]);
}

TEST_F(MovieFixture, LengthIsTheLatestClipEnd) {
    EXPECT_EQ(movie.GetLength(), 0.0f);
    AddClip(4, 8, 0);
    EXPECT_EQ(movie.GetLength(), 12.0f);
    AddClip(14, 0, 3);  // never active, but its start still counts
    EXPECT_EQ(movie.GetLength(), 14.0f);
    AddClip(1, 2, 7);
    EXPECT_EQ(movie.GetLength(), 14.0f);
}

TEST_F(MovieFixture, LengthIsNeverNegative) {
    AddClip(-5, 2);
    EXPECT_EQ(movie.GetLength(), 0.0f);
}

TEST_F(MovieFixture, ReportsTheScenesTimeAsMovieTimeToObservers) {
    auto watcher = std::make_shared<MovieWatcher>();
    movie.AddObserver(watcher);
    ClipNode* clip = AddClip(6, 10);
    SceneNode scene;
    scene.sceneTime = 1.5f;

    // Without a scene there is no time to report.
    Post(clip, &movie, SceneTimeChanged, &movie.clips);
    EXPECT_TRUE(watcher->times.empty());

    clip->scene.Connect(&scene);
    Post(&scene, clip, SceneTimeChanged, &clip->scene);  // the clip passes it on
    EXPECT_EQ(watcher->times, std::vector<float>{7.5f});

    // Only a clip can send it.
    Post(&scene, &movie, SceneTimeChanged, &movie.clips);
    Post(nullptr, &movie, SceneTimeChanged, &movie.clips);
    EXPECT_EQ(watcher->times.size(), 1u);
}

}  // namespace
