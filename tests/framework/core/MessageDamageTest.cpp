// Unflatten is fed bytes from files: every way they can be wrong must end in DamagedData.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Message.h"

using namespace os;

namespace {

// Mixes the shapes a field can take: two values under one name, one of them an empty string,
// beside values of fixed size, so a cut can fall inside a length, a name or a value.
std::vector<uint8_t> Sample() {
    Message message(3);
    message.AddString("name", "Terminal");
    message.AddString("name", "");
    message.AddInt32("count", 2);
    message.AddRect("frame", Rect(0, 0, 23, 23));
    message.AddBool("on", false);
    return message.Flatten();
}

// Copies with memcpy because offsets such as 21 are not aligned for a uint32_t. The value goes in
// with the host's byte order, and the caller must make sure that offset + 4 does not pass the end.
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    std::memcpy(&bytes[offset], &value, 4);
}

// A failed EXPECT_THROW does not end the test, so a loop over cases goes on and reports each bad
// one.
void ExpectDamaged(const std::vector<uint8_t>& bytes) {
    EXPECT_THROW(Message::Unflatten(bytes.data(), bytes.size()), DamagedData);
}

// Offsets in a message with one field named "n" of type int32 holding one value.
constexpr size_t kFieldCount = 12, kNameLength = 16, kType = 21, kValueCount = 25,
                 kValueLength = 29;

std::vector<uint8_t> OneInt32() {
    Message message;
    message.AddInt32("n", 5);
    return message.Flatten();
}

} // namespace

TEST(MessageDamageTest, EveryTruncationIsDamaged) {
    std::vector<uint8_t> bytes = Sample();
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        // A copy of exactly `size` bytes, so ASan sees any read past the end.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(size));
        ExpectDamaged(cut);
    }
    // The uncut bytes must read, or the loop above would prove nothing: a reader that refuses
    // everything would pass it.
    EXPECT_NO_THROW(Message::Unflatten(bytes.data(), bytes.size()));
}

TEST(MessageDamageTest, TrailingBytesAreDamaged) {
    std::vector<uint8_t> bytes = Sample();
    bytes.push_back(0);
    ExpectDamaged(bytes);
}

TEST(MessageDamageTest, HostileFieldsAreDamaged) {
    struct Case {
        const char* label;
        size_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"magic", 0, 0x12345678},
        {"version", 4, 2},
        {"huge field count", kFieldCount, 0xffffffff},
        {"one field too many", kFieldCount, 2},
        {"huge name length", kNameLength, 0xffffffff},
        {"unknown type", kType, 999},
        {"type zero", kType, 0},
        {"huge value count", kValueCount, 0xffffffff},
        {"value count just past the data", kValueCount, 2},
        {"no values", kValueCount, 0},
        {"huge value length", kValueLength, 0xffffffff},
        {"int32 of 3 bytes", kValueLength, 3},
        {"int32 of 5 bytes", kValueLength, 5},
    };
    // Guards the offsets above: the value's length at 29 takes 4 bytes and the int32 another 4, so
    // the whole is 37 bytes. If the layout moved, the patches would hit other fields and could
    // still throw, for the wrong reason.
    ASSERT_EQ(OneInt32().size(), kValueLength + 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Fresh bytes for each case, so that exactly one number is wrong at a time.
        std::vector<uint8_t> bytes = OneInt32();
        Put32(bytes, c.offset, c.value);
        ExpectDamaged(bytes);
    }
}

TEST(MessageDamageTest, ACountFittingTheBytesButNotTheTypeIsDamaged) {
    // 1000 rect values need 20 bytes each; 1000 bytes of padding cannot hold them.
    Message message;
    message.AddRect("r", Rect(0, 0, 1, 1));
    std::vector<uint8_t> bytes = message.Flatten();
    // After the count there are 20 + 1000 bytes, so a check of one byte per value would let 1000
    // through. The name "r" is one character long, like "n", which keeps kValueCount valid here.
    Put32(bytes, kValueCount, 1000);
    bytes.resize(bytes.size() + 1000);
    ExpectDamaged(bytes);
}

TEST(MessageDamageTest, DuplicateNamesAndBadBooleansAreDamaged) {
    Message message;
    message.AddBool("b", true);
    std::vector<uint8_t> single = message.Flatten();
    std::vector<uint8_t> twice = single;
    Put32(twice, kFieldCount, 2);
    // Skips the 16 header bytes and appends the field alone, so "b" stands twice and the count of
    // 2 is true. Only the repeated name is wrong.
    twice.insert(twice.end(), single.begin() + 16, single.end());
    ExpectDamaged(twice);

    std::vector<uint8_t> badBool = single;
    // On an empty vector, size() - 1 below would wrap around to a huge index.
    ASSERT_FALSE(badBool.empty());
    // The value is the last byte of the message, and 2 is neither false nor true.
    badBool[badBool.size() - 1] = 2;
    ExpectDamaged(badBool);
}

// Flatten writes fields in name order and Unflatten places them fastest in that order; bytes
// in any other order (written by hand, or by another writer) read the same, and a name seen
// before is damage wherever its twin stands.
TEST(MessageDamageTest, FieldsInAnyOrderReadBackAndATwinAnywhereIsDamage) {
    // Flattens a message of one field and drops its 16 header bytes, leaving a field that can be
    // joined to others in any order.
    auto fieldBytes = [](const char* name, int32_t value) {
        Message one;
        one.AddInt32(name, value);
        std::vector<uint8_t> bytes = one.Flatten();
        return std::vector<uint8_t>(bytes.begin() + 16, bytes.end());
    };
    // Starts from the header of an empty message and sets its count by hand, since AddInt32 and
    // Flatten could produce neither an unsorted order nor a twin.
    auto messageOf = [&](const std::vector<std::pair<const char*, int32_t>>& fields) {
        std::vector<uint8_t> bytes = Message().Flatten();
        Put32(bytes, kFieldCount, uint32_t(fields.size()));
        for (const auto& [name, value] : fields) {
            std::vector<uint8_t> field = fieldBytes(name, value);
            bytes.insert(bytes.end(), field.begin(), field.end());
        }
        return bytes;
    };
    const struct {
        std::vector<std::pair<const char*, int32_t>> fields;
        bool damaged;
    } cases[] = {
        {{{"10", 1}, {"2", 2}, {"1", 3}}, false},
        {{{"b", 1}, {"c", 2}, {"a", 3}, {"d", 4}}, false},
        {{{"a", 1}, {"b", 2}, {"a", 3}}, true},
        {{{"c", 1}, {"a", 2}, {"b", 3}, {"a", 4}}, true},
        {{{"a", 1}, {"a", 2}}, true},
    };
    for (const auto& test : cases) {
        std::vector<uint8_t> bytes = messageOf(test.fields);
        if (test.damaged) {
            ExpectDamaged(bytes);
            continue;
        }
        Message read = Message::Unflatten(bytes.data(), bytes.size());
        // An equal count shows that no field was lost or added; the loop then checks each value.
        EXPECT_EQ(read.CountNames(), int(test.fields.size()));
        for (const auto& [name, value] : test.fields) {
            int32_t found = 0;
            EXPECT_EQ(read.FindInt32(name, &found), OK) << name;
            EXPECT_EQ(found, value) << name;
        }
    }
}

TEST(MessageDamageTest, TheErrorSaysWhatIsWrong) {
    std::vector<uint8_t> bytes = OneInt32();
    Put32(bytes, kType, 999);
    try {
        Message::Unflatten(bytes.data(), bytes.size());
        FAIL() << "accepted an unknown type";
    } catch (const DamagedData& error) {
        EXPECT_NE(std::string(error.what()).find("unknown type"), std::string::npos)
            << error.what();
    }
    // No bytes at all, as from an empty file, must be reported as damage too, without reading
    // through the null pointer.
    EXPECT_THROW(Message::Unflatten(nullptr, 0), DamagedData);
}
