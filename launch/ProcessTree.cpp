#include "launch/ProcessTree.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A parent chain longer than this is a loop in a changing table; no real tree is that deep.
constexpr int MAX_CHAIN = 256;

struct StatFields {
    pid_t parent = 0;
    pid_t group = 0;
};

// Fields 4 and 5 of /proc/PID/stat, read after the command name, which may itself hold
// blanks and parentheses (so after its last ")").
bool ReadStat(pid_t pid, StatFields& fields) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(text.substr(close + 1));
    char state;
    long long parent, group;
    if (!(rest >> state >> parent >> group))
        return false;
    fields.parent = pid_t(parent);
    fields.group = pid_t(group);
    return true;
}

} // namespace

bool IsStartedBy(pid_t pid, pid_t ancestor) {
    if (pid <= 0 || ancestor <= 0)
        return false;
    StatFields fields;
    if (pid == ancestor)
        return true;
    if (!ReadStat(pid, fields))
        return false;
    if (fields.group == ancestor)
        return true;
    for (int depth = 0; depth < MAX_CHAIN && fields.parent > 1; ++depth) {
        if (fields.parent == ancestor)
            return true;
        if (!ReadStat(fields.parent, fields))
            return false;
    }
    return false;
}
