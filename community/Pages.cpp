#include "Pages.h"

#include <QDateTime>

namespace ovsite {

namespace {

QString E(const QString& text) {
    return text.toHtmlEscaped();
}

const char* const kStyle =
    "*{box-sizing:border-box}"
    "body{margin:0;background:#1d232b;color:#d8dee6;font:15px/1.4 sans-serif}"
    "header{padding:8px 14px;background:#141920}header a{color:#fff;font-weight:bold}"
    "main{padding:14px;max-width:1100px;margin:auto}a{color:#8cc4ff}"
    "form{margin:10px 0}label{display:block;margin:6px 0}"
    "input[type=text],input[type=password]{width:100%;max-width:320px;padding:6px;"
    "background:#0f1318;color:#fff;border:1px solid #445}"
    "button{padding:6px 14px;background:#2f6db3;color:#fff;border:0;border-radius:3px}"
    ".note{color:#f6c177}.grid{display:grid;gap:12px;"
    "grid-template-columns:repeat(auto-fill,minmax(240px,1fr))}"
    ".tile{background:#141920;padding:6px}.tile img,.live img{width:100%;display:block;"
    "background:#000;aspect-ratio:4/3;object-fit:contain}.live{max-width:800px}"
    ".small{margin:4px;font-size:12px}.small p{margin:2px 0}.small b{color:#fff;font-size:18px}"
    // The log-in page fits the program's community panel (about 400 x 250).
    ".compact header{display:none}.compact main{padding:6px 10px}"
    ".compact h1{font-size:17px;margin:0 0 4px}.compact form{margin:4px 0}"
    ".compact label{margin:2px 0;font-size:13px}.compact p{margin:4px 0;font-size:13px}"
    ".compact input[type=text],.compact input[type=password]{padding:3px}";

// Reloads every img[data-live] from its address without flicker: the next picture is fetched
// and decoded aside and swapped in once loaded; one request at a time; waits longer after each
// failure; says when the last new picture came, and when pictures stop changing.
const char* const kLiveScript = R"JS(
(function () {
  document.querySelectorAll('img[data-live]').forEach(function (img) {
    var note = img.parentNode.querySelector('.stale');
    var delay = 1000, tag = null, changedAt = Date.now(), shownTime = '';
    function later() { setTimeout(load, delay); }
    function stale() {
      if (note && tag !== null && Date.now() - changedAt > 10000)
        note.textContent = 'No new picture since ' + shownTime;
    }
    function failed() { delay = Math.min(delay * 2, 30000); stale(); later(); }
    function load() {
      fetch(img.getAttribute('data-live')).then(function (r) {
        if (!r.ok) throw new Error(r.status);
        var etag = r.headers.get('ETag'), when = r.headers.get('Last-Modified');
        if (etag === tag) { delay = 1000; stale(); later(); return; }
        return r.blob().then(function (blob) {
          var url = URL.createObjectURL(blob), next = new Image();
          next.onload = function () {
            var old = img.src;
            img.src = url;
            if (old.indexOf('blob:') === 0) URL.revokeObjectURL(old);
            tag = etag; changedAt = Date.now(); delay = 1000;
            shownTime = new Date(when || Date.now()).toLocaleTimeString([], {hour12: false});
            if (note) note.textContent = 'Live: new picture at ' + shownTime;
            later();
          };
          next.onerror = function () { URL.revokeObjectURL(url); failed(); };
          next.src = url;
        });
      }).catch(failed);
    }
    load();
  });
})();
)JS";

enum class Look { Normal, Compact };

QString Frame(const QString& title, const QString& body, bool live = false,
              Look look = Look::Normal) {
    return QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                          "<title>%1</title><style>%2</style></head><body%5>"
                          "<header><a href=\"/\">Community cameras</a></header>"
                          "<main>%3</main>%4</body></html>")
        .arg(E(title), QString::fromLatin1(kStyle), body,
             live ? QStringLiteral("<script>") + QString::fromLatin1(kLiveScript) +
                        QStringLiteral("</script>")
                  : QString(),
             look == Look::Compact ? QStringLiteral(" class=\"compact\"") : QString());
}

QString CsrfField(const QString& csrf) {
    return QStringLiteral("<input type=\"hidden\" name=\"csrf\" value=\"%1\">").arg(E(csrf));
}

QString Note(const QString& message) {
    return message.isEmpty() ? QString()
                             : QStringLiteral("<p class=\"note\">%1</p>").arg(E(message));
}

QString PictureUrl(const QString& name) {
    return QStringLiteral("/cam/") + name + QStringLiteral("/picture.jpg");
}

QString LiveImage(const Camera& camera) {
    return QStringLiteral("<img data-live=\"%1\" alt=\"%2\"><span class=\"stale note\"></span>")
        .arg(E(PictureUrl(camera.name)), E(camera.name));
}

} // namespace

QString LoginPage(const LoginView& view) {
    QString body;
    if (view.member) {
        body = QStringLiteral(
                   "<p>Signed in as <b>%1</b>. The program uploads to your camera page, "
                   "<a href=\"/cam/%1\">/cam/%1</a>.</p>"
                   "<p><a href=\"/settings\">Settings</a></p>"
                   "<form method=\"post\" action=\"/logout\">%2<button>Log out</button></form>")
                   .arg(E(*view.member), CsrfField(view.csrf));
    } else {
        body = QStringLiteral(
                   "<h1>Log in</h1>%1<form method=\"post\">%2"
                   "<label>User name <input type=\"text\" name=\"name\" autocomplete=\"username\">"
                   "</label><label>Password <input type=\"password\" name=\"password\" "
                   "autocomplete=\"current-password\"></label><button>Log in</button></form>"
                   "<p>No account yet? <a href=\"/signup\">Sign up</a>.</p>")
                   .arg(Note(view.message), CsrfField(view.csrf));
    }
    // What the program reads from this page.
    body += QStringLiteral("<input type=\"hidden\" name=\"FILE1\" value=\"\">"
                           "<input type=\"hidden\" name=\"VendorFolder\" value=\"%1\">")
                .arg(E(view.folder));
    return Frame(QStringLiteral("Log in"), body, false, Look::Compact);
}

QString SignUpPage(const QString& csrf, const QString& message) {
    return Frame(
        QStringLiteral("Sign up"),
        QStringLiteral(
            "<h1>Sign up</h1>%1<form method=\"post\" action=\"/signup\">%2"
            "<label>User name (3 to 24 of a-z, 0-9, _; starting with a letter) "
            "<input type=\"text\" name=\"name\" autocomplete=\"username\"></label>"
            "<label>Password (at least 10 characters) <input type=\"password\" name=\"password\" "
            "autocomplete=\"new-password\"></label><button>Sign up</button></form>"
            "<p>Already a member? <a href=\"/WebCamLoginForm.asp\">Log in</a>.</p>")
            .arg(Note(message), CsrfField(csrf)));
}

QString SettingsPage(const QString& member, const QString& folder, const QString& csrf,
                     const QString& message) {
    return Frame(
        QStringLiteral("Settings"),
        QStringLiteral(
            "<h1>%1</h1>%2<p>Your camera page: <a href=\"/cam/%1\">/cam/%1</a></p>"
            "<p>Upload folder: <code>%3</code></p>"
            "<form method=\"post\" action=\"/settings/folder\">%4"
            "<button>Renew the upload folder</button> (the program must log in again)</form>"
            "<h2>Change password</h2><form method=\"post\" action=\"/settings/password\">%4"
            "<label>Current password <input type=\"password\" name=\"current\" "
            "autocomplete=\"current-password\"></label>"
            "<label>New password <input type=\"password\" name=\"password\" "
            "autocomplete=\"new-password\"></label><button>Change</button></form>"
            "<form method=\"post\" action=\"/logout\">%4<button>Log out</button></form>")
            .arg(E(member), Note(message), E(folder), CsrfField(csrf)));
}

QString WatchersPage(const std::optional<QString>& member, const Watchers& watchers,
                     const QString& room) {
    QString body;
    if (!member) {
        body = QStringLiteral("<p>Not logged in.</p>");
    } else {
        const QString where = room == QLatin1String("1")   ? QStringLiteral("community page")
                              : room == QLatin1String("0") ? QStringLiteral("your page")
                                                           : QString();
        body =
            QStringLiteral("<p>Watching now <b>%1</b><br>Today <b>%2</b></p>%3")
                .arg(watchers.now)
                .arg(watchers.today)
                .arg(where.isEmpty() ? QString() : QStringLiteral("<p>On the %1</p>").arg(where));
    }
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>%1</style>"
                          "</head><body class=\"small\">%2</body></html>")
        .arg(QString::fromLatin1(kStyle), body);
}

QString CommunityPage(const QList<Camera>& cameras) {
    QString tiles;
    for (const Camera& camera : cameras)
        tiles += QStringLiteral("<div class=\"tile\">%1<a href=\"/cam/%2\">%3</a></div>")
                     .arg(LiveImage(camera), E(camera.name), E(camera.name));
    const QString body = cameras.isEmpty()
                             ? QStringLiteral("<p>No camera is on the community page just now.</p>")
                             : QStringLiteral("<div class=\"grid\">%1</div>").arg(tiles);
    return Frame(QStringLiteral("Community cameras"),
                 QStringLiteral("<h1>Community cameras</h1>") + body +
                     QStringLiteral("<p><a href=\"/WebCamLoginForm.asp\">Log in</a> · "
                                    "<a href=\"/signup\">Sign up</a></p>"),
                 !cameras.isEmpty());
}

QString CameraPage(const Camera& camera) {
    const QString body = camera.shownSeq > 0
                             ? QStringLiteral("<div class=\"live\">%1</div>").arg(LiveImage(camera))
                             : QStringLiteral("<p>No picture yet.</p>");
    return Frame(camera.name, QStringLiteral("<h1>%1</h1>").arg(E(camera.name)) + body,
                 camera.shownSeq > 0);
}

QString MessagePage(const QString& title, const QString& text) {
    return Frame(title, QStringLiteral("<h1>%1</h1><p>%2</p>").arg(E(title), E(text)));
}

} // namespace ovsite
