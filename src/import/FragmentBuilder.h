#pragma once
// Writes a document fragment: {"nodes": [...]} in the loader's element form,
// with ids local to the fragment (1, 2, 3... in the order nodes are added).
// The importer and the starter production build their nodes through it; the
// loader then reads the text and the saver writes it canonically, so this
// writer keeps to what the loader accepts and cares nothing for layout.
#include <cstdint>
#include <string>
#include <vector>

#include "math/Vec.h"

class FragmentBuilder {
public:
    // A node of class className ("Drawable", "Static Mesh"...); its id.
    int32_t Add(const std::string& className, const std::string& name);
    void SetPosition(int32_t id, float x, float y);

    // Class payloads.
    void SetFloatValue(int32_t id, float value);
    void SetVec4Value(int32_t id, const Vec4& value);
    // vertices: vertexCount × stride / 4 floats in the mask's layout.
    void SetMeshPayload(int32_t id, int32_t formatMask, int32_t vertexCount,
                        const std::vector<float>& vertices, const std::vector<uint32_t>& indices);
    // pixels: width × height texels of blue, green, red, alpha.
    void SetTexturePayload(int32_t id, int32_t width, int32_t height,
                           const std::vector<uint8_t>& pixels);
    // A "Float Spline"'s "base" keys, (time in beats, value) each, smooth.
    void SetSplineBase(int32_t id, const std::vector<std::pair<float, float>>& keys);

    // Slot settings, in the order they are made.
    void SetFloat(int32_t id, const std::string& slot, float value, int32_t source = 0);
    void SetVec3(int32_t id, const std::string& slot, const Vec3& value, int32_t source = 0);
    void SetVec4(int32_t id, const std::string& slot, const Vec4& value, int32_t source = 0);
    void Connect(int32_t id, const std::string& slot, int32_t target);
    void ConnectAll(int32_t id, const std::string& slot, const std::vector<int32_t>& targets);

    int32_t Count() const { return static_cast<int32_t>(nodes.size()); }
    std::string Text() const;

private:
    struct Element {
        std::string className;
        std::string name;
        float x = 0, y = 0;
        bool placed = false;
        std::string payload;  // members after "name", each starting with ", "
        std::vector<std::pair<std::string, std::string>> slots;  // name, member value text
    };
    Element& At(int32_t id);

    std::vector<Element> nodes;
};
