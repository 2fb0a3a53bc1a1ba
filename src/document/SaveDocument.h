#pragma once
// Writes the nodes of a document back as a document text that the loader reads
// into the same graph, in one canonical layout: two-space indentation, members
// in a fixed order, slots in their class's order, nodes in the order given,
// numbers in their shortest exact form. Loading a saved text and saving again
// gives the same bytes. It writes what the loader reads and nothing else: a
// "String" node's value and the hidden slots of a class are not in documents.
#include <string>
#include <vector>

#include "document/DocumentNode.h"

// The document text of nodes (in document order, new nodes after the loaded
// ones). A node of a class that has no name, or a connection to a node outside
// the list, cannot be written: it is left out with a logged Error.
std::string SaveDocument(const std::vector<DocumentNode>& nodes);
// The same text into text, reusing its memory: for callers that save often.
void SaveDocument(const std::vector<DocumentNode>& nodes, std::string& text);

// The same, naming connections' sources through ids (a document model that
// keeps them current) in place of a table built for the call.
void SaveDocument(const std::vector<DocumentNode>& nodes, const NodeIds& ids, std::string& text);

// One element as SaveDocument writes it inside the "nodes" array (its lines
// indented for that place), connections named through ids: what a tool shows
// of one node, at the cost of that node alone. Empty for a node of a class
// that has no name.
std::string SaveElement(const DocumentNode& entry, const NodeIds& ids);

// SaveDocument written to path through a temporary file beside the target,
// synced and renamed over it; a symbolic link is followed and the file it
// points at replaced, the link staying a link. False with "Cannot write PATH:
// reason" in error when it fails, the old file untouched.
bool SaveDocumentFile(const std::string& path, const std::vector<DocumentNode>& nodes,
                      std::string& error);
bool SaveDocumentFile(const std::string& path, const std::vector<DocumentNode>& nodes,
                      const NodeIds& ids, std::string& error);
