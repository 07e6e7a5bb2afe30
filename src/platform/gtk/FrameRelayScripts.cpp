#include "platform/gtk/FrameRelayScripts.h"

#include <string_view>

#include "core/Json.h"

namespace vx::frame_relay {

namespace {

// The events between the page world and the relay; their detail is always JSON text, the one
// kind of value that crosses between script worlds intact.
constexpr std::string_view kPostEvent = "__vxRelayPost";
constexpr std::string_view kReplyEvent = "__vxRelayReply";

std::string replaceAll(std::string text, std::string_view placeholder, std::string_view value) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::string jsonText(const Json& value) {
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

std::string withNames(std::string script, const std::vector<std::string>& names) {
    script = replaceAll(std::move(script), "@NAMES@", jsonText(Json(names)));
    script = replaceAll(std::move(script), "@POST_EVENT@", jsonText(std::string(kPostEvent)));
    script = replaceAll(std::move(script), "@REPLY_EVENT@", jsonText(std::string(kReplyEvent)));
    return script;
}

// Runs again after document.open(), which erases the window's event listeners but keeps its
// properties: the state lives on the window, and each run adds the same listener function once
// more, which the DOM takes as no new listener when it is still there. `window.webkit` and its
// `messageHandlers` stay referenced from the global object, or the engine rebuilds them after a
// garbage collection without the handlers added here.
constexpr const char* kPageShim = R"JS((() => {
  const key = '__vxFrameShim';
  const postEvent = @POST_EVENT@;
  const replyEvent = @REPLY_EVENT@;
  let shim = Object.prototype.hasOwnProperty.call(window, key) ? window[key] : null;
  if (!shim) {
    const names = @NAMES@;
    const timeoutMs = @TIMEOUT@;
    const pending = new Map();
    let nextId = 1;

    const onReply = (event) => {
      if (typeof event.detail !== 'string') return;
      let reply;
      try { reply = JSON.parse(event.detail); } catch (e) { return; }
      const waiter = reply && pending.get(reply.id);
      if (!waiter) return;
      pending.delete(reply.id);
      if (reply.ok) waiter.resolve(reply.value);
      else waiter.reject(new Error(String(reply.error)));
    };

    const send = (name, body) => new Promise((resolve, reject) => {
      let text;
      try { text = JSON.stringify(body); } catch (error) { reject(error); return; }
      if (text === undefined) text = 'null';
      const id = nextId++;
      const detail = JSON.stringify({ id, name, body: text });
      // The relay takes a message by cancelling its event, so delivery is known at once.
      const deliver = () => !window.dispatchEvent(new CustomEvent(postEvent, { detail, cancelable: true }));
      pending.set(id, { resolve, reject });
      if (deliver()) return;
      const deadline = Date.now() + timeoutMs;
      const retry = () => {
        if (!pending.has(id) || deliver()) return;
        if (Date.now() < deadline) { setTimeout(retry, 50); return; }
        pending.delete(id);
        reject(new Error(@UNDELIVERED@));
      };
      setTimeout(retry, 50);
    });

    let root = window.webkit;
    if (!root || (typeof root !== 'object' && typeof root !== 'function')) {
      root = {};
      Object.defineProperty(window, 'webkit', { value: root, configurable: true, writable: true });
    }
    let handlers = root.messageHandlers;
    if (!handlers || (typeof handlers !== 'object' && typeof handlers !== 'function')) {
      handlers = {};
      Object.defineProperty(root, 'messageHandlers', { value: handlers, configurable: true, writable: true });
    }
    for (const name of names) {
      const handler = Object.freeze({ postMessage: (body) => send(name, body) });
      Object.defineProperty(handlers, name, { value: handler, configurable: true, enumerable: true });
    }
    shim = Object.freeze({ onReply, kept: Object.freeze([root, handlers]) });
    Object.defineProperty(window, key, { value: shim });
  }
  window.addEventListener(replyEvent, shim.onReply, true);
})();
)JS";

constexpr const char* kRelay = R"JS((() => {
  const key = '__vxFrameRelay';
  const postEvent = @POST_EVENT@;
  const replyEvent = @REPLY_EVENT@;
  let relay = Object.prototype.hasOwnProperty.call(window, key) ? window[key] : null;
  if (!relay) {
    const handler = window.webkit.messageHandlers[@HANDLER@];
    const onPost = (event) => {
      if (typeof event.detail !== 'string') return;
      let message;
      try { message = JSON.parse(event.detail); } catch (e) { return; }
      if (!message || typeof message.id !== 'number' || typeof message.name !== 'string' ||
          typeof message.body !== 'string') return;
      event.preventDefault();
      // Read here, in this world, from this frame: nothing the page wrote decides them.
      const frame = { url: String(location.href), origin: String(self.origin), top: window === window.top };
      const answer = (result) => {
        result.id = message.id;
        window.dispatchEvent(new CustomEvent(replyEvent, { detail: JSON.stringify(result) }));
      };
      handler.postMessage({ name: message.name, body: message.body, frame }).then(
        (value) => answer({ ok: true, value }),
        (error) => answer({ ok: false, error: String(error && error.message !== undefined ? error.message : error) }));
    };
    relay = Object.freeze({ onPost, kept: Object.freeze([window.webkit, handler]) });
    Object.defineProperty(window, key, { value: relay });
  }
  window.addEventListener(postEvent, relay.onPost, true);
})();
)JS";

constexpr const char* kWorldFramer = R"JS((() => {
  const installed = '__vxWorldFramer';
  if (Object.prototype.hasOwnProperty.call(window, installed)) return;
  const root = window.webkit;
  const handlers = root && root.messageHandlers;
  if (!handlers) return;
  const kept = [root, handlers];
  for (const name of @NAMES@) {
    const handler = handlers[name];
    if (!handler) continue;
    const post = handler.postMessage;
    kept.push(handler);
    Object.defineProperty(handler, 'postMessage', {
      value: (body) => post.call(handler, {
        @BODY_KEY@: body,
        @FRAME_KEY@: { url: String(location.href), origin: String(self.origin), top: window === window.top },
      }),
    });
  }
  Object.defineProperty(window, installed, { value: Object.freeze(kept) });
})();
)JS";

}  // namespace

std::string pageShimScript(const std::vector<std::string>& names) {
    auto script = withNames(kPageShim, names);
    script = replaceAll(std::move(script), "@TIMEOUT@", std::to_string(kDeliveryTimeoutMs));
    return replaceAll(std::move(script), "@UNDELIVERED@", jsonText(std::string(kUndeliveredError)));
}

std::string relayScript() {
    auto script = withNames(kRelay, {});
    return replaceAll(std::move(script), "@HANDLER@", jsonText(std::string(kHandler)));
}

std::string worldFramerScript(const std::vector<std::string>& names) {
    auto script = withNames(kWorldFramer, names);
    script = replaceAll(std::move(script), "@BODY_KEY@", kWorldBodyKey);
    return replaceAll(std::move(script), "@FRAME_KEY@", kWorldFrameKey);
}

}  // namespace vx::frame_relay
