#include "document/LoadDocument.h"

#include "document/JSONDeserializer.h"

Document* LoadDocument(const char* text) {
    // The loader and its id map go; the nodes stay.
    JSONDeserializer loader(text);
    return loader.document;
}
