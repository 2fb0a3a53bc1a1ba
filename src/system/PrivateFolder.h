#pragma once
// Whether only this program's user (and root) can change what a name in a
// folder points to: the folder and every folder above it belong to the user
// or to root, and none can be written by other users unless it has the sticky
// bit (as /tmp has), which lets them remove only their own files. A folder
// writable by the user's own group passes when that group is the user's
// private one (the group named after the user). It looks at permission bits
// and owners only, not at access control lists.
#include <string>

class PrivateFolder {
public:
    // True when the folder holding path (which need not exist yet) is private;
    // else false with a sentence in error naming the folder at fault.
    static bool Holds(const std::string& path, std::string& error);
};
