// A real browser against the local service: headless Chromium opens a page of the collector's
// host that posts a link with fetch (text/plain JSON) and a form with "redirection", as the
// plug-in's pages do. Both collect the link and the form's frame goes on to the collector
// page. The same page from another origin collects nothing. Names resolve to 127.0.0.1 inside
// the browser only, so nothing leaves this machine.
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <thread>

#include "tests/integration/http_service_fixture.h"

// posix_spawn takes the child's environment as an argument, so the browser is handed this
// process's own.
extern char** environ;

namespace httptest {
namespace {

constexpr char kChromium[] = "/usr/bin/chromium";
// Limits each WaitFor call, not the whole test: two waits that both run out take 180 s.
constexpr auto kBrowserDeadline = std::chrono::seconds(90);

// The page server: the plug-in-like page, the collector page, and the page's reports.
class PageServer {
 public:
  // Binding happens here and only the accept loop runs on the thread, so Port() can be put into
  // addresses as soon as the constructor returns. Handlers are registered before that thread
  // starts.
  PageServer(uint16_t servicePort) : servicePort_(servicePort) {
    server_.Get("/page.html", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(Page(), "text/html");
    });
    // The form's frame ends up here when the service redirects it. The two parameters become one
    // note, so redirection=done answered with ret=0 is kept as "collector:done:0".
    server_.Get("/plugin/index.html", [this](const httplib::Request& req, httplib::Response& res) {
      Note("collector:" + req.get_param_value("name") + ":" + req.get_param_value("ret"));
      res.set_content("<p>thanks</p>", "text/html");
    });
    server_.Get("/report", [this](const httplib::Request& req, httplib::Response& res) {
      Note(req.get_param_value("what"));
      res.set_content("ok", "text/plain");
    });
    port_ = static_cast<uint16_t>(server_.bind_to_any_port("127.0.0.1"));
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() makes listen_after_bind return, which lets the join finish. The join has to come before
  // the members go, because handlers write to notes_ under mutex_.
  ~PageServer() {
    server_.stop();
    thread_.join();
  }
  uint16_t Port() const { return port_; }

  // Waits (bounded) until a note starting with each prefix has come.
  bool WaitFor(const std::vector<std::string>& prefixes) {
    // The condition is checked before the first sleep too, so notes that came before the call
    // count. When the deadline passes, the result is whatever the condition says then.
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, kBrowserDeadline, [&] {
      for (const std::string& p : prefixes) {
        bool found = false;
        // rfind with position 0 can match only at the start, so "fetch:" accepts both
        // "fetch:200:..." and "fetch:error", but not a note with it further in.
        for (const std::string& n : notes_) found = found || n.rfind(p, 0) == 0;
        if (!found) return false;
      }
      return true;
    });
  }
  // Needed between two browsers: a note left from the first would satisfy the wait for the second
  // at once.
  void ClearNotes() {
    std::lock_guard<std::mutex> lock(mutex_);
    notes_.clear();
  }
  std::vector<std::string> Notes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return notes_;
  }

 private:
  // Runs on the server's threads while the test waits on its own; the notify makes WaitFor check
  // its prefixes again.
  void Note(const std::string& note) {
    std::lock_guard<std::mutex> lock(mutex_);
    notes_.push_back(note);
    cv_.notify_all();
  }
  // Builds the page for the service's port. Its script runs in strict order: fetch, report of the
  // outcome, then the form, which is sent after a failed fetch as well. Page and service differ in
  // origin, so the script can read the reply only if the service allows that origin; otherwise the
  // fetch rejects and "fetch:error" is noted.
  std::string Page() const {
    const std::string service = "http://127.0.0.1:" + std::to_string(servicePort_);
    // The two addresses differ so that the test can tell which of the two ways delivered an item.
    const std::string json = LinkBody("http://browser.example/fetched");
    const std::string formJson = LinkBody("http://browser.example/posted");
    std::string escaped;
    // The JSON goes into a double-quoted attribute, where a bare quote would end the value:
    // {"a":1} is written {&quot;a&quot;:1}, and the browser turns it back before posting.
    for (char c : formJson) escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
    // A string body makes fetch send text/plain, which needs no preflight request. The frame's
    // onload is set just before the submit, so the load of the empty frame is not reported as
    // "formdone".
    return "<!doctype html><html><body>"
           "<iframe name=\"sink\" id=\"sink\"></iframe>"
           "<form id=\"f\" method=\"POST\" target=\"sink\" action=\"" + service +
           "/?cmd=20004&amp;appid=1&amp;redirection=done\">"
           "<input type=\"hidden\" name=\"MsgBody\" value=\"" + escaped + "\"></form>"
           "<script>"
           "function report(w){ return fetch('/report?what=' + encodeURIComponent(w)); }"
           "fetch('" + service + "/?cmd=20004&appid=1', {method:'POST', body: JSON.stringify(" + json + ")})"
           ".then(r => r.text().then(t => report('fetch:' + r.status + ':' + t)),"
           "      e => report('fetch:error'))"
           ".then(() => {"
           "  document.getElementById('sink').onload = () => report('formdone');"
           "  document.getElementById('f').submit();"
           "});"
           "</script></body></html>";
  }

  httplib::Server server_;
  uint16_t servicePort_;
  uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> notes_;
};

// Headless Chromium on one address, in a process group of its own; the group is ended with it.
class Browser {
 public:
  Browser(const std::string& profile, const std::string& url) {
    std::vector<std::string> args = {kChromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + profile,
                                     "--host-resolver-rules=MAP collector.test 127.0.0.1, MAP elsewhere.test "
                                     "127.0.0.1, EXCLUDE localhost",
                                     "--proxy-server=direct://"};
    // Chromium does not start as root with its sandbox on.
    if (::geteuid() == 0) args.push_back("--no-sandbox");
    args.push_back(url);
    // These pointers lead into the strings of args, so args must not change from here until the
    // spawn; the null entry ends the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 means a new group whose id is the child's pid. That is what lets the destructor
    // reach the browser's helper processes through -pid_.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string log = profile + ".log";
    // Output goes to a file beside the profile, which the test prints when a wait fails.
    // Descriptor 1 must be opened first, since 2 is then made a copy of it.
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    if (posix_spawn(&pid_, kChromium, &files, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
  }
  ~Browser() {
    // This guard matters: with pid_ at -1 the calls below would signal process 1 and then every
    // process this user may signal.
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    // Collects the killed child so that no zombie stays behind. Only the browser's main process is
    // waited for, not the rest of its group.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

using RealBrowser = HttpServiceTest;

TEST_F(RealBrowser, CollectsFromTheCollectorPageOnlyAndRedirectsItsForm) {
  ASSERT_TRUE(std::filesystem::exists(kChromium))
      << "chromium is not installed: run scripts/setup.sh (it installs the Debian chromium package)";
  PageServer pages(port_);
  ASSERT_NE(pages.Port(), 0);
  // The page server's port is known only at run time, so the collector host is set here, port
  // included, before a browser loads the page.
  KWStringTable::Set(u"URL_Trovary_PluginHost",
                     CKWStringW::FromUtf8("collector.test:" + std::to_string(pages.Port())).c_str());

  {
    Browser browser(client().PathIn("profile-collector"), "http://collector.test:" + std::to_string(pages.Port()) +
                                                              "/page.html");
    ASSERT_TRUE(browser.Started());
    // Waits for any fetch outcome, so a refused fetch shows up in the comparison below instead of
    // using up the deadline.
    ASSERT_TRUE(pages.WaitFor({"fetch:", "collector:"})) << ReadFile(client().PathIn("profile-collector.log"));
  }
  const std::vector<std::string> notes = pages.Notes();
  EXPECT_NE(std::find(notes.begin(), notes.end(), "fetch:200:{\"ret\":0}"), notes.end());
  EXPECT_NE(std::find(notes.begin(), notes.end(), "collector:done:0"), notes.end());
  const auto collected = Delivered("CollectItem");
  ASSERT_EQ(collected.size(), 2u);
  std::vector<std::string> urls;
  for (const auto& call : collected) {
    CKWComPtr<IKWData> content;
    call.Data()->GetData("Content", &content);
    // An item without content becomes an empty string, which fails the comparison instead of
    // dereferencing null.
    urls.push_back(content ? content->GetString("strUrl").ToUtf8() : std::string());
  }
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::string>{"http://browser.example/fetched", "http://browser.example/posted"}));

  pages.ClearNotes();

  {
    Browser browser(client().PathIn("profile-elsewhere"), "http://elsewhere.test:" + std::to_string(pages.Port()) +
                                                              "/page.html");
    ASSERT_TRUE(browser.Started());
    // The frame loads whatever answer the form gets, so "formdone" comes after a refusal too. With
    // both notes in, both attempts are over and the count below is final.
    ASSERT_TRUE(pages.WaitFor({"fetch:error", "formdone"})) << ReadFile(client().PathIn("profile-elsewhere.log"));
  }
  // Deliveries add up over the test, so 2 means the first page's two and none from this one.
  EXPECT_EQ(Delivered("CollectItem").size(), 2u) << "another origin collected something";
  for (const std::string& note : pages.Notes()) EXPECT_EQ(note.rfind("collector:", 0), std::string::npos) << note;
}

}  // namespace
}  // namespace httptest
