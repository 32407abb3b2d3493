#pragma once
// Placeholder for the transfer queue; its own issue replaces this file with the real class.

class clsDLbuffer {
public:
    clsDLbuffer() = default;
};
