// A PNG is a few bytes that claim sizes. The decoder must not reserve memory for a size the
// stream cannot back: an icon file of a hundred bytes must not make the Dock ask for 2 GiB.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/Image.h"
#include "storage/MemoryIO.h"

namespace {

uint32_t Crc32(const std::vector<uint8_t>& bytes, size_t from) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// A chunk whose length field says `claimed` while only `data` follows (and no CRC when the
// claim is a lie: the stream simply ends).
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data,
              uint32_t claimed) {
    Put32(out, claimed);
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    if (claimed == data.size())
        Put32(out, Crc32(out, start));
}

// A 1 x 1 RGBA header, then a chunk of `type` that claims `claimed` bytes and holds 8.
std::vector<uint8_t> PngClaiming(const char* type, uint32_t claimed) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}, 13);
    PutChunk(png, type, {'k', 'e', 'y', 0, 0, 'x', 'y', 'z'}, claimed);
    return png;
}

// The most address space this process has ever had, in KiB: a reservation shows here even
// when no page of it is touched.
long PeakVirtualKiB() {
    FILE* status = fopen("/proc/self/status", "re");
    long kib = -1;
    char line[256];
    while (status && fgets(line, sizeof line, status))
        if (sscanf(line, "VmPeak: %ld kB", &kib) == 1)
            break;
    if (status)
        fclose(status);
    return kib;
}

const char* const kTextChunks[] = {"zTXt", "tEXt", "iTXt", "iCCP"};

// Decodes in a child of its own, whose peak starts at its size at the fork, so one case's
// reservation cannot hide the next one's. Returns the growth of the peak in MiB, or -1.
long DecodeAndMeasureMiB(const std::vector<uint8_t>& png) {
    int report[2];
    if (pipe(report) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        long before = PeakVirtualKiB();
        os::MemoryIO stream(png.data(), png.size());
        os::BitmapImage image(&stream, os::BITMAP_DRAWABLE);
        long grown = image.GetSize().x == 0 ? (PeakVirtualKiB() - before) / 1024 : -2;
        (void)!write(report[1], &grown, sizeof grown);
        _exit(0);
    }
    close(report[1]);
    long grown = -1;
    if (read(report[0], &grown, sizeof grown) != ssize_t(sizeof grown))
        grown = -1;
    close(report[0]);
    waitpid(child, nullptr, 0);
    return grown;
}

// The control: a claim the stream backs costs nothing, so the measurement itself is sound.
TEST(DecoderLimits, AnHonestTextChunkReservesNothingLarge) {
    for (const char* type : kTextChunks) {
        SCOPED_TRACE(type);
        long grown = DecodeAndMeasureMiB(PngClaiming(type, 8));
        EXPECT_GE(grown, 0) << "-2: a header without pixel data gave an image";
        EXPECT_LT(grown, 64);
    }
}

// For a text or profile chunk libpng allocates and clears the claimed length before it reads
// the chunk (2 GiB and seconds of CPU for 49 bytes, found by fuzz_png_decode); the decoder
// skips those chunks, which it never uses.
TEST(DecoderLimits, AClaimedTwoGigabyteChunkReservesNothingLarge) {
    for (const char* type : kTextChunks) {
        SCOPED_TRACE(type);
        long grown = DecodeAndMeasureMiB(PngClaiming(type, 0x7ffffff0u));
        EXPECT_GE(grown, 0) << "-2: a truncated stream gave an image";
        EXPECT_LT(grown, 64) << "MiB reserved for a 49-byte PNG";
    }
}

// 16384 x 4096 pixels take 256 MiB; even as a 1-bit image they need some 8 KiB of deflated
// data, so a 60-byte file that claims them gets nothing reserved.
TEST(DecoderLimits, AHeaderClaimingMorePixelsThanTheFileCanHoldReservesNothingLarge) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(png, "IHDR", {0, 0, 0x40, 0, 0, 0, 0x10, 0, 8, 6, 0, 0, 0}, 13);
    PutChunk(png, "IDAT", {0x78, 0x9c, 0x63, 0x60}, 4);
    long grown = DecodeAndMeasureMiB(png);
    EXPECT_GE(grown, 0) << "-2: a truncated stream gave an image";
    EXPECT_LT(grown, 64) << "MiB reserved for a " << png.size() << "-byte PNG";
}

} // namespace
