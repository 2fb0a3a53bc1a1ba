#pragma once
// "cadence import FILE... [--document DEMO_VTR] [--scene ID]": adds the meshes,
// materials and textures of model and picture files to a document (default
// "demo.vtr" in the working folder), rewritten canonically and atomically.
// With --scene the group drawable of each model joins that scene's
// "Drawables". All or nothing: a file that is refused leaves the document's
// bytes as they were, and so does a document that does not load cleanly.
#include <string>
#include <vector>

// arguments: those after "import". 0 when every file was added, 1 when one was
// refused or the document could not be read or written, 2 for a usage error.
int RunImportCommand(const std::vector<std::string>& arguments);

std::string ImportUsage();
