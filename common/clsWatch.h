#pragma once
// Placeholder for the watch-list record store; its own issue replaces this file with the real class.

class clsWatch {
public:
    clsWatch() = default;
};
