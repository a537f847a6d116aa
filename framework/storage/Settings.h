// os::Settings: named fields of values kept in a file as one flattened message.
//
// Load() reads the whole file and throws DamagedData when it is not a settings file (never
// crashes, never allocates more than the file could hold). Save() never leaves a torn file:
// when the stream is an os::File it writes a temporary file in the same folder, flushes it
// to disk and renames it over the original, so a reader sees the old content or the new.
// The container owns the stream it is built over.
#pragma once

#include <memory>

#include "core/Message.h"
#include "storage/StreamableIO.h"

namespace os {

class Settings {
public:
    explicit Settings(SeekableIO* file); // takes ownership
    ~Settings();

    void Load(); // replaces the content with the file's; throws DamagedData or FileError
    void Save(); // writes the content; throws FileError on failure, leaving the file whole

    String GetString(const char* name, const char* defaultValue = "", int index = 0) const;
    // Replaces the value at `index`, or appends when `index` is the field's value count.
    status_t SetString(const char* name, const String& value, int index = 0);

    Message& GetMessage() { return content; }
    const Message& GetMessage() const { return content; }

private:
    std::unique_ptr<SeekableIO> file;
    Message content;
};

} // namespace os
