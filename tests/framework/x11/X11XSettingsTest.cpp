// The icon theme a desktop's settings daemon names through XSETTINGS: the binary format read
// in either byte order, and the X11 backend finding the daemon by its selection.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "X11Fixture.h"
#include "display/XSettings.h"

namespace {

// XSETTINGS bytes as a settings daemon writes them.
class SettingsBytes {
public:
    explicit SettingsBytes(bool msbFirst) : msbFirst(msbFirst) {
        // The header takes twelve bytes: the byte-order mark (1 for most significant byte first, 0
        // for least) with three bytes of padding, a four-byte serial and a four-byte count.
        bytes = std::string(1, char(msbFirst ? 1 : 0)) + std::string(3, '\0');
        Number(7, 4); // serial
        // The count is not known yet, so zero holds its place and its offset, 8, is kept for
        // Counted to write over.
        countAt = bytes.size();
        Number(0, 4);
    }
    SettingsBytes& String(const std::string& name, const std::string& value) {
        Head(1, name);
        Number(uint32_t(value.size()), 4);
        Padded(value);
        return Counted();
    }
    SettingsBytes& Integer(const std::string& name, int32_t value) {
        Head(0, name);
        Number(uint32_t(value), 4);
        return Counted();
    }
    SettingsBytes& Color(const std::string& name) {
        Head(2, name);
        // A color is four 16-bit channels with no length field, so a reader has to know the type
        // to get past it.
        bytes += std::string(8, '\x7f');
        return Counted();
    }
    const std::string& Get() const { return bytes; }

private:
    // Appends the low `size` bytes of `value` in the chosen order: 400 (0x190) in four bytes is 90
    // 01 00 00, or 00 00 01 90 with the most significant byte first.
    void Number(uint32_t value, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            size_t shift = 8 * (msbFirst ? size - 1 - i : i);
            bytes += char((value >> shift) & 0xff);
        }
    }
    // Fills up to a multiple of four. The outer remainder matters when the text already fits:
    // "Papirus" gets one zero byte, "abcd" none. The length written before the text leaves the
    // padding out.
    void Padded(const std::string& text) {
        bytes += text;
        bytes += std::string((4 - text.size() % 4) % 4, '\0');
    }
    void Head(uint8_t type, const std::string& name) {
        bytes += char(type);
        bytes += '\0';
        Number(uint32_t(name.size()), 2);
        Padded(name);
        Number(1, 4); // serial of the last change
    }
    // Rewrites the count in the header after every setting, so the bytes form a complete list at
    // whatever point the chain of calls stops.
    SettingsBytes& Counted() {
        ++settings;
        for (size_t i = 0; i < 4; ++i)
            bytes[countAt + i] = char((settings >> 8 * (msbFirst ? 3 - i : i)) & 0xff);
        return *this;
    }

    bool msbFirst;
    std::string bytes;
    size_t countAt = 0;
    uint32_t settings = 0;
};

// The icon theme comes last, behind an integer, a color and another string, so a reader finds it
// only by stepping over each kind by its right size. Its padded value is the last eight bytes, and
// cutting six off leaves "Pa" where the length promises seven.
std::string Busy(bool msbFirst) {
    return SettingsBytes(msbFirst)
        .Integer("Net/DoubleClickTime", 400)
        .Color("Gtk/Color")
        .String("Gtk/FontName", "Sans 10")
        .String("Net/IconThemeName", "Papirus")
        .Get();
}

TEST(XSettings, FindsTheIconThemeInEitherByteOrder) {
    const std::string busy = Busy(false);
    std::string unknownType = busy;
    // Offset 12 is the first byte after the header. The theme further on is intact, but the size
    // of a type 9 value is unknown, so nothing behind it can be located.
    unknownType[12] = 9; // the first setting's type
    const struct {
        const char* what;
        std::string data;
        std::optional<std::string> theme;
    } cases[] = {
        {"little-endian, behind other kinds of setting", busy, "Papirus"},
        {"big-endian", Busy(true), "Papirus"},
        {"a name whose length is a multiple of four",
         SettingsBytes(false).String("Net/IconThemeName", "abcd").Get(), "abcd"},
        {"not there", SettingsBytes(false).String("Gtk/FontName", "Sans").Get(), std::nullopt},
        {"an integer of that name", SettingsBytes(false).Integer("Net/IconThemeName", 3).Get(),
         std::nullopt},
        {"cut short inside the value", busy.substr(0, busy.size() - 6), std::nullopt},
        {"a type of unknown size before it", unknownType, std::nullopt},
        {"no data", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::FindXSettingString(c.data, os::XSETTING_ICON_THEME), c.theme) << c.what;
}

// The 0 asks the server to create the atom when it does not exist yet, as no settings daemon may
// have named it before this test.
xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

TEST_F(X11DisplayTest, TheIconThemeComesFromTheSettingsDaemon) {
    EXPECT_EQ(os::X11Display(server->GetDisplay().c_str()).GetIconThemeName(), "");

    // A daemon of the test's own: a window owning the screen's selection, holding the list.
    xcb_connection_t* c = probe->Get();
    xcb_window_t daemon = xcb_generate_id(c);
    // The window is never mapped; it only carries the property and the selection. An input-only
    // window must have zero depth and border.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, daemon, probe->GetRoot(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_atom_t settings = Intern(c, "_XSETTINGS_SETTINGS");
    const std::string bytes = Busy(false);
    // Format 8 keeps the server from swapping bytes, since the data states its own byte order. The
    // property is in place before the selection is taken, so whoever finds the owner also finds
    // the list.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, daemon, settings, settings, 8,
                        uint32_t(bytes.size()), bytes.data());
    xcb_set_selection_owner(c, daemon, Intern(c, "_XSETTINGS_S0"), XCB_CURRENT_TIME);
    // The display below uses another connection, and the server keeps no order between
    // connections. The round trip makes sure the requests above have been carried out first.
    probe->Sync();
    EXPECT_EQ(os::X11Display(server->GetDisplay().c_str()).GetIconThemeName(), "Papirus");

    // The server drops a selection when its owner window is destroyed, so the next display finds
    // no daemon again.
    xcb_destroy_window(c, daemon);
    probe->Sync();
    EXPECT_EQ(os::X11Display(server->GetDisplay().c_str()).GetIconThemeName(), "");
}

} // namespace
