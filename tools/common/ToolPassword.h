#pragma once

// Header only: a key's password as a person gives it at each signing, never
// from a file or a cache: the first line of standard input (for scripts and
// tests), or typed at the terminal without echo.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace ToolPassword {

inline QByteArray WithoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

inline std::optional<QByteArray> FromStdin()
{
    QByteArray line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.append(char(c));
    return std::ferror(stdin) ? std::nullopt : std::optional<QByteArray>(WithoutLineEnd(line));
}

// nullopt when there is no terminal to ask.
inline std::optional<QByteArray> FromTerminal(const QString &prompt)
{
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return std::nullopt;
    termios saved{};
    const bool isTerminal = ::tcgetattr(terminal, &saved) == 0;
    if (!isTerminal) {
        ::close(terminal);
        return std::nullopt;
    }
    termios silent = saved;
    silent.c_lflag &= ~tcflag_t(ECHO);
    const QByteArray question = prompt.toUtf8();
    ::write(terminal, question.constData(), size_t(question.size()));
    ::tcsetattr(terminal, TCSAFLUSH, &silent);
    QByteArray line;
    char c = 0;
    while (::read(terminal, &c, 1) == 1 && c != '\n')
        line.append(c);
    ::tcsetattr(terminal, TCSAFLUSH, &saved);
    ::write(terminal, "\n", 1);
    ::close(terminal);
    return WithoutLineEnd(line);
}

} // namespace ToolPassword
