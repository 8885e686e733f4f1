/*
 * Runs HTTP requests through libcurl on one worker thread and hands the results back on the thread
 * that polls. Submit registers a request in pending_ and queues a Job; Run starts it as a curl
 * transfer and puts the outcome in completed_, from which Poll moves it into the handle and runs
 * the callback. The worker knows requests by id and leaves handle objects alone. The queues and
 * pending_ are shared under mutex_, while handle fields are written outside it, so Poll, WaitAll
 * and Cancel belong on one thread.
 */
#include "engine/net/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "engine/core/Log.h"

namespace eng {

namespace {

struct EasyDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
// Strings returned by curl_url_get are allocated by curl and have to go back through curl_free,
// not delete or free.
struct CurlFreeDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// curl keeps a reference count of its global state; each Http holds one reference.
struct CurlGlobal {
    // The result is kept because only a successful init may be balanced by a cleanup; copying is
    // deleted so that one init cannot be paired with two cleanups.
    CurlGlobal() : ok(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlGlobal() {
        if (ok) curl_global_cleanup();
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    bool ok;
};

constexpr const char* kCancelled = "cancelled";

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsHttpUrl(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool HasLineBreakOrNul(std::string_view s) {
    // The explicit length 3 keeps the NUL in the search set; built from the bare literal, the view
    // would end before it and hold only CR and LF.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos;
}

bool IsHeaderNameChar(unsigned char c) {
    // RFC 9110 token characters.
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Header lines are later joined as "name: value" and passed to curl as C strings. A CR or LF in a
// value could begin another header line and a NUL would cut the value short, so one bad entry
// rejects the whole set.
bool ValidHeaders(const HttpHeaders& headers) {
    for (const auto& [name, value] : headers) {
        // The empty name needs its own test because all_of is true for an empty range.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
                return IsHeaderNameChar(static_cast<unsigned char>(c));
            }))
            return false;
        if (HasLineBreakOrNul(value)) return false;
    }
    return true;
}

// With equal sizes the prefix test becomes a full comparison that ignores case, so
// "Content-Type-X" does not count as "content-type". `name` must be given in lower case.
bool HasHeader(const HttpHeaders& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) {
        return h.first.size() == name.size() && StartsWithNoCase(h.first, name);
    });
}

// Beyond a day the conversion would only risk overflowing curl's long milliseconds.
constexpr double kMaxLimitSeconds = 86400;

// Zero, negative, infinite and NaN values take the fallback, then the result is held between 1 ms
// and a day. The lower bound matters because curl reads a timeout of 0 as "use the default". With
// a fallback of 30, -1 gives 30000, 0.0002 gives 1, and 200000 gives 86400000, which still fits a
// 32-bit long.
long ToMillis(double seconds, double fallback) {
    double s = (seconds > 0 && std::isfinite(seconds)) ? seconds : fallback;
    s = std::clamp(s, 0.001, kMaxLimitSeconds);
    return static_cast<long>(std::llround(s * 1000.0));
}

// Lower-case scheme, host and port (the scheme's default when none is written) of `url`.
std::optional<std::string> OriginOf(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    // Without flags curl does not guess a missing scheme, so relative or malformed text yields
    // nothing, and the caller treats that as a different origin.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    std::string origin;
    // Each part ends in '|', so neighbouring parts cannot run together. An https URL for host
    // "Media" with no port gives "https|media|443|", the same as one that spells out port 443.
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* raw = nullptr;
        CURLUcode got = curl_url_get(u.get(), part, &raw, CURLU_DEFAULT_PORT);
        std::unique_ptr<char, CurlFreeDeleter> text(raw);
        if (got != CURLUE_OK || !text) return std::nullopt;
        for (const char* c = text.get(); *c; ++c)
            origin += (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
        origin += '|';
    }
    return origin;
}

// Why a POST's redirect reply is not followed, or nothing when it may be. Only 307 and 308 keep
// the method and the body (curl would turn the others into a GET without the body and report
// that GET's reply as the POST's), and the body never goes to another origin: a collector that
// redirects must not hand the events and the device id to someone else.
std::optional<std::string> PostRedirectRefusal(long status, const std::string& from, const char* to,
                                               int redirectsSoFar, int maxRedirects) {
    std::string what = "HTTP " + std::to_string(status) + ": redirect of a POST not followed";
    if (!to || !*to) return what + " (no target)";
    if (status != 307 && status != 308) return what + " (only 307 and 308 keep the body)";
    auto a = OriginOf(from), b = OriginOf(to);
    if (!a || !b || *a != *b) return what + " (another host)";
    if (redirectsSoFar >= maxRedirects) return what + " (too many redirects)";
    return std::nullopt;
}

// Other 3xx replies, such as 304, are not redirects here and reach the caller as ordinary
// responses.
bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string CapError(size_t cap) {
    return "response body exceeds " + std::to_string(cap) + " bytes";
}

}  // namespace

// Matching is exact and case-sensitive: "Online" gives nothing, so the caller decides what an
// unknown word means.
std::optional<Reachability> ParseReachability(std::string_view text) {
    if (text == "auto") return Reachability::Auto;
    if (text == "online") return Reachability::Online;
    if (text == "offline") return Reachability::Offline;
    return std::nullopt;
}

std::string_view ToString(Reachability r) {
    switch (r) {
        case Reachability::Auto:
            return "auto";
        case Reachability::Online:
            return "online";
        case Reachability::Offline:
            return "offline";
    }
    // Reached only when `r` holds a value outside the three enumerators.
    return "auto";
}

// Escapes every byte outside the unreserved set, so '&' and '=' inside a name or value cannot be
// mistaken for separators. A space becomes %20, not '+': the field {"a b", "1&2"} gives
// "a%20b=1%262". No fields give an empty string.
std::string FormEncode(const FormFields& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    auto escape = [&out](std::string_view s) {
        for (char ch : s) {
            // char may be signed; without the cast a byte such as 0xC3 would be negative and `c >>
            // 4` would index before kHex instead of giving 12, the 'C'.
            auto c = static_cast<unsigned char>(ch);
            bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.' || c == '_' || c == '~';
            if (keep) {
                out += ch;
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            }
        }
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '&';
        escape(fields[i].first);
        out += '=';
        escape(fields[i].second);
    }
    return out;
}

HttpResponse HttpAwaiter::await_resume() const {
    // An awaiter without a request still produces a response, with the error set, so the awaiting
    // code needs no null check of its own.
    if (request) return request->response();
    HttpResponse r;
    r.error = "no request";
    return r;
}

// ---------------------------------------------------------------------------------------------
// Worker side: one multi handle and the transfers it runs. Only the worker thread touches it
// (construction and destruction happen while the thread is not running).

struct Http::Worker {
    // Curl keeps raw pointers into this object (the body to send, the error buffer, the object
    // itself for OnData), so it must stay at one address from Configure until its handle is
    // removed. That is why the map holds it through a unique_ptr.
    struct Transfer {
        Job job;
        EasyPtr easy;
        SlistPtr headers;
        std::string body;
        bool overCap = false;
        char errorText[CURL_ERROR_SIZE] = {};
    };

    // Declared first so that global init runs before curl_multi_init and global cleanup comes
    // after the multi handle is gone.
    CurlGlobal global;
    MultiPtr multi{curl_multi_init()};
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;

    // A burst of requests to one host (the tracker's events) queues on a few pooled connections
    // instead of opening one connection per request.
    Worker() { curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, 6L); }

    ~Worker() {
        // Easy handles must leave the multi handle before they are cleaned up, which clearing the
        // map then does.
        for (auto& [easy, t] : transfers) curl_multi_remove_handle(multi.get(), easy);
        transfers.clear();
    }

    // Every curl option of one transfer: limits, TLS checks, redirects, body and headers.
    static void Configure(Transfer& t, const HttpOptions& o) {
        // Must run after the job has been moved into the transfer, because several options point
        // into t.job.
        CURL* e = t.easy.get();
        curl_easy_setopt(e, CURLOPT_URL, t.job.url.c_str());
        // Curl must not use signals for its timeouts, since it runs here on a thread beside
        // others.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
        // Ending a transfer whose name lookup is still running leaves the lookup thread to finish
        // on its own instead of waiting for it: a slow DNS answer would hold a quit for seconds.
        curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // GETs follow redirects to any host (media and trackers move between hosts) but never
        // from https down to http; a POST's redirects are judged in `finish`.
        bool secure = StartsWithNoCase(t.job.url, "https://");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t.job.method == Method::Get ? 1L : 0L);
        // Curl takes -1 as "no limit", so a negative setting is raised to 0, which allows no
        // redirect.
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, o.maxRedirects)));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ToMillis(o.connectTimeoutSeconds, 10));
        if (t.job.media) {
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ToMillis(o.mediaTimeoutSeconds, 120));
            if (o.mediaMinBytesPerSecond > 0) {
                // curl averages the speed over the last seconds and counts whole seconds.
                curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, o.mediaMinBytesPerSecond);
                // The option takes whole seconds and 0 would switch the check off, so the value is
                // rounded up: 2.5 s becomes 3 and 0.2 s becomes 1.
                curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                                 static_cast<long>(std::ceil(ToMillis(o.mediaStallSeconds, 10) / 1000.0)));
            }
        } else {
            long limit = ToMillis(o.timeoutSeconds, 30);
            // A job's own timeout can only shorten the general one: with a general limit of 30 s,
            // 5 gives 5000 ms and 60 stays at 30000 ms.
            if (t.job.timeoutSeconds > 0) limit = std::min(limit, ToMillis(t.job.timeoutSeconds, 30));
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limit);
        }
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!o.caBundlePath.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, o.caBundlePath.c_str());
        if (!t.job.plain) {
            curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // every encoding curl decodes
            curl_easy_setopt(e, CURLOPT_USERAGENT, o.userAgent.c_str());
        }
        curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
        // Lets curl refuse early when the server announces a larger size; OnData counts what
        // actually arrives, which also covers replies without a length and bodies that grow when
        // decoded.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.job.cap));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Worker::OnData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        if (t.job.method != Method::Get) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // The explicit size lets the body contain NUL bytes; without it curl would measure the
            // data with strlen. POSTFIELDS does not copy, so t.job.body must stay unchanged while
            // the transfer runs.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.job.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.job.body.data());
        }
        curl_slist* list = nullptr;
        auto append = [&](const std::string& line) {
            // On failure curl returns null and leaves the old list intact; assigning that null
            // directly would lose the nodes already added.
            curl_slist* next = curl_slist_append(list, line.c_str());
            if (next) list = next;
        };
        for (const auto& [name, value] : t.job.headers) append(name + ": " + value);
        if (t.job.method != Method::Get) append("Expect:");  // no 100-continue round trip
        if (t.job.plain) append("Accept:");                  // drops curl's default Accept
        // Curl copies each line into the list but does not copy the list itself, so the transfer
        // owns it until the end.
        t.headers.reset(list);
        if (list) curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    }

    static size_t OnData(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // A body of exactly `cap` bytes is accepted. With a cap of 10 and 8 bytes stored, a chunk
        // of 2 fits and a chunk of 3 ends the transfer. The flag lets `finish` tell this case from
        // other write errors.
        if (t->body.size() + n > t->job.cap) {
            t->overCap = true;
            return 0;  // aborts the transfer with CURLE_WRITE_ERROR
        }
        t->body.append(data, n);
        return n;
    }
};

Http::Http(HttpOptions options)
    : options_(std::move(options)),
      reachability_(options_.reachability),
      worker_(std::make_unique<Worker>()) {
    if (!worker_->global.ok || !worker_->multi) {
        LogError("[Http] libcurl could not be initialised; every request will fail");
        // A null worker_ marks the failed state: no thread is started, and Submit answers each
        // request with an error that still arrives through Poll.
        worker_.reset();
        return;
    }
    thread_ = std::thread([this] { Run(); });
}

Http::~Http() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (thread_.joinable()) {
        // Interrupts curl_multi_poll, which could otherwise sleep for up to a second before the
        // loop sees stop_. After the join nothing else touches the queues, so the code below needs
        // no lock.
        curl_multi_wakeup(worker_->multi.get());
        thread_.join();
    }
    worker_.reset();
    // Whoever still holds a handle (a waiting routine) sees it end; callbacks are not run because
    // what they refer to may already be gone.
    for (auto& [id, request] : pending_) {
        request->response_ = HttpResponse{};
        request->response_.error = kCancelled;
        request->done_ = true;
        request->callback_ = nullptr;
    }
    pending_.clear();
}

bool Http::IsReachable() const {
    // Auto counts as reachable. Submit asks this once per request, so going offline does not stop
    // transfers that are already queued or running.
    return reachability_.load() != Reachability::Offline;
}

HttpHandle Http::Get(std::string url, HttpCallback callback) {
    Job job;
    job.method = Method::Get;
    job.url = std::move(url);
    job.cap = options_.maxBodyBytes;
    return Submit(std::move(job), std::move(callback));
}

Http::Job Http::FormJob(std::string url, const FormFields& fields) const {
    Job job;
    job.method = Method::PostForm;
    job.url = std::move(url);
    job.body = FormEncode(fields);
    job.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    job.cap = options_.maxBodyBytes;
    return job;
}

HttpHandle Http::PostForm(std::string url, const FormFields& fields, HttpCallback callback) {
    return Submit(FormJob(std::move(url), fields), std::move(callback));
}

HttpHandle Http::PostFormPlain(std::string url, const FormFields& fields, HttpCallback callback) {
    Job job = FormJob(std::move(url), fields);
    job.plain = true;
    return Submit(std::move(job), std::move(callback));
}

HttpHandle Http::PostRaw(std::string url, std::string body, const HttpHeaders& headers, HttpCallback callback,
                         double timeoutSeconds) {
    Job job;
    job.timeoutSeconds = timeoutSeconds;
    job.method = Method::PostRaw;
    job.url = std::move(url);
    job.body = std::move(body);
    job.headers = headers;
    // A content type supplied by the caller wins, whatever its letter case; the generic one is
    // added only when there is none.
    if (!HasHeader(job.headers, "content-type"))
        job.headers.emplace_back("Content-Type", "application/octet-stream");
    job.cap = options_.maxBodyBytes;
    return Submit(std::move(job), std::move(callback));
}

HttpHandle Http::GetBytes(std::string url, HttpCallback callback, size_t maxBytes) {
    Job job;
    job.method = Method::Get;
    job.url = std::move(url);
    // Zero means "no wish of its own" and takes the configured media limit; a larger request is
    // cut to that limit and a smaller one is kept.
    job.cap = maxBytes ? std::min(maxBytes, options_.maxMediaBytes) : options_.maxMediaBytes;
    job.media = true;
    return Submit(std::move(job), std::move(callback));
}

// The request enters pending_ before any check, so a refused one is reported like a finished one:
// through completed_ and the next Poll, never by a callback from inside this call.
HttpHandle Http::Submit(Job job, HttpCallback callback) {
    HttpHandle request;
    {
        std::lock_guard lock(mutex_);
        job.id = nextId_++;
        request = std::make_shared<HttpRequest>(HttpRequest::Key{}, job.id, job.url, std::move(callback));
        pending_.emplace(job.id, request);
    }
    if (!IsReachable()) {
        CompleteAtOnce(request, "offline");
        return request;
    }
    if (!IsHttpUrl(job.url)) {
        CompleteAtOnce(request, "unsupported URL (only http and https are allowed)");
        return request;
    }
    if (!ValidHeaders(job.headers)) {
        CompleteAtOnce(request, "invalid header");
        return request;
    }
    if (!worker_) {
        CompleteAtOnce(request, "network unavailable (libcurl failed to initialise)");
        return request;
    }
    {
        std::lock_guard lock(mutex_);
        submitted_.push_back(std::move(job));
    }
    // The wakeup comes after the job is queued, so the loop finds it on its next pass. Curl
    // remembers a wakeup sent while the worker is not polling, and its next poll then returns at
    // once.
    curl_multi_wakeup(worker_->multi.get());
    return request;
}

void Http::CompleteAtOnce(const HttpHandle& request, std::string error) {
    HttpResponse r;
    r.error = std::move(error);
    {
        std::lock_guard lock(mutex_);
        completed_.emplace_back(request->id_, std::move(r));
    }
    delivered_.notify_all();
}

// Ends the request on the caller's side at once, without running its callback; the worker drops
// the transfer later. If a response is already in completed_, Poll finds no pending entry for its
// id and discards it. A null or finished handle is ignored.
void Http::Cancel(const HttpHandle& request) {
    if (!request || request->done_) return;
    bool wasOpen = false;
    {
        std::lock_guard lock(mutex_);
        wasOpen = pending_.erase(request->id_) > 0;
        if (wasOpen) cancelled_.push_back(request->id_);
    }
    request->response_ = HttpResponse{};
    request->response_.error = kCancelled;
    request->done_ = true;
    request->callback_ = nullptr;
    if (wasOpen && worker_) curl_multi_wakeup(worker_->multi.get());
}

// Takes the finished batch in one swap and runs callbacks without holding mutex_, so a callback
// may submit or cancel requests. The return value counts requests completed, including those that
// have no callback.
size_t Http::Poll() {
    std::vector<std::pair<uint64_t, HttpResponse>> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(completed_);
    }
    size_t delivered = 0;
    for (auto& [id, response] : finished) {
        HttpHandle request;
        {
            std::lock_guard lock(mutex_);
            // Looked up one response at a time, so a callback that cancels a later request of the
            // same batch still prevents its delivery.
            auto it = pending_.find(id);
            if (it == pending_.end()) continue;  // cancelled meanwhile
            request = std::move(it->second);
            pending_.erase(it);
        }
        request->response_ = std::move(response);
        request->done_ = true;
        ++delivered;
        // Moved out of the handle so that whatever the callback captured is released after this
        // round, even if someone keeps the handle. A moved-from std::function has an unspecified
        // state, hence the explicit null.
        HttpCallback callback = std::move(request->callback_);
        request->callback_ = nullptr;
        if (!callback) continue;
        try {
            callback(request->response_);
        } catch (const std::exception& e) {
            LogError(std::string("[Http] a response callback threw: ") + e.what());
        } catch (...) {
            LogError("[Http] a response callback threw");
        }
    }
    return delivered;
}

// Alternates between delivering and sleeping until nothing is pending, which includes requests
// started by callbacks. The deadline is fixed once, so completions do not extend it. A timeout of
// zero or less still delivers what is ready.
bool Http::WaitAll(double timeoutSeconds) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    for (;;) {
        Poll();
        std::unique_lock lock(mutex_);
        if (pending_.empty()) return true;
        // completed_ is checked again under the lock because the worker may have added to it since
        // Poll; in that case the loop delivers it instead of sleeping.
        if (completed_.empty() && !delivered_.wait_until(lock, deadline, [&] { return !completed_.empty(); }))
            return pending_.empty();
    }
}

size_t Http::PendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

// ---------------------------------------------------------------------------------------------
// The worker thread: take new jobs and cancellations, drive the transfers, queue completions.

void Http::Run() {
    Worker& w = *worker_;
    CURLM* multi = w.multi.get();

    // Runs after `start` is defined below; a followed POST redirect starts its next leg.
    std::function<void(Job)> restart;

    // Turns one ended transfer into either a new leg of a redirected POST or a queued response.
    // The reference `t` and strings obtained from curl die with the map entry, so everything
    // needed is copied or moved out before the erase.
    auto finish = [&](CURL* easy, CURLcode code) {
        auto it = w.transfers.find(easy);
        if (it == w.transfers.end()) return;
        Worker::Transfer& t = *it->second;
        HttpResponse r;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        r.status = status;
        long connects = 0;
        if (curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects > 0)
            connectionsOpened_ += static_cast<uint64_t>(connects);
        std::optional<std::string> refusal;
        if (code == CURLE_OK && t.job.method != Method::Get && IsRedirectStatus(status)) {
            char* target = nullptr;
            curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &target);
            refusal = PostRedirectRefusal(status, t.job.url, target, t.job.redirects, options_.maxRedirects);
            if (!refusal) {
                // The job keeps its id across legs, so the handle, a later Cancel and the final
                // completion still refer to the same request. `target` belongs to the easy handle
                // and is copied before that handle goes.
                Job next = std::move(t.job);
                next.url = target;
                ++next.redirects;
                curl_multi_remove_handle(multi, easy);
                w.transfers.erase(it);
                restart(std::move(next));
                delivered_.notify_all();  // a failed start queues its completion
                return;
            }
        }
        char* type = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) r.contentType = type;
        // Tested before the general failure so that the caller reads the size limit rather than
        // curl's write error.
        if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = CapError(t.job.cap);
        } else if (code != CURLE_OK) {
            r.error = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
        } else {
            // transportOk says only that a complete reply arrived. A 404 has it set, with the body
            // kept and the error "HTTP 404"; a refused redirect is reported the same way. After a
            // transport failure the partial body is dropped.
            r.transportOk = true;
            r.body = std::move(t.body);
            if (refusal)
                r.error = std::move(*refusal);
            else if (status >= 400)
                r.error = "HTTP " + std::to_string(status);
        }
        uint64_t id = t.job.id;
        curl_multi_remove_handle(multi, easy);
        w.transfers.erase(it);
        {
            std::lock_guard lock(mutex_);
            completed_.emplace_back(id, std::move(r));
        }
        delivered_.notify_all();
    };

    // Call without holding mutex_, as the failure paths lock it to queue a completion. They do not
    // notify, so callers signal delivered_ afterwards.
    auto start = [&](Job job) {
        auto t = std::make_unique<Worker::Transfer>();
        t->job = std::move(job);
        t->easy.reset(curl_easy_init());
        CURL* e = t->easy.get();
        if (!e) {
            HttpResponse r;
            r.error = "out of memory";
            std::lock_guard lock(mutex_);
            completed_.emplace_back(t->job.id, std::move(r));
            return;
        }
        Worker::Configure(*t, options_);
        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            HttpResponse r;
            r.error = "could not start the request";
            std::lock_guard lock(mutex_);
            completed_.emplace_back(t->job.id, std::move(r));
            return;
        }
        w.transfers.emplace(e, std::move(t));
    };
    restart = start;

    std::vector<Job> jobs;
    std::vector<uint64_t> cancels;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
            // Both local vectors are empty here, so the swaps drain the queues. Taking them under
            // one lock means a cancelled job is either in this batch of jobs or already started,
            // never still waiting for a later round.
            jobs.swap(submitted_);
            cancels.swap(cancelled_);
        }
        for (uint64_t id : cancels) {
            auto it = std::find_if(w.transfers.begin(), w.transfers.end(),
                                   [id](const auto& kv) { return kv.second->job.id == id; });
            if (it != w.transfers.end()) {
                curl_multi_remove_handle(multi, it->first);
                w.transfers.erase(it);
            }
        }
        bool startedAny = false;
        for (Job& job : jobs) {
            // A job submitted and cancelled between two rounds has no transfer to remove yet, so
            // it is skipped here.
            if (std::find(cancels.begin(), cancels.end(), job.id) != cancels.end()) continue;
            start(std::move(job));
            startedAny = true;
        }
        cancels.clear();
        jobs.clear();
        if (startedAny) delivered_.notify_all();  // a start failure may have queued a completion

        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        // The handle and result are passed by value because `finish` removes the handle, after
        // which curl's message may no longer be read.
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
            if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
        // Sleeps until there is socket activity, a curl timer is due or a wakeup arrives, and for
        // at most 1000 ms, before looking at the queues again.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace eng
