#include "storage/Settings.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "storage/AtomicFile.h"
#include "storage/File.h"
#include "storage/MemoryIO.h"

namespace os {

namespace {

[[noreturn]] void Fail(const SeekableIO* stream, const char* step, int error) {
    auto* file = dynamic_cast<const File*>(stream);
    std::string name = file != nullptr ? file->GetPath().str() : std::string("settings");
    throw FileError(name + ": " + step + ": " + std::strerror(error), error);
}

} // namespace

Settings::Settings(SeekableIO* file) : file(file) {}

Settings::~Settings() = default;

void Settings::Load() {
    if (!file) {
        Fail(nullptr, "reading", EBADF);
    }
    off_t size = file->GetSize();
    if (size < 0) {
        Fail(file.get(), "reading", int(-size));
    }
    // The buffer is sized by the file, never by anything the bytes claim.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    ssize_t moved = bytes.empty() ? 0 : file->ReadPos(0, bytes.data(), bytes.size());
    if (moved < 0) {
        Fail(file.get(), "reading", int(-moved));
    }
    if (moved == 0) {
        // An interrupted first save can leave an empty file behind: it holds no fields,
        // which is not damage.
        content = Message();
        return;
    }
    content = Message::Unflatten(bytes.data(), size_t(moved));
}

void Settings::Save() {
    if (!file) {
        Fail(nullptr, "writing", EBADF);
    }
    std::vector<uint8_t> bytes = content.Flatten();
    if (auto* onDisk = dynamic_cast<File*>(file.get())) {
        // Replaced by its path, not through the descriptor: the descriptor may be read-only,
        // and writing in place could leave a torn file.
        WriteFileAtomically(onDisk->GetPath(), bytes.data(), bytes.size(), privacy);
        // Follow the new file so a later Load() sees what was saved. Should it have vanished
        // meanwhile, the save itself still stands.
        onDisk->Reopen();
        return;
    }
    ssize_t moved = bytes.empty() ? 0 : file->WritePos(0, bytes.data(), bytes.size());
    if (moved < 0 || size_t(moved) != bytes.size()) {
        Fail(file.get(), "writing", moved < 0 ? int(-moved) : EIO);
    }
    if (auto* memory = dynamic_cast<MemoryIO*>(file.get())) {
        status_t result = memory->SetSize(off_t(bytes.size()));
        if (result < 0) {
            Fail(file.get(), "writing", -result);
        }
    }
}

String Settings::GetString(const char* name, const char* defaultValue, int index) const {
    String value;
    if (content.FindString(name, &value, index) != OK) {
        return String(defaultValue);
    }
    return value;
}

status_t Settings::SetString(const char* name, const String& value, int index) {
    return content.SetString(name, value, index);
}

} // namespace os
