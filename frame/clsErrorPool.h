#pragma once
// Placeholder for the event log; its own issue replaces this file with the real class.

class clsErrorPool {
public:
    clsErrorPool() = default;
};
