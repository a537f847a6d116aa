// The plug-in's texts come out in the user's language through the catalogues of the build
// tree, and unchanged in English.
#include <clocale>
#include <cstdlib>

#include "core/Translation.h"
#include "plugin/PluginHarness.h"

namespace {

class MainMenuLanguage : public harness::PluginInHost {
protected:
    // Each test runs in a process of its own; the language is put back all the same, so a
    // run of the whole program stays English after this test.
    void TearDown() override {
        harness::PluginInHost::TearDown();
        unsetenv("LANGUAGE");
        std::setlocale(LC_MESSAGES, "C");
    }

    std::vector<os::String> MainLabels() {
        std::vector<os::String> labels;
        os::LooperLock locked(host->GetWindow());
        os::Menu* menu = View()->GetMainMenu();
        for (int i = 0; i < menu->GetItemCount(); ++i)
            labels.push_back(menu->GetItemAt(i)->GetLabel());
        return labels;
    }

    void UseLanguage(const char* language, const char* locale) {
        setenv("LANGUAGE", language, 1);
        setenv("LC_ALL", locale, 1);
        os::UseUserLanguage();
    }
};

TEST_F(MainMenuLanguage, GermanCataloguesTranslateTheMainMenuAndCEnglishKeepsIt) {
    struct Case {
        const char* language;
        const char* locale;
        std::vector<os::String> labels;
    };
    const Case cases[] = {
        {"de",
         "C.UTF-8",
         {"Webseite...", "Über...", "", "Dawnrun:", "Einstellungen...", "Alle Programme starten...",
          "", "Schnellstart:", "Einstellungen...", "Neu laden..."}},
        {"",
         "C",
         {"Website...", "About...", "", "Dawnrun:", "Settings...", "Launch all apps...", "",
          "QuickLaunch:", "Settings...", "Force reload..."}},
    };
    for (const Case& c : cases) {
        UseLanguage(c.language, c.locale);
        Load();
        EXPECT_EQ(MainLabels(), c.labels) << "LANGUAGE=" << c.language;
        host->Shutdown();
        host.reset();
        posted.clear(); // the next host's view is another one
    }
}

} // namespace
