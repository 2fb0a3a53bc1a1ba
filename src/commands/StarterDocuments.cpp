/*
 * Builds the text of the two starter documents, the demo and the loading screen, node by node in a
 * FragmentBuilder. The small helpers each add one node, set its values and return its id, which
 * later nodes use to connect to it. So a node is added before whatever refers to it: meshes and
 * materials, then drawables, camera, scene, clips and movie, and last the graphs and the document
 * node. Demo and Loading each use their own builder and return its text.
 */
#include "commands/StarterDocuments.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "import/FragmentBuilder.h"

namespace {

constexpr int32_t PositionTexCoordNormal = 7;  // the vertex format mask
constexpr float ColumnWidth = 260;
constexpr float RowHeight = 90;

// One vertex of mask 7: position, texture coordinate, normal.
void AddVertex(std::vector<float>& out, const Vec3& p, float u, float v, const Vec3& n) {
    // Eight floats in this order make one vertex; the divisions by 8 in AddQuad and Mesh rely on
    // it.
    out.insert(out.end(), {p.x, p.y, p.z, u, v, n.x, n.y, n.z});
}

// A square quad, clockwise seen from the side its normal points to: the
// solid material culls the faces OpenGL calls front, counter-clockwise ones.
void AddQuad(std::vector<float>& vertices, std::vector<uint32_t>& indices, const Vec3& centre,
             const Vec3& right, const Vec3& up, const Vec3& normal, float uvScale) {
    // The index of this quad's first vertex, so that several quads can share one buffer: after one
    // quad the vector holds 32 floats, and the next starts at vertex 4.
    const uint32_t first = static_cast<uint32_t>(vertices.size() / 8);
    // right and up are half the edges, so the quad is twice as long as each. Their cross product
    // must point along normal, or the winding below comes out reversed and the face is culled from
    // the side it should be seen from.
    AddVertex(vertices, centre - right - up, 0, 0, normal);
    AddVertex(vertices, centre + right - up, uvScale, 0, normal);
    AddVertex(vertices, centre + right + up, uvScale, uvScale, normal);
    AddVertex(vertices, centre - right + up, 0, uvScale, normal);
    // The corners run counter-clockwise, so each triangle takes them backwards: 0, 2, 1 and 0, 3,
    // 2 for the first quad.
    indices.insert(indices.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
}

int32_t Mesh(FragmentBuilder& doc, const std::string& name, const std::vector<float>& vertices,
             const std::vector<uint32_t>& indices) {
    const int32_t id = doc.Add("Static Mesh", name);
    doc.SetMeshPayload(id, PositionTexCoordNormal, static_cast<int32_t>(vertices.size() / 8),
                       vertices, indices);
    return id;
}

// A cube from -1 to 1 on each axis. The faces share no vertices, because each needs its own
// normal: 6 * 4 = 24 vertices and 36 indices.
int32_t Cube(FragmentBuilder& doc) {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    AddQuad(vertices, indices, x, -z, y, x, 1);
    AddQuad(vertices, indices, -x, z, y, -x, 1);
    AddQuad(vertices, indices, y, x, -z, y, 1);
    AddQuad(vertices, indices, -y, x, z, -y, 1);
    AddQuad(vertices, indices, z, x, y, z, 1);
    AddQuad(vertices, indices, -z, -x, y, -z, 1);
    return Mesh(doc, "cube", vertices, indices);
}

int32_t Floor(FragmentBuilder& doc) {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    // Half edges of 20 make a floor of 40 by 40 at y = 0, facing up. Its texture coordinates run
    // from 0 to 10.
    AddQuad(vertices, indices, Vec3(0, 0, 0), Vec3(20, 0, 0), Vec3(0, 0, -20), Vec3(0, 1, 0), 10);
    return Mesh(doc, "floor", vertices, indices);
}

int32_t SolidMaterial(FragmentBuilder& doc, const std::string& name, const Vec4& color,
                      float specular) {
    const int32_t id = doc.Add("Solid Material", name);
    doc.SetVec4(id, "color", color);
    doc.SetFloat(id, "specular", specular);
    return id;
}

int32_t Drawable(FragmentBuilder& doc, const std::string& name, int32_t mesh, int32_t material) {
    const int32_t id = doc.Add("Drawable", name);
    doc.Connect(id, "Mesh", mesh);
    doc.Connect(id, "Material", material);
    return id;
}

int32_t Spline(FragmentBuilder& doc, const std::string& name,
               const std::vector<std::pair<float, float>>& keys) {
    const int32_t id = doc.Add("Float Spline", name);
    doc.SetSplineBase(id, keys);
    return id;
}

// A scene of 0 means none, and the input is left unconnected. The one clears flag sets both
// buffers, stored as 1 or 0 because the inputs are floats.
int32_t Clip(FragmentBuilder& doc, const std::string& name, int32_t scene, float start,
             float length, float track, bool clears) {
    const int32_t id = doc.Add("Clip", name);
    if (scene != 0) doc.Connect(id, "scene", scene);
    doc.SetFloat(id, "Start time", start);
    doc.SetFloat(id, "Clip Length", length);
    doc.SetFloat(id, "Track", track);
    doc.SetFloat(id, "Clear color buffer", clears ? 1.0f : 0.0f);
    doc.SetFloat(id, "Clear depth buffer", clears ? 1.0f : 0.0f);
    return id;
}

// The light and shadow factors are the same for both documents; the shadow box is a parameter
// because the demo's scene is larger than the loading screen's.
int32_t Scene(FragmentBuilder& doc, const std::string& name, const std::vector<int32_t>& drawables,
              int32_t camera, const Vec3& shadowBox) {
    const int32_t id = doc.Add("Scene", name);
    doc.ConnectAll(id, "Drawables", drawables);
    doc.Connect(id, "Camera", camera);
    doc.SetVec3(id, "Shadow map size", shadowBox);
    doc.SetVec3(id, "Skylight direction", Vec3(-0.45f, -1.0f, -0.35f));
    doc.SetVec3(id, "Skylight color", Vec3(1.3f, 1.2f, 1.05f));
    doc.SetFloat(id, "Ambient factor", 0.3f);
    doc.SetFloat(id, "Shadow spread", 2.5f);
    doc.SetFloat(id, "Sample spread", 1.5f);
    return id;
}

// A "Graph" of members, laid out one column per graph, and the graph's id.
int32_t Graph(FragmentBuilder& doc, const std::string& name, const std::vector<int32_t>& members,
              int column) {
    for (size_t row = 0; row < members.size(); ++row)
        doc.SetPosition(members[row], ColumnWidth * float(column), RowHeight * float(row));
    // Members are stacked by their place in the list: the third member of column 1 sits at x =
    // 260, y = 180.
    const int32_t id = doc.Add("Graph", name);
    doc.ConnectAll(id, "nodes", members);
    return id;
}

int32_t Tempo(FragmentBuilder& doc, float beatsPerMinute) {
    const int32_t id = doc.Add("Properties", "tempo");
    doc.SetFloat(id, "BPM", beatsPerMinute);
    return id;
}

// Adds the document node that ties the graphs, the movie and the properties together. It needs all
// their ids, so it is called last.
void Finish(FragmentBuilder& doc, const std::string& name, const std::vector<int32_t>& graphs,
            int32_t movie, int32_t properties) {
    const int32_t id = doc.Add("Document", name);
    doc.ConnectAll(id, "graphs", graphs);
    doc.Connect(id, "movie", movie);
    doc.Connect(id, "properties", properties);
}

}  // namespace

namespace StarterDocuments {

DemoDocument Demo(float lengthBeats, float beatsPerMinute) {
    FragmentBuilder doc;
    const int32_t cube = Cube(doc);
    const int32_t floor = Floor(doc);
    const int32_t floorMaterial =
        SolidMaterial(doc, "floor material", Vec4(0.36f, 0.37f, 0.42f, 1), 0.15f);
    const int32_t cubeMaterial =
        SolidMaterial(doc, "cube material", Vec4(1.0f, 0.42f, 0.1f, 1), 0.6f);

    const int32_t floorDrawable = Drawable(doc, "floor", floor, floorMaterial);
    const int32_t cubeDrawable = Drawable(doc, "cube", cube, cubeMaterial);
    // The cube reaches 1 below its centre, so lifting it by 1 rests it on the floor at y = 0.
    doc.SetVec3(cubeDrawable, "Move", Vec3(0, 1, 0));
    doc.SetVec3(cubeDrawable, "Rotate", Vec3(0, 0.6f, 0));

    // The camera swings from one side of the cube to the other and closes in.
    const int32_t yaw = Spline(doc, "camera yaw", {{0.0f, -0.7f}, {lengthBeats, 0.7f}});
    const int32_t distance = Spline(doc, "camera distance", {{0.0f, 10.0f}, {lengthBeats, 7.0f}});
    const int32_t orientation = doc.Add("Floats To Vec3", "camera orientation");
    doc.SetFloat(orientation, "X", 0.4f);
    // The spline's id is passed beside the plain value, here and for the distance and orientation
    // below, so that the input is driven by that node.
    doc.SetFloat(orientation, "Y", 0, yaw);
    const int32_t camera = doc.Add("Camera", "camera");
    doc.SetFloat(camera, "Field of view", 0.95f);
    doc.SetFloat(camera, "Far Z", 150);
    doc.SetFloat(camera, "Near Z", 0.5f);
    doc.SetFloat(camera, "Distance", 10, distance);
    doc.SetVec3(camera, "Target", Vec3(0, 0.8f, 0));
    doc.SetVec3(camera, "Orientation", Vec3(), orientation);
    const int32_t scene =
        Scene(doc, "scene", {floorDrawable, cubeDrawable}, camera, Vec3(12, 12, 20));

    // Covers the movie from beat 0 to its end and clears both buffers, giving each frame a fresh
    // start on track 0.
    const int32_t wholeSong = Clip(doc, "whole song", scene, 0, lengthBeats, 0, true);
    // Clears nothing and draws nothing until the author connects a scene.
    const int32_t emptySlot = Clip(doc, "empty slot", 0, 0, std::min(lengthBeats, 16.0f), 1, false);
    const int32_t movie = doc.Add("Movie", "movie");
    doc.ConnectAll(movie, "clips", {wholeSong, emptySlot});
    const int32_t properties = Tempo(doc, beatsPerMinute);

    // Each node made above is listed in exactly one graph; a node added to the demo needs a place
    // here too. The braces fix the order of the calls, so the graphs are created left to right.
    const std::vector<int32_t> graphs = {
        Graph(doc, "assets", {cube, floor, floorMaterial, cubeMaterial}, 0),
        Graph(doc, "scene",
              {floorDrawable, cubeDrawable, yaw, distance, orientation, camera, scene}, 1),
        Graph(doc, "timeline", {wholeSong, emptySlot, movie, properties}, 2),
    };
    Finish(doc, "demo", graphs, movie, properties);
    // The scene's id goes back with the text, so that the caller can name the scene to the user.
    return {doc.Text(), scene};
}

// A still picture: no spline drives anything, and the cube's tilt is a fixed rotation. The single
// clip runs from beat 0 to 1.
std::string Loading(float beatsPerMinute) {
    FragmentBuilder doc;
    const int32_t cube = Cube(doc);
    const int32_t material = SolidMaterial(doc, "glowing cube", Vec4(0.2f, 0.55f, 1.0f, 1), 0.5f);
    doc.SetFloat(material, "emissive", 1);
    const int32_t drawable = Drawable(doc, "cube", cube, material);
    doc.SetVec3(drawable, "Rotate", Vec3(0.6f, 0.7f, 0));
    const int32_t camera = doc.Add("Camera", "camera");
    doc.SetFloat(camera, "Near Z", 0.5f);
    doc.SetFloat(camera, "Far Z", 50);
    doc.SetFloat(camera, "Distance", 6);
    const int32_t scene = Scene(doc, "loading", {drawable}, camera, Vec3(4, 4, 6));
    const int32_t shown = Clip(doc, "loading", scene, 0, 1, 0, true);
    const int32_t movie = doc.Add("Movie", "loading");
    doc.ConnectAll(movie, "clips", {shown});
    const int32_t properties = Tempo(doc, beatsPerMinute);
    // So few nodes fit in one graph, stacked in column 0.
    const int32_t graph =
        Graph(doc, "loading screen",
              {cube, material, drawable, camera, scene, shown, movie, properties}, 0);
    Finish(doc, "loading", {graph}, movie, properties);
    return doc.Text();
}

}  // namespace StarterDocuments
