#pragma once
// Http: the engine's HTTP client, a thin adapter over one libcurl multi handle.
//
// Supports: GET, form POST (fields sent in the given order, percent-escaped), raw POST with
// headers, media download (GetBytes: raw bytes, decoded by whoever asked), redirects (limited),
// gzip/deflate replies, connect and total time limits, a cap on reply bodies, reachability
// ("auto" | "online" | "offline"), awaiting a request from a routine. Media downloads have their
// own limits: they may take long on a slow link as long as bytes keep arriving.
// Redirects: a GET follows up to maxRedirects of them to any http(s) URL, but never from https
// to http. A POST follows only a
// 307 or 308 to the same scheme, host and port, with its body; any other redirect reply is
// delivered as it came (not ok(), error "HTTP 302: redirect of a POST not followed (...)"), so
// a body, device id included, never reaches a host it was not addressed to.
// Does not support: other schemes than http/https, uploads other than in-memory bodies,
// cookies, streaming replies, turning TLS verification off (a CA bundle may be added instead).
//
// Threads: every curl call runs on one worker thread owned by Http; connections are pooled by
// the multi handle, so sequential requests to one host reuse one connection. Requests may be
// made from any thread. Results are delivered on the thread that calls Poll(): the main thread,
// in BeginFrame (or a test calling Poll/WaitAll). A request's handle (done(), response()) is read
// on that thread only. Callbacks never run inside the call that made the request.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/App.h"
#include "engine/routine/Routine.h"

namespace eng {

/// How the device's network is reported. Offline fails every request at once with "offline".
enum class Reachability { Auto, Online, Offline };

/// "auto" | "online" | "offline" (exact, lower case); nullopt for anything else.
std::optional<Reachability> ParseReachability(std::string_view text);
std::string_view ToString(Reachability r);

/// The outcome of one request.
struct HttpResponse {
    long status = 0;           ///< HTTP status of the last reply (0 when none arrived)
    std::string body;          ///< reply bytes (binary-safe); empty when the transfer failed
    std::string error;         ///< transport error text, or "HTTP <status>" for status >= 400
    std::string contentType;   ///< Content-Type of the reply, when given
    bool transportOk = false;  ///< a complete reply arrived (whatever its status)
    /// A complete reply with a 2xx status.
    bool ok() const { return transportOk && status >= 200 && status < 300; }
};

using HttpCallback = std::function<void(const HttpResponse&)>;
/// Header name/value pairs, sent in order. Names and values may not contain CR, LF or NUL.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
/// Form fields, sent in order.
using FormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpOptions {
    /// Time to establish a connection; <= 0: the default; at most a day is used.
    double connectTimeoutSeconds = 10;
    /// Whole request, connect included (POST redirects restart it); <= 0: the default; at most a day.
    double timeoutSeconds = 30;
    Reachability reachability = Reachability::Auto;
    size_t maxBodyBytes = size_t{16} << 20;   ///< reply cap for Get/PostForm/PostRaw
    size_t maxMediaBytes = size_t{64} << 20;  ///< reply cap for GetBytes (videos)
    /// GetBytes: the whole download, in place of timeoutSeconds; <= 0: the default; at most a day.
    double mediaTimeoutSeconds = 120;
    /// GetBytes: aborted once fewer than mediaMinBytesPerSecond arrive (averaged) for
    /// mediaStallSeconds (whole seconds, at least 1). 0 bytes: no such check.
    long mediaMinBytesPerSecond = 1024;
    double mediaStallSeconds = 10;
    int maxRedirects = 5;
    std::string userAgent = "StrapGo/0.1";
    /// Extra CA bundle (PEM file) to trust in place of the system store; empty: system store.
    std::string caBundlePath;
};

class Http;

/// One request. Shared between the caller and Http; read it on the main thread only.
class HttpRequest {
    struct Key {
        explicit Key() = default;
    };

public:
    HttpRequest(Key, uint64_t id, std::string url, HttpCallback callback)
        : id_(id), url_(std::move(url)), callback_(std::move(callback)) {}

    const std::string& url() const { return url_; }
    /// True once the response has been delivered (or the request was cancelled).
    bool done() const { return done_; }
    /// The response; a default (status 0, not ok) one until done().
    const HttpResponse& response() const { return response_; }

private:
    friend class Http;
    uint64_t id_;
    std::string url_;
    HttpCallback callback_;
    HttpResponse response_;
    bool done_ = false;
};

using HttpHandle = std::shared_ptr<HttpRequest>;

/// The HTTP system. Add it to the App (app.AddSystem); it delivers results in BeginFrame.
/// Without a frame loop (tests, tools) call Poll() or WaitAll().
class Http final : public System {
public:
    explicit Http(HttpOptions options = {});
    /// Stops the worker; requests still open end as "cancelled" without their callbacks.
    ~Http() override;
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    /// GET `url`. `callback` (optional) runs on the main thread when the response is delivered.
    HttpHandle Get(std::string url, HttpCallback callback = {});
    /// POST `fields` as application/x-www-form-urlencoded, in the given order.
    HttpHandle PostForm(std::string url, const FormFields& fields, HttpCallback callback = {});
    /// As PostForm, sending no header beyond what HTTP needs (Host, Content-Type, Content-Length):
    /// no User-Agent, Accept or Accept-Encoding. For servers that expect a bare form.
    HttpHandle PostFormPlain(std::string url, const FormFields& fields, HttpCallback callback = {});
    /// POST `body` as is with `headers` (Content-Type defaults to application/octet-stream).
    /// `timeoutSeconds` > 0 limits this request in place of the total limit (never beyond it).
    HttpHandle PostRaw(std::string url, std::string body, const HttpHeaders& headers,
                       HttpCallback callback = {}, double timeoutSeconds = 0);
    /// GET raw bytes (pictures, GIFs, videos) under the media cap and the media time limits; the
    /// caller decodes them. `maxBytes` (0: the media cap) lowers the cap for this request.
    HttpHandle GetBytes(std::string url, HttpCallback callback = {}, size_t maxBytes = 0);

    /// Abandon `request` (main thread): it reads as done with error "cancelled" at once and its
    /// callback never runs. For owners that go away before their reply (a closed ad player).
    void Cancel(const HttpHandle& request);

    /// Whether the network may be used: false only when reachability is Offline. (On desktop
    /// "auto" has no cheap, reliable signal, so it reports reachable and lets each request
    /// report its own failure; a mobile platform twin answers from the OS.)
    bool IsReachable() const;
    Reachability reachability() const { return reachability_.load(); }
    void SetReachability(Reachability r) { reachability_.store(r); }
    const HttpOptions& options() const { return options_; }

    /// Deliver every finished request (set its response, run its callback). Main thread.
    /// Returns the number delivered.
    size_t Poll();
    /// Poll until no request is open (requests made by callbacks included) or `timeoutSeconds`
    /// of real time have passed. True when none is open.
    bool WaitAll(double timeoutSeconds);
    /// Requests made and not yet delivered.
    size_t PendingCount() const;
    /// New connections opened so far (a reused connection adds nothing).
    uint64_t ConnectionsOpened() const { return connectionsOpened_.load(); }

    void BeginFrame() override { Poll(); }

private:
    enum class Method { Get, PostForm, PostRaw };
    struct Job {
        uint64_t id = 0;
        Method method = Method::Get;
        std::string url;
        std::string body;
        HttpHeaders headers;
        size_t cap = 0;
        bool media = false;         // the media time limits instead of the total one
        double timeoutSeconds = 0;  // > 0: this request's own limit, at most the total one
        int redirects = 0;          // POST redirects followed so far
        bool plain = false;         // only the headers HTTP needs
    };
    struct Worker;

    HttpHandle Submit(Job job, HttpCallback callback);
    /// A urlencoded form POST of `fields` to `url`.
    Job FormJob(std::string url, const FormFields& fields) const;
    void CompleteAtOnce(const HttpHandle& request, std::string error);
    void Run();

    HttpOptions options_;
    std::atomic<Reachability> reachability_;
    std::atomic<uint64_t> connectionsOpened_{0};

    mutable std::mutex mutex_;
    std::condition_variable delivered_;  // signalled when a completion is queued
    uint64_t nextId_ = 1;
    std::unordered_map<uint64_t, HttpHandle> pending_;
    std::vector<Job> submitted_;
    std::vector<uint64_t> cancelled_;
    std::vector<std::pair<uint64_t, HttpResponse>> completed_;
    bool stop_ = false;

    std::unique_ptr<Worker> worker_;  // curl state; touched by the worker thread only
    std::thread thread_;
};

/// `fields` as application/x-www-form-urlencoded text: key=value pairs joined by "&" in the
/// given order, every byte outside A-Z a-z 0-9 - . _ ~ percent-escaped.
std::string FormEncode(const FormFields& fields);

/// Awaits a request from a routine. Prefer a named awaiter, `HttpAwaiter wait(http.Get(url));
/// HttpResponse r = co_await wait;`: GCC 12 can destroy temporaries of a co_await expression twice.
struct HttpAwaiter : detail::WaitAwaiter {
    HttpHandle request;
    explicit HttpAwaiter(HttpHandle r)
        : detail::WaitAwaiter{WaitKind::Until, 0, [r] { return !r || r->done(); }}, request(std::move(r)) {}
    HttpResponse await_resume() const;
};

inline HttpAwaiter operator co_await(HttpHandle request) {
    return HttpAwaiter(std::move(request));
}

}  // namespace eng
