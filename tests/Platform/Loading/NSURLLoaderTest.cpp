// Fetching, under policies and within limits.
#include "Platform/Loading/HTTPServer.h"
#include "Platform/Loading/LoadingTestSupport.h"
#include "Platform/Loading/NSURLLoader.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace xquery {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// --- files ---------------------------------------------------------------------------------------

TEST(LocalFile, IsReadByteForByte) {
  TestFolder folder;
  const std::string bytes("a\0\xFF\r\n", 5);
  EXPECT_EQ(loaded(XQueryLoading(), folder.write("a.bin", bytes)), bytes);
  EXPECT_EQ(loaded(XQueryLoading(), folder.write("empty", "")), "");
  const std::string large(300'000, 'x');
  EXPECT_EQ(loaded(XQueryLoading(), folder.write("large", large)), large);
}

TEST(LocalFile, HasNeitherStatusNorType) {
  TestFolder folder;
  const auto loader = NSURLLoader::loaderWithLoading();
  const std::string URL = folder.write("a.html", "x");
  const auto resource = loader->load(*URLOf(URL), XQueryLoadPurpose::Document);
  ASSERT_TRUE(resource);
  EXPECT_FALSE(resource->statusCode);
  EXPECT_FALSE(resource->MIMEType);
  EXPECT_EQ(resource->URL, URL);
  EXPECT_TRUE(NSURLLoader::hasUsableStatus(*resource));
}

TEST(LocalFile, EscapesInThePathAreDecoded) {
  TestFolder folder;
  folder.write("a b%.xml", "blank");
  folder.write("\xC3\xA4.xml", "umlaut");
  EXPECT_EQ(loaded(XQueryLoading(), folder.URL("a%20b%25.xml")), "blank");
  EXPECT_EQ(loaded(XQueryLoading(), folder.URL("%c3%A4.xml")), "umlaut");
}

TEST(LocalFile, FormsOfTheUrl) {
  TestFolder folder;
  folder.write("a.xml", "here");
  const std::string path = folder.URL("a.xml").substr(std::string_view("file://").size());
  for (const std::string& URL :
       {"file://" + path, "file:" + path, "FILE://" + path, "file://localhost" + path,
        "file://" + path + "#part", "file://" + path + "?query"}) {
    EXPECT_EQ(loaded(XQueryLoading(), URL), "here") << URL;
  }
  for (const std::string& URL :
       {"file://elsewhere" + path, std::string("file:a.xml"), std::string("file:"),
        "file://" + path + "%00.xml", folder.URL("missing.xml")}) {
    EXPECT_TRUE(isNothing(loaded(XQueryLoading(), URL))) << URL;
  }
}

TEST(LocalFile, FoldersPipesAndDevicesAreNotRead) {
  TestFolder folder;
  ASSERT_EQ(::mkfifo(folder.path("pipe").c_str(), 0600), 0);
  for (const std::string& URL :
       {folder.URL("pipe"), folder.URL("."), std::string("file:///dev/zero")}) {
    EXPECT_EQ(loaded(XQueryLoading(), URL), "(nothing: not a regular file)") << URL;
  }
}

// To open one can have effects: whoever waits to write into a pipe goes on.
TEST(LocalFile, WhatIsNoFileIsNotEvenOpened) {
  TestFolder folder;
  ASSERT_EQ(::mkfifo(folder.path("pipe").c_str(), 0600), 0);
  folder.write("file", "x");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, folder.path().c_str(), IN_OPEN), 0);
  XQueryLoading below;
  below.policy = XQueryLoadingPolicy::denyAll().allowFilesBelow(folder.path());
  char events[4096];
  for (const XQueryLoading& loading : {XQueryLoading(), below}) {
    EXPECT_EQ(loaded(loading, folder.URL("pipe")), "(nothing: not a regular file)");
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "something was opened";
    EXPECT_EQ(loaded(loading, folder.URL("file")), "x");
    EXPECT_GT(::read(watch, events, sizeof events), 0) << "the test sees what is opened";
  }
  ::close(watch);
}

TEST(LocalFile, LongerThanAllowedIsNothing) {
  TestFolder folder;
  XQueryLoading loading;
  loading.limits.mostBytes = 4;
  EXPECT_EQ(loaded(loading, folder.write("4", "1234")), "1234");
  EXPECT_EQ(loaded(loading, folder.write("5", "12345")), "(nothing: more bytes than allowed)");
  // Files of the system tell no size.
  EXPECT_EQ(loaded(loading, "file:///proc/self/status"), "(nothing: more bytes than allowed)");
}

// What is loaded is what was there at one moment or another, and never more than allowed.
TEST(LocalFile, MayShrinkAndGrowWhileItIsRead) {
  constexpr size_t small = 10, allowed = 1'000'000, large = allowed + 1;
  TestFolder folder;
  const std::string URL = folder.write("a.xml", std::string(large, 'x'));
  XQueryLoading loading;
  loading.limits.mostBytes = allowed;
  std::atomic<bool> isOver = false;
  std::thread changing([&] {
    for (size_t i = 0; !isOver; ++i) {
      std::filesystem::resize_file(folder.path("a.xml"), i % 2 ? small : large);
    }
  });
  for (int i = 0; i < 100; ++i) {
    const std::string text = loaded(loading, URL);
    EXPECT_TRUE(text == "(nothing: more bytes than allowed)" || text.size() <= allowed);
  }
  isOver = true;
  changing.join();
}

TEST(LocalFile, PolicyJudgesTheFileThatIsOpened) {
  TestFolder folder;
  const std::string inside = folder.write("data/a.xml", "inside");
  folder.write("secret.xml", "secret");
  std::filesystem::create_symlink("../secret.xml", folder.path("data/link.xml"));
  std::filesystem::create_symlink("a.xml", folder.path("data/fine.xml"));
  XQueryLoading loading;
  loading.policy = XQueryLoadingPolicy::denyAll().allowFilesBelow(folder.path("data"));
  EXPECT_EQ(loaded(loading, inside), "inside");
  EXPECT_EQ(loaded(loading, folder.URL("data/fine.xml")), "inside");
  EXPECT_EQ(loaded(loading, folder.URL("data/link.xml")), "(nothing: not allowed)");
  EXPECT_EQ(loaded(loading, folder.URL("data/../secret.xml")), "(nothing: not allowed)");
}

// --- servers -------------------------------------------------------------------------------------

class Server : public testing::Test {
 protected:
  std::optional<XQueryResource> load(const std::string& path) {
    loader = NSURLLoader::loaderWithLoading(loading);
    return loader->load(*URLOf(server.URL(path)), XQueryLoadPurpose::Document);
  }
  // Why nothing came.
  std::string failure(const std::string& path) {
    const auto resource = load(path);
    return resource ? "none" : loader->failure();
  }

  HTTPServer server;
  XQueryLoading loading;
  Ref<NSURLLoader> loader;
};

TEST_F(Server, GivesDataStatusTypeAndUrl) {
  server.answer("/a", "application/xml", "<a/>");
  const auto resource = load("/a");
  ASSERT_TRUE(resource) << loader->failure();
  EXPECT_EQ(resource->data, "<a/>");
  EXPECT_EQ(resource->statusCode, 200);
  EXPECT_EQ(resource->MIMEType, "application/xml");
  EXPECT_EQ(resource->URL, server.URL("/a"));
}

TEST_F(Server, TheTypeComesWithoutParametersAndBlanks) {
  server.answer("/a", "Text/HTML ; charset=utf-8", "x");
  EXPECT_EQ(load("/a")->MIMEType, "Text/HTML");
  server.answer("/b", " ; charset=utf-8", "x");
  EXPECT_FALSE(load("/b")->MIMEType);
  server.answer("/c", 200, "", "x");
  EXPECT_FALSE(load("/c")->MIMEType);
}

TEST_F(Server, EveryStatusIsAnAnswerButNotEveryOneIsUsable) {
  for (const int status : {200, 201, 304, 403, 404, 500}) {
    server.answer("/a", status, "", status == 304 ? "" : "body");
    const auto resource = load("/a");
    ASSERT_TRUE(resource) << status << " " << loader->failure();
    EXPECT_EQ(resource->statusCode, status);
    EXPECT_EQ(NSURLLoader::hasUsableStatus(*resource), status == 200 || status == 304) << status;
  }
  EXPECT_TRUE(NSURLLoader::hasUsableStatus({{}, 0, {}, {}}));
}

TEST_F(Server, RedirectsAreFollowed) {
  server.answer("/end", "text/plain", "here");
  for (const int status : {301, 302, 303, 307, 308}) {
    server.redirect("/start", "/middle", status);
    server.redirect("/middle", server.URL("/end"), status);
    const auto resource = load("/start");
    ASSERT_TRUE(resource) << status << " " << loader->failure();
    EXPECT_EQ(resource->data, "here");
    EXPECT_EQ(resource->URL, server.URL("/end"));
  }
}

TEST_F(Server, ARedirectWithoutATargetIsAnAnswer) {
  server.answer("/a", 302, "", "moved");
  EXPECT_EQ(load("/a")->statusCode, 302);
}

TEST_F(Server, FiveRedirectsAreFollowedAndNoSixth) {
  for (int n = 1; n <= 6; ++n) {
    server.redirect("/" + std::to_string(n), "/" + std::to_string(n - 1));
  }
  server.answer("/0", "text/plain", "here");
  EXPECT_EQ(load("/5")->data, "here");
  EXPECT_EQ(failure("/6"), "too many redirects");
  loading.limits.mostRedirects = 0;
  EXPECT_EQ(failure("/1"), "too many redirects");
  EXPECT_EQ(load("/0")->data, "here");
}

TEST_F(Server, ALoopOfRedirectsEnds) {
  server.redirect("/a", "/b");
  server.redirect("/b", "/a");
  EXPECT_EQ(failure("/a"), "too many redirects");
  EXPECT_EQ(server.requests(), 6);
}

TEST_F(Server, RedirectsLeadToNoOtherSchemeWhateverThePolicy) {
  TestFolder folder;
  const std::string file = folder.write("secret.xml", "secret");
  loading.policy.allowScheme("ftp").allowScheme("gopher");
  for (const std::string& target :
       {file, std::string("ftp://127.0.0.1/a"), std::string("gopher://127.0.0.1/a")}) {
    server.redirect("/a", target);
    EXPECT_EQ(failure("/a"), "redirected to " + target + ", which is not allowed");
  }
}

TEST_F(Server, EveryRedirectIsSubjectToThePolicy) {
  server.redirect("/a", "https://127.0.0.1:1/b");
  loading.policy = XQueryLoadingPolicy::denyAll().allowScheme("http");
  EXPECT_EQ(failure("/a"), "redirected to https://127.0.0.1:1/b, which is not allowed");
}

TEST_F(Server, WhatThePolicyForbidsIsNotAskedFor) {
  server.answer("/a", "text/plain", "x");
  loading.policy = XQueryLoadingPolicy::denyAll().allowScheme("https").allowFilesBelow("/");
  EXPECT_EQ(failure("/a"), "not allowed");
  EXPECT_EQ(server.requests(), 0);
}

TEST_F(Server, ALongBodyIsCutOff) {
  loading.limits.mostBytes = 1000;
  server.answer("/fits", "text/plain", std::string(1000, 'x'));
  server.answer("/long", "text/plain", std::string(1001, 'x'));
  EXPECT_EQ(load("/fits")->data.size(), 1000U);
  EXPECT_EQ(failure("/long"), "more bytes than allowed");
}

TEST_F(Server, AnEndlessBodyIsCutOff) {
  loading.limits.mostBytes = 1 << 20;
  server.handle("/a", [](HTTPServer::Connection& connection) {
    connection.send("HTTP/1.1 200 Fine\r\n\r\n");
    connection.pour();
  });
  EXPECT_EQ(failure("/a"), "more bytes than allowed");
}

TEST_F(Server, EndlessHeadersAreCutOff) {
  server.handle("/a", [](HTTPServer::Connection& connection) {
    connection.send("HTTP/1.1 200 Fine\r\n");
    while (connection.send("X-More: " + std::string(1000, 'x') + "\r\n")) {
    }
  });
  EXPECT_NE(failure("/a"), "none");
}

TEST_F(Server, AHeaderLineTooLongIsNothing) {
  server.answer("/a", 200, "X-Long: " + std::string(300'000, 'x') + "\r\n", "<a/>");
  EXPECT_EQ(failure("/a"), "more bytes than allowed");
}

// --- which servers -------------------------------------------------------------------------------

TEST_F(Server, AForbiddenAddressIsNotConnectedTo) {
  server.answer("/a", "text/plain", "x");
  loading.policy.forbidAddresses(XQueryAddressKind::Private)
      .forbidAddresses(XQueryAddressKind::LinkLocal)
      .forbidAddresses(XQueryAddressKind::Special);
  EXPECT_EQ(failure("/a"), "none");
  loading.policy.forbidAddresses(XQueryAddressKind::Loopback);
  EXPECT_EQ(failure("/a"), "its address is not allowed");
  EXPECT_EQ(server.requests("/a"), 1);
}

// What counts is the address, by whatever name.
TEST_F(Server, NamesDoNotHideAnAddress) {
  server.answer("/a", "text/plain", "x");
  std::string byName = server.URL("/a");
  byName.replace(byName.find("127.0.0.1"), 9, "localhost");
  EXPECT_EQ(loaded(loading, byName), "x");
  loading.policy.forbidLocalAddresses();
  EXPECT_EQ(loaded(loading, byName), "(nothing: its address is not allowed)");
  for (const auto* name : {"127.1", "0x7f000001", "2130706433", "017700000001"}) {
    std::string URL = server.URL("/a");
    URL.replace(URL.find("127.0.0.1"), 9, name);
    EXPECT_TRUE(isNothing(loaded(loading, URL))) << name;
  }
  EXPECT_EQ(server.requests("/a"), 1);
}

TEST_F(Server, AProxyDoesNotHideAnAddress) {
  HTTPServer proxy;
  const std::string target = "http://10.0.0.1/";
  ::setenv("http_proxy", proxy.URL("").c_str(), 1);
  ::unsetenv("no_proxy");
  loading.policy.forbidLocalAddresses();
  EXPECT_EQ(loaded(loading, target), "(nothing: its address is not allowed)");
  ::unsetenv("http_proxy");
  ::setenv("no_proxy", "*", 1);
  EXPECT_EQ(proxy.requests(), 0);
}

TEST_F(Server, RedirectsLeadToAllowedHostsOnly) {
  std::string elsewhere = server.URL("/b");
  elsewhere.replace(elsewhere.find("127.0.0.1"), 9, "localhost");
  server.redirect("/a", elsewhere);
  server.answer("/b", "text/plain", "x");
  EXPECT_EQ(failure("/a"), "none");
  loading.policy.allowHost("127.0.0.1");
  EXPECT_NE(failure("/a"), "none");
  loading.policy.allowHost("localhost");
  EXPECT_EQ(failure("/a"), "none");
}

TEST_F(Server, CredentialsAreNotShown) {
  loading.policy = XQueryLoadingPolicy::denyAll().allowScheme("http").allowHost("127.0.0.1");
  server.redirect("/a", "http://user:secret@elsewhere.example/b?c@d");
  ::setenv("XQUERY_LOG", "1", 1);
  testing::internal::CaptureStderr();
  std::string URL = server.URL("/a");
  const std::string why = loaded(loading, URL.insert(URL.find("127"), "me:hidden@"));
  const std::string log = testing::internal::GetCapturedStderr();
  ::unsetenv("XQUERY_LOG");
  EXPECT_EQ(why, "(nothing: redirected to http://elsewhere.example/b?c@d, which is not allowed)");
  EXPECT_NE(log.find("cannot load http://127.0.0.1"), log.npos) << log;
  EXPECT_EQ(log.find("secret"), log.npos) << log;
  EXPECT_EQ(log.find("hidden"), log.npos) << log;
}

TEST(Credentials, AreLeftOutOfUrls) {
  EXPECT_EQ(withoutCredentials("http://a:b@h/p"), "http://h/p");
  EXPECT_EQ(withoutCredentials("http://a@h"), "http://h");
  EXPECT_EQ(withoutCredentials("http://a:b@[::1]:8/@"), "http://[::1]:8/@");
  for (const auto* URL :
       {"http://h/a@b", "http://h?a@b", "http://h#a@b", "urn:a@b", "", "a@b", "mailto:a@b//c"}) {
    EXPECT_EQ(withoutCredentials(URL), URL);
  }
}

// What goes on for ever is given up long before the 60 seconds that hold without a setting. Only
// the clock on the wall can tell, hence the room for a machine that has other things to do.
constexpr milliseconds notForEver(30000);

TEST_F(Server, ASlowBodyRunsOutOfTime) {
  loading.limits.totalTimeout = milliseconds(200);
  server.handle("/a", [](HTTPServer::Connection& connection) {
    connection.send("HTTP/1.1 200 Fine\r\n\r\n");
    connection.trickle();
  });
  const auto start = Clock::now();
  EXPECT_NE(failure("/a"), "none");
  EXPECT_LT(Clock::now() - start, notForEver);
}

TEST_F(Server, AServerThatSaysNothingRunsOutOfTime) {
  loading.limits.totalTimeout = milliseconds(200);
  server.handle("/a", [](HTTPServer::Connection& connection) { connection.waitForEnd(); });
  const auto start = Clock::now();
  EXPECT_NE(failure("/a"), "none");
  EXPECT_LT(Clock::now() - start, notForEver);
}

TEST_F(Server, TheTimeIsThatOfAllRedirectsTogether) {
  loading.limits.totalTimeout = milliseconds(400);
  loading.limits.mostRedirects = 1000;
  server.handle("/a", [](HTTPServer::Connection& connection) {
    std::this_thread::sleep_for(milliseconds(50));
    connection.send("HTTP/1.1 302 On\r\nLocation: /a\r\nContent-Length: 0\r\n\r\n");
  });
  const auto start = Clock::now();
  EXPECT_NE(failure("/a"), "none");
  EXPECT_LT(Clock::now() - start, notForEver);
}

TEST_F(Server, TheLongestTimesAreNoLimit) {
  loading.limits.connectTimeout = loading.limits.totalTimeout = milliseconds::max();
  server.redirect("/a", "/b");
  server.answer("/b", "text/plain", "x");
  EXPECT_EQ(failure("/a"), "none");
}

TEST_F(Server, WithoutTimeARedirectIsNotFollowed) {
  server.redirect("/a", "/b");
  server.answer("/b", "text/plain", "x");
  for (const milliseconds time : {milliseconds(0), milliseconds(-1), milliseconds::min()}) {
    loading.limits.totalTimeout = time;
    EXPECT_NE(failure("/a"), "none");
  }
  EXPECT_EQ(server.requests("/b"), 0);
}

TEST_F(Server, ABodyThatBreaksOffIsNothing) {
  server.handle("/a", [](HTTPServer::Connection& connection) {
    connection.send("HTTP/1.1 200 Fine\r\nContent-Length: 100\r\nConnection: close\r\n\r\n<a/>");
  });
  EXPECT_NE(failure("/a"), "none");
}

// What a server says of the length of a body, and what there is then; empty for nothing.
struct SaidLength {
  const char* header;
  const char* body;
  const char* loaded;
};

TEST_F(Server, WrongLengthsLoadNothingAndNoMoreThanTheySay) {
  const SaidLength lengths[] = {
      {"Content-Length: 4\r\n", "<a/>", "<a/>"},
      {"Content-Length: 2\r\n", "<a/>", "<a"},
      {"Content-Length: 0\r\n", "<a/>", ""},
      {"Content-Length: 5\r\n", "<a/>", nullptr},
      {"Content-Length: 1000000000000000000\r\n", "<a/>", nullptr},
      {"Content-Length: -1\r\n", "<a/>", nullptr},
      {"Content-Length: four\r\n", "<a/>", nullptr},
      {"Transfer-Encoding: chunked\r\n", "4\r\n<a/>\r\n0\r\n\r\n", "<a/>"},
      {"Transfer-Encoding: chunked\r\n", "4\r\n<a/>\r\n", nullptr},
      {"Transfer-Encoding: chunked\r\n", "5\r\n<a/>", nullptr},
      {"Transfer-Encoding: chunked\r\n", "four\r\n<a/>\r\n0\r\n\r\n", nullptr},
      {"Transfer-Encoding: chunked\r\n", "ffffffffffffffffff\r\n<a/>\r\n0\r\n\r\n", nullptr},
      {"Transfer-Encoding: chunked\r\n", "-1\r\n<a/>\r\n0\r\n\r\n", nullptr},
  };
  for (const SaidLength& each : lengths) {
    server.handle("/a", [&](HTTPServer::Connection& connection) {
      connection.send(std::string("HTTP/1.1 200 Fine\r\n") + each.header +
                      "Connection: close\r\n\r\n" + each.body);
    });
    const auto resource = load("/a");
    EXPECT_EQ(resource.has_value(), each.loaded != nullptr) << each.header << each.body;
    if (resource && each.loaded) {
      EXPECT_EQ(resource->data, each.loaded) << each.header;
    }
  }
}

TEST_F(Server, ALengthBeyondWhatIsAllowedIsNotWaitedFor) {
  loading.limits.mostBytes = 1000;
  server.handle("/a", [](HTTPServer::Connection& connection) {
    connection.send("HTTP/1.1 200 Fine\r\nContent-Length: 1001\r\nConnection: close\r\n\r\n");
    connection.waitForEnd();
  });
  EXPECT_EQ(failure("/a"), "more bytes than allowed");
}

TEST_F(Server, WhatIsNotHttpIsNothing) {
  server.handle("/a", [](HTTPServer::Connection& connection) { connection.send("<a/>"); });
  EXPECT_NE(failure("/a"), "none");
}

TEST_F(Server, NobodyListeningIsNothing) {
  std::string URL;
  {
    HTTPServer gone;
    URL = gone.URL("/a");
  }
  EXPECT_TRUE(isNothing(loaded(loading, URL)));
  EXPECT_TRUE(isNothing(loaded(loading, "http://")));
  EXPECT_TRUE(isNothing(loaded(loading, "http:///a")));
}

TEST_F(Server, ACheckpointMayEndTheWait) {
  struct Enough {};
  server.handle("/a", [](HTTPServer::Connection& connection) { connection.waitForEnd(); });
  loader = NSURLLoader::loaderWithLoading(loading);
  const auto start = Clock::now();
  loader->setCheckpoint([&] {
    if (Clock::now() - start > milliseconds(100)) throw Enough();
  });
  EXPECT_THROW((void)loader->load(*URLOf(server.URL("/a")), XQueryLoadPurpose::Document), Enough);
  EXPECT_LT(Clock::now() - start, notForEver);
}

// --- the host's own loader -----------------------------------------------------------------------

class Archive : public XQueryLoader {
 public:
  std::optional<XQueryResource> load(const NSURL& URL, XQueryLoadPurpose purpose) override {
    asked.push_back(URL.absoluteString()->utf8());
    purposes.push_back(purpose);
    const auto found = entries.find(asked.back());
    if (found == entries.end()) return std::nullopt;
    return XQueryResource{found->second, {}, {}, {}};
  }
  std::map<std::string, std::string> entries;
  std::vector<std::string> asked;
  std::vector<XQueryLoadPurpose> purposes;
};

TEST(HostLoader, TakesThePlaceOfTheLibrarys) {
  const auto archive = std::make_shared<Archive>();
  archive->entries["http://nowhere.invalid/a"] = "from the archive";
  XQueryLoading loading;
  loading.loader = archive;
  EXPECT_EQ(loaded(loading, "http://nowhere.invalid/a"), "from the archive");
  EXPECT_EQ(loaded(loading, "file:///etc/hosts"), "(nothing: the host has no such resource)");
  EXPECT_EQ(archive->asked.size(), 2U);
}

TEST(HostLoader, IsAskedOnlyForWhatThePolicyAllows) {
  const auto archive = std::make_shared<Archive>();
  archive->entries["app:a"] = "a";
  XQueryLoading loading;
  loading.loader = archive;
  EXPECT_EQ(loaded(loading, "app:a"), "(nothing: not allowed)");
  EXPECT_TRUE(archive->asked.empty());
  loading.policy.allowScheme("app");
  EXPECT_EQ(loaded(loading, "app:a"), "a");
}

TEST(HostLoader, MayGiveNoMoreThanTheLimit) {
  const auto archive = std::make_shared<Archive>();
  archive->entries["http://a/"] = "12345";
  XQueryLoading loading;
  loading.loader = archive;
  loading.limits.mostBytes = 4;
  EXPECT_EQ(loaded(loading, "http://a/"), "(nothing: more bytes than allowed)");
  loading.limits.mostBytes = 5;
  EXPECT_EQ(loaded(loading, "http://a/"), "12345");
}

// --- handles -------------------------------------------------------------------------------------

TEST_F(Server, AHandleFetchesOnceAndFailuresAgain) {
  loader = NSURLLoader::loaderWithLoading(loading);
  server.answer("/a", "text/plain", "x");
  const auto URL = URLOf(server.URL("/a"));
  for (int time = 0; time < 3; ++time) {
    const auto handle = loader->URLHandle(URL, XQueryLoadPurpose::Body, true);
    EXPECT_EQ(handle->resourceData(*loader)->bytes(), "x");
  }
  EXPECT_EQ(server.requests("/a"), 1);
  const auto missing = loader->URLHandle(URLOf(server.URL("/no")), XQueryLoadPurpose::Body, true);
  EXPECT_FALSE(missing->resourceData(*loader));
  EXPECT_FALSE(missing->resourceData(*loader));
  EXPECT_EQ(server.requests("/no"), 2);
}

TEST_F(Server, HandlesAreSharedByUrlAndPurposeOnlyWithCaching) {
  loader = NSURLLoader::loaderWithLoading(loading);
  const auto URL = URLOf("http://a/"), same = URLOf("http://a/"), other = URLOf("http://b/");
  const auto handle = loader->URLHandle(URL, XQueryLoadPurpose::Body, true);
  EXPECT_EQ(handle, loader->URLHandle(same, XQueryLoadPurpose::Body, true));
  EXPECT_NE(handle, loader->URLHandle(other, XQueryLoadPurpose::Body, true));
  EXPECT_NE(handle, loader->URLHandle(same, XQueryLoadPurpose::Module, true));
  EXPECT_NE(handle, loader->URLHandle(same, XQueryLoadPurpose::Body, false));
}

}  // namespace
}  // namespace xquery
