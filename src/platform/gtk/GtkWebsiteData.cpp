/*
 * Lists and removes the browsing data that the default network session stores, keyed by each
 * record's name. fetchNames replaces the shared Records with the latest fetch and reports its
 * names. remove looks the given names up in those records, so a name can be removed only after a
 * fetch has returned it. Both methods answer later, through their callbacks.
 */
#include "platform/gtk/GtkWebsiteData.h"

#include <webkit/webkit.h>

#include "core/ThreadCheck.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GlibMainQueue.h"

namespace vx {

struct GtkWebsiteData::Records {
    std::map<std::string, WebKitWebsiteData*> byName;

    // Holds its own reference to each record, so the fetched list may be freed afterwards. A
    // record with no name is skipped, and when two records share a name the first one is kept.
    void replace(GList* fetched) {
        clear();
        for (GList* item = fetched; item; item = item->next) {
            auto* data = static_cast<WebKitWebsiteData*>(item->data);
            const char* name = webkit_website_data_get_name(data);
            if (!name || byName.count(name)) continue;
            byName[name] = webkit_website_data_ref(data);
        }
    }
    void clear() {
        for (auto& [name, data] : byName) webkit_website_data_unref(data);
        byName.clear();
    }
    ~Records() { clear(); }
};

namespace {

WebKitWebsiteDataManager* manager() {
    return webkit_network_session_get_website_data_manager(webkit_network_session_get_default());
}

struct Fetch {
    std::shared_ptr<GtkWebsiteData::Records> records;
    std::function<void(std::vector<std::string>)> done;
};

void fetched(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back ownership of the Fetch allocated in fetchNames. A failed fetch yields no list,
    // which empties the records and reports no names.
    std::unique_ptr<Fetch> fetch(static_cast<Fetch*>(data));
    g_autoptr(GError) error = nullptr;
    GList* list = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                           result, &error);
    fetch->records->replace(list);
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
    std::vector<std::string> names;
    // Names come out in std::map order, that is, sorted.
    for (const auto& [name, record] : fetch->records->byName) names.push_back(name);
    guardGlibCallback("website data fetched", [&] { fetch->done(std::move(names)); });
}

void removed(GObject* source, GAsyncResult* result, gpointer data) {
    // done runs whether or not the removal failed; the error is only collected and released.
    std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
    g_autoptr(GError) error = nullptr;
    webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
    guardGlibCallback("website data removed", [&] { (*done)(); });
}

}  // namespace

GtkWebsiteData::GtkWebsiteData(GlibMainQueue& queue)
    : queue_(queue), records_(std::make_shared<Records>()) {}

GtkWebsiteData::~GtkWebsiteData() = default;

void GtkWebsiteData::fetchNames(std::function<void(std::vector<std::string>)> done) {
    VX_MAIN_THREAD_ONLY(queue_);
    webkit_website_data_manager_fetch(manager(), WEBKIT_WEBSITE_DATA_ALL, nullptr, fetched,
                                      new Fetch{records_, std::move(done)});
}

void GtkWebsiteData::remove(const std::vector<std::string>& names, std::function<void()> done) {
    VX_MAIN_THREAD_ONLY(queue_);
    GList* list = nullptr;
    for (const auto& name : names) {
        auto found = records_->byName.find(name);
        // Names missing from the latest fetch are skipped. The list borrows the records'
        // references, so it is freed with g_list_free alone.
        if (found != records_->byName.end()) list = g_list_prepend(list, found->second);
    }
    if (!list) {
        // Nothing to remove: still answered later, as a removal would be.
        queue_.post(std::move(done));
        return;
    }
    webkit_website_data_manager_remove(manager(), WEBKIT_WEBSITE_DATA_ALL, list, nullptr, removed,
                                       new std::function<void()>(std::move(done)));
    g_list_free(list);
}

}  // namespace vx
