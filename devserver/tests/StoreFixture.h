#pragma once
// Store backends for the tests: a SQLite file in a fresh folder, or the PostgreSQL server named by
// STRAPGO_TEST_POSTGRES (scripts/with-postgres.sh starts a throwaway one); without it those cases skip.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "devserver/Store.h"

namespace devtest {

/// A folder under the system temp dir, removed with everything in it at destruction.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "strapgo-devserver-XXXXXX").string();
        if (char* p = ::mkdtemp(pattern.data())) path_ = p;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string PostgresUrl() {
    const char* url = std::getenv("STRAPGO_TEST_POSTGRES");
    return url ? url : "";
}

/// Opens the backend named "sqlite" or "postgresql", emptied; skips the test when PostgreSQL is not
/// available. Returns nullptr after a skip or failure.
inline std::unique_ptr<devsrv::Store> OpenBackend(const std::string& backend, const TempDir& dir) {
    std::string spec = backend == "sqlite" ? dir.Path("events.sqlite") : PostgresUrl();
    if (spec.empty()) {
        ADD_FAILURE() << "no PostgreSQL server: STRAPGO_TEST_POSTGRES is not set";
        return nullptr;
    }
    std::string error;
    if (backend == "postgresql") {
        // Each test process gets a schema of its own, so parallel test runs never share tables.
        auto admin = devsrv::OpenStore(spec, error);
        if (!admin) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        std::string schema = "test_" + std::to_string(::getpid());
        if (!admin->Query("CREATE SCHEMA IF NOT EXISTS " + schema))
            ADD_FAILURE() << "cannot create " << schema;
        spec += std::string(spec.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
                schema;
    }
    auto store = devsrv::OpenStore(spec, error);
    if (!store) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    if (!store->Clear()) ADD_FAILURE() << "cannot empty " << store->Describe();
    return store;
}

/// For TEST_P over backends: skip the PostgreSQL cases when no server was given.
#define DEVSERVER_SKIP_WITHOUT_BACKEND(backend)                      \
    if ((backend) == "postgresql" && devtest::PostgresUrl().empty()) \
    GTEST_SKIP() << "no PostgreSQL server (set STRAPGO_TEST_POSTGRES, or run scripts/with-postgres.sh)"

}  // namespace devtest
