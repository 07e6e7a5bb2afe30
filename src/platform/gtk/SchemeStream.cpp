#include "platform/gtk/SchemeStream.h"

#include <utility>
#include <vector>

#include "platform/gtk/DeliveryPacer.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/SchemePipe.h"

namespace {

struct CancellableWatch {
    GCancellable* cancellable;
    gulong handler;
};

}  // namespace

extern "C" {

struct VxSchemeStream {
    GInputStream parent;
    std::shared_ptr<vx::SchemePipe>* pipe;
    std::shared_ptr<vx::DeliveryPacer>* pacer;
    std::vector<CancellableWatch>* watches;
    // The one read waiting for pieces, with where its bytes go.
    GTask* pending;
    void* buffer;
    gsize count;
};

struct VxSchemeStreamClass {
    GInputStreamClass parent;
};

G_DEFINE_TYPE(VxSchemeStream, vx_scheme_stream, G_TYPE_INPUT_STREAM)

}  // extern "C"

namespace {

VxSchemeStream* asSchemeStream(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, vx_scheme_stream_get_type(), VxSchemeStream);
}

vx::SchemePipe& pipeOf(VxSchemeStream* stream) {
    return **stream->pipe;
}

void answerPending(VxSchemeStream* stream);

// Whether the pacer lets the pieces waiting in the pipe go out now; when not, the waiting read is
// answered once it does.
bool mayDeliver(VxSchemeStream* stream) {
    auto& pacer = *stream->pacer;
    if (!pacer || pipeOf(stream).unread() == 0) return true;
    return pacer->mayDeliver(
        [owner = vx::GObjectPtr<VxSchemeStream>::retain(stream)] { answerPending(owner.get()); });
}

// Answers `task` from the pipe when there is something to answer; takes the task's reference
// then and returns true.
bool answerRead(VxSchemeStream* stream, GTask* task, void* buffer, gsize count) {
    GCancellable* cancellable = g_task_get_cancellable(task);
    if (pipeOf(stream).stopped() || (cancellable && g_cancellable_is_cancelled(cancellable))) {
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "The answer was stopped");
        g_object_unref(task);
        return true;
    }
    if (!mayDeliver(stream)) return false;
    auto result = pipeOf(stream).read(static_cast<char*>(buffer), count);
    switch (result.status) {
        case vx::SchemePipe::ReadStatus::empty:
            return false;
        case vx::SchemePipe::ReadStatus::data:
            if (*stream->pacer) (*stream->pacer)->delivered(result.bytes);
            g_task_return_int(task, static_cast<gssize>(result.bytes));
            break;
        case vx::SchemePipe::ReadStatus::end:
            g_task_return_int(task, 0);
            break;
        case vx::SchemePipe::ReadStatus::failed:
            g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s",
                                    result.error.c_str());
            break;
    }
    g_object_unref(task);
    return true;
}

void answerPending(VxSchemeStream* stream) {
    // Taken first: answering may run the engine's callback, which starts the next read at once.
    GTask* task = std::exchange(stream->pending, nullptr);
    if (task && !answerRead(stream, task, stream->buffer, stream->count)) stream->pending = task;
}

void onCancelled(GCancellable*, gpointer data) {
    auto* stream = asSchemeStream(data);
    // The stop itself is immediate and thread-safe; the waiting read is answered from the main
    // loop, since a cancellable's handler must not run engine callbacks.
    pipeOf(stream).stop();
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer object) -> gboolean {
            answerPending(asSchemeStream(object));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(stream), g_object_unref);
}

void watchCancellable(VxSchemeStream* stream, GCancellable* cancellable) {
    if (!cancellable) return;
    for (const auto& watch : *stream->watches) {
        if (watch.cancellable == cancellable) return;
    }
    g_object_ref(cancellable);
    gulong handler = g_cancellable_connect(cancellable, G_CALLBACK(onCancelled), stream, nullptr);
    stream->watches->push_back({cancellable, handler});
}

gssize readNow(GInputStream* object, void* buffer, gsize count, GCancellable*, GError** error) {
    auto* stream = asSchemeStream(object);
    if (pipeOf(stream).stopped()) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CANCELLED, "The answer was stopped");
        return -1;
    }
    auto result = pipeOf(stream).read(static_cast<char*>(buffer), count);
    switch (result.status) {
        case vx::SchemePipe::ReadStatus::data:
            return static_cast<gssize>(result.bytes);
        case vx::SchemePipe::ReadStatus::end:
            return 0;
        case vx::SchemePipe::ReadStatus::failed:
            g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, result.error.c_str());
            return -1;
        case vx::SchemePipe::ReadStatus::empty:
            break;
    }
    // Pieces arrive from the main thread, so a blocking read there could never be answered.
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "No data yet");
    return -1;
}

void readLater(GInputStream* object, void* buffer, gsize count, int priority,
               GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
    auto* stream = asSchemeStream(object);
    GTask* task = g_task_new(object, cancellable, callback, data);
    g_task_set_priority(task, priority);
    watchCancellable(stream, cancellable);
    if (answerRead(stream, task, buffer, count)) return;
    stream->pending = task;
    stream->buffer = buffer;
    stream->count = count;
}

gssize finishRead(GInputStream*, GAsyncResult* result, GError** error) {
    return g_task_propagate_int(G_TASK(result), error);
}

void finalizeStream(GObject* object) {
    auto* stream = asSchemeStream(object);
    for (const auto& watch : *stream->watches) {
        if (watch.handler) g_cancellable_disconnect(watch.cancellable, watch.handler);
        g_object_unref(watch.cancellable);
    }
    delete stream->watches;
    // Dropped before the reader saw the end: the engine has given up on the answer.
    if (!pipeOf(stream).drained()) pipeOf(stream).stop();
    pipeOf(stream).setOnReadable(nullptr);
    delete stream->pipe;
    delete stream->pacer;
    G_OBJECT_CLASS(vx_scheme_stream_parent_class)->finalize(object);
}

}  // namespace

extern "C" {

static void vx_scheme_stream_class_init(VxSchemeStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = finalizeStream;
    auto* input = G_INPUT_STREAM_CLASS(klass);
    input->read_fn = readNow;
    input->read_async = readLater;
    input->read_finish = finishRead;
}

static void vx_scheme_stream_init(VxSchemeStream* stream) {
    stream->pipe = nullptr;
    stream->pacer = nullptr;
    stream->watches = new std::vector<CancellableWatch>();
    stream->pending = nullptr;
    stream->buffer = nullptr;
    stream->count = 0;
}

}  // extern "C"

namespace vx {

GInputStream* newSchemeStream(std::shared_ptr<SchemePipe> pipe,
                              std::shared_ptr<DeliveryPacer> pacer) {
    auto* stream = asSchemeStream(g_object_new(vx_scheme_stream_get_type(), nullptr));
    pipe->setOnReadable([stream] { answerPending(stream); });
    stream->pipe = new std::shared_ptr<SchemePipe>(std::move(pipe));
    stream->pacer = new std::shared_ptr<DeliveryPacer>(std::move(pacer));
    return G_INPUT_STREAM(stream);
}

}  // namespace vx
