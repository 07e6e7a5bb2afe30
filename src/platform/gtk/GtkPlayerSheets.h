#pragma once

#include <webkit/webkit.h>

namespace vx {

// VX Player's dialogs over its windows and its one menu.

// The window menu: Hide and Full Screen, the edit commands, and the three zoom steps, as actions
// of the "win" group of each player window.
GMenuModel* playerMenuModel();

// The keys of those actions, set on the application.
void installPlayerAccelerators(GtkApplication* application);

// The sign-in sheet for a site that asks for a user name and password: a modal dialog that answers
// `request` with the fields (kept for good when "Remember this password" is on, else for this
// run) or cancels it.
void showSignInSheet(GtkWindow* parent, WebKitAuthenticationRequest* request);

// The desktop's file chooser for a page's file field, answering `request` with the chosen files
// or cancelling it.
void showFileChooser(GtkWindow* parent, WebKitFileChooserRequest* request);

// Asks whether a site may use the camera or microphone: Allow or Don't Allow.
void showMediaPermission(GtkWindow* parent, WebKitPermissionRequest* request);

}  // namespace vx
