#include "launch/CommandLine.h"

os::String BuildLaunchCommandLine(const os::String& path, const os::String& parameter) {
    std::string line;
    line.reserve(path.size() + parameter.size() + 4);
    line += '"';
    for (char c : path.str()) {
        if (c == '"' || c == '$' || c == '`' || c == '\\')
            line += '\\';
        line += c;
    }
    line += "\" ";
    line += parameter.str();
    return os::String(std::move(line));
}
