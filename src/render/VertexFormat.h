#pragma once
// The interleaved vertex layout that follows from a mask of vertex attributes:
// the present attributes in increasing bit order, each right after the one
// before. Made once per mask by the GPU resource manager and never changed.
#include <vector>

#include "render/VertexAttribute.h"

struct VertexFormatAttribute {
    int attribute;  // the bit number, a VertexAttribute
    int size;       // bytes
    int offset;     // bytes from the start of the vertex
};

struct VertexFormat {
    int stride = 0;  // bytes per vertex
    int mask = 0;    // as asked for, bits above 3 included
    std::vector<VertexFormatAttribute> attributes;
    const VertexFormatAttribute* byAttribute[VertexAttributeCount] = {};  // null when absent

    // Bits above bit 3 are not attributes and are ignored.
    explicit VertexFormat(unsigned mask);
    // byAttribute points into attributes.
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

    // The layout of attribute, or null when the format lacks it (or it is no attribute).
    const VertexFormatAttribute* Find(int attribute) const;
};
