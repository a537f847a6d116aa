// dawnrun speaks the user's language through the build tree's catalogues, and exactly its
// English texts in the C locale.
#include <cstdlib>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "launch/ListFile.h"

namespace {

// Runs check and a mistyped list command once with German and once with English settings and
// compares the texts. Each case supplies the environment, which SetUp puts in place before the
// program starts, and the words expected back.
struct LanguageCase {
    const char* language; // LANGUAGE, or nullptr for none
    const char* locale;   // LC_ALL
    const char* keyWord;  // "key" in the check lines
    const char* usage;
};

class CliLanguage : public testing::TestWithParam<LanguageCase> {
protected:
    void SetUp() override {
        unsetenv("LANG");
        // A null language has to mean unset, since a value inherited from the caller could choose
        // another catalogue.
        if (GetParam().language)
            setenv("LANGUAGE", GetParam().language, 1);
        else
            unsetenv("LANGUAGE");
        setenv("LC_ALL", GetParam().locale, 1);
    }
    void TearDown() override {
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
    }
    TempHome home;
};

TEST_P(CliLanguage, CheckAndUsageErrorsComeInTheChosenLanguage) {
    SaveList(ListKind::Startup, {{"Gone", home.path + "/nothing", ""}});
    CliResult check = RunCli({"check"}, &home);
    EXPECT_EQ(check.status, 1);
    // The whole output is compared, so check may print nothing but this line.
    EXPECT_EQ(check.out, "startup " + std::string(GetParam().keyWord) + " 0: Gone: " + home.path +
                             "/nothing " +
                             (GetParam().language ? "gibt es nicht\n" : "does not exist\n"));

    // A mistyped option gives status 2, whereas findings of check give 1.
    CliResult wrong = RunCli({"list", "--dryrun"}, &home);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find(GetParam().usage), std::string::npos) << wrong.err;
}

INSTANTIATE_TEST_SUITE_P(Languages, CliLanguage,
                         testing::Values(LanguageCase{"de", "C.UTF-8", "Schlüssel",
                                                      "unbekannte Option --dryrun; Aufruf:"},
                                         LanguageCase{nullptr, "C", "key",
                                                      "unknown option --dryrun; usage:"}));

} // namespace
