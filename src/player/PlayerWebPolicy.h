#pragma once

#include <string>
#include <string_view>

#include "core/Json.h"
#include "platform/PlayerSurface.h"

namespace vx {

// What a player site view does with its pages' navigations, responses, downloads and full-screen
// messages.

// http, https, about, data and blob load in the view; every other scheme is cancelled there.
SiteNavigation navigationFor(std::string_view url);

// Whether a cancelled navigation's address goes to the desktop (mail and telephone links only).
bool opensOutside(std::string_view url);

// A response the engine cannot show, or one whose Content-Disposition begins with "attachment"
// (any case), is downloaded; everything else is shown.
SiteNavigation responseFor(bool canShow, std::string_view contentDisposition);

// The download's file name as one path component: every "/" becomes "_", and an empty name, "."
// or ".." becomes "download"; a name too long for the engine's own name of the file is shortened
// by whole characters.
std::string downloadFileName(std::string_view suggested);

// A full-screen message turns full screen on only when its body is an object whose "on" is true.
bool fullscreenOn(const Json& body);

}  // namespace vx
