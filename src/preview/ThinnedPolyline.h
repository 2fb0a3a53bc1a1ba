#pragma once
// Fewer points for a line sampled finely, with the same picture: a point is
// dropped when it lies within a tolerance (in pixels) of the straight line
// between the points kept around it, so straight and flat stretches draw as
// one segment. On the software renderer every triangle costs, and the
// overlay's curves and waveform are mostly such stretches. It never moves a
// point and always keeps the first and the last one.
#include <imgui.h>

#include <vector>

// The points of line worth drawing at tolerance, in their order; the distance
// is measured across the line, as a stroke shows it.
std::vector<ImVec2> ThinnedPolyline(const std::vector<ImVec2>& line, float tolerance);

// The same for the graph of a function (x increasing), with the distance
// measured up and down: a filled shape is drawn a pixel column at a time, so
// what counts is the height at each column.
std::vector<ImVec2> ThinnedGraph(const std::vector<ImVec2>& graph, float tolerance);
