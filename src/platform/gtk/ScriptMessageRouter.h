#pragma once

#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WebView.h"

namespace vx {

class GlibMainQueue;

// Hands a web view's script messages to its message handlers, each with the frame that sent it.
// Handlers of the page world are reached through the frame relay (see FrameRelayScripts.h);
// handlers of a named world are registered in that world and framed by a script of that world.
// A name serves one world only, since the engine's signal does not say which world posted.
class ScriptMessageRouter {
public:
    // `page` expires when the web view goes; replies made after that are dropped.
    ScriptMessageRouter(WebKitUserContentManager* manager,
                        const std::vector<NamedMessageHandler>& handlers, GlibMainQueue& queue,
                        std::weak_ptr<const bool> page);
    ~ScriptMessageRouter();
    ScriptMessageRouter(const ScriptMessageRouter&) = delete;
    ScriptMessageRouter& operator=(const ScriptMessageRouter&) = delete;

    // The scripts that carry the frames' facts, to run before any other user script.
    const std::vector<UserScript>& scripts() const { return scripts_; }

    struct Binding;

private:
    void listen(const std::string& name, const char* world, bool relayed);
    void deliverRelayed(JSCValue* message, WebKitScriptMessageReply* reply);
    void deliverFramed(const std::string& name, JSCValue* message, WebKitScriptMessageReply* reply);
    static gboolean onMessage(WebKitUserContentManager* manager, JSCValue* message,
                              WebKitScriptMessageReply* reply, gpointer binding);

    WebKitUserContentManager* manager_;
    GlibMainQueue& queue_;
    std::weak_ptr<const bool> page_;
    std::map<std::string, MessageHandler> relayed_;  // page world, by name
    std::map<std::string, MessageHandler> framed_;   // named worlds, by name
    std::vector<UserScript> scripts_;
    std::vector<gulong> signals_;
};

}  // namespace vx
