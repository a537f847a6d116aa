// A desktop of a test's own: every XDG folder (data, config, their system lists) under the
// test's temporary HOME, XDG_CURRENT_DESKTOP set, and helpers that write desktop entries
// into it. The environment is put back when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "launch/TestSupport.h"

class ScopedEnvironment {
public:
    ~ScopedEnvironment() {
        for (const auto& [name, old] : saved) {
            if (old)
                setenv(name.c_str(), old->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value) {
        Remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Remember(name);
        unsetenv(name.c_str());
    }

private:
    void Remember(const std::string& name) {
        if (saved.count(name))
            return;
        const char* old = getenv(name.c_str());
        saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved;
};

class DesktopWorld {
public:
    DesktopWorld() {
        for (const std::string& folder :
             {DataHome(), SystemData(), ConfigHome(), SystemConfig(), SecondSystemConfig()})
            std::filesystem::create_directories(folder);
        environment.Set("XDG_DATA_HOME", DataHome());
        environment.Set("XDG_DATA_DIRS", SystemData());
        environment.Set("XDG_CONFIG_HOME", ConfigHome());
        environment.Set("XDG_CONFIG_DIRS", SystemConfig() + ":" + SecondSystemConfig());
        environment.Set("XDG_CURRENT_DESKTOP", "Dawnrun");
        environment.Unset("LANGUAGE");
        environment.Set("LC_ALL", "C.UTF-8");
        // GIO must not go looking for a session bus or modules of the machine.
        environment.Set("GIO_USE_VFS", "local");
        environment.Set("GIO_MODULE_DIR", home.path + "/no-gio-modules");
    }

    std::string DataHome() const { return home.path + "/.local/share"; }
    std::string SystemData() const { return home.path + "/system/share"; }
    std::string ConfigHome() const { return home.path + "/.config"; }
    std::string SystemConfig() const { return home.path + "/system/etc-xdg"; }
    std::string SecondSystemConfig() const { return home.path + "/system/etc-xdg-2"; }

    // [Desktop Entry] with Type=Application and these lines, in `folder`/`name`.
    std::string WriteEntry(const std::string& folder, const std::string& name,
                           const std::string& lines) const {
        std::filesystem::create_directories(folder);
        std::string path = folder + "/" + name;
        WriteFile(path, "[Desktop Entry]\nType=Application\n" + lines);
        return path;
    }
    std::string WriteApplication(const std::string& name, const std::string& lines) const {
        return WriteEntry(SystemData() + "/applications", name, lines);
    }

    TempHome home;
    ScopedEnvironment environment;
};
