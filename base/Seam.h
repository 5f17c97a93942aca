#pragma once

// The implementation of an interface that the whole process uses: the
// production one, unless a test has installed another in its place.
template <typename Interface> class Seam
{
public:
    constexpr explicit Seam(Interface &production) : production(production), current(&production) {}

    Interface &Current() const { return *current; }

    // Installs `replacement` (nullptr: the production one again) and returns the one it replaces.
    Interface *Install(Interface *replacement)
    {
        Interface *previous = current;
        current = replacement ? replacement : &production;
        return previous;
    }

private:
    Interface &production;
    Interface *current;
};
