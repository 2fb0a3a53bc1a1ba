/*
 * Computes an interleaved vertex layout from an attribute mask and answers lookups in it.
 */
#include "render/VertexFormat.h"

VertexFormat::VertexFormat(unsigned mask) : mask(static_cast<int>(mask)) {
    for (int bit = 0; bit < VertexAttributeCount; ++bit) {
        if (!(mask & (1u << bit))) continue;
        int size = ValueTypeBytes(GetVertexAttributeInfo(bit).type);
        // The stride so far is this attribute's offset: mask 5 puts the position at 0 and the
        // normal at 12, for a final stride of 24.
        attributes.push_back({bit, size, stride});
        stride += size;
    }
    // Pointed at once the list has stopped growing.
    for (const VertexFormatAttribute& attribute : attributes)
        byAttribute[attribute.attribute] = &attribute;
}

const VertexFormatAttribute* VertexFormat::Find(int attribute) const {
    if (attribute < 0 || attribute >= VertexAttributeCount) return nullptr;
    return byAttribute[attribute];
}
