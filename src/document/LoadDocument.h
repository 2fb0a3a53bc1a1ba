#pragma once
// Loads a document text into live nodes and hands back its root.
class Document;

// The "Document" node of text (the last one when there are several), or null
// when the text holds none or cannot be read as a document (logged).
Document* LoadDocument(const char* text);
