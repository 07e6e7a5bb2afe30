/*
 * Answers a page dialog at most once. `confirm` and `prompt` set their answer and then go through
 * `close`, whose answered flag turns every later call into a no-op. The destructor closes a dialog
 * left unanswered, then drops the reference taken at construction.
 */
#include "platform/gtk/ScriptDialogAnswer.h"

#include "core/ThreadCheck.h"

namespace vx {

ScriptDialogAnswer::ScriptDialogAnswer(WebKitScriptDialog* dialog, const MainQueue& queue)
    : dialog_(webkit_script_dialog_ref(dialog)), queue_(queue) {}

ScriptDialogAnswer::~ScriptDialogAnswer() {
    close();
    webkit_script_dialog_unref(dialog_);
}

void ScriptDialogAnswer::close() {
    VX_MAIN_THREAD_ONLY(queue_);
    if (answered_) return;
    answered_ = true;
    webkit_script_dialog_close(dialog_);
}

void ScriptDialogAnswer::confirm(bool confirmed) {
    VX_MAIN_THREAD_ONLY(queue_);
    if (answered_) return;
    webkit_script_dialog_confirm_set_confirmed(dialog_, confirmed);
    close();
}

void ScriptDialogAnswer::prompt(std::optional<std::string> text) {
    VX_MAIN_THREAD_ONLY(queue_);
    if (answered_) return;
    if (text) webkit_script_dialog_prompt_set_text(dialog_, text->c_str());
    close();
}

}  // namespace vx
