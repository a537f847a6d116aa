#include "display/XSettings.h"

#include <cstdint>

namespace os {

namespace {

// The setting types of the XSETTINGS format, and the size of a colour's value.
constexpr uint8_t SETTING_INTEGER = 0;
constexpr uint8_t SETTING_STRING = 1;
constexpr uint8_t SETTING_COLOR = 2;
constexpr size_t COLOR_BYTES = 8;
constexpr uint8_t MSB_FIRST = 1;

// Reads the format's fields in its byte order, failing (and staying failed) past the end.
class SettingsReader {
public:
    explicit SettingsReader(std::string_view data) : data(data) {
        msbFirst = Byte() == MSB_FIRST;
        Skip(3);
    }

    bool Ok() const { return ok; }
    uint8_t Byte() {
        if (!Need(1))
            return 0;
        return uint8_t(data[at++]);
    }
    uint32_t Number(size_t bytes) {
        if (!Need(bytes))
            return 0;
        uint32_t value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            uint32_t byte = uint8_t(data[at + (msbFirst ? i : bytes - 1 - i)]);
            value = value << 8 | byte;
        }
        at += bytes;
        return value;
    }
    std::string_view Text(size_t length) {
        if (!Need(length))
            return {};
        std::string_view text = data.substr(at, length);
        at += length;
        Skip((4 - length % 4) % 4);
        return text;
    }
    void Skip(size_t bytes) {
        if (Need(bytes))
            at += bytes;
    }

private:
    bool Need(size_t bytes) {
        ok = ok && data.size() - at >= bytes;
        return ok;
    }

    std::string_view data;
    size_t at = 0;
    bool msbFirst = false;
    bool ok = true;
};

} // namespace

std::optional<std::string> FindXSettingString(std::string_view data, std::string_view name) {
    SettingsReader reader(data);
    reader.Skip(4); // the serial
    uint32_t count = reader.Number(4);
    for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
        uint8_t type = reader.Byte();
        reader.Skip(1);
        std::string_view settingName = reader.Text(reader.Number(2));
        reader.Skip(4); // the serial of its last change
        if (type == SETTING_STRING) {
            std::string_view value = reader.Text(reader.Number(4));
            if (reader.Ok() && settingName == name)
                return std::string(value);
        } else if (type == SETTING_INTEGER) {
            reader.Skip(4);
        } else if (type == SETTING_COLOR) {
            reader.Skip(COLOR_BYTES);
        } else {
            return std::nullopt; // a type of unknown size: nothing after it can be read
        }
    }
    return std::nullopt;
}

} // namespace os
