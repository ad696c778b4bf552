// DOS file names on a case-sensitive host: a name that does not exist as typed is looked up again
// in its directory without regard to case, so "report.dat" finds "REPORT.DAT" as DOS would.
#include "pc/files.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

bool sameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

} // namespace

std::string dosHostName(const char* name) {
    if (name == nullptr) return "";
    std::string typed = name;
    if (typed.empty() || access(name, F_OK) == 0) return typed;
    size_t slash = typed.rfind('/');
    std::string prefix = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    std::string base = typed.substr(prefix.size());
    if (base.empty() || base == "." || base == "..") return typed;
    DIR* directory = opendir(prefix.empty() ? "." : prefix.c_str());
    if (directory == nullptr) return typed;
    std::vector<std::string> matches;
    while (dirent* entry = readdir(directory)) {
        if (sameIgnoringCase(base, entry->d_name)) matches.push_back(entry->d_name);
    }
    closedir(directory);
    if (matches.empty()) return typed;
    return prefix + *std::min_element(matches.begin(), matches.end());
}

bool dosFileExists(const char* name) {
    if (name == nullptr) return false;
    return access(dosHostName(name).c_str(), F_OK) == 0;
}

FILE* dosOpenFile(const char* name, const char* mode) {
    if (name == nullptr) return nullptr;
    return std::fopen(dosHostName(name).c_str(), mode);
}
