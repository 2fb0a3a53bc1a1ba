#pragma once
// A plain text account of a document's graph, one line per fact: each node's
// class, id, name and position, its payload (spline keys with their tangents,
// texture and mesh sizes with a checksum of their bytes) and every input slot
// with its default and its connections by id. Two loads of one graph describe
// alike, so comparing descriptions tells whether a saved document still holds
// the graph it was saved from. Floats are given bit for bit. It reads nothing
// of the document's text and shares nothing with the writer.
#include <string>
#include <vector>

#include "document/DocumentNode.h"

std::string DescribeGraph(const std::vector<DocumentNode>& nodes);
