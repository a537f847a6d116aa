// Menus: items as data, and the pop-up: opening, choosing, closing, keys, the grab.
#include "MenuTestSupport.h"

#include "gui/DoubleClick.h"
#include "gui/Menu.h"
#include "gui/MenuWindow.h"

namespace os::test {
namespace {

using ::testing::ElementsAre;

TEST(MenuItems, HoldLabelsAndMessagesInOrder) {
    Menu menu({0, 0, 10, 10}, "", ITEMS_IN_COLUMN);
    EXPECT_TRUE(menu.AddItem("First", new Message(1)));
    EXPECT_TRUE(menu.AddItem(new MenuSeparator));
    EXPECT_TRUE(menu.AddItem(new MenuItem("Zero", new Message(0)), 0));
    ASSERT_EQ(menu.GetItemCount(), 3);
    EXPECT_EQ(menu.GetItemAt(0)->GetLabel(), "Zero");
    EXPECT_EQ(menu.GetItemAt(1)->GetMessage()->GetCode(), 1);
    EXPECT_TRUE(menu.GetItemAt(2)->IsSeparator());
    EXPECT_EQ(menu.GetItemAt(3), nullptr);
    EXPECT_EQ(menu.FindItem("First"), menu.GetItemAt(1));
    EXPECT_EQ(menu.GetItemAt(1)->GetSuperMenu(), &menu);
    MenuItem* removed = menu.RemoveItem(0);
    EXPECT_EQ(removed->GetSuperMenu(), nullptr);
    EXPECT_EQ(menu.IndexOf(removed), -1);
    delete removed;
}

TEST(MenuItems, AnItemPastTheEndIsRefusedAndStaysTheCallers) {
    Menu menu({0, 0, 10, 10}, "", ITEMS_IN_COLUMN);
    MenuItem item("Late", new Message(3));
    EXPECT_FALSE(menu.AddItem(&item, 1));
    EXPECT_FALSE(menu.AddItem(nullptr));
    EXPECT_EQ(menu.GetItemCount(), 0);
}

class MenuTest : public MenuHostTest {
protected:
    void SetUp() override {
        MenuHostTest::SetUp();
        menu = std::make_unique<Menu>(Rect(0, 0, 10, 10), "", ITEMS_IN_COLUMN, 7, 0x17);
        menu->AddItem("Website...", new Message(0));
        menu->AddItem("About...", new Message(1));
        menu->AddItem(new MenuSeparator);
        menu->AddItem("Settings...", new Message(3));
        menu->SetTargetForItems(target);
    }
    std::vector<int> Codes() {
        Idle();
        LooperLock locked(host);
        return target->codes;
    }
    // Opens the menu and waits until it holds the grab.
    Window* OpenAt(const Point& where) {
        menu->Open(where);
        Idle();
        EXPECT_TRUE(menu->IsOpen());
        return menu->GetPopup();
    }
    Rect PopupFrame() {
        Window* popup = menu->GetPopup();
        return popup ? display->GetSurfaceFrame(popup->GetSurface()) : Rect();
    }
    // The screen point in the middle of item `index` of the open menu.
    Point ItemCentre(int index) {
        Rect frame = PopupFrame();
        float itemHeight =
            (frame.Height() + 1 - 2 * MenuView::BORDER - MenuView::SEPARATOR_HEIGHT) / 3;
        float top = frame.top + MenuView::BORDER;
        for (int i = 0; i < index; ++i)
            top += i == 2 ? MenuView::SEPARATOR_HEIGHT : itemHeight;
        return {frame.left + 20, top + itemHeight / 2};
    }

    // The screen point in the middle of the separator, the third row.
    Point SeparatorCentre() {
        Point below = ItemCentre(3);
        float halfItem = ItemCentre(0).y - PopupFrame().top - MenuView::BORDER;
        return {below.x, below.y - halfItem - MenuView::SEPARATOR_HEIGHT / 2};
    }
};

TEST_F(MenuTest, OpensAtThePointAboveEverythingAndGrabs) {
    Window* popup = OpenAt({300, 200});
    ASSERT_NE(popup, nullptr);
    Rect frame = PopupFrame();
    EXPECT_EQ(frame.LeftTop(), Point(300, 200));
    EXPECT_GE(frame.Width() + 1, MenuView::MIN_WIDTH);
    EXPECT_EQ(display->GetGrab(), popup->GetSurface());
    EXPECT_EQ(display->GetStacking().back(), popup->GetSurface());
    EXPECT_EQ(display->GetSurfaceParams(popup->GetSurface()).flags & SURFACE_KIND_MASK,
              SURFACE_POPUP);
    EXPECT_NE(Desktop::Get().GetActiveWindow(), popup); // pop-ups never take the focus
}

TEST_F(MenuTest, AClickOnAnItemClosesTheMenuAndSendsItsMessageToTheTarget) {
    OpenAt({300, 200});
    display->Click(ItemCentre(1));
    EXPECT_THAT(Codes(), ElementsAre(1));
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(display->GetGrab(), 0u);
    LooperLock locked(host);
    EXPECT_EQ(target->thread, host->GetThread());
}

TEST_F(MenuTest, TheReleaseOfTheOpeningPressChoosesNothing) {
    display->MovePointer({300, 200});
    display->PressButton(MOUSE_BUT_PRIMARY);
    OpenAt({300, 200});
    display->ReleaseButton(MOUSE_BUT_PRIMARY);
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(menu->IsOpen());
    // Dragging onto another item and releasing there chooses it.
    display->PressButton(MOUSE_BUT_PRIMARY);
    display->MovePointer(ItemCentre(3));
    display->ReleaseButton(MOUSE_BUT_PRIMARY);
    EXPECT_THAT(Codes(), ElementsAre(3));
}

TEST_F(MenuTest, TheReleaseOfTheOpeningPressChoosesOnlyAfterARealDragOntoAnItem) {
    // The menu opens with its corner under the press, so a hand that wobbles by a pixel
    // lands on the first item; only a drag beyond the double-click distance chooses.
    constexpr int SEPARATOR = 2;
    const Point opened(300, 200);
    struct Move {
        Point offset;  // from the opening point, or from the centre of `item`
        int item = -1; // -1: from the opening point
    };
    const struct {
        const char* what;
        std::vector<Move> moves; // the release comes at the last one
        std::vector<int> chosen;
    } cases[] = {
        {"a wobble onto the first item", {{{1, 1}}}, {}},
        {"a wobble at the double-click distance", {{{DOUBLE_CLICK_DISTANCE, 2}}}, {}},
        {"a drag within the item the wobble entered", {{{1, 1}}, {{40, 3}}}, {}},
        {"a drag onto the second item", {{{20, 3}}, {{0, 0}, 1}}, {1}},
        {"a drag away and back onto the first item", {{{0, 0}, 1}, {{0, 0}, 0}}, {0}},
        {"a drag onto the separator", {{{0, 0}, 1}, {{0, 0}, SEPARATOR}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        display->MovePointer(opened);
        display->PressButton(MOUSE_BUT_PRIMARY);
        OpenAt(opened);
        for (const Move& move : c.moves) {
            Point from = opened;
            if (move.item == SEPARATOR)
                from = SeparatorCentre();
            else if (move.item >= 0)
                from = ItemCentre(move.item);
            display->MovePointer(from + move.offset);
        }
        display->ReleaseButton(MOUSE_BUT_PRIMARY);
        EXPECT_EQ(Codes(), c.chosen);
        EXPECT_EQ(menu->IsOpen(), c.chosen.empty());
        menu->Close();
        Idle();
        LooperLock locked(host);
        target->codes.clear();
    }
}

TEST_F(MenuTest, AClickOutsideOrEscapeClosesWithoutChoosing) {
    OpenAt({300, 200});
    display->Click({900, 700});
    EXPECT_TRUE(Codes().empty());
    EXPECT_FALSE(menu->IsOpen());

    OpenAt({300, 200});
    display->PressKey(KEY_ESCAPE);
    EXPECT_TRUE(Codes().empty());
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(MenuTest, KeysMoveOverSeparatorsAndEnterChooses) {
    OpenAt({300, 200});
    for (const char* key : {KEY_DOWN, KEY_DOWN, KEY_DOWN}) // Website, About, Settings
        display->PressKey(key);
    display->PressKey(KEY_UP);
    display->PressKey(KEY_UP);
    display->PressKey(KEY_UP); // wraps to the last item
    display->PressKey(KEY_ENTER);
    EXPECT_THAT(Codes(), ElementsAre(3));
}

TEST_F(MenuTest, TheItemUnderThePointerIsHighlighted) {
    Window* popup = OpenAt({300, 200});
    surface_id surface = popup->GetSurface();
    Point about = ItemCentre(1);
    Point inside{3, about.y - 200}; // left margin of the item, in the pop-up
    auto pixel = [&] {
        auto shot = display->Screenshot(surface);
        return PixelAt(*shot, int(inside.x), int(inside.y));
    };
    EXPECT_EQ(pixel(), Pixel(get_default_color(COL_MENU_BACKGROUND)));
    display->MovePointer(about);
    Idle();
    EXPECT_EQ(pixel(), Pixel(get_default_color(COL_SEL_MENU_BACKGROUND)));
    display->MovePointer({900, 700}); // off the menu: no item is highlighted
    Idle();
    EXPECT_EQ(pixel(), Pixel(get_default_color(COL_MENU_BACKGROUND)));
    EXPECT_EQ(PixelAt(*display->Screenshot(surface), 0, 0), Pixel(get_default_color(COL_SHADOW)));
}

TEST_F(MenuTest, ClickingASeparatorChoosesNothing) {
    OpenAt({300, 200});
    Point onSeparator = ItemCentre(2);
    onSeparator.y = ItemCentre(1).y + (ItemCentre(3).y - ItemCentre(1).y) / 2;
    display->Click(onSeparator);
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(menu->IsOpen());
}

TEST_F(MenuTest, ChooseDoesWhatAClickDoes) {
    OpenAt({300, 200});
    menu->Choose(menu->FindItem("Website..."));
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_THAT(Codes(), ElementsAre(0));
    Idle();
    EXPECT_EQ(display->GetGrab(), 0u);
}

TEST_F(MenuTest, KeptOnScreenNearTheEdges) {
    OpenAt({1275, 795});
    Rect frame = PopupFrame();
    EXPECT_EQ(frame.right, 1279);
    EXPECT_EQ(frame.bottom, 799);
    EXPECT_LT(frame.left, 1275);
}

TEST_F(MenuTest, AnEmptyMenuOpensAsASmallPopup) {
    Menu empty({0, 0, 10, 10}, "", ITEMS_IN_COLUMN);
    empty.Open({100, 100});
    Idle();
    ASSERT_TRUE(empty.IsOpen());
    Rect frame = display->GetSurfaceFrame(empty.GetPopup()->GetSurface());
    EXPECT_GT(frame.Width(), 0);
    EXPECT_GT(frame.Height(), 0);
    display->Click({500, 500});
    Idle();
    EXPECT_FALSE(empty.IsOpen());
}

TEST_F(MenuTest, TheGrabIsRetriedWhileAnotherClientHoldsIt) {
    display->SetForeignGrab(true);
    Window* popup = OpenAt({300, 200});
    EXPECT_EQ(display->GetGrab(), 0u);
    display->SetForeignGrab(false);
    EXPECT_TRUE(menu->IsOpen());
    // A later retry takes it.
    EXPECT_TRUE(display->WaitForGrab(popup->GetSurface(), 5000000));
    display->Click({900, 700});
    Idle();
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(MenuTest, AMenuThatNeverGetsTheGrabClosesItself) {
    display->SetForeignGrab(true);
    menu->Open({300, 200});
    Window* popup = menu->GetPopup();
    ASSERT_NE(popup, nullptr);
    surface_id surface = popup->GetSurface();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(display->WaitUntilDestroyed(surface, 10000000));
    ::testing::internal::GetCapturedStderr();
    display->SetForeignGrab(false);
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(MenuTest, DeletingAnOpenMenuClosesIt) {
    OpenAt({300, 200});
    menu.reset();
    Idle();
    EXPECT_EQ(display->GetGrab(), 0u);
    EXPECT_EQ(Desktop::Get().FindWindow("menu"), nullptr);
}

} // namespace
} // namespace os::test

namespace os::test {
namespace {

// Opens its menu from MouseDown, as the dock icon does, and hears the item's message.
class MenuButton : public RecordingView {
public:
    MenuButton() : RecordingView({0, 0, 23, 23}, "button") {
        menu.AddItem("Run", new Message(42));
        menu.AddItem("Quit", new Message(43));
    }
    void AttachedToWindow() override { menu.SetTargetForItems(this); }
    void MouseDown(const Point& position, uint32_t buttons) override {
        RecordingView::MouseDown(position, buttons);
        menu.Open(ConvertToScreen(position));
    }
    void HandleMessage(Message* message) override { codes.push_back(message->GetCode()); }
    Menu menu{Rect(0, 0, 10, 10), "", ITEMS_IN_COLUMN};
    std::vector<int> codes;
};

TEST_F(GuiTest, AMenuOpenedFromAPressTakesThePointerAndItsItemReachesTheView) {
    Window* dock = Open({200, 776, 299, 799}, "dock", WND_DOCK | WND_NO_BORDER);
    auto* button = new MenuButton;
    dock->AddChild(button);
    Show(dock);
    display->Click({210, 780});
    Idle();
    ASSERT_TRUE(button->menu.IsOpen());
    Rect frame = display->GetSurfaceFrame(button->menu.GetPopup()->GetSurface());
    EXPECT_EQ(frame.bottom, 799); // shifted up to stay on screen
    // The press's own release went to the menu and chose nothing; the view was told that
    // it lost the pointer, so it does not hold it any more.
    display->MovePointer({250, 790});
    Idle();
    std::vector<std::string> events;
    {
        LooperLock locked(dock);
        EXPECT_TRUE(button->codes.empty());
        events = button->TakeEvents();
    }
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1], "down 1 (10,4)");
    EXPECT_EQ(events.back(), "move 2 (10,4) b0");
    display->Click({frame.left + 10, frame.bottom - 5}); // the last item
    Idle();
    {
        LooperLock locked(dock);
        EXPECT_EQ(button->codes, std::vector<int>{43});
    }
    // With the menu gone, moves over the icon are ordinary hover moves again.
    display->MovePointer({211, 781});
    Idle();
    LooperLock locked(dock);
    EXPECT_EQ(button->TakeEvents().back(), "move 0 (11,5) b0");
}

TEST_F(GuiTest, TheSecondPressOfADoubleClickGoesBackToWhatOpenedTheMenu) {
    // The dock icon runs "sync" on a double press; its menu, open under the pointer after
    // the first press, must not swallow the second.
    Window* dock = Open({200, 776, 299, 799}, "dock", WND_DOCK | WND_NO_BORDER);
    auto* button = new MenuButton;
    dock->AddChild(button);
    Show(dock);
    display->Click({210, 780});
    Idle();
    ASSERT_TRUE(button->menu.IsOpen());
    {
        LooperLock locked(dock);
        button->TakeEvents();
    }
    display->Click({211, 781});
    Idle();
    std::vector<std::string> events;
    {
        LooperLock locked(dock);
        events = button->TakeEvents();
        EXPECT_TRUE(button->codes.empty()) << "the second press chose an item";
    }
    EXPECT_NE(std::find(events.begin(), events.end(), "down 1 (11,5)"), events.end())
        << "the view did not get the second press";
    // The view opened its menu again from that press, as a press on it does.
    EXPECT_TRUE(button->menu.IsOpen());
}

} // namespace
} // namespace os::test
