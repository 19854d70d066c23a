#include "OutTargets.h"

#include <algorithm>
#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace out_target {

std::vector<RefusalCase> OutTargetCases(EInputOut input)
{
    const char* exists = "exists; use --force";
    const char* isInput = "is the input file";
    const char* notRegular = "is not a regular file";
    const char* otherUsers = "symbolic link of another user in a shared folder";
    const bool inputReplaced = input == EInputOut::ReplacedWhenForced;
    const int forcedOnInput = inputReplaced ? 0 : 1;
    const char* forcedOnInputText = inputReplaced ? "" : isInput;
    const std::vector<std::string> forced = {"--force"};
    // clang-format off
    return {
        {"existing_out",                  {},     Existing,      1,             false,         exists,            nullptr},
        {"existing_out_forced",           forced, Existing,      0,             true,          "",                nullptr},
        {"out_is_in",                     {},     SameName,      1,             false,         isInput,           nullptr},
        {"out_is_in_forced",              forced, SameName,      forcedOnInput, inputReplaced, forcedOnInputText, nullptr},
        {"out_is_in_spelt_else",          {},     OtherSpelling, 1,             false,         isInput,           nullptr},
        {"out_is_in_spelt_else_forced",   forced, OtherSpelling, forcedOnInput, inputReplaced, forcedOnInputText, nullptr},
        {"out_is_hard_link_to_in",        {},     HardLink,      1,             false,         isInput,           nullptr},
        {"out_is_hard_link_to_in_forced", forced, HardLink,      forcedOnInput, inputReplaced, forcedOnInputText, nullptr},
        {"link_to_in",                    {},     LinkToIn,      1,             false,         isInput,           nullptr},
        {"link_to_in_forced",             forced, LinkToIn,      forcedOnInput, inputReplaced, forcedOnInputText, nullptr},
        {"link_elsewhere",                {},     LinkElsewhere, 1,             false,         exists,            nullptr},
        {"link_elsewhere_forced",         forced, LinkElsewhere, 0,             true,          "",                nullptr},
        {"dangling_link",                 {},     DanglingLink,  1,             false,         exists,            nullptr},
        {"dangling_link_forced",          forced, DanglingLink,  0,             true,          "",                "elsewhere/new.drl"},
        {"others_link_in_shared_folder_forced",          forced, OtherUsersLinkInSharedFolder,         1, false, otherUsers, nullptr},
        {"others_dangling_link_in_shared_folder_forced", forced, OtherUsersDanglingLinkInSharedFolder, 1, false, otherUsers, nullptr},
        {"folder_owners_link_in_shared_folder_forced",   forced, FolderOwnersLinkInSharedFolder,       0, true,  "",         nullptr},
        {"fifo",                          {},     Fifo,          1,             false,         notRegular,        nullptr},
        {"fifo_forced",                   forced, Fifo,          1,             false,         notRegular,        nullptr},
        {"link_to_fifo_forced",           forced, LinkToFifo,    1,             false,         notRegular,        nullptr},
        {"device",                        {},     Device,        1,             false,         notRegular,        nullptr},
        {"device_forced",                 forced, Device,        1,             false,         notRegular,        nullptr},
        {"directory",                     {},     Directory,     1,             false,         notRegular,        nullptr},
        {"directory_forced",              forced, Directory,     1,             false,         notRegular,        nullptr},
        {"missing_folder",                {},     MissingFolder, 1,             false,         "cannot create",   nullptr},
        {"folder_is_a_file",              forced, FolderIsAFile, 1,             false,         "cannot create",   nullptr},
    };
    // clang-format on
}

std::string Existing(const CScratchDir& dir, const std::string&, std::string&)
{
    return dir.Write("out.drl", "M48\nT9C1\n%\nT9\nX1Y1\nM30\n");
}

std::string SameName(const CScratchDir&, const std::string& in, std::string&)
{
    return in;
}

std::string OtherSpelling(const CScratchDir& dir, const std::string&, std::string&)
{
    return dir.Path() + "/./in.drl";
}

std::string HardLink(const CScratchDir& dir, const std::string& in, std::string&)
{
    const std::string link = dir.Path() + "/link.drl";
    std::error_code error;
    std::filesystem::create_hard_link(FsPath(in), FsPath(link), error);
    EXPECT_FALSE(error) << error.message();
    return link;
}

std::string Symlink(const CScratchDir& dir, const std::string& target, std::string& skip)
{
    const std::string link = dir.Path() + "/link.drl";
    if (MakeSymlink(target, link))
        return link;
    skip = "symbolic links cannot be made here";
    return "";
}

std::string LinkToIn(const CScratchDir& dir, const std::string&, std::string& skip)
{
    return Symlink(dir, "in.drl", skip); // relative: resolved from the link's folder
}

std::string LinkElsewhere(const CScratchDir& dir, const std::string& in, std::string& skip)
{
    EXPECT_TRUE(std::filesystem::create_directory(FsPath(dir.Path() + "/elsewhere")));
    Existing(dir, in, skip);
    std::filesystem::rename(FsPath(dir.Path() + "/out.drl"), FsPath(dir.Path() + "/elsewhere/out.drl"));
    return Symlink(dir, dir.Path() + "/elsewhere/out.drl", skip);
}

std::string DanglingLink(const CScratchDir& dir, const std::string&, std::string& skip)
{
    EXPECT_TRUE(std::filesystem::create_directory(FsPath(dir.Path() + "/elsewhere")));
    return Symlink(dir, "elsewhere/new.drl", skip);
}

#ifndef _WIN32
namespace {

const uid_t kOtherUser = 65534;

// shared/link.drl to ../elsewhere/out.drl, which is made unless `dangling`.
std::string LinkInSharedFolder(const CScratchDir& dir, bool dangling, bool folderOfOther, std::string& skip)
{
    if (geteuid() != 0) {
        skip = "making a link owned by another user needs root";
        return "";
    }
    const std::string shared = dir.Path() + "/shared";
    const std::string link = shared + "/link.drl";
    EXPECT_EQ(mkdir((dir.Path() + "/elsewhere").c_str(), 0755), 0);
    if (!dangling) {
        const std::string victim = dir.Write("elsewhere/out.drl", "M48\nMETRIC\nT1C0.5\n%\nT1\nX1.0Y1.0\nM30\n");
        EXPECT_EQ(chmod(victim.c_str(), 0600), 0);
    }
    EXPECT_EQ(mkdir(shared.c_str(), 0700), 0);
    EXPECT_EQ(chmod(shared.c_str(), 01777), 0);
    EXPECT_EQ(symlink(dangling ? "../elsewhere/new.drl" : "../elsewhere/out.drl", link.c_str()), 0);
    EXPECT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);
    if (folderOfOther) {
        EXPECT_EQ(chown(shared.c_str(), kOtherUser, kOtherUser), 0);
    }
    return link;
}

} // namespace
#endif

std::string OtherUsersLinkInSharedFolder(const CScratchDir& dir, const std::string&, std::string& skip)
{
#ifdef _WIN32
    (void)dir;
    skip = "folders are never sticky on Windows";
    return "";
#else
    return LinkInSharedFolder(dir, false, false, skip);
#endif
}

std::string OtherUsersDanglingLinkInSharedFolder(const CScratchDir& dir, const std::string&, std::string& skip)
{
#ifdef _WIN32
    (void)dir;
    skip = "folders are never sticky on Windows";
    return "";
#else
    return LinkInSharedFolder(dir, true, false, skip);
#endif
}

std::string FolderOwnersLinkInSharedFolder(const CScratchDir& dir, const std::string&, std::string& skip)
{
#ifdef _WIN32
    (void)dir;
    skip = "folders are never sticky on Windows";
    return "";
#else
    return LinkInSharedFolder(dir, false, true, skip);
#endif
}

std::string Fifo(const CScratchDir& dir, const std::string&, std::string& skip)
{
#ifdef _WIN32
    (void)dir;
    skip = "POSIX only: a FIFO is a POSIX file; Windows pipes are not files in a folder";
    return "";
#else
    (void)skip;
    const std::string fifo = dir.Path() + "/fifo";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    return fifo;
#endif
}

std::string LinkToFifo(const CScratchDir& dir, const std::string& in, std::string& skip)
{
    const std::string fifo = Fifo(dir, in, skip);
    return fifo.empty() ? "" : Symlink(dir, fifo, skip);
}

std::string Device(const CScratchDir& dir, const std::string&, std::string& skip)
{
#ifdef _WIN32
    (void)skip;
    return dir.Path() + "/NUL";
#else
    const std::string node = dir.Path() + "/null";
    struct stat st;
    if (stat("/dev/null", &st) != 0 || mknod(node.c_str(), S_IFCHR | 0666, st.st_rdev) != 0) {
        skip = "cannot make a device node here (needs root)";
        return "";
    }
    return node;
#endif
}

std::string Directory(const CScratchDir& dir, const std::string&, std::string&)
{
    const std::string sub = dir.Path() + "/sub";
    EXPECT_TRUE(std::filesystem::create_directory(FsPath(sub)));
    return sub;
}

std::string MissingFolder(const CScratchDir& dir, const std::string&, std::string&)
{
    return dir.Path() + "/no/such/folder/out.drl";
}

std::string FolderIsAFile(const CScratchDir& dir, const std::string&, std::string&)
{
    return dir.Write("plain", "x") + "/out.drl";
}

std::vector<std::string> Tree(const std::string& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FsPath(folder))) {
        const std::string name = Utf8(entry.path().lexically_relative(FsPath(folder)));
        const auto status = entry.symlink_status();
        std::string kind = std::to_string(int(status.type()));
        if (std::filesystem::is_symlink(status))
            kind += " -> " + Utf8(std::filesystem::read_symlink(entry.path()));
        entries.push_back(name + " " + kind);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

void CheckRefusalCase(const RefusalCase& c, const CScratchDir& dir, std::vector<std::string> command,
                      const std::function<void(const std::string& out)>& checkReplaced)
{
    const std::string in = command.back();
    const std::string inBefore = ReadWholeFile(in);
    std::string skip;
    const std::string out = c.prepare(dir, in, skip);
    if (out.empty())
        GTEST_SKIP() << skip;
    const bool regularBefore = std::filesystem::is_regular_file(FsPath(out));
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
