#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/MenuBar.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GMenu GMenu;
typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;

namespace vx {

class GtkPlatform;

// The main menu as the application's GMenu menu bar, shown in every application window. Each
// command is an application action; its key becomes the action's accelerator. Commands performed
// by the system act on the focused widget of the active window (a web view's editing commands,
// a text field's clipboard actions) and leave their keys to that widget. Main thread only; shown
// once the application runs.
class GtkMenuBar final : public MenuBar {
public:
    explicit GtkMenuBar(GtkPlatform& platform);
    ~GtkMenuBar() override;
    GtkMenuBar(const GtkMenuBar&) = delete;
    GtkMenuBar& operator=(const GtkMenuBar&) = delete;

    void show(const MenuElement& mainMenu, ActionHandler handler) override;
    void setTitle(const std::string& action, const std::string& title) override;

    // Keeps the menu bar out of `window`, now and whenever the menu is shown again.
    static void leaveOut(GtkWindow* window);

    // GTK's accelerator text for a key ("<Control><Alt>n").
    static std::string accelerator(const KeyShortcut& key);

    struct Signals;

private:
    struct Placed {
        GObjectPtr<GMenu> section;
        int index = 0;
        std::string title;
    };

    void forgetActions(GtkApplication* application);
    void append(GMenu* into, const MenuElement& element, GtkApplication* application);
    void addCommand(GMenu* into, const MenuElement& command, GtkApplication* application);
    void perform(const std::string& action, bool bySystem);

    GtkPlatform& platform_;
    ActionHandler handler_;
    GObjectPtr<GMenu> bar_;
    std::vector<std::string> actions_;
    std::map<std::string, Placed> placed_;
    unsigned long windowAdded_ = 0;
};

}  // namespace vx
