// Finds and opens a front-end's module: the binary's folder first, then the install's module
// folder, both found from /proc/self/exe. Every symbol of the module is bound when it is opened,
// so that a module that does not fit the binary fails here, with a reason, and not in mid-run.
#include "frontends/frontend_module.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

// The install's module folder relative to the install's binary folder (set by the build from
// the install directories).
#ifndef KALVO_MODULES_FROM_BIN
#define KALVO_MODULES_FROM_BIN "../lib/kalvo/frontends"
#endif

// folder joined with a relative path, each leading "../" of it taking one name off folder's end.
static std::string joinFolder(std::string folder, std::string relative) {
    while (relative.rfind("../", 0) == 0) {
        size_t slash = folder.rfind('/');
        folder.erase(slash == std::string::npos || slash == 0 ? 1 : slash);
        relative.erase(0, 3);
    }
    if (relative.empty()) return folder;
    return folder == "/" ? "/" + relative : folder + "/" + relative;
}

std::vector<std::string> frontendModuleFolders() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    path[length] = '\0';
    std::string binary(path, static_cast<size_t>(length));
    size_t slash = binary.rfind('/');
    if (slash == std::string::npos) return {};
    std::string folder = slash == 0 ? "/" : binary.substr(0, slash);
    return {folder, joinFolder(folder, KALVO_MODULES_FROM_BIN)};
}

const PcFrontend* loadFrontendModule(const char* file, const char* symbol, const char* what,
                                     std::string& error) {
    std::vector<std::string> folders = frontendModuleFolders();
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + file;
        if (access(path.c_str(), F_OK) != 0) continue;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* reason = dlerror();
            std::string text = reason != nullptr ? reason : "unknown error";
            // The loader names the file it could not open first: the module itself (a module
            // that does not fit this binary) or a library that the module needs.
            std::string culprit = text.substr(0, text.find(':'));
            if (culprit == path || culprit.empty())
                error =
                    std::string(what) + "'s module " + path + " cannot be loaded (" + text + ")";
            else
                error = std::string(what) + " needs " + culprit + " (" + text + ")";
            return nullptr;
        }
        dlerror();
        void* found = dlsym(handle, symbol);
        if (found == nullptr) {
            const char* reason = dlerror();
            error = std::string(what) + "'s module " + path + " has no " + symbol + " (" +
                    (reason != nullptr ? reason : "no such symbol") + ")";
            return nullptr;
        }
        return static_cast<const PcFrontend*>(found);
    }
    error = std::string(what) + "'s module " + file + " is missing (looked in ";
    for (size_t i = 0; i < folders.size(); i++) error += (i == 0 ? "" : " and ") + folders[i];
    error += folders.empty() ? "no folder: the binary's path is unknown)" : ")";
    return nullptr;
}
