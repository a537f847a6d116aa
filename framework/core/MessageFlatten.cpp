// The byte form of a message. All integers are little-endian:
//
//   magic "OSMG", version u32, code i32, field count u32, then per field:
//   name length u32, name bytes, type u32, value count u32, then per value:
//   value length u32, value bytes.
//
// Unflatten treats the bytes as hostile: every count is checked against what the remaining
// bytes could hold before anything is allocated for it.
#include <bit>
#include <cstring>
#include <string_view>

#include "core/Message.h"

namespace os {

namespace {

// Fixed-size values are kept in memory in their byte form, so this layout is the file's.
static_assert(std::endian::native == std::endian::little, "flattened values are little-endian");

constexpr uint8_t kMagic[4] = {'O', 'S', 'M', 'G'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kMinFieldSize = 12; // empty name, type, value count

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

} // namespace

class Message::Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), remaining(size) {}

    size_t Remaining() const { return remaining; }

    uint32_t Get32(const char* what) {
        Need(4, what);
        uint32_t value = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                         uint32_t(data[3]) << 24;
        Skip(4);
        return value;
    }

    const uint8_t* GetBytes(size_t size, const char* what) {
        Need(size, what);
        const uint8_t* bytes = data;
        Skip(size);
        return bytes;
    }

private:
    void Need(size_t size, const char* what) const {
        if (size > remaining)
            throw DamagedData(std::string("damaged message: truncated ") + what);
    }
    void Skip(size_t size) {
        data += size;
        remaining -= size;
    }

    const uint8_t* data;
    size_t remaining;
};

namespace {

[[noreturn]] void Damaged(const std::string& what) {
    throw DamagedData("damaged message: " + what);
}

// A field name for an error message; hostile names can be long or unprintable.
std::string Quoted(const std::string& name) {
    std::string shown;
    for (char c : name.substr(0, 40))
        shown += (c >= 0x20 && c < 0x7f) ? c : '?';
    return "'" + shown + (name.size() > 40 ? "...'" : "'");
}

} // namespace

std::vector<uint8_t> Message::Flatten() const {
    size_t size = kHeaderSize;
    for (const auto& [name, field] : fields) {
        size += kMinFieldSize + name.size();
        size += 4 * field.Count() + field.bytes.size();
    }
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    out.reserve(size);
    Put32(out, kVersion);
    Put32(out, uint32_t(code));
    Put32(out, uint32_t(fields.size()));
    for (const auto& [name, field] : fields) {
        Put32(out, uint32_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        Put32(out, field.type);
        Put32(out, uint32_t(field.Count()));
        for (size_t i = 0; i < field.Count(); ++i) {
            Value value = field.At(i);
            Put32(out, uint32_t(value.size));
            out.insert(out.end(), value.data, value.data + value.size);
        }
    }
    return out;
}

Message Message::Unflatten(const uint8_t* data, size_t size) {
    if (data == nullptr && size > 0)
        Damaged("no data");
    if (size < kHeaderSize)
        Damaged("too short for a message header");
    Reader in(data, size);
    if (std::memcmp(in.GetBytes(4, "magic"), kMagic, 4) != 0)
        Damaged("not a flattened message");
    uint32_t version = in.Get32("version");
    if (version != kVersion)
        Damaged("unsupported version " + std::to_string(version));
    Message message(int32_t(in.Get32("code")));
    uint32_t fieldCount = in.Get32("field count");
    if (fieldCount > in.Remaining() / kMinFieldSize)
        Damaged("field count exceeds the data");
    for (uint32_t i = 0; i < fieldCount; ++i)
        message.UnflattenField(in);
    if (in.Remaining() != 0)
        Damaged("trailing bytes after the last field");
    return message;
}

void Message::UnflattenField(Reader& in) {
    uint32_t nameLength = in.Get32("field name length");
    const auto* nameBytes = in.GetBytes(nameLength, "field name");
    std::string name(reinterpret_cast<const char*>(nameBytes), nameLength);
    // Flatten writes the fields in name order, so each one read belongs after the last: its
    // place is found without a search, and a name not past the last one is searched for.
    auto place = fields.end();
    if (!fields.empty() && !(fields.rbegin()->first < name)) {
        place = fields.lower_bound(name);
        if (place != fields.end() && place->first == name)
            Damaged("duplicate field " + Quoted(name));
    }
    auto type = type_code(in.Get32("field type"));
    int fixed = FixedSize(type);
    if (fixed < 0)
        Damaged("field " + Quoted(name) + " has unknown type " + std::to_string(uint32_t(type)));
    uint32_t count = in.Get32("value count");
    if (count == 0)
        Damaged("field " + Quoted(name) + " has no values");
    if (count > in.Remaining() / (4 + size_t(fixed)))
        Damaged("value count of field " + Quoted(name) + " exceeds the data");
    Field field{type, {}, {}};
    field.ends.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = in.Get32("value length");
        if (fixed > 0 && length != uint32_t(fixed))
            Damaged("value of field " + Quoted(name) + " has the wrong size");
        const uint8_t* bytes = in.GetBytes(length, "value");
        if (!IsValidValue(type, bytes, length))
            Damaged("value of field " + Quoted(name) + " is not valid for its type");
        field.Append(bytes, length);
    }
    fields.emplace_hint(place, std::move(name), std::move(field));
}

} // namespace os
