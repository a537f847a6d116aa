// Tells when a list file was written: every save renames a fresh file over it, so each save
// is one IN_MOVED_TO in its folder. (Saves also hold the old file open for writing while
// they run, so its IN_CLOSE_WRITE says nothing about a save.)
//
// The folders of the list do not exist before the first save. The watch then sits on the
// deepest folder that does and climbs down as the save creates the others; a file that is
// already there when the watch arrives in its folder counts as that first save.
// Threading: one thread, the test's.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace e2e {

class SaveWatch {
public:
    // `folders`: the folder that exists now, then each folder below it down to the one
    // holding `fileName`.
    SaveWatch(std::vector<std::string> folders, std::string fileName);
    ~SaveWatch();
    SaveWatch(const SaveWatch&) = delete;
    SaveWatch& operator=(const SaveWatch&) = delete;

    bool IsWatching() const { return watch >= 0; }
    // Waits for the next save that was not waited for yet; false at the deadline.
    bool WaitForSave(std::chrono::milliseconds timeout);

private:
    void ClimbDown();
    void ReadEvents();

    std::vector<std::string> folders;
    std::string fileName;
    size_t level = 0; // index in `folders` of the watched one
    int fd = -1;
    int watch = -1;
    int saves = 0; // seen, not yet waited for
};

} // namespace e2e
