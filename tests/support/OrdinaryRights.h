#pragma once
// The rights of an ordinary user over files and folders, for as long as the object lives,
// whoever runs the test. Root passes over the rights of files and folders by its capabilities
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) and removes another owner's file from a folder with
// the sticky bit (CAP_FOWNER); while the object lives they are left out of the
// effective set of the calling thread, so root meets the refusal an ordinary user meets. They
// stay permitted and come back at the end.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class OrdinaryRights {
public:
    OrdinaryRights()
    {
        if (::geteuid() != 0)
            return;
        EXPECT_EQ(::syscall(SYS_capget, &m_header, m_caps), 0);
        __user_cap_data_struct dropped[2] = {m_caps[0], m_caps[1]};
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = ::syscall(SYS_capset, &m_header, dropped) == 0;
        EXPECT_TRUE(m_dropped);
    }
    ~OrdinaryRights()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_caps);
    }
    OrdinaryRights(const OrdinaryRights&) = delete;
    OrdinaryRights& operator=(const OrdinaryRights&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_caps[2]{};
    bool m_dropped = false;
};
