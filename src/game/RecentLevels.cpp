#include "RecentLevels.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Log.h"
#include "Platform.h"
#include "SafeFile.h"

std::string RecentLevels_FullPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[4096];
    if (!getcwd(here, sizeof(here))) return path;
    std::string out = here;
    std::string rest = path;
    while (rest.compare(0, 2, "./") == 0) rest = rest.substr(2);
    return out + "/" + rest;
}

// In `folder` (a full path) or below it.
static int RecentLevels_Inside(const std::string& path, const std::string& folder) {
    std::string f = RecentLevels_FullPath(folder) + "/";
    return path.compare(0, f.size(), f) == 0;
}

static int RecentLevels_IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The list as the file holds it: one path a line; a missing file is an empty list.
static std::vector<std::string> RecentLevels_Read() {
    std::vector<std::string> out;
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(RECENTLEVELS_FILE, 1 << 20, &size, nullptr, nullptr, 0);
    if (!buf) return out;
    std::string text(reinterpret_cast<const char*>(buf), size);
    free(buf);
    size_t at = 0;
    while (at < text.size() && static_cast<int>(out.size()) < RECENTLEVELS_MAX) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '/') out.push_back(line);
        at = end + 1;
    }
    return out;
}

void RecentLevels_Note(const std::string& path, const std::string& folder) {
    std::string full = RecentLevels_FullPath(path);
    if (RecentLevels_Inside(full, folder) || full.find('\n') != std::string::npos) return;
    std::vector<std::string> list = {full};
    for (const std::string& p : RecentLevels_Read()) {
        if (p != full && RecentLevels_IsFile(p) && static_cast<int>(list.size()) < RECENTLEVELS_MAX)
            list.push_back(p);
    }
    std::string text;
    for (const std::string& p : list) text += p + "\n";
    if (!SafeFile_Replace(RECENTLEVELS_FILE, text.data(), text.size())) {
        Log_Printf("RecentLevels_Note: Cannot write %s; %s is not listed under Recent.\n", RECENTLEVELS_FILE,
                   full.c_str());
        return;
    }
    Platform_Saved(RECENTLEVELS_FILE);
}

std::vector<std::string> RecentLevels_List(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& p : RecentLevels_Read()) {
        if (RecentLevels_IsFile(p) && !RecentLevels_Inside(p, folder)) out.push_back(p);
    }
    return out;
}
