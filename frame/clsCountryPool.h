#pragma once
// Placeholder for the country table; its own issue replaces this file with the real class.

class clsCountryPool {
public:
    clsCountryPool() = default;
};
