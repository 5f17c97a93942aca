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

// The base of an interface served through a seam. The interface declares
//   friend class SeamServed<Interface>;
//   static Seam<Interface> seam;
// and defines the seam beside its production implementation, so that the
// seam is initialised at compile time, before any code of the process runs.
template <typename Interface> class SeamServed
{
public:
    // The implementation in use.
    static Interface &Current() { return Interface::seam.Current(); }
    // Installs `replacement` (nullptr: the production one again) and returns the one it replaces.
    static Interface *Install(Interface *replacement) { return Interface::seam.Install(replacement); }

    // Installs a stand-in (a test's fake) for its own lifetime, then puts
    // back the one it replaced.
    class ScopedInstall
    {
    public:
        explicit ScopedInstall(Interface *replacement) : previous(Install(replacement)) {}
        ~ScopedInstall() { Install(previous); }
        ScopedInstall(const ScopedInstall &) = delete;
        ScopedInstall &operator=(const ScopedInstall &) = delete;

    private:
        Interface *previous;
    };
};
