#include "PseudoTerminal.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#ifdef _WIN32

// The tests that need it skip on Windows first (PERTOLAN_NEEDS_PSEUDO_TERMINAL).
TerminalRun RunOnTerminal(const std::vector<std::string>&, const TerminalSetup&)
{
    ADD_FAILURE() << "Windows has no pseudo-terminal here";
    return TerminalRun();
}

#else

#include "TestSupport.h"

namespace {

// In the child: a session of its own on the terminal, the standard streams
// set up, and the program run, as a background job when asked (a process
// group of its own, while the terminal's foreground group stays the
// session's first).
[[noreturn]] void RunChild(const std::vector<std::string>& argv, const TerminalSetup& setup, int terminal, int outPipe)
{
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    dup2(setup.stdoutToo ? terminal : outPipe, 1);
    dup2(terminal, 2);
    if (setup.background) {
        const pid_t job = fork();
        if (job != 0) {
            int status = 0;
            waitpid(job, &status, 0);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
        }
        setpgid(0, 0);
    }
    ExecProgram(argv);
}

// Reads both descriptors as their data comes, until both are closed, so that
// neither side's buffer can fill up and stall the child; types what the
// typist asks for. A pseudo-terminal's master reads EIO once no one holds
// the other side; a pipe reads 0.
void Converse(int terminal, std::string& bytes, int out, std::string& outText, const TerminalSetup& setup)
{
    pollfd fds[2] = {{terminal, POLLIN, 0}, {out, POLLIN, 0}};
    std::string* texts[2] = {&bytes, &outText};
    int open = out >= 0 ? 2 : 1;
    char chunk[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                texts[i]->append(chunk, size_t(got));
                if (i == 0 && setup.typist) {
                    const std::string typed = setup.typist(bytes);
                    if (!typed.empty() && write(terminal, typed.data(), typed.size()) < 0)
                        throw std::runtime_error("cannot type at the terminal");
                }
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

TerminalRun RunOnTerminal(const std::vector<std::string>& argv, const TerminalSetup& setup)
{
    int master = -1, terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = (unsigned short)setup.columns;
    if (openpty(&master, &terminal, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    termios modes{};
    tcgetattr(terminal, &modes);
    modes.c_oflag &= ~tcflag_t(OPOST);
    tcsetattr(terminal, TCSANOW, &modes);
    int outPipe[2] = {-1, -1};
    if (!setup.stdoutToo && pipe(outPipe) != 0)
        throw std::runtime_error("pipe failed");

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        RunChild(argv, setup, terminal, outPipe[1]);
    }
    close(terminal);
    if (!setup.stdoutToo)
        close(outPipe[1]);
    TerminalRun run;
    Converse(master, run.bytes, setup.stdoutToo ? -1 : outPipe[0], run.out, setup);
    close(master);
    if (!setup.stdoutToo)
        close(outPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

#endif

void CScreen::Feed(const std::string& bytes)
{
    for (const char c : bytes) {
        if (c == '\r') {
            m_nColumn = 0;
        } else if (c == '\b') {
            m_nColumn = m_nColumn ? m_nColumn - 1 : 0;
        } else if (c == '\n') {
            m_rows.emplace_back();
            m_nColumn = 0;
        } else {
            std::string& row = m_rows.back();
            if (m_nColumn + 1 >= size_t(m_nColumns))
                m_bLastColumn = true;
            if (row.size() <= m_nColumn)
                row.resize(m_nColumn + 1, ' ');
            row[m_nColumn++] = c;
        }
    }
}

std::vector<std::string> CScreen::Rows() const
{
    std::vector<std::string> rows;
    for (const std::string& row : m_rows)
        rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

std::vector<std::string> TextRows(const std::string& text)
{
    CScreen screen(1 << 20);
    screen.Feed(text);
    return screen.Rows();
}
