/*
 * Makes and removes per-test temporary folders, reads and writes whole files, and finds an already
 * unlinked file this process still holds open. The constructor creates the folder with mkdtemp and
 * the destructor deletes its whole tree, unless keep() was called or KEEP_FIXTURES is set.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>

namespace vltest {

TempDir::TempDir(const std::string &prefix) {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so the pattern goes into a writable, null-terminated
    // buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("TempDir: cannot create " + pattern);
    m_path = buf.data();
    if (std::getenv("KEEP_FIXTURES"))
        m_keep = true;
}

TempDir::~TempDir() {
    if (m_keep)
        return;
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind silently.
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string &name) const {
    return m_path + "/" + name;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("readFile: cannot open " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    // Checked after close so that a failed final flush also throws.
    if (!out)
        throw std::runtime_error("writeFile: cannot write " + path);
}

int reopenUnlinkedFile(const std::string &folder) {
    namespace fs = std::filesystem;
    // The trailing slash keeps "/tmp/a" from matching descriptors under "/tmp/ab".
    const std::string prefix = fs::weakly_canonical(folder).string() + '/';
    std::error_code error;
    for (const fs::directory_entry &fd : fs::directory_iterator("/proc/self/fd", error)) {
        const std::string target = fs::read_symlink(fd.path(), error).string();
        // Linux shows an unlinked file's descriptor link as its old path followed by " (deleted)".
        if (error || target.rfind(prefix, 0) != 0 || !target.ends_with(" (deleted)"))
            continue;
        // The file has no name left to open it by; its descriptor's link still opens it.
        const int reopened = ::open(fd.path().c_str(), O_RDWR | O_CLOEXEC);
        if (reopened >= 0)
            return reopened;
    }
    return -1;
}

} // namespace vltest
