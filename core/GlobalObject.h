#pragma once
// A program-wide single instance that is created on first use and released in the fixed
// order of the shut-down. A late caller after the release gets a new, empty object rather
// than none (the closing waits for running loops, so in practice nobody comes late).
#include <QtGlobal>
#include <memory>

template <class T>
class GlobalObject {
public:
    explicit GlobalObject(const char* name) : m_name(name) {}
    GlobalObject(const GlobalObject&) = delete;
    GlobalObject& operator=(const GlobalObject&) = delete;

    T& get()
    {
        if (!m_obj)
            m_obj = Owned(new T(), [](T* p) { delete p; });
        return *m_obj;
    }
    T* operator->() { return &get(); }
    T& operator*() { return get(); }

    bool exists() const { return m_obj != nullptr; }
    bool released() const { return m_released; }
    const char* name() const { return m_name; }

    void release()
    {
        m_obj.reset();
        m_released = true;
    }
    // Tests start each case from a program that has not shut down yet.
    void resetForTests()
    {
        m_obj.reset();
        m_released = false;
    }

private:
    const char* m_name;
    // The deleter is made where the object is made, so the owner can name the type of an
    // object that a higher layer defines without knowing it.
    using Owned = std::unique_ptr<T, void (*)(T*)>;
    Owned m_obj{nullptr, nullptr};
    bool m_released = false;
};
