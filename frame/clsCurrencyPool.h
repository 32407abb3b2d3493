#pragma once
// Placeholder for the currency table; its own issue replaces this file with the real class.

class clsCurrencyPool {
public:
    clsCurrencyPool() = default;
};
