#pragma once
// Placeholder for the site table; its own issue replaces this file with the real class.

class clsSiteIDPool {
public:
    clsSiteIDPool() = default;
};
