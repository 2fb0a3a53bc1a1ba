#pragma once
// Loads a document text into live nodes and hands back its root.
#include <vector>

class Document;
class Node;

// The "Document" node of text (the last one when there are several), or null
// when the text holds none or cannot be read as a document (logged). With
// createdNodes, every node the loader made is appended to it, so that a
// caller that replaces documents (the preview) can free one as a whole.
Document* LoadDocument(const char* text, std::vector<Node*>* createdNodes = nullptr);
