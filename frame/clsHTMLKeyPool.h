#pragma once
// Placeholder for the HTML-key pool; its own issue replaces this file with the real class.

class clsHTMLKeyPool {
public:
    clsHTMLKeyPool() = default;
};
