#pragma once
// The root of a loaded production: its graphs, the movie to play and the
// document-wide properties. Computes nothing; it exists to be connected and read.
#include "graph/Graph.h"
#include "graph/PropertiesNode.h"
#include "graph/TypedSlot.h"

class MovieNode;

class Document : public Node {
public:
    Document();

    TypedSlot<GraphType, Graph> graphs;
    TypedSlot<MovieType, MovieNode> movie;
    TypedSlot<PropertiesType, PropertiesNode> properties;
};
