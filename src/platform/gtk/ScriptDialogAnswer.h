#pragma once

#include <webkit/webkit.h>

#include <optional>
#include <string>

#include "core/MainQueue.h"

namespace vx {

// Holds a page's alert, confirm or prompt open until it is answered once; a dialog dropped
// unanswered closes with the engine's defaults (not confirmed, no text). Main thread only.
class ScriptDialogAnswer {
public:
    ScriptDialogAnswer(WebKitScriptDialog* dialog, const MainQueue& queue);
    ~ScriptDialogAnswer();
    ScriptDialogAnswer(const ScriptDialogAnswer&) = delete;
    ScriptDialogAnswer& operator=(const ScriptDialogAnswer&) = delete;

    void close();
    void confirm(bool confirmed);
    // No text is the prompt's cancel; the empty text is an answer.
    void prompt(std::optional<std::string> text);

private:
    WebKitScriptDialog* dialog_;
    const MainQueue& queue_;
    bool answered_ = false;
};

}  // namespace vx
