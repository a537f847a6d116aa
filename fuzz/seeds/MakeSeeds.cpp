// Writes the seed corpora of the fuzz targets with the framework's own writers, so every seed
// is a valid input the parsers really meet: a list file, a message of every value type, a
// resource archive appended to other bytes, and PNGs of the colour types libpng can write.
//   make_fuzz_seeds CORPUS_FOLDER ICON_PNG
// Seeds are kept tiny on purpose: the fuzzer mutates them, and a big seed only slows it down.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Message.h"
#include "storage/MemoryIO.h"
#include "storage/Resources.h"
#include "storage/Settings.h"

namespace {

using Bytes = std::vector<uint8_t>;

void WriteSeed(const std::string& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + folder + "/" + name);
}

Bytes ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Entry {
    const char* name;
    const char* path;
    const char* parameter;
};

// A list file exactly as SaveList writes one: fields "0".."n-1", three strings each.
Bytes ListFileBytes(const std::vector<Entry>& entries) {
    auto* memory = new os::MemoryIO;
    os::Settings settings(memory);
    for (size_t i = 0; i < entries.size(); ++i) {
        os::String key = os::String::Format("%zu", i);
        settings.SetString(key.c_str(), entries[i].name, 0);
        settings.SetString(key.c_str(), entries[i].path, 1);
        settings.SetString(key.c_str(), entries[i].parameter, 2);
    }
    settings.Save();
    return memory->GetData();
}

void SettingsSeeds(const std::string& folder) {
    WriteSeed(folder, "empty-list", ListFileBytes({}));
    WriteSeed(folder, "startup-list",
              ListFileBytes({{"Terminal", "/usr/bin/xterm", "-geometry 80x24"},
                             {"Delay", "", "5"},
                             {"Mail", "/opt/mail/Mail", ""}}));
    WriteSeed(folder, "utf8-list",
              ListFileBytes({{"Käse €", "/home/u/My Apps/käse", "--a \"$b\""}}));
    // A field with only a name, and a gap at "1": readers must cope with both.
    os::Message gap;
    gap.AddString("0", "Only a name");
    gap.AddString("2", "After a gap");
    gap.AddString("2", "/bin/true");
    WriteSeed(folder, "gap-list", gap.Flatten());
}

Bytes EveryTypeMessage() {
    os::Message message(0x12345678);
    message.AddInt8("int8", -8);
    message.AddInt16("int16", -1600);
    message.AddInt32("int32", 320000);
    message.AddInt32("int32", -1);
    message.AddInt64("int64", -6400000000LL);
    message.AddBool("bool", true);
    message.AddBool("bool", false);
    message.AddFloat("float", 1.5f);
    message.AddDouble("double", -2.25);
    message.AddString("string", "text");
    message.AddString("string", "");
    message.AddPointer("pointer", &message);
    message.AddPoint("point", os::Point(3, 4));
    message.AddRect("rect", os::Rect(1, 2, 30, 40));
    const uint8_t raw[] = {0, 1, 2, 0xff};
    message.AddData("raw", os::T_RAW, raw, sizeof raw);
    return message.Flatten();
}

void MessageSeeds(const std::string& folder) {
    WriteSeed(folder, "every-type", EveryTypeMessage());
    WriteSeed(folder, "empty", os::Message(100).Flatten());
    os::Message view(100); // what a plug-in posts to the Dock
    view.AddPointer("plugin", nullptr);
    view.AddPointer("view", nullptr);
    view.AddInt32("thread", -1);
    WriteSeed(folder, "dock-message", view.Flatten());
}

void ResourceSeeds(const std::string& folder, const Bytes& icon) {
    // The archive follows other bytes, as it follows the plug-in's code.
    Bytes prefix = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0};
    Bytes archive =
        os::build_resource_archive({{"icon24x24.png", icon},
                                    {"about.txt", Bytes{'D', 'a', 'w', 'n', 'r', 'u', 'n'}},
                                    {"empty", Bytes{}}});
    Bytes file = prefix;
    file.insert(file.end(), archive.begin(), archive.end());
    WriteSeed(folder, "plugin-with-archive", file);
    WriteSeed(folder, "empty-archive", os::build_resource_archive({}));
    WriteSeed(folder, "no-archive", prefix);
}

// One PNG written by libpng: width x height, the given colour type and depth, samples taken
// from a fixed pattern.
Bytes EncodePng(int width, int height, int colorType, int depth, bool interlaced,
                const std::vector<png_color>& palette = {}, const Bytes& transparency = {}) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng refused a seed");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* target = static_cast<Bytes*>(png_get_io_ptr(p));
            target->insert(target->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    png_write_info(png, info);
    int channels = png_get_channels(png, info);
    size_t rowBytes = (size_t(width) * size_t(channels) * size_t(depth) + 7) / 8;
    Bytes row(rowBytes);
    int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = uint8_t(i * 37 + size_t(y) * 11);
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void PngSeeds(const std::string& folder, const Bytes& icon) {
    WriteSeed(folder, "icon24x24.png", icon);
    WriteSeed(folder, "grey1.png", EncodePng(3, 2, PNG_COLOR_TYPE_GRAY, 1, false));
    WriteSeed(folder, "grey-alpha.png", EncodePng(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false));
    WriteSeed(folder, "palette-trns.png",
              EncodePng(4, 2, PNG_COLOR_TYPE_PALETTE, 2, false,
                        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}}, {0, 128}));
    WriteSeed(folder, "rgb16-interlaced.png", EncodePng(5, 5, PNG_COLOR_TYPE_RGB, 16, true));
    WriteSeed(folder, "rgba8.png", EncodePng(1, 1, PNG_COLOR_TYPE_RGBA, 8, false));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s CORPUS_FOLDER ICON_PNG\n", argv[0]);
        return 2;
    }
    std::string corpus = argv[1];
    Bytes icon = ReadWhole(argv[2]);
    try {
        SettingsSeeds(corpus + "/settings_load");
        MessageSeeds(corpus + "/message_unflatten");
        ResourceSeeds(corpus + "/resource_archive", icon);
        PngSeeds(corpus + "/png_decode", icon);
    } catch (const std::exception& error) {
        fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
