// dawnrun-respack: puts a resource archive at the end of a file, or lists the one there.
//
//   dawnrun-respack FILE NAME=PATH...   replace FILE's archive by one of these files
//   dawnrun-respack --list FILE         print each resource's name and size
//   dawnrun-respack --copy FROM TO      give TO the archive of FROM (after TO was stripped:
//                                       strip drops what follows the ELF image)
//
// An archive already at the end of FILE is replaced, not stacked, so packing twice gives
// the same file. FILE is rewritten through a temporary file and a rename: a process that
// has it mapped (a running Dock with the plug-in loaded) keeps the old copy intact.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/Message.h"
#include "storage/AtomicFile.h"
#include "storage/File.h"
#include "storage/Resources.h"

namespace {

using ResourceList = std::vector<std::pair<os::String, std::vector<uint8_t>>>;

int Usage() {
    std::fprintf(stderr, "usage: dawnrun-respack FILE NAME=PATH...\n"
                         "       dawnrun-respack --list FILE\n"
                         "       dawnrun-respack --copy FROM TO\n");
    return 2;
}

std::vector<uint8_t> ReadBytes(os::File& file, off_t size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    ssize_t moved = file.ReadPos(0, bytes.data(), bytes.size());
    if (moved < 0 || size_t(moved) != bytes.size()) {
        int error = moved < 0 ? int(-moved) : EIO;
        throw os::FileError(file.GetPath().str() + ": " + std::strerror(error), error);
    }
    return bytes;
}

std::vector<uint8_t> ReadWholeFile(const os::String& path) {
    os::File file(path);
    off_t size = file.GetSize();
    if (size < 0) {
        throw os::FileError(path.str() + ": " + std::strerror(int(-size)), int(-size));
    }
    return ReadBytes(file, size);
}

// NAME=PATH arguments; false with a message for one that is malformed or repeated.
bool ParseResources(int count, char** arguments, ResourceList* resources) {
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        const char* argument = arguments[i];
        const char* equals = std::strchr(argument, '=');
        if (equals == nullptr || equals == argument || equals[1] == '\0') {
            std::fprintf(stderr, "dawnrun-respack: expected NAME=PATH, got \"%s\"\n", argument);
            return false;
        }
        std::string name(argument, equals);
        if (!names.insert(name).second) {
            std::fprintf(stderr, "dawnrun-respack: resource \"%s\" given twice\n", name.c_str());
            return false;
        }
        resources->emplace_back(os::String(name), ReadWholeFile(equals + 1));
    }
    return true;
}

void Pack(const char* target, const ResourceList& resources) {
    std::vector<uint8_t> bytes;
    {
        os::File file(target);
        os::Resources existing(&file);
        bytes = ReadBytes(file, existing.GetArchiveOffset());
    }
    std::vector<uint8_t> archive = os::build_resource_archive(resources);
    bytes.insert(bytes.end(), archive.begin(), archive.end());
    os::WriteFileAtomically(target, bytes.data(), bytes.size());
}

int PackFiles(const char* target, int count, char** arguments) {
    ResourceList resources;
    if (!ParseResources(count, arguments, &resources)) {
        return 2;
    }
    Pack(target, resources);
    return 0;
}

int Copy(const char* from, const char* to) {
    os::File file(from);
    os::Resources archive(&file);
    ResourceList resources;
    for (const os::String& name : archive.GetResourceNames()) {
        std::unique_ptr<os::StreamableIO> stream(archive.GetResourceStream(name));
        std::vector<uint8_t> bytes(static_cast<size_t>(archive.GetResourceSize(name)));
        if (stream->Read(bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            throw os::FileError(os::String(from).str() + ": cannot read " + name.str(), EIO);
        resources.emplace_back(name, std::move(bytes));
    }
    Pack(to, resources);
    return 0;
}

int List(const char* target) {
    os::File file(target);
    os::Resources resources(&file);
    for (const os::String& name : resources.GetResourceNames()) {
        std::printf("%s %lld\n", name.c_str(), (long long)resources.GetResourceSize(name));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
            return List(argv[2]);
        }
        if (argc == 4 && std::strcmp(argv[1], "--copy") == 0) {
            return Copy(argv[2], argv[3]);
        }
        if (argc < 3 || argv[1][0] == '-') {
            return Usage();
        }
        return PackFiles(argv[1], argc - 2, argv + 2);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dawnrun-respack: %s\n", error.what());
        return 1;
    }
}
