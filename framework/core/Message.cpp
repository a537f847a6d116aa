/*
 * Keeps a message's values as raw bytes in a map of named fields and converts them to and from C++
 * types. The typed Add methods turn their argument into bytes and hand them to AddValue, which
 * finds or creates the field and appends to it. The single-value Find methods go through
 * FindValue, which checks name, type and index and returns a view into the field's bytes for the
 * caller to convert. Such a view is good only until that field changes. AddValue trusts its caller
 * for size and content, so raw bytes from AddData are checked first.
 */
#include "core/Message.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace os {

namespace {} // namespace

// `size` is the destination's size and value.size is not consulted, so this is only for fixed-size
// types, where the two agree. The source is a byte vector, not an object of the wanted type, hence
// the memcpy.
status_t Message::CopyOut(const Value& value, void* out, size_t size) {
    std::memcpy(out, value.data, size);
    return OK;
}

// `data` must not point into this field's own bytes, which the insert may move. Appending "ab" and
// then "cde" leaves bytes "abcde" and ends {2, 5}, so At(1) starts at 2 and has size 3.
void Message::Field::Append(const uint8_t* data, size_t size) {
    // Room at the first value for what most fields hold (a list entry's name, path and
    // parameter), so that they grow without moving.
    constexpr size_t TYPICAL_VALUES = 4, TYPICAL_BYTES = 64;
    if (ends.empty()) {
        ends.reserve(TYPICAL_VALUES);
        // A first value longer than the usual room still gets by with one allocation.
        bytes.reserve(std::max(size, TYPICAL_BYTES));
    }
    bytes.insert(bytes.end(), data, data + size);
    ends.push_back(bytes.size());
}

// Overwrites the part both lengths share, then inserts or erases only the difference. With "ab",
// "cde" and ends {2, 5}, replacing index 0 by "wxyz" writes "wx", inserts "yz" at 2 and gives ends
// {4, 7}. `index` must be below Count(), and `data` must lie outside this field.
void Message::Field::Replace(size_t index, const uint8_t* data, size_t size) {
    const Value old = At(index);
    // Kept as an offset because the later insert may reallocate and leave old.data dangling;
    // old.size is a plain number and stays usable.
    const size_t begin = size_t(old.data - bytes.data());
    const auto at = bytes.begin() + ptrdiff_t(begin);
    if (size >= old.size) {
        std::copy(data, data + old.size, at);
        bytes.insert(at + ptrdiff_t(old.size), data + old.size, data + size);
    } else {
        std::copy(data, data + size, at);
        bytes.erase(at + ptrdiff_t(size), at + ptrdiff_t(old.size));
    }
    // Every later value moves by the change in length.
    for (size_t later = index; later < ends.size(); ++later)
        ends[later] = ends[later] + size - old.size;
}

// Fixed-size types have exactly this many bytes per value; 0 means any length, -1 unknown.
int Message::FixedSize(type_code type) {
    switch (type) {
    case T_INT8:
    case T_BOOL:
        return 1;
    case T_INT16:
        return 2;
    case T_INT32:
    case T_FLOAT:
        return 4;
    case T_INT64:
    case T_DOUBLE:
    // A pointer is stored widened to 64 bits, and a point as two floats.
    case T_POINTER:
    case T_POINT:
        return 8;
    case T_RECT:
        return 16;
    case T_STRING:
    case T_RAW:
        return 0;
    }
    // Reached by a number cast to type_code that matches no case, as can happen with a type read
    // from flattened bytes.
    return -1;
}

bool Message::IsValidValue(type_code type, const void* data, size_t size) {
    int fixed = FixedSize(type);
    // Flatten writes each length as 32 bits, so a longer value could not be represented.
    if (fixed < 0 || (fixed > 0 && size != size_t(fixed)) || size > UINT32_MAX)
        return false;
    // Null is accepted only for an empty string or raw value. A bool has passed the size test with
    // exactly one byte, so this also guards the read below.
    if (size > 0 && data == nullptr)
        return false;
    // Only 0 and 1 are booleans; anything else would read back as a different value.
    return type != T_BOOL || *static_cast<const uint8_t*>(data) <= 1;
}

status_t Message::AddValue(const char* name, type_code type, const void* data, size_t size) {
    if (name == nullptr)
        return E_BAD_VALUE;
    // One search finds the field or the place for a new one.
    auto it = fields.lower_bound(std::string_view(name));
    // lower_bound gives the first name not less than the one wanted, which may be a different
    // name, so it has to be compared.
    if (it != fields.end() && it->first == name) {
        if (it->second.type != type)
            return E_BAD_TYPE;
    } else {
        // The search result is the exact place for the new name, so the hint saves a second
        // search.
        it = fields.emplace_hint(it, name, Field{type, {}, {}});
    }
    it->second.Append(static_cast<const uint8_t*>(data), size);
    return OK;
}

std::optional<Message::Value> Message::FindValue(const char* name, type_code type, int index,
                                                 status_t* error) const {
    // A null name counts as a missing field; a string_view must not be built from null.
    auto it = name ? fields.find(std::string_view(name)) : fields.end();
    if (it == fields.end()) {
        *error = E_NOT_FOUND;
        return std::nullopt;
    }
    if (it->second.type != type) {
        *error = E_BAD_TYPE;
        return std::nullopt;
    }
    if (index < 0 || size_t(index) >= it->second.Count()) {
        *error = E_NOT_FOUND;
        return std::nullopt;
    }
    return it->second.At(size_t(index));
}

status_t Message::AddInt8(const char* name, int8_t value) {
    return AddValue(name, T_INT8, &value, sizeof value);
}
status_t Message::AddInt16(const char* name, int16_t value) {
    return AddValue(name, T_INT16, &value, sizeof value);
}
status_t Message::AddInt32(const char* name, int32_t value) {
    return AddValue(name, T_INT32, &value, sizeof value);
}
status_t Message::AddInt64(const char* name, int64_t value) {
    return AddValue(name, T_INT64, &value, sizeof value);
}
status_t Message::AddBool(const char* name, bool value) {
    // The size of bool is up to the compiler, while the stored form is one byte holding 0 or 1, as
    // IsValidValue demands.
    uint8_t byte = value ? 1 : 0;
    return AddValue(name, T_BOOL, &byte, sizeof byte);
}
status_t Message::AddFloat(const char* name, float value) {
    return AddValue(name, T_FLOAT, &value, sizeof value);
}
status_t Message::AddDouble(const char* name, double value) {
    return AddValue(name, T_DOUBLE, &value, sizeof value);
}
status_t Message::AddString(const char* name, const String& value) {
    if (value.size() > UINT32_MAX)
        return E_BAD_VALUE;
    return AddValue(name, T_STRING, value.c_str(), value.size());
}
status_t Message::AddPointer(const char* name, const void* value) {
    // Going through a 64-bit integer gives the 8 bytes FixedSize expects even where pointers are
    // narrower.
    uint64_t address = reinterpret_cast<uintptr_t>(value);
    return AddValue(name, T_POINTER, &address, sizeof address);
}
status_t Message::AddPoint(const char* name, const Point& value) {
    float xy[2] = {value.x, value.y};
    return AddValue(name, T_POINT, xy, sizeof xy);
}
status_t Message::AddRect(const char* name, const Rect& value) {
    // FindRect reads the edges back in this same order, so the two must change together.
    float edges[4] = {value.left, value.top, value.right, value.bottom};
    return AddValue(name, T_RECT, edges, sizeof edges);
}
status_t Message::AddData(const char* name, type_code type, const void* data, size_t size) {
    // Tested apart from IsValidValue, which answers false for an unknown type and for a bad value
    // alike.
    if (FixedSize(type) < 0)
        return E_BAD_TYPE;
    if (!IsValidValue(type, data, size))
        return E_BAD_VALUE;
    return AddValue(name, type, data, size);
}

status_t Message::FindInt8(const char* name, int8_t* value, int index) const {
    // Left unset here: FindValue fills it only when it returns nullopt, the one case in which it
    // is read.
    status_t error;
    auto bytes = FindValue(name, T_INT8, index, &error);
    return bytes ? CopyOut(*bytes, value, sizeof *value) : error;
}
status_t Message::FindInt16(const char* name, int16_t* value, int index) const {
    status_t error;
    auto bytes = FindValue(name, T_INT16, index, &error);
    return bytes ? CopyOut(*bytes, value, sizeof *value) : error;
}
status_t Message::FindInt32(const char* name, int32_t* value, int index) const {
    status_t error;
    auto bytes = FindValue(name, T_INT32, index, &error);
    return bytes ? CopyOut(*bytes, value, sizeof *value) : error;
}
status_t Message::FindInt64(const char* name, int64_t* value, int index) const {
    status_t error;
    auto bytes = FindValue(name, T_INT64, index, &error);
    return bytes ? CopyOut(*bytes, value, sizeof *value) : error;
}
status_t Message::FindBool(const char* name, bool* value, int index) const {
    status_t error;
    auto bytes = FindValue(name, T_BOOL, index, &error);
    if (!bytes)
        return error;
    *value = bytes->data[0] != 0;
    return OK;
}
status_t Message::FindFloat(const char* name, float* value, int index) const {
    status_t error;
    auto bytes = FindValue(name, T_FLOAT, index, &error);
    return bytes ? CopyOut(*bytes, value, sizeof *value) : error;
}
status_t Message::FindDouble(const char* name, double* value, int index) const {
    status_t error;
    auto bytes = FindValue(name, T_DOUBLE, index, &error);
    return bytes ? CopyOut(*bytes, value, sizeof *value) : error;
}
// The stored bytes have no terminator, so the length has to go along with the pointer.
status_t Message::FindString(const char* name, String* value, int index) const {
    status_t error;
    auto bytes = FindValue(name, T_STRING, index, &error);
    if (!bytes)
        return error;
    *value = String(reinterpret_cast<const char*>(bytes->data), bytes->size);
    return OK;
}
status_t Message::FindStrings(const char* name, std::vector<String>* values) const {
    auto it = name ? fields.find(std::string_view(name)) : fields.end();
    if (it == fields.end())
        return E_NOT_FOUND;
    if (it->second.type != T_STRING)
        return E_BAD_TYPE;
    // Cleared only after the checks, so a failed call leaves the caller's list as it was.
    values->clear();
    values->reserve(it->second.Count());
    for (size_t i = 0; i < it->second.Count(); ++i) {
        Value value = it->second.At(i);
        values->emplace_back(reinterpret_cast<const char*>(value.data), value.size);
    }
    return OK;
}

status_t Message::FindPointer(const char* name, void** value, int index) const {
    status_t error;
    auto bytes = FindValue(name, T_POINTER, index, &error);
    if (!bytes)
        return error;
    uint64_t address;
    CopyOut(*bytes, &address, sizeof address);
    *value = reinterpret_cast<void*>(uintptr_t(address));
    return OK;
}
status_t Message::FindPoint(const char* name, Point* value, int index) const {
    status_t error;
    auto bytes = FindValue(name, T_POINT, index, &error);
    if (!bytes)
        return error;
    float xy[2];
    CopyOut(*bytes, xy, sizeof xy);
    *value = Point(xy[0], xy[1]);
    return OK;
}
status_t Message::FindRect(const char* name, Rect* value, int index) const {
    status_t error;
    auto bytes = FindValue(name, T_RECT, index, &error);
    if (!bytes)
        return error;
    float edges[4];
    CopyOut(*bytes, edges, sizeof edges);
    *value = Rect(edges[0], edges[1], edges[2], edges[3]);
    return OK;
}
// The type must match the field's exactly: asking for T_RAW on a string field gives E_BAD_TYPE.
status_t Message::FindData(const char* name, type_code type, const void** data, size_t* size,
                           int index) const {
    status_t error;
    auto bytes = FindValue(name, type, index, &error);
    if (!bytes)
        return error;
    *data = bytes->data;
    *size = bytes->size;
    return OK;
}

status_t Message::SetString(const char* name, const String& value, int index) {
    if (name == nullptr || value.size() > UINT32_MAX)
        return E_BAD_VALUE;
    auto it = fields.find(std::string_view(name));
    // A missing field counts as having no values, so index 0 creates it and index 1 is
    // E_BAD_INDEX.
    size_t count = it == fields.end() ? 0 : it->second.Count();
    if (it != fields.end() && it->second.type != T_STRING)
        return E_BAD_TYPE;
    if (index < 0 || size_t(index) > count)
        return E_BAD_INDEX;
    if (size_t(index) == count)
        return AddString(name, value);
    it->second.Replace(size_t(index), reinterpret_cast<const uint8_t*>(value.c_str()),
                       value.size());
    return OK;
}

// The type goes with the field, so the name can be added again with another type.
status_t Message::RemoveName(const char* name) {
    if (name == nullptr || fields.erase(name) == 0)
        return E_NOT_FOUND;
    return OK;
}

// The reply handler stays set as well as the code.
void Message::MakeEmpty() {
    fields.clear();
}

// Names come in the map's sorted order, not the order in which they were added.
std::vector<String> Message::GetNames() const {
    std::vector<String> names;
    names.reserve(fields.size());
    for (const auto& [name, field] : fields)
        names.emplace_back(name);
    return names;
}

// Either output may be null when the caller does not want it.
status_t Message::GetNameInfo(const char* name, type_code* type, int* count) const {
    auto it = name ? fields.find(std::string_view(name)) : fields.end();
    if (it == fields.end())
        return E_NOT_FOUND;
    if (type)
        *type = it->second.type;
    if (count)
        *count = int(it->second.Count());
    return OK;
}

} // namespace os
