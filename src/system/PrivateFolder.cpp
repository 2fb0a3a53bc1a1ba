/*
 * Walks from the folder that holds a path up to the root and refuses at the first folder that
 * fails the owner or permission test. Holds resolves links before the walk, so the parents it
 * visits are the real ones, and asks IsOwnPrivateGroup only about a folder its group can write
 * without the sticky bit. A lookup that fails at any step counts as a refusal.
 */
#include "system/PrivateFolder.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The group named after the user, which only the user is meant to be in.
bool IsOwnPrivateGroup(gid_t groupId) {
    const uid_t user = geteuid();
    char passwdText[4096], groupText[4096];
    passwd account{};
    passwd* foundAccount = nullptr;
    group entry{};
    group* foundGroup = nullptr;
    if (getpwuid_r(user, &account, passwdText, sizeof passwdText, &foundAccount) != 0 ||
        !foundAccount ||
        getgrgid_r(groupId, &entry, groupText, sizeof groupText, &foundGroup) != 0 || !foundGroup)
        return false;
    if (std::strcmp(foundGroup->gr_name, foundAccount->pw_name) != 0) return false;
    // Even under the user's name, one listed member other than the user disqualifies the group; an
    // empty list passes.
    for (char** member = foundGroup->gr_mem; *member; ++member)
        if (std::strcmp(*member, foundAccount->pw_name) != 0) return false;
    return true;
}

}  // namespace

bool PrivateFolder::Holds(const std::string& path, std::string& error) {
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    char resolved[PATH_MAX];
    // realpath fails on a missing name, so only the parent is resolved.
    if (failure || !realpath(absolute.parent_path().c_str(), resolved)) {
        error = "Cannot find the folder of " + path + ": " + std::strerror(errno);
        return false;
    }
    const uid_t user = geteuid();
    for (std::filesystem::path folder = resolved;; folder = folder.parent_path()) {
        struct stat status;
        if (stat(folder.c_str(), &status) != 0) {
            error = "Cannot read the folder " + folder.string() + ": " + std::strerror(errno);
            return false;
        }
        if (status.st_uid != user && status.st_uid != 0) {
            error = "The folder " + folder.string() +
                    " belongs to another user, who could replace what is in it.";
            return false;
        }
        const bool sticky = (status.st_mode & S_ISVTX) != 0;
        const bool othersWrite = (status.st_mode & S_IWOTH) != 0;
        const bool groupWrites = (status.st_mode & S_IWGRP) != 0;
        // Mode 1777 passes by its sticky bit, 0777 is refused, and 0775 passes only with the
        // user's private group.
        if (!sticky && (othersWrite || (groupWrites && !IsOwnPrivateGroup(status.st_gid)))) {
            error = "The folder " + folder.string() +
                    " can be written by other users, who could replace what is in it.";
            return false;
        }
        // The root is its own parent, which ends the loop.
        if (folder == folder.parent_path()) return true;
    }
}
