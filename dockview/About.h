// What the About box and the web-site command show: the plug-in's name and version, its
// author and where its web page lives. Kept here so a change of address or author touches
// one place.
#pragma once

namespace about {

constexpr const char* NAME = "Dawnrun";
constexpr const char* VERSION = "0.3";
constexpr const char* AUTHOR = "The Dawnrun developers";
constexpr const char* WEBSITE_BASE = "https://dawnrun.example.org/";
constexpr const char* WEBSITE_PAGE = "index.php?id=Dawnrun";

} // namespace about
