// The view's life: construction with its two menus, attach and detach, the preferred size,
// and the quick launch of one entry.
#include "dockview/DockDawnrun.h"
#include "core/Log.h"
#include "core/Translation.h"

#include <chrono>
#include <filesystem>

#include "desktop/EntryIcon.h"
#include "desktop/IconTheme.h"
#include "dock/DockPlugin.h"
#include "dockview/Commands.h"
#include "graphics/IconImage.h"
#include "gui/Desktop.h"
#include "gui/Window.h"
#include "launch/CheckedList.h"
#include "launch/DawnrunLooper.h"
#include "launch/ListFile.h"
#include "launch/Process.h"
#include "launch/RecordWriter.h"
#include "launch/RunRecorder.h"
#include "launch/StartupRun.h"
#include "storage/File.h"
#include "storage/FileWatch.h"
#include "storage/Resources.h"

namespace {

constexpr const char* ICON_RESOURCE = "icon24x24.png";
// The same icon with twice the pixels each way, for desktops that draw everything larger.
constexpr const char* LARGE_ICON_RESOURCE = "icon48x48.png";
constexpr float LARGE_ICON_SCALE = 2.0f;
// The view follows the strip's top-left corner and paints itself over a cleared background.
constexpr uint32_t VIEW_RESIZE_MASK = os::FOLLOW_LEFT | os::FOLLOW_TOP;
constexpr uint32_t VIEW_FLAGS = os::WID_WILL_DRAW | os::WID_CLEAR_BACKGROUND;
// The numbers the plug-in has always passed: the framework's names must keep them.
static_assert(VIEW_RESIZE_MASK == 5);
static_assert(VIEW_FLAGS == 0x14);
constexpr uint32_t MENU_RESIZE_MASK = os::FOLLOW_LEFT | os::FOLLOW_RIGHT | os::FOLLOW_TOP;
constexpr uint32_t MENU_FLAGS = os::WID_FULL_UPDATE_ON_H_RESIZE | os::WID_FULL_UPDATE_ON_V_RESIZE |
                                os::WID_WILL_DRAW | os::WID_CLEAR_BACKGROUND;
constexpr uint32_t ICON_BITMAP_FLAGS = os::BITMAP_DRAWABLE;
static_assert(MENU_RESIZE_MASK == 7);
static_assert(MENU_FLAGS == 0x17);
static_assert(ICON_BITMAP_FLAGS == 2);
// What the view reports before it has an icon: the icon's designed size, so the Dock keeps a
// place of the right size for it.
constexpr os::Point ICON_SIZE{24.0f, 24.0f};

// What a quick launch starts: the entry under the key or, for a chosen item, the entry its
// label names: under the key while it still is, else under the first key that holds it.
std::optional<LaunchEntry> EntryToStart(const ListFile& list, const os::String& key,
                                        const std::optional<os::String>& label) {
    const LaunchEntry entry = list.Get(key);
    if (!label || entry.name == *label)
        return entry.name.empty() ? std::nullopt : std::optional(entry);
    for (int other = 0; other < QUICK_LAUNCH_KEYS; ++other) {
        if (list.Get(other).name == *label)
            return list.Get(other);
    }
    return std::nullopt;
}

} // namespace

DockDawnrun::DockDawnrun(os::DockPlugin* plugin, os::Looper* dockLooper)
    : os::View(os::Rect(), "dawnrun", VIEW_RESIZE_MASK, VIEW_FLAGS), plugin(plugin),
      dockLooper(dockLooper), quickList(std::make_unique<CheckedList>(ListKind::QuickLaunch)) {
    BuildMainMenu();
    SetQuickMenu();
}

DockDawnrun::~DockDawnrun() {
    watch.reset(); // no message may arrive for a view that is going
    launches.reset();
    // The Dock ends without running the exit handlers, which would write what is queued.
    FlushRecord();
}

namespace {

// The theme the display's settings name; none before the desktop is there.
std::string DisplayIconTheme() {
    if (!os::Desktop::IsInitialized())
        return "";
    return os::Desktop::Get().GetBackend()->GetIconThemeName().str();
}

// The entry's icon at `size` pixels, or null when the theme has none for it.
std::unique_ptr<os::BitmapImage> LoadEntryIcon(const LaunchEntry& entry, IconTheme& theme,
                                               int size) {
    std::string name = EntryIconName(entry);
    if (name.empty())
        return nullptr;
    std::optional<std::string> file = theme.Find(name, size);
    return file ? os::LoadIconImage(*file, size) : nullptr;
}

} // namespace

std::unique_ptr<os::Menu> DockDawnrun::NewMenu() {
    return std::make_unique<os::Menu>(os::Rect(0, 0, 10, 10), "", os::ITEMS_IN_COLUMN,
                                      MENU_RESIZE_MASK, MENU_FLAGS);
}

void DockDawnrun::BuildMainMenu() {
    mainMenu = NewMenu();
    auto add = [this](const char* label, int32_t code) {
        mainMenu->AddItem(os::Tr(label), new os::Message(code), "", nullptr);
    };
    add(OS_TEXT("Website..."), ID_WEBSITE);
    add(OS_TEXT("About..."), ID_ABOUT);
    mainMenu->AddItem(new os::MenuSeparator());
    add(OS_TEXT("Dawnrun:"), ID_HEADING);
    add(OS_TEXT("Settings..."), ID_STARTUP_SETTINGS);
    add(OS_TEXT("Launch all apps..."), ID_LAUNCH_ALL);
    mainMenu->AddItem(new os::MenuSeparator());
    add(OS_TEXT("QuickLaunch:"), ID_HEADING);
    add(OS_TEXT("Settings..."), ID_QUICK_SETTINGS);
    add(OS_TEXT("Force reload..."), ID_FORCE_RELOAD);
}

void DockDawnrun::SetQuickMenu() {
    // The new menu replaces the old one first, so a list that cannot be read leaves an empty
    // menu, never the stale one.
    quickMenu = NewMenu();
    quickMenu->SetNumberKeys(true); // 1 starts the first entry shown, 0 the tenth
    quickMenuStale = false;
    quickNames.assign(QUICK_LAUNCH_KEYS, os::String());
    std::vector<std::unique_ptr<os::BitmapImage>> icons;
    // Read afresh with the menu: an application installed since brings its icon.
    IconTheme theme(ConfiguredIconThemeName(DisplayIconTheme()), IconBaseFolders());
    // A missing or unreadable list is an empty menu.
    if (std::optional<ListFile> list = ListFile::LoadOrTell(ListKind::QuickLaunch)) {
        for (int key = 0; key < QUICK_LAUNCH_KEYS; ++key) {
            LaunchEntry entry = list->Get(key);
            if (entry.name.empty())
                continue;
            quickNames[size_t(key)] = entry.name;
            auto* message = new os::Message(ID_QUICK_LAUNCH_0 + key);
            message->AddString(QUICK_ITEM_LABEL, entry.name);
            icons.push_back(LoadEntryIcon(entry, theme, quickMenu->GetImageSize()));
            quickMenu->AddItem(entry.name, message, "", icons.back().get());
        }
    }
    quickIcons.swap(icons);
    // Attached, the view targets its items itself; the constructor's menu gets it at attach,
    // and the attach tells the Dock its entries.
    if (GetWindow()) {
        quickMenu->SetTargetForItems(this);
        PublishState(false);
    }
}

void DockDawnrun::QuickLaunch(const os::String& key, const std::optional<os::String>& label,
                              bool clicked) {
    const CheckedList::Look& look = quickList->Current();
    if (look.untrusted) {
        os::Log(os::LogLevel::Error, "Dawnrun", "not starting from the quick-launch list: %s",
                look.untrusted->c_str());
        return;
    }
    // A missing list starts nothing, silently.
    if (!look.list)
        return;
    if (std::optional<LaunchEntry> entry = EntryToStart(*look.list, key, label)) {
        const EntryStart* prepared = FindEntryStart(look.starts, *entry);
        if (clicked && launches)
            StartClickedLaunch(key, *entry, prepared);
        else
            StartQuickLaunch(key, *entry, "dock", {}, {}, nullptr, prepared);
    }
}

void DockDawnrun::StartClickedLaunch(const os::String& key, const LaunchEntry& entry,
                                     const EntryStart* prepared) {
    const EntryIdentity identity = IdentifyEntry(entry);
    os::LaunchFeedbackRequest request;
    request.name = entry.name;
    request.icon = identity.icon;
    request.binary = std::filesystem::path(entry.path.str()).filename().string();
    request.wmClass = identity.wmClass;
    request.appId = identity.appId;
    request.surface = GetWindow()->GetSurface();
    std::unique_ptr<os::LaunchFeedback> feedback =
        os::Desktop::Get().GetBackend()->BeginLaunchFeedback(request);
    // Made before the start, so that a window shown at once is not missed.
    std::unique_ptr<ReadinessCondition> window;
    if (std::shared_ptr<WindowWatcher> watcher = GetWindowWatcher()) {
        RunStep step;
        step.entry = entry;
        step.entry.options.timeoutSeconds = LAUNCH_FEEDBACK_SECONDS;
        window = watcher->WatchForWindow(step);
    }
    EnvironmentSettings settings;
    if (feedback)
        settings = feedback->GetEnvironment();
    pid_t pid = StartQuickLaunch(key, entry, "dock", {}, settings, nullptr, prepared);
    if (pid < 0)
        return; // the feedback ends with it
    if (window)
        window->Started(pid);
    launches->Follow(pid, std::move(feedback), std::move(window));
    RepaintAll();
}

void DockDawnrun::QuickListChanged() {
    if (watch && !watch->TakeChanges().empty())
        quickMenuStale = true;
    // An open menu stays as the user sees it; its choice is checked by label when it comes.
    if (quickMenuStale && !quickMenu->IsOpen())
        SetQuickMenu();
}

void DockDawnrun::StartStartupRun() {
    startupLooper = ::StartStartupRun();
    PublishState(true);
}

void DockDawnrun::PublishState(bool withRunStart) {
    if (!dockLooper)
        return;
    os::Message state(os::DOCK_PLUGIN_STATE);
    state.AddPointer("plugin", plugin);
    state.AddString(os::DOCK_STATE_STARTUP_LIST, ListFilePath(ListKind::Startup).value_or(""));
    state.AddString(os::DOCK_STATE_QUICK_LIST, ListFilePath(ListKind::QuickLaunch).value_or(""));
    for (const os::String& name : quickNames)
        state.AddString(os::DOCK_STATE_QUICK_ENTRIES, name);
    if (withRunStart) {
        auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        state.AddInt64(os::DOCK_STATE_LAST_RUN_STARTED,
                       std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
    }
    // Not waiting for room: the window's thread must not wait on the Dock's looper, which
    // may be waiting on this window.
    dockLooper->PostMessage(state, nullptr, nullptr, 0);
}

void DockDawnrun::AttachedToWindow() {
    StartStartupRun();
    // Without a watch the menu is rebuilt only by "Force reload...".
    watch = WatchListFile(ListKind::QuickLaunch, os::Messenger(this), ID_QUICK_LIST_CHANGED);
    launches = std::make_unique<LaunchWatch>(os::Messenger(this), ID_LAUNCH_SETTLED);
    // The list may have changed while the view was off the strip.
    SetQuickMenu();
    // Targeted before the icon is read, so that a plug-in file whose icon cannot be read
    // still leaves working menus behind the error.
    mainMenu->SetTargetForItems(this);
    quickMenu->SetTargetForItems(this);
    LoadIcon();
    os::View::AttachedToWindow();
}

void DockDawnrun::LoadIcon() {
    // The file, its archive and the stream are needed only while the icon is decoded.
    os::File resourceFile(os::String(plugin->GetPath()), O_RDONLY);
    os::Resources archive(&resourceFile);
    iconScale = 1.0f;
    icon.reset();
    if (GetWindow()->GetScale().GetFactor() > 1.0) {
        icon = ReadIcon(archive, LARGE_ICON_RESOURCE);
        if (icon && icon->GetSize().x > 0 && icon->GetSize().y > 0)
            iconScale = LARGE_ICON_SCALE;
        else
            icon.reset();
    }
    if (!icon)
        icon = ReadIcon(archive, ICON_RESOURCE);
    // The editors, requesters and the About box show it in their title bars.
    if (icon && icon->GetBitmap())
        os::Desktop::Get().SetApplicationIcon(icon->GetBitmap());
}

std::unique_ptr<os::BitmapImage> DockDawnrun::ReadIcon(os::Resources& archive, const char* name) {
    std::unique_ptr<os::StreamableIO> iconStream(archive.GetResourceStream(name));
    if (!iconStream)
        return nullptr;
    return std::make_unique<os::BitmapImage>(iconStream.get(), ICON_BITMAP_FLAGS);
}

void DockDawnrun::DetachedFromWindow() {
    watch.reset();
    launches.reset(); // ends the feedback of launches still pending
    icon.reset();
    filteredIcon.reset();
    os::View::DetachedFromWindow();
}

os::Point DockDawnrun::GetPreferredSize(bool) const {
    // An icon that could not be decoded is empty; asking for 0 x 0 would take the view, and
    // with it both menus, off the strip.
    if (!icon || icon->GetSize().x <= 0 || icon->GetSize().y <= 0)
        return ICON_SIZE;
    os::Point pixels = icon->GetSize();
    return os::Point(pixels.x / iconScale, pixels.y / iconScale);
}
