#include "OutTargets.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace out_target {

std::string Existing(const CScratchDir& dir, const std::string&)
{
    return dir.Write("out.drl", "M48\nT9C1\n%\nT9\nX1Y1\nM30\n");
}

std::string SameName(const CScratchDir&, const std::string& in)
{
    return in;
}

std::string OtherSpelling(const CScratchDir& dir, const std::string&)
{
    return dir.Path() + "/./in.drl";
}

std::string HardLink(const CScratchDir& dir, const std::string& in)
{
    const std::string link = dir.Path() + "/link.drl";
    EXPECT_EQ(::link(in.c_str(), link.c_str()), 0);
    return link;
}

std::string Symlink(const CScratchDir& dir, const std::string& target)
{
    const std::string link = dir.Path() + "/link.drl";
    EXPECT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    return link;
}

std::string LinkToIn(const CScratchDir& dir, const std::string&)
{
    return Symlink(dir, "in.drl"); // relative: resolved from the link's folder
}

std::string LinkElsewhere(const CScratchDir& dir, const std::string& in)
{
    EXPECT_EQ(mkdir((dir.Path() + "/elsewhere").c_str(), 0755), 0);
    Existing(dir, in);
    EXPECT_EQ(rename((dir.Path() + "/out.drl").c_str(), (dir.Path() + "/elsewhere/out.drl").c_str()), 0);
    return Symlink(dir, dir.Path() + "/elsewhere/out.drl");
}

std::string DanglingLink(const CScratchDir& dir, const std::string&)
{
    EXPECT_EQ(mkdir((dir.Path() + "/elsewhere").c_str(), 0755), 0);
    return Symlink(dir, "elsewhere/new.drl");
}

std::string Fifo(const CScratchDir& dir, const std::string&)
{
    const std::string fifo = dir.Path() + "/fifo";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    return fifo;
}

std::string LinkToFifo(const CScratchDir& dir, const std::string& in)
{
    return Symlink(dir, Fifo(dir, in));
}

std::string Device(const CScratchDir& dir, const std::string&)
{
    const std::string node = dir.Path() + "/null";
    struct stat st;
    if (stat("/dev/null", &st) != 0 || mknod(node.c_str(), S_IFCHR | 0666, st.st_rdev) != 0)
        return "";
    return node;
}

std::string Directory(const CScratchDir& dir, const std::string&)
{
    const std::string sub = dir.Path() + "/sub";
    EXPECT_EQ(mkdir(sub.c_str(), 0755), 0);
    return sub;
}

std::string MissingFolder(const CScratchDir& dir, const std::string&)
{
    return dir.Path() + "/no/such/folder/out.drl";
}

std::string FolderIsAFile(const CScratchDir& dir, const std::string&)
{
    return dir.Write("plain", "x") + "/out.drl";
}

std::vector<std::string> Tree(const std::string& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        const auto status = entry.symlink_status();
        std::string kind = std::to_string(int(status.type()));
        if (std::filesystem::is_symlink(status))
            kind += " -> " + std::filesystem::read_symlink(entry.path()).string();
        entries.push_back(name + " " + kind);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::string> Folder(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void CheckRefusalCase(const RefusalCase& c, const CScratchDir& dir, std::vector<std::string> command,
                      const std::function<void(const std::string& out)>& checkReplaced)
{
    const std::string in = command.back();
    const std::string inBefore = ReadWholeFile(in);
    const std::string out = c.prepare(dir, in);
    if (out.empty())
        GTEST_SKIP() << "cannot make a device node here (needs root)";
    const bool regularBefore = std::filesystem::is_regular_file(out);
    const std::string before = regularBefore ? ReadWholeFile(out) : "";
    std::vector<std::string> entries = Tree(dir.Path());

    command.insert(command.end(), {"-o", out});
    command.insert(command.end(), c.flags.begin(), c.flags.end());
    const ProcessResult run = RunProgram(command);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.errorText), std::string::npos) << run.err;
    if (c.replaced) {
        checkReplaced(out);
    } else {
        if (regularBefore) {
            EXPECT_EQ(ReadWholeFile(out), before);
        }
        EXPECT_EQ(ReadWholeFile(in), inBefore);
        EXPECT_EQ(run.out, "");
    }
    if (c.created) {
        entries.push_back(std::string(c.created) + " " + std::to_string(int(std::filesystem::file_type::regular)));
        std::sort(entries.begin(), entries.end());
    }
    EXPECT_EQ(Tree(dir.Path()), entries) << "an entry was left behind, removed or changed in kind";
}

} // namespace out_target
