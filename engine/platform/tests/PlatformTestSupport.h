#pragma once
// Shared by the platform tests: a fresh App (for log capture) and a private temp folder per test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/testkit/TestKit.h"

namespace eng::test {

class PlatformTest : public ::testing::Test {
protected:
    TestApp app;
    TempDir dir;

    /// True when some captured line at `level` contains `fragment`.
    bool Logged(LogLevel level, const std::string& fragment) {
        for (const LogLine& line : app->log.Lines())
            if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
        return false;
    }
    int WarningCount() {
        int n = 0;
        for (const LogLine& line : app->log.Lines()) n += line.level == LogLevel::Warning;
        return n;
    }
};

/// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace eng::test
