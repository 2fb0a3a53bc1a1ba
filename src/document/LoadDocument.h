#pragma once
// Loads a document text into live nodes and hands back its root. Before any
// parsing, a text over MaxDocumentBytes or nesting arrays and objects deeper
// than MaxDocumentDepth is refused: hostile files end in a message, not a crash.
#include <cstddef>
#include <vector>

#include "document/DocumentNode.h"

class Document;
class Node;

// Far above any real production (the bundled one is under 300 KB).
constexpr size_t MaxDocumentBytes = 64u * 1024u * 1024u;
// Real documents nest six levels deep.
constexpr int MaxDocumentDepth = 1000;

// The "Document" node of text (the last one when there are several), or null
// when the text holds none, is over a limit or cannot be read as a document
// (logged). fileName, when given, names the text in the messages about limits
// and in the lines that say where a fault is ("document" when not given), and
// is the file shader messages name the document's stubs by. With
// createdNodes, every node the loader made is appended to it, so that a
// caller that replaces documents (the preview) can free one as a whole.
Document* LoadDocument(const char* text, std::vector<Node*>* createdNodes = nullptr,
                       const char* fileName = nullptr);

// As LoadDocument, and fills nodes with every node the loader made, in the
// order of the elements that made them, each with its id: what SaveDocument
// writes back. nodes is emptied first.
Document* LoadDocumentNodes(const char* text, std::vector<DocumentNode>& nodes,
                            const char* fileName = nullptr);

// Loads a fragment of a document (a text of the same form, without a
// "Document" node as a rule) into new nodes, as LoadDocumentNodes does; an id
// that no element of the text has is looked up in outside, so that the
// fragment's nodes connect to the nodes of an open document.
void LoadFragmentNodes(const char* text, std::vector<DocumentNode>& nodes, const NodesById& outside,
                       const char* fileName = nullptr);

// Frees nodes a document loader made (each once) and the textures it made for
// its "Texture" nodes, leaving the list empty.
void FreeDocumentNodes(std::vector<Node*>& nodes);
// The same for the list LoadDocumentNodes filled.
void FreeDocumentNodes(std::vector<DocumentNode>& nodes);
