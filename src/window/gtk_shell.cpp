// The window on GTK 3 with a WebKitGTK 4.1 web view.
//
// The web view loads the interface over loopback HTTP from the program's own
// listener: cookies and local storage are kept per origin, so the address
// (and its port) must stay the same from run to run for the sign-in and the
// recent choices to survive a restart. Windows the page opens (printed
// protocols) become windows of their own; downloads are saved where the user
// chooses in the save dialog.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

#include "util/log.h"
#include "window/gtk_shell.h"

namespace window {
namespace {

// Pages opened by window.open (printed protocols) get a window of this size.
constexpr int kChildWidth = 960;
constexpr int kChildHeight = 1000;

// --- downloads -------------------------------------------------------------

void OnDownloadFailed(WebKitDownload*, GError* error, gpointer) {
  // A download cancelled in the save dialog reports itself as failed too.
  if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    util::Logf("окно: файл не сохранён: %s", error->message != nullptr ? error->message : "");
}

void OnDownloadFinished(WebKitDownload* download, gpointer) {
  if (const char* dest = webkit_download_get_destination(download); dest != nullptr)
    util::Logf("окно: файл сохранён: %s", dest);
}

// Asks where to save the file; cancelling the dialog cancels the download.
gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  GtkWidget* top = view != nullptr ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "Сохранить файл", top != nullptr && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
      "Сохранить", "Отмена");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (suggested != nullptr && *suggested != '\0') gtk_file_chooser_set_current_name(chooser, suggested);
  if (const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS); docs != nullptr)
    gtk_file_chooser_set_current_folder(chooser, docs);
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    gchar* uri = gtk_file_chooser_get_uri(chooser);
    webkit_download_set_allow_overwrite(download, TRUE);  // the dialog has asked already
    webkit_download_set_destination(download, uri);
    g_free(uri);
  } else {
    webkit_download_cancel(download);
  }
  g_object_unref(dialog);
  return TRUE;
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(OnDownloadFailed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(OnDownloadFinished), nullptr);
}

// A response the web view cannot show (a file sent as an attachment) is saved.
gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
  webkit_policy_decision_download(decision);
  return TRUE;
}

// --- windows opened by the page ---------------------------------------------

void OnChildTitle(WebKitWebView* view, GParamSpec*, gpointer win) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(win), title != nullptr ? title : "");
}

void OnChildReady(WebKitWebView* view, gpointer parent) {
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(win), kChildWidth, kChildHeight);
  gtk_window_set_transient_for(GTK_WINDOW(win), GTK_WINDOW(parent));
  gtk_window_set_destroy_with_parent(GTK_WINDOW(win), TRUE);
  OnChildTitle(view, nullptr, win);
  g_signal_connect(view, "notify::title", G_CALLBACK(OnChildTitle), win);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
  gtk_widget_show_all(win);
}

// window.close() from the page closes its window.
void OnChildClose(WebKitWebView* view, gpointer) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (top != nullptr && GTK_IS_WINDOW(top)) gtk_widget_destroy(top);
}

GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer parent) {
  GtkWidget* child = webkit_web_view_new_with_related_view(view);
  g_signal_connect(child, "create", G_CALLBACK(OnCreate), parent);
  g_signal_connect(child, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
  g_signal_connect(child, "ready-to-show", G_CALLBACK(OnChildReady), parent);
  g_signal_connect(child, "close", G_CALLBACK(OnChildClose), nullptr);
  return child;
}

// --- the main page ----------------------------------------------------------

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) util::Logf("окно: интерфейс загружен (%s)", webkit_web_view_get_uri(view));
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  util::Logf("окно: интерфейс не загружен (%s): %s", uri != nullptr ? uri : "", error->message);
  return FALSE;  // the web view shows its own error page
}

// The page's process died (out of memory, a crash): say so and load it again.
void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  util::Logf("окно: процесс страницы завершился (%s) — страница загружается заново",
             reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "превышен предел памяти" : "сбой");
  webkit_web_view_reload(view);
}

// --- closing ----------------------------------------------------------------

// Ends the main loop, after the loops of dialogs still open have ended.
gboolean QuitMainLoop(gpointer) {
  if (gtk_main_level() == 0) return G_SOURCE_REMOVE;
  gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

// Closes every window of the program, dialogs included (a print or save
// dialog runs a loop of its own that would otherwise keep the program
// alive), then ends the main loop.
void CloseEverything() {
  GList* windows = gtk_window_list_toplevels();
  g_list_foreach(
      windows, +[](gpointer w, gpointer) { g_object_ref(w); }, nullptr);
  for (GList* w = windows; w != nullptr; w = w->next) gtk_widget_destroy(GTK_WIDGET(w->data));
  g_list_free_full(windows, g_object_unref);
  g_idle_add(QuitMainLoop, nullptr);
}

WebKitWebContext* MakeContext(const std::string& storageDir) {
  WebKitWebsiteDataManager* data = storageDir.empty()
                                       ? webkit_website_data_manager_new_ephemeral()
                                       : webkit_website_data_manager_new(
                                             "base-data-directory", (storageDir + "/data").c_str(),
                                             "base-cache-directory", (storageDir + "/cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context);
  if (!storageDir.empty())
    webkit_cookie_manager_set_persistent_storage(cookies, (storageDir + "/cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
  return context;
}

class GtkShell final : public Shell {
 public:
  util::Status Run(const Options& options) override {
    if (!gtk_init_check(nullptr, nullptr)) {
      const char* display = g_getenv("DISPLAY");
      return util::Error(std::string("нет доступа к дисплею ") + (display != nullptr ? display : "(не задан)"));
    }
    WebKitWebContext* context = MakeContext(options.StorageDir);
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(win), std::string(kTitle).c_str());
    gtk_window_set_default_size(GTK_WINDOW(win), kWidth, kHeight);
    GdkGeometry minimum{};
    minimum.min_width = kMinWidth;
    minimum.min_height = kMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &minimum, GDK_HINT_MIN_SIZE);
    win_ = win;
    g_signal_connect(win, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<GtkShell*>(self)->win_ = nullptr;
                       CloseEverything();
                     }),
                     this);

    GtkWidget* view = webkit_web_view_new_with_context(context);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Drawn without OpenGL: on shop-floor PCs without a graphics driver the
    // software GL stack costs the page's process about 100 MB and gains
    // nothing for forms and charts.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(view, "create", G_CALLBACK(OnCreate), win);
    g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), nullptr);
    gtk_container_add(GTK_CONTAINER(win), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), options.Url.c_str());
    gtk_widget_show_all(win);
    gtk_window_present(GTK_WINDOW(win));

    if (!closing_) gtk_main();
    // The window is gone by now when the user closed it; not when close()
    // ended the loop.
    if (win_ != nullptr) gtk_widget_destroy(win_);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    g_object_unref(context);
    return {};
  }

  void Close() override {
    closing_ = true;
    g_idle_add(
        +[](gpointer) -> gboolean {
          CloseEverything();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }

 private:
  GtkWidget* win_ = nullptr;  // main thread only
  std::atomic<bool> closing_{false};
};

}  // namespace

std::unique_ptr<Shell> MakeGtkShell() { return std::make_unique<GtkShell>(); }

}  // namespace window
