// Where the program keeps what it writes: never beside itself, but in the
// user's folders after the XDG base-directory rules.
//
// - The configuration folder (window, pane and column layouts, the
//   profile): $XDG_CONFIG_HOME/Zelvane/ when XDG_CONFIG_HOME is an absolute
//   path, else <home>/.config/Zelvane/.
// - The state folder (broker flow folders, logs, the rate cache, crash
//   reports): $XDG_STATE_HOME/Zelvane/ when XDG_STATE_HOME is an absolute
//   path, else <home>/.local/state/Zelvane/.
//
// <home> is $HOME when it is an absolute path, else the account's home
// folder. Both answers end in '/'; both are "" when no home is known (and
// the variable is not set), and a caller then writes nothing.
#pragma once
#include <cstddef>
#include <string>

namespace wincompat {

// The program's folder name inside the base folders.
constexpr const char* kUserFolderName = "Zelvane";

std::string UserConfigFolder();
std::string UserStateFolder();

// The base folder the configuration folder is made in, by the same rules
// ($XDG_CONFIG_HOME when absolute, else <home>/.config), without the
// program's folder and without a final '/' ("/" for the root itself); ""
// when no home is known.
std::string UserConfigBaseFolder();

// Makes a folder and its missing parents (each made with mode 0700, as the
// base-directory rules ask) and checks that files can be made in it. False
// with the reason in `why` (UTF-8 Chinese, for the person who reads it: the
// folder and what stands in the way) when not; an empty or relative path is
// refused (never the working folder).
bool MakeUserFolder(const std::string& path, std::string* why);

// The reason of a failed file operation in Chinese, UTF-8 ("没有写入权限",
// "文件系统只读", "磁盘空间不足", ...), for the messages a person reads;
// another error number is named by its number.
std::string ErrnoText(int error);

// The same for a file or link that is opened or read: a missing permission
// is "没有读取权限" there, not the missing write permission.
std::string ReadErrnoText(int error);

// Overwrites memory that held a secret; the compiler cannot drop it as a
// dead store (the SecureZeroMemory of Windows).
void SecureZeroMemory(void* p, std::size_t n);

}  // namespace wincompat
