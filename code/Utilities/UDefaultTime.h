#pragma once

// A time (a period, a hold-off, a limit) that every new object of one kind
// starts with: the kind's own constant, unless a test shortens it for the
// objects made after. Zero or less brings the constant back. Its constructor
// is constexpr, so a namespace-scope one is ready before any object asks.
class UDefaultTime
{
public:
    explicit constexpr UDefaultTime(int constantMs) : m_constantMs(constantMs), m_ms(constantMs) {}

    int get() const { return m_ms; }
    void set(int ms) { m_ms = ms > 0 ? ms : m_constantMs; }

private:
    int m_constantMs;
    int m_ms;
};
