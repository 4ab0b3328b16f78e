/*
 * Runs the game's page in a GTK window around a WebKit view. runApplication fills one App on its
 * stack and hands its address to GTK, whose activate signal builds the view and the window,
 * connects the handlers and loads the page. From then on control arrives through callbacks: page
 * requests are answered from the built-in files, bridge messages are unlocked with this start's
 * key and run as commands, and navigation away from the page's origin is ignored. The key and the
 * sandbox choice must be set before the main loop starts, since activation reads them.
 */
#include "host/src/lib/app.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/src/lib/bridge.h"
#include "host/src/lib/commands.h"
#include "host/src/lib/page_files.h"
#include "host/src/lib/prepare.h"
#include "host/src/lib/private_folder.h"
#include "host/src/lib/serve.h"
#include "host/src/lib/settings.h"

namespace host {

namespace {

// A directory of page scripts the host runs once the page has loaded, writing each result beside it
// with a picture of the window. For the host's own window tests; never set in a player's session.
constexpr const char* TEST_HOOK_VARIABLE = "SCORVANE_JUBILO_TEST_HOOK";

// The processor architecture the host was built for, as the diagnostics name it.
#if defined(__x86_64__)
constexpr const char* ARCHITECTURE = "x86_64";
#elif defined(__aarch64__)
constexpr const char* ARCHITECTURE = "aarch64";
#elif defined(__i386__)
constexpr const char* ARCHITECTURE = "x86";
#else
constexpr const char* ARCHITECTURE = "unknown";
#endif

// The state the callbacks share through a raw pointer, so it has to outlive the main loop. window
// and view are null until onActivate, and a non-null window is the mark that activation has
// already happened.
struct App {
    GtkApplication* application = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::string testHook;  // empty unless the window test runs
    // Stays true across page reloads, so the test scripts run once per start.
    bool hookRan = false;
    std::string bridgeKey;                  // held by the top frame's bridge alone
    std::vector<std::string> scriptHashes;  // of the scripts the host puts into the page
    SandboxChoice sandbox;
    mode_t userUmask = 022;                 // the player's own, for the programs the host starts
};

std::string origin() { return fmt::format("{}://{}", PAGE_SCHEME, PAGE_HOST); }

// Whether `uri` belongs to the page's own origin (and nothing that merely starts like it).
bool isPageUri(const char* uri) { return uri && pagePath(uri); }

// Ends the request with an error. The error still belongs to the host after the call and is freed
// here.
void refuse(WebKitURISchemeRequest* request, const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Answers one request for the page's scheme. Each way out finishes the request once, with an error
// or a response; a request left unfinished would keep the page waiting.
void onPageRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* app = static_cast<App*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto path = uri ? pagePath(uri) : std::nullopt;
    if (!path) {
        refuse(request, fmt::format("{} serves only {}", IDENTITY.executable, origin()));
        return;
    }
    // bridgeContent filled the script hashes before the first load, so they are ready for the
    // answer's policy by the time a request arrives.
    auto result = answerRequest(builtInPage(), *path, freshNonce, app->scriptHashes);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        refuse(request, refusal->message);
        return;
    }
    auto& answer = std::get<Answer>(result);
    // Taken first, because the next line moves the body away.
    auto size = static_cast<gint64>(answer.body.size());
    // WebKit reads the stream after this function has returned, so the body moves to the heap. The
    // bytes own it from here, and their free function deletes the string when the last reference
    // goes.
    auto* body = new std::string(std::move(answer.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The stream holds its own reference to the bytes, as the response does to the stream, so
    // dropping these ones keeps the body alive until it has been read.
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, answer.contentType.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.contentType.c_str());
    for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The response takes over the headers, which is why they are not released here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// Collects the facts afresh on each call. The memory map falls back to an empty text, while the
// other files' results are passed on as they come: the graphics driver's version file, for one,
// exists only where that driver is loaded.
DiagnosticsFacts gatherFacts(const App& app) {
    DiagnosticsFacts facts;
    facts.sandbox = app.sandbox.note;
    facts.shell = {"Host", fmt::format("{} {} (GTK {}.{}.{})", IDENTITY.executable, IDENTITY.version, gtk_get_major_version(),
                                       gtk_get_minor_version(), gtk_get_micro_version())};
    facts.webkitVersion = fmt::format("{}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version());
    facts.os = "linux";
    facts.architecture = ARCHITECTURE;
    facts.osRelease = readWholeFile("/etc/os-release");
    facts.kernelRelease = readWholeFile("/proc/sys/kernel/osrelease");
    facts.maps = readWholeFile("/proc/self/maps").value_or("");
    facts.nvidiaVersion = readWholeFile("/proc/driver/nvidia/version");
    facts.env = currentEnvironment();
    return facts;
}

// Closes the window and ends the main loop, once the bridge's handler has returned.
gboolean quitNow(gpointer data) {
    auto* app = static_cast<App*>(data);
    // Clearing the pointer keeps a second quit, queued before the first has run, from destroying
    // the window twice. Returning G_SOURCE_REMOVE makes each queued call run once.
    if (app->window) {
        gtk_widget_destroy(app->window);
        app->window = nullptr;
    }
    g_application_quit(G_APPLICATION(app->application));
    return G_SOURCE_REMOVE;
}

// Checks the sender and the key, runs the command and replies. Each path replies before it returns
// TRUE, which tells WebKit that the message is dealt with; an error reply rejects the page's
// promise and a value fulfils it.
gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* app = static_cast<App*>(data);
    // Only the game's own page may command the host, and only from its top frame: the one frame that
    // holds this start's key.
    if (!isPageUri(webkit_web_view_get_uri(app->view)) || !jsc_value_is_string(message)) {
        webkit_script_message_reply_return_error_message(reply, "the host's bridge got a message it cannot read");
        return TRUE;
    }
    // This copy is the host's to free on both ways out. On the good path that happens only after
    // the command has run, so the order holds even if the command is a view into the text.
    char* text = jsc_value_to_string(message);
    auto command = unlockMessage(text, app->bridgeKey);
    if (!command) {
        g_free(text);
        webkit_script_message_reply_return_error_message(reply, "the host answers only the game's top frame");
        return TRUE;
    }
    // Quitting waits for the idle loop, because destroying the window at once would take the view
    // away while its message is still being answered. The link opener gets the player's own umask,
    // since the host's stricter one would otherwise pass to the program it starts.
    CommandEffects effects{
        [app] { g_idle_add(quitNow, app); },
        [app](const std::string& url) { return startLinkOpener(url, app->userUmask); },
        [app] { return gatherFacts(*app); },
    };
    Reply answer = runCommand(*command, effects);
    g_free(text);
    if (answer.ok) {
        // The result travels as a string holding JSON, not as a script object, and is made in the
        // context the message came from.
        JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer.text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    } else {
        webkit_script_message_reply_return_error_message(reply, answer.text.c_str());
    }
    return TRUE;
}

// The page never leaves its origin: links elsewhere go through open_link, and nothing opens new windows.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // A response decision is not a navigation decision, so it must leave before the cast below;
    // FALSE hands it to WebKit's default handling. What remains is a navigation or a new window,
    // and a new window is ignored even for an address of the page's own.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isPageUri(webkit_uri_request_get_uri(request))) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

// Camera, microphone, location, notifications and the like: the game asks for none of them.
gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

// TRUE counts as handled, so WebKit shows no menu of its own.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

// The window and the view live in the host's process and survive the loss of the web process, so a
// reload is enough. The bridge scripts stay registered with the view's content manager and are
// injected again with the same key.
void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    std::fprintf(stderr, "%s: the page's web process %s; starting the page again\n", IDENTITY.executable.data(),
                 reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "stopped");
    webkit_web_view_reload(view);
}

// Test hook ------------------------------------------------------------------------------------------

void writeText(const std::filesystem::path& path, const std::string& text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// The widget has a GDK window only once it is realised; without one, or without a picture of it,
// no file is written.
void saveWindowPicture(App* app, const std::filesystem::path& path) {
    GdkWindow* window = gtk_widget_get_window(app->window);
    if (!window) return;
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    if (!picture) return;
    gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(picture);
}

// One pass over the test scripts. It lives on the heap because it travels from callback to
// callback as user data, and runNextHookScript deletes it when next reaches the end.
struct HookRun {
    App* app;
    std::vector<std::filesystem::path> scripts;
    std::size_t next = 0;
};

void runNextHookScript(HookRun* run);

// Stores one script's outcome and starts the next. Since the scripts never overlap, each picture
// is taken before a later script can change the page.
void onHookScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
    auto* run = static_cast<HookRun*>(data);
    const auto& script = run->scripts[run->next];
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // The script's path without its extension names the results: 01.js gives 01.json or 01.error,
    // and 01.png.
    auto base = script;
    base.replace_extension();
    if (value) {
        // A script that returns undefined has no JSON form, so the null pointer is written as the
        // text null.
        char* json = jsc_value_to_json(value, 2);
        writeText(base.string() + ".json", json ? json : "null");
        g_free(json);
        g_object_unref(value);
    } else {
        writeText(base.string() + ".error", error ? error->message : "failed");
        g_clear_error(&error);
    }
    saveWindowPicture(run->app, base.string() + ".png");
    ++run->next;
    runNextHookScript(run);
}

// Takes turns with onHookScriptDone until the list is used up. The file's text is run as the body
// of an async function, so a script can await and hands its result over with return.
void runNextHookScript(HookRun* run) {
    if (run->next >= run->scripts.size()) {
        delete run;
        return;
    }
    auto source = readWholeFile(run->scripts[run->next].string()).value_or("");
    webkit_web_view_call_async_javascript_function(run->app->view, source.c_str(), static_cast<gssize>(source.size()), nullptr,
                                                   nullptr, nullptr, nullptr, onHookScriptDone, run);
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* app = static_cast<App*>(data);
    if (event != WEBKIT_LOAD_FINISHED || app->testHook.empty() || app->hookRan) return;
    app->hookRan = true;
    auto* run = new HookRun{app, {}};
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception; the run then holds no scripts and is deleted at once.
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(app->testHook, ec)) {
        if (item.path().extension() == ".js") run->scripts.push_back(item.path());
    }
    // A directory is listed in no set order, so sorting by path is what makes 01.js run before
    // 02.js.
    std::sort(run->scripts.begin(), run->scripts.end());
    runNextHookScript(run);
}

// The window -----------------------------------------------------------------------------------------

GdkPixbuf* windowIcon() {
    for (auto path : {"/icon-512.png", "/icon-192.png", "/icon.svg"}) {
        const PageFile* file = findPageFile(builtInPage(), path);
        if (!file) continue;
        auto content = decompress(*file);
        if (!content) continue;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        GdkPixbuf* icon = nullptr;
        if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(content->data()), content->size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            icon = gdk_pixbuf_loader_get_pixbuf(loader);
            // The picture belongs to the loader, so without a reference of its own it would go
            // when the loader is released below.
            if (icon) g_object_ref(icon);
        } else {
            // A failed write skips the close in the condition, and GdkPixbuf warns about a loader
            // that is dropped unclosed.
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
        if (icon) return icon;
    }
    return nullptr;
}

// The saves live in the web view's storage, so its folder is the same on every start and in every
// version: under the user's data folder, named for the application, and for the player's eyes only.
WebKitWebContext* pageContext(App* app) {
    auto data = std::filesystem::path(g_get_user_data_dir()) / IDENTITY.applicationId / "webview";
    auto cache = std::filesystem::path(g_get_user_cache_dir()) / IDENTITY.applicationId / "webview";
    // The parent is the application's own folder, so both webview folders lie inside what is made
    // private. This comes before WebKit is given the paths, and a failure is only reported.
    for (const auto& folder : {data.parent_path(), cache.parent_path()}) {
        if (auto error = keepPrivate(folder)) {
            std::fprintf(stderr, "%s: cannot make the web view's folder private: %s; the game plays on\n",
                         IDENTITY.executable.data(), error->c_str());
        }
    }
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    // Set before the first page: the web process starts sandboxed or not at all.
    webkit_web_context_set_sandbox_enabled(context, app->sandbox.on);
    if (!app->sandbox.on) {
        std::fprintf(stderr, "%s: the page runs without WebKit's sandbox: %s\n", IDENTITY.executable.data(),
                     app->sandbox.note.c_str());
    }
    // WebKit's most sparing cache model; the page's files come from the host itself through
    // onPageRequest.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    std::string scheme(PAGE_SCHEME);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), onPageRequest, app, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // WebKit knows nothing of a custom scheme by itself. Marked secure, its content does not count
    // as mixed content; marked CORS-enabled, it can be the target of CORS requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    return context;
}

// Prepares the scripts and the message channel of the bridge. It has to run before the page loads,
// both for the injection at document start and for the hashes it leaves in the App.
WebKitUserContentManager* bridgeContent(App* app) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The key first: the bridge takes it as it starts. Both go into the top frame only.
    std::string keySource = bridgeKeyScript(app->bridgeKey);
    for (const std::string& source : {keySource, std::string(bridgeScript().source)}) {
        WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    // The key changes with each start, so its script's digest is worked out here, while the bridge
    // script brings its own. Both must match the injected sources exactly.
    app->scriptHashes = {scriptDigest(keySource), std::string(bridgeScript().sha256)};
    std::string channel(BRIDGE_CHANNEL);
    // The null world name puts the channel in the page's own script world, so a message's arrival
    // alone does not show who sent it; hence the key check in onBridgeMessage.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, channel.c_str(), nullptr);
    g_signal_connect(content, ("script-message-with-reply-received::" + channel).c_str(), G_CALLBACK(onBridgeMessage), app);
    return content;
}

// Builds everything on the first activation; a later one only brings the existing window to the
// front.
void onActivate(GtkApplication* application, gpointer data) {
    auto* app = static_cast<App*>(data);
    if (app->window) {
        gtk_window_present(GTK_WINDOW(app->window));
        return;
    }
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
        "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, "enable-webgl", TRUE, "enable-webaudio", TRUE,
        "media-playback-requires-user-gesture", FALSE, "enable-write-console-messages-to-stdout", !app->testHook.empty(),
        nullptr);
    // The game starts its sound at once, without waiting for a first tap.
    WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    WebKitUserContentManager* content = bridgeContent(app);
    WebKitWebContext* context = pageContext(app);
    // The context, content manager and policies can be given to a view only while it is
    // constructed. The view keeps its own references, so the four released below stay alive with
    // it.
    app->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                             "settings", settings, "website-policies", policies, nullptr));
    g_object_unref(context);
    g_object_unref(content);
    g_object_unref(settings);
    g_object_unref(policies);

    // The colour is packed as red, green and blue bytes from the top: 0x336699 would give 0.2, 0.4
    // and 0.6.
    GdkRGBA background{((WINDOW.background >> 16) & 0xff) / 255.0, ((WINDOW.background >> 8) & 0xff) / 255.0,
                       (WINDOW.background & 0xff) / 255.0, 1.0};
    webkit_web_view_set_background_color(app->view, &background);
    g_signal_connect(app->view, "decide-policy", G_CALLBACK(onDecidePolicy), app);
    g_signal_connect(app->view, "permission-request", G_CALLBACK(onPermissionRequest), app);
    g_signal_connect(app->view, "context-menu", G_CALLBACK(onContextMenu), app);
    g_signal_connect(app->view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), app);
    g_signal_connect(app->view, "load-changed", G_CALLBACK(onLoadChanged), app);

    app->window = gtk_application_window_new(application);
    GtkWindow* window = GTK_WINDOW(app->window);
    gtk_widget_set_name(app->window, std::string(WINDOW.label).c_str());
    gtk_window_set_title(window, std::string(WINDOW.title).c_str());
    gtk_window_set_default_size(window, WINDOW.width, WINDOW.height);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, TRUE);
    // The least size is asked of the view rather than the window, so the page keeps that room
    // whatever the window's frame takes.
    gtk_widget_set_size_request(GTK_WIDGET(app->view), WINDOW.minWidth, WINDOW.minHeight);
    GtkCssProvider* css = gtk_css_provider_new();
    // Doubled braces print as single ones. The padding to six digits matters for dark reds:
    // 0x0a0b0c must become #0a0b0c, as a0b0c is no colour.
    auto rule = fmt::format("window {{ background-color: #{:06x}; }}", WINDOW.background);
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(app->window), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    if (GdkPixbuf* icon = windowIcon()) {
        gtk_window_set_icon(window, icon);
        g_object_unref(icon);
    }
    gtk_container_add(GTK_CONTAINER(app->window), GTK_WIDGET(app->view));
    gtk_widget_show_all(app->window);
    gtk_window_present(window);
    // Loading comes last, once the scheme, the bridge and the signal handlers are in place to
    // serve the page's first request.
    webkit_web_view_load_uri(app->view, fmt::format("{}/{}", origin(), WINDOW.page).c_str());
}

}  // namespace

// Returns 1 when no display can be opened, and otherwise the main loop's status.
int runApplication() {
    applyGstScanner();
    // Unlike gtk_init, this check returns on failure, which leaves the host to print its own
    // message.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        std::fprintf(stderr, "%s: error while running %s: cannot open display: %s\n", IDENTITY.executable.data(),
                     IDENTITY.product.data(), display ? display : "(none set)");
        return 1;
    }
    g_set_prgname(IDENTITY.executable.data());
    g_set_application_name(IDENTITY.product.data());
    // Lives on this stack frame, which is enough because g_application_run returns only after the
    // main loop has ended.
    App app;
    if (const char* hook = g_getenv(TEST_HOOK_VARIABLE)) app.testHook = hook;
    // Whatever the host and the web view's processes write (the saves above all) is the player's alone.
    app.userUmask = umask(077);
    app.bridgeKey = freshBridgeKey();
    app.sandbox = chooseSandbox(currentEnvironment(), isRegularFileOnDisk, tryBubblewrap);
    // Not unique: a desktop without a session bus must still start the game.
    app.application = gtk_application_new(IDENTITY.applicationId.data(), G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app.application, "activate", G_CALLBACK(onActivate), &app);
    // The host reads no arguments of its own.
    int status = g_application_run(G_APPLICATION(app.application), 0, nullptr);
    g_object_unref(app.application);
    return status;
}

}  // namespace host
