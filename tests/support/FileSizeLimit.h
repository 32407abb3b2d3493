#pragma once
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

// Runs the call under a file-size limit of so many bytes, so that writes fail the way a
// full disk makes them fail, whoever runs the test.
template <typename Call>
auto underFileSizeLimit(rlim_t limit, Call call)
{
    struct rlimit old {};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = limit;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = call();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}
