// os::Message: a command or event. It has an integer code and named fields; each field is
// an array of values of one type. Messages are values: posting one copies it, so the sender
// keeps its own. Flatten() turns a message into bytes (for settings files and for crossing
// threads) and Unflatten() checks every length against the bytes that are really there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "core/String.h"
#include "core/Types.h"

namespace os {

class Handler;

enum type_code : uint32_t {
    T_INT8 = 1,
    T_INT16,
    T_INT32,
    T_INT64,
    T_BOOL,
    T_FLOAT,
    T_DOUBLE,
    T_STRING,
    T_POINTER,
    T_POINT,
    T_RECT,
    T_RAW,
};

// Thrown by Unflatten (and by readers built on it) when bytes are not a whole message.
class DamagedData : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Message {
public:
    explicit Message(int32_t code = 0) : code(code) {}

    int32_t GetCode() const { return code; }
    void SetCode(int32_t newCode) { code = newCode; }

    // Appending values. A field's type is fixed by its first value: adding a value of
    // another type to an existing field fails with E_BAD_TYPE.
    status_t AddInt8(const char* name, int8_t value);
    status_t AddInt16(const char* name, int16_t value);
    status_t AddInt32(const char* name, int32_t value);
    status_t AddInt64(const char* name, int64_t value);
    status_t AddBool(const char* name, bool value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddString(const char* name, const String& value);
    // Stored as a 64-bit integer: meaningful only inside this process.
    status_t AddPointer(const char* name, const void* value);
    status_t AddPoint(const char* name, const Point& value);
    status_t AddRect(const char* name, const Rect& value);
    // Adds raw bytes as a value of `type`: an unknown type gives E_BAD_TYPE, a size that
    // does not fit the type (int32 needs 4 bytes, rect 16, bool a 0 or 1) E_BAD_VALUE.
    status_t AddData(const char* name, type_code type, const void* data, size_t size);

    // Reading values; a missing field or index gives E_NOT_FOUND, another type E_BAD_TYPE,
    // and the output is left untouched.
    status_t FindInt8(const char* name, int8_t* value, int index = 0) const;
    status_t FindInt16(const char* name, int16_t* value, int index = 0) const;
    status_t FindInt32(const char* name, int32_t* value, int index = 0) const;
    status_t FindInt64(const char* name, int64_t* value, int index = 0) const;
    status_t FindBool(const char* name, bool* value, int index = 0) const;
    status_t FindFloat(const char* name, float* value, int index = 0) const;
    status_t FindDouble(const char* name, double* value, int index = 0) const;
    status_t FindString(const char* name, String* value, int index = 0) const;
    status_t FindString(const char* name, String& value, int index = 0) const {
        return FindString(name, &value, index);
    }
    // Every value of a string field, in order, found at one look-up (a reader of many
    // fields of a few values each would otherwise look each field up once per value).
    status_t FindStrings(const char* name, std::vector<String>* values) const;
    status_t FindPointer(const char* name, void** value, int index = 0) const;
    status_t FindPoint(const char* name, Point* value, int index = 0) const;
    status_t FindRect(const char* name, Rect* value, int index = 0) const;
    // Any type's value as bytes; the pointer is valid until the message changes.
    status_t FindData(const char* name, type_code type, const void** data, size_t* size,
                      int index = 0) const;

    // Replaces the value at an index, or appends when index equals the value count.
    // An index past the end gives E_BAD_INDEX; a field of another type E_BAD_TYPE.
    status_t SetString(const char* name, const String& value, int index = 0);

    status_t RemoveName(const char* name);
    void MakeEmpty(); // removes every field, keeps the code
    bool IsEmpty() const { return fields.empty(); }
    int CountNames() const { return int(fields.size()); }
    std::vector<String> GetNames() const;
    // Type and number of values of a field; E_NOT_FOUND when there is none.
    status_t GetNameInfo(const char* name, type_code* type, int* count) const;

    // Byte form: a versioned header, then each field's name, type and values, in name
    // order, so equal messages flatten to equal bytes.
    std::vector<uint8_t> Flatten() const;
    // Rebuilds a message from bytes; throws DamagedData when they are not exactly one whole
    // message (a wrong header, a count or length past the end, a fixed-size value of the
    // wrong size, an unknown type, a duplicate name, trailing bytes). Never allocates more
    // than the input could describe. The reply handler is not part of the byte form.
    static Message Unflatten(const uint8_t* data, size_t size);

    // Delivery bookkeeping, set by Looper::PostMessage and read by the receiving handler.
    Handler* ReplyHandler() const { return replyTarget; }
    void SetReplyHandler(Handler* handler) { replyTarget = handler; }

private:
    // The bytes of one value, inside its field.
    struct Value {
        const uint8_t* data;
        size_t size;
    };
    // Every value's bytes one after the other, and where each one ends: a field of any number
    // of values takes two allocations, not one per value.
    struct Field {
        type_code type;
        std::vector<uint8_t> bytes;
        std::vector<size_t> ends;

        size_t Count() const { return ends.size(); }
        Value At(size_t index) const {
            size_t begin = index == 0 ? 0 : ends[index - 1];
            return {bytes.data() + begin, ends[index] - begin};
        }
        void Append(const uint8_t* data, size_t size);
        void Replace(size_t index, const uint8_t* data, size_t size);
    };
    class Reader;
    static status_t CopyOut(const Value& value, void* out, size_t size);
    static int FixedSize(type_code type);
    static bool IsValidValue(type_code type, const void* data, size_t size);
    void UnflattenField(Reader& in);
    status_t AddValue(const char* name, type_code type, const void* data, size_t size);
    // The value, or nullopt with the reason in `error`.
    std::optional<Value> FindValue(const char* name, type_code type, int index,
                                   status_t* error) const;

    int32_t code = 0;
    // Transparent: a look-up by a name makes no string of it.
    std::map<std::string, Field, std::less<>> fields;
    Handler* replyTarget = nullptr; // observer, never owned
};

} // namespace os
