/*
 * Exercises Message, a container of typed named fields, and String::Format through their public
 * calls. A table pairs, for each case, a function that adds a value under the name "v" with one
 * that reads it back; two tests run the whole table, one of them also through Flatten and
 * Unflatten. The other tests build their own messages and pin down the status codes, what a
 * refused call must leave unchanged, and that values sharing a field stay intact when one is
 * replaced.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/Message.h"

using namespace os;

namespace {

// One value of each type, added through its own setter and read back through its getter.
struct TypeCase {
    const char* label;
    type_code type;
    std::function<status_t(Message&)> add;
    std::function<bool(const Message&)> readsBack;
};

// The pointer case stores this object's address, so it has static storage: adding and reading
// back, which happen in separate lambdas, must see the same object.
const int marker = 0;

// Each case must use the field name "v", because the tests look the field up by that name.
// T_STRING appears twice, so the label rather than the type identifies a case in a failure.
std::vector<TypeCase> AllTypes() {
    return {
        {"int8", T_INT8, [](Message& m) { return m.AddInt8("v", -7); },
         [](const Message& m) {
             // Here and in the other cases the output starts at a value other than the expected
             // one, so a getter that returned OK without writing would fail.
             int8_t v = 0;
             return m.FindInt8("v", &v) == OK && v == -7;
         }},
        {"int16", T_INT16, [](Message& m) { return m.AddInt16("v", -30000); },
         [](const Message& m) {
             int16_t v = 0;
             return m.FindInt16("v", &v) == OK && v == -30000;
         }},
        {"int32", T_INT32, [](Message& m) { return m.AddInt32("v", INT32_MIN); },
         [](const Message& m) {
             int32_t v = 0;
             return m.FindInt32("v", &v) == OK && v == INT32_MIN;
         }},
        {"int64", T_INT64, [](Message& m) { return m.AddInt64("v", INT64_MAX - 3); },
         [](const Message& m) {
             // INT64_MAX - 3 has no exact double, so a detour through floating point would be
             // noticed.
             int64_t v = 0;
             return m.FindInt64("v", &v) == OK && v == INT64_MAX - 3;
         }},
        {"bool", T_BOOL, [](Message& m) { return m.AddBool("v", true); },
         [](const Message& m) {
             bool v = false;
             return m.FindBool("v", &v) == OK && v;
         }},
        {"float", T_FLOAT, [](Message& m) { return m.AddFloat("v", -1.5f); },
         [](const Message& m) {
             // -1.5 is exact in binary, which makes the comparison with == reliable.
             float v = 0;
             return m.FindFloat("v", &v) == OK && v == -1.5f;
         }},
        {"double", T_DOUBLE, [](Message& m) { return m.AddDouble("v", 1e300); },
         [](const Message& m) {
             double v = 0;
             return m.FindDouble("v", &v) == OK && v == 1e300;
         }},
        {"string", T_STRING, [](Message& m) { return m.AddString("v", String("a\0b", 3)); },
         [](const Message& m) {
             String v;
             // The explicit length 3 keeps the NUL in the middle; code that treated the value as a
             // C string would stop after "a".
             return m.FindString("v", &v) == OK && v == String("a\0b", 3);
         }},
        {"empty string", T_STRING, [](Message& m) { return m.AddString("v", ""); },
         [](const Message& m) {
             String v = "x";
             return m.FindString("v", &v) == OK && v.empty();
         }},
        {"pointer", T_POINTER, [](Message& m) { return m.AddPointer("v", &marker); },
         [](const Message& m) {
             void* v = nullptr;
             return m.FindPointer("v", &v) == OK && v == &marker;
         }},
        {"point", T_POINT, [](Message& m) { return m.AddPoint("v", Point(3.5f, -2)); },
         [](const Message& m) {
             Point v;
             return m.FindPoint("v", &v) == OK && v == Point(3.5f, -2);
         }},
        {"rect", T_RECT, [](Message& m) { return m.AddRect("v", Rect(1, 2, 23, 24)); },
         [](const Message& m) {
             Rect v;
             return m.FindRect("v", &v) == OK && v == Rect(1, 2, 23, 24);
         }},
        {"raw", T_RAW, [](Message& m) { return m.AddData("v", T_RAW, "\x00\xff\x10", 3); },
         [](const Message& m) {
             const void* data = nullptr;
             size_t size = 0;
             // The size is tested before memcmp runs, so a shorter result is never read past its
             // end.
             return m.FindData("v", T_RAW, &data, &size) == OK && size == 3 &&
                    std::memcmp(data, "\x00\xff\x10", 3) == 0;
         }},
    };
}

// The byte vector is gone once this returns, so the message handed back must not depend on it.
Message Reflattened(const Message& message) {
    std::vector<uint8_t> bytes = message.Flatten();
    return Message::Unflatten(bytes.data(), bytes.size());
}

} // namespace

TEST(MessageTest, EveryTypeReadsBackDirectlyAndAfterAFlattenRoundTrip) {
    for (const TypeCase& c : AllTypes()) {
        SCOPED_TRACE(c.label);
        Message message(42);
        ASSERT_EQ(c.add(message), OK);
        type_code type;
        int count = 0;
        // An assertion rather than an expectation, since type has no initial value and is read
        // next.
        ASSERT_EQ(message.GetNameInfo("v", &type, &count), OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(c.readsBack(message));
        Message copy = Reflattened(message);
        EXPECT_EQ(copy.GetCode(), 42);
        EXPECT_TRUE(c.readsBack(copy));
        // Comparing the bytes as well catches differences that the getters do not show.
        EXPECT_EQ(copy.Flatten(), message.Flatten());
    }
}

TEST(MessageTest, AFieldKeepsTheTypeOfItsFirstValue) {
    for (const TypeCase& c : AllTypes()) {
        SCOPED_TRACE(c.label);
        Message message;
        ASSERT_EQ(c.add(message), OK);
        // In the T_INT32 case the field then holds INT32_MIN and 1, and readsBack, which passes no
        // index, must still get INT32_MIN. In every other case the addition is refused and the
        // field keeps its single value.
        status_t expected = c.type == T_INT32 ? OK : E_BAD_TYPE;
        EXPECT_EQ(message.AddInt32("v", 1), expected);
        int32_t untouched = 99;
        if (c.type != T_INT32) {
            EXPECT_EQ(message.FindInt32("v", &untouched), E_BAD_TYPE);
            EXPECT_EQ(untouched, 99);
        }
        EXPECT_TRUE(c.readsBack(message));
    }
}

TEST(MessageTest, MissingFieldsAndIndexesAreNotFoundAndLeaveTheOutputAlone) {
    Message message;
    message.AddInt32("n", 1);
    message.AddInt32("n", 2);
    int32_t value = 77;
    EXPECT_EQ(message.FindInt32("missing", &value), E_NOT_FOUND);
    // The two values sit at indexes 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(message.FindInt32("n", &value, 2), E_NOT_FOUND);
    EXPECT_EQ(message.FindInt32("n", &value, -1), E_NOT_FOUND);
    EXPECT_EQ(message.FindInt32(nullptr, &value), E_NOT_FOUND);
    // One check covers all the failed calls above, since 77 is not among the stored values.
    EXPECT_EQ(value, 77);
    EXPECT_EQ(message.FindInt32("n", &value, 1), OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(message.GetNameInfo("missing", nullptr, nullptr), E_NOT_FOUND);
}

TEST(MessageTest, FindStringsReadsEveryValueInOrderAndNothingOfAnotherType) {
    Message message;
    // As a const char* the literal "a\0b" loses its length, so the value starting with "a" is
    // given 3 explicitly while the others are measured with strlen.
    for (const char* value : {"name", "", "a\0b", "last"})
        message.AddString("entry", String(value, value[0] == 'a' ? 3 : std::strlen(value)));
    message.AddInt32("number", 1);
    // The old element must disappear on success: the values found replace the vector's content and
    // are not appended to it.
    std::vector<String> values{"kept"};
    EXPECT_EQ(message.FindStrings("entry", &values), OK);
    EXPECT_EQ(values, (std::vector<String>{"name", "", String("a\0b", 3), "last"}));
    const std::pair<const char*, status_t> refused[] = {
        {"missing", E_NOT_FOUND}, {nullptr, E_NOT_FOUND}, {"number", E_BAD_TYPE}};
    for (auto [name, status] : refused) {
        std::vector<String> untouched{"kept"};
        EXPECT_EQ(message.FindStrings(name, &untouched), status) << (name ? name : "null");
        EXPECT_EQ(untouched, std::vector<String>{"kept"});
    }
}

TEST(MessageTest, AddDataChecksTypeAndSize) {
    Message message;
    int32_t four = 4;
    EXPECT_EQ(message.AddData("a", type_code(99), &four, 4), E_BAD_TYPE);
    EXPECT_EQ(message.AddData("a", T_INT32, &four, 3), E_BAD_VALUE);
    // The size has to be refused before the data is read, because only 4 bytes stand behind the
    // pointer.
    EXPECT_EQ(message.AddData("a", T_RECT, &four, 4), E_BAD_VALUE);
    // The right size for a bool but neither 0 nor 1, so it is the content that gets refused.
    uint8_t notABool = 2;
    EXPECT_EQ(message.AddData("a", T_BOOL, &notABool, 1), E_BAD_VALUE);
    EXPECT_TRUE(message.IsEmpty());
    // The same name now accepts an int32: the refused rect and bool attempts did not fix the
    // field's type.
    EXPECT_EQ(message.AddData("a", T_INT32, &four, 4), OK);
    int32_t value = 0;
    EXPECT_EQ(message.FindInt32("a", &value), OK);
    EXPECT_EQ(value, 4);
}

// A field keeps all its values in one buffer: a value replaced by a longer, a shorter or an
// empty one moves every later value, which must come back whole, also through Flatten.
TEST(MessageTest, AReplacedValueOfAnyLengthLeavesTheOthersWhole) {
    const std::vector<std::string> original = {"name", "/usr/bin/program", "", "--option"};
    // Every case starts from the original four values. Index 0, for example, grows from 4 to 30
    // characters in the first case and shrinks to none in the second; index 2 grows from empty,
    // and index 3 has nothing behind it to move.
    const struct {
        int index;
        std::string value;
    } cases[] = {
        {0, "a much longer name than before"},
        {0, ""},
        {1, "/p"},
        {2, "now a parameter"},
        {3, ""},
        {3, "--option --and-more"},
        {1, std::string(300, 'x')},
        {2, std::string("\0a", 2)},
    };
    for (const auto& test : cases) {
        Message message;
        for (const std::string& value : original)
            message.AddString("entry", value);
        ASSERT_EQ(message.SetString("entry", test.value, test.index), OK);
        std::vector<std::string> expected = original;
        expected[size_t(test.index)] = test.value;
        std::vector<uint8_t> bytes = message.Flatten();
        // The braces copy the message, so the values are checked in a copy as well as in the
        // unflattened one.
        for (const Message& read : {message, Message::Unflatten(bytes.data(), bytes.size())}) {
            std::vector<String> values;
            ASSERT_EQ(read.FindStrings("entry", &values), OK);
            ASSERT_EQ(values.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(values[i].str(), expected[i]) << test.index << " " << i;
        }
    }
}

TEST(MessageTest, SetStringReplacesAppendsAndRefusesGaps) {
    Message message;
    EXPECT_EQ(message.SetString("s", "first", 1), E_BAD_INDEX); // no field yet: only index 0
    EXPECT_EQ(message.SetString("s", "first", 0), OK);
    // An index equal to the number of values appends.
    EXPECT_EQ(message.SetString("s", "second", 1), OK);
    EXPECT_EQ(message.SetString("s", "FIRST", 0), OK);
    // With two values, index 2 would append; 3 would leave a hole and is refused.
    EXPECT_EQ(message.SetString("s", "gap", 3), E_BAD_INDEX);
    EXPECT_EQ(message.SetString("s", "neg", -1), E_BAD_INDEX);
    String value;
    int count = 0;
    message.GetNameInfo("s", nullptr, &count);
    EXPECT_EQ(count, 2);
    message.FindString("s", &value, 0);
    EXPECT_EQ(value, "FIRST");
    message.FindString("s", value, 1);
    EXPECT_EQ(value, "second");

    message.AddInt32("n", 1);
    EXPECT_EQ(message.SetString("n", "x", 0), E_BAD_TYPE);
}

TEST(MessageTest, RemoveNameAndMakeEmptyKeepTheCode) {
    Message message(7);
    message.AddString("b", "x");
    message.AddString("a", "y");
    // The names come back sorted, although "b" was added first.
    EXPECT_EQ(message.GetNames(), (std::vector<String>{"a", "b"}));
    EXPECT_EQ(message.RemoveName("a"), OK);
    EXPECT_EQ(message.RemoveName("a"), E_NOT_FOUND);
    EXPECT_EQ(message.CountNames(), 1);
    message.MakeEmpty();
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(message.GetCode(), 7);
}

TEST(MessageTest, ManyFieldsAndValuesSurviveARoundTrip) {
    Message message(-5);
    for (int i = 0; i < 200; ++i) {
        message.AddString(String::Format("%i", i).c_str(), String::Format("value %i", i));
        message.AddInt32("numbers", i);
    }
    Message copy = Reflattened(message);
    EXPECT_EQ(copy.GetCode(), -5);
    // 200 string fields named "0" to "199", plus the single field "numbers" that holds 200 values.
    EXPECT_EQ(copy.CountNames(), 201);
    String text;
    EXPECT_EQ(copy.FindString("199", &text), OK);
    EXPECT_EQ(text, "value 199");
    int32_t number = 0;
    EXPECT_EQ(copy.FindInt32("numbers", &number, 150), OK);
    EXPECT_EQ(number, 150);
}

TEST(StringTest, FormatHandlesShortEmptyAndLongResults) {
    EXPECT_EQ(String::Format("%i", 10), "10");
    EXPECT_EQ(String::Format("%s", ""), "");
    // The result is 5002 characters long with its brackets, and none may be cut off.
    std::string big(5000, 'x');
    EXPECT_EQ(String::Format("<%s>", big.c_str()), "<" + big + ">");
}
