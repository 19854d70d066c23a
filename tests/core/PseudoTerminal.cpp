#include "PseudoTerminal.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads both descriptors as their data comes, until both are closed, so that
// neither side's buffer can fill up and stall the child. A pseudo-terminal's
// master reads EIO once no one holds the other side; a pipe reads 0.
void DrainBoth(int terminal, std::string& bytes, int out, std::string& outText)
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
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

TerminalRun RunOnTerminal(const std::vector<std::string>& argv, bool stdoutToo, int columns)
{
    int master = -1, terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = (unsigned short)columns;
    if (openpty(&master, &terminal, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    termios raw{};
    tcgetattr(terminal, &raw);
    cfmakeraw(&raw);
    tcsetattr(terminal, TCSANOW, &raw);
    int outPipe[2] = {-1, -1};
    if (!stdoutToo && pipe(outPipe) != 0)
        throw std::runtime_error("pipe failed");

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(stdoutToo ? terminal : outPipe[1], 1);
        dup2(terminal, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(terminal);
    if (!stdoutToo)
        close(outPipe[1]);
    TerminalRun run;
    DrainBoth(master, run.bytes, stdoutToo ? -1 : outPipe[0], run.out);
    close(master);
    if (!stdoutToo)
        close(outPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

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
