#pragma once
// An in-process stand-in for the collection endpoints: records every POST (path, body, headers)
// and answers with a chosen status; can hold replies back until released.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net/tests/TestServer.h"

namespace sdktest {

struct Posted {
    std::string path;
    std::string body;
    std::string contentType;
    size_t contentTypeCount = 0;
};

class Collector {
public:
    Collector() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            posted_.push_back({req.path, req.body, req.get_header_value("Content-Type"),
                               req.get_header_value_count("Content-Type")});
            released_.wait(lock, [this] { return !hold_; });
            res.status = status_;
            res.set_content("{\"ok\":true}", "application/json");
        };
        server->Post("/prod", handler);
        server->Post("/prod/RDSPostRevenue", handler);
    }
    ~Collector() { Release(); }

    std::string Url() const { return server.Url(""); }
    void SetStatus(int status) {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    /// Hold every reply until Release().
    void Hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            hold_ = false;
        }
        released_.notify_all();
    }
    std::vector<Posted> Posts() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    size_t Count() const {
        std::lock_guard lock(mutex_);
        return posted_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<Posted> posted_;
    int status_ = 200;
    bool hold_ = false;
    // Last: stopped (and its handler threads joined) before the members above go.
    testpeer::Server server;
};

}  // namespace sdktest
