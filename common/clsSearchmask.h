#pragma once
// Placeholder for the search-mask record store; its own issue replaces this file with the real class.

class clsSearchmask {
public:
    clsSearchmask() = default;
};
