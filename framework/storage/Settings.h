// os::Settings: named fields of values kept in a file as one flattened message.
//
// Load() reads the whole stream (never more than its size, whatever the bytes claim) and
// throws DamagedData when it is not a settings file; a zero-byte file, which an interrupted
// first save can leave, loads as an empty container. A failed Load() keeps the content.
//
// Save() never leaves a torn file: when the stream is an os::File it replaces the file by
// its path (see storage/AtomicFile.h), whatever the descriptor's own flags, and then reopens
// the descriptor on the new file so a later Load() sees what was saved. Other streams are
// rewritten from offset 0, and a MemoryIO is cut to the new length.
//
// The container owns the stream it is built over. One thread uses a container at a time;
// separate containers over the same file may be used from any threads.
#pragma once

#include <memory>

#include "core/Message.h"
#include "storage/AtomicFile.h"
#include "storage/StreamableIO.h"

namespace os {

class Settings {
public:
    explicit Settings(SeekableIO* file); // takes ownership
    ~Settings();

    void Load(); // replaces the content with the file's; throws DamagedData or FileError
    void Save(); // writes the content; throws FileError on failure, leaving the file whole
    // Who may read and write the file Save() replaces (see storage/AtomicFile.h).
    void SetPrivacy(FilePrivacy newPrivacy) { privacy = newPrivacy; }

    String GetString(const char* name, const char* defaultValue = "", int index = 0) const;
    // Replaces the value at `index`, or appends when `index` is the field's value count.
    status_t SetString(const char* name, const String& value, int index = 0);

    Message& GetMessage() { return content; }
    const Message& GetMessage() const { return content; }

private:
    std::unique_ptr<SeekableIO> file;
    Message content;
    FilePrivacy privacy = FilePrivacy::Shared;
};

} // namespace os
